#pragma once

#include <QDate>
#include <QObject>

// Whole days, both ends included.
struct DateRange
{
    QDate from;
    QDate to;
    friend bool operator==(const DateRange &, const DateRange &) = default;
};

// The date window of the order list ("From:" and "To:"), shared by the toolbar's pickers, the
// list's refresh, the availability calendar and the charts. The pickers follow changed(); the
// others read the window when they run.
class DateWindowState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const DateRange &range() const { return m_range; }
    QDate from() const { return m_range.from; }
    QDate to() const { return m_range.to; }

    // Each emits changed() once when the window moves, and nothing when it stays.
    void set(const DateRange &range);
    void setFrom(const QDate &from) { set({from, m_range.to}); }
    void setTo(const QDate &to) { set({m_range.from, to}); }

Q_SIGNALS:
    void changed();

private:
    DateRange m_range;
};
