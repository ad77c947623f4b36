#pragma once

#include <QHeaderView>

// The calendar's column of room titles: beside each title a small mark of the room's
// housekeeping state, a hollow green ring for clean, a dark red square for dirty and a green
// disc with a tick for inspected (the shapes differ as well as the colours).
class RoomHeading : public QHeaderView
{
    Q_OBJECT
public:
    explicit RoomHeading(QWidget *parent = nullptr);

    static constexpr int kMarkSize = 10;
    // Draws the mark of a housekeeping word at the right end of `section`, centred in its height;
    // nothing for any other text.
    static void paintMark(QPainter &painter, const QRect &section, const QString &state);
    // Where paintMark draws inside `section`.
    static QRect markRect(const QRect &section);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
