#pragma once

#include "data/DateWindowState.h"

#include <QDate>

// The date window of the order list: whole days, both ends included. Weeks run from Monday to
// Sunday; months cross year ends.
namespace DateWindow {

using Range = DateRange;

// The "Check-In:" buttons, in the order they stand in the toolbar.
enum class CheckIn { WeekBack, ThisWeek, WeekAhead, Yesterday, Today, Tomorrow, MonthBack, ThisMonth, MonthAhead };

// The "Check-Out:" buttons.
enum class CheckOut { Yesterday, Today, Tomorrow };

QDate mondayOf(const QDate &day);
Range monthOf(const QDate &dayInMonth);

Range checkIn(CheckIn shortcut, const QDate &today);
QDate checkOut(CheckOut shortcut, const QDate &today);

}   // namespace DateWindow
