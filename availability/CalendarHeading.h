#pragma once

#include <QHeaderView>

#include <functional>

// The row of day headings: today's heading sits on orange.
class CalendarHeading : public QHeaderView
{
    Q_OBJECT
public:
    CalendarHeading(std::function<QDate()> today, QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    std::function<QDate()> m_today;
};
