/*
 * Turns the toolbar's shortcuts into dates by pure calendar arithmetic on the `today` passed in,
 * so the clock is never read here.
 */
#include "orders/DateWindow.h"

namespace DateWindow {

QDate mondayOf(const QDate &day)
{
    // A Wednesday is day 3, so 1 - 3 steps back two days.
    return day.addDays(1 - day.dayOfWeek());   // dayOfWeek: Monday 1 .. Sunday 7
}

Range monthOf(const QDate &dayInMonth)
{
    const QDate first(dayInMonth.year(), dayInMonth.month(), 1);
    // Going through the next month's first day gives the right length: 2024-02-01, then
    // 2024-03-01, less one day is 2024-02-29.
    return {first, first.addMonths(1).addDays(-1)};
}

Range checkIn(CheckIn shortcut, const QDate &today)
{
    switch (shortcut) {
    // With both ends included this spans eight days: on the 10th, the 3rd to the 10th.
    case CheckIn::WeekBack: return {today.addDays(-7), today};
    case CheckIn::ThisWeek: {
        const QDate monday = mondayOf(today);
        return {monday, monday.addDays(6)};
    }
    case CheckIn::WeekAhead: return {today, today.addDays(7)};
    case CheckIn::Yesterday: return {today.addDays(-1), today.addDays(-1)};
    case CheckIn::Today: return {today, today};
    case CheckIn::Tomorrow: return {today.addDays(1), today.addDays(1)};
    // In January this steps to 1 December of the previous year.
    case CheckIn::MonthBack: return monthOf(QDate(today.year(), today.month(), 1).addMonths(-1));
    case CheckIn::ThisMonth: return monthOf(today);
    case CheckIn::MonthAhead: return monthOf(QDate(today.year(), today.month(), 1).addMonths(1));
    }
    return {today, today};
}

QDate checkOut(CheckOut shortcut, const QDate &today)
{
    switch (shortcut) {
    case CheckOut::Yesterday: return today.addDays(-1);
    case CheckOut::Today: return today;
    case CheckOut::Tomorrow: return today.addDays(1);
    }
    return today;
}

}   // namespace DateWindow
