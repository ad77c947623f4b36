#pragma once

#include "availability/CalendarContent.h"

#include <QDate>
#include <QString>

class Database;
class TDataModule;

// The statements of the calendar and the fill that runs them.
namespace Calendar {

// The property's room titles, in the server's order.
QString roomsStatement(const Database &db, const QString &hid);
// The orders that take a night of the window, one row per order and night carrying its `day`
// (the check-out day is free; cancelled, declined and no-show orders take no nights), each day's
// rows by check-in and order id, so of two orders on one night the later check-in comes last.
QString windowStatement(const Database &db, const QString &hid, const QDate &from, int days);

// Fills `content` for the window From..To (the days go forward from From): the rooms on qTemp1,
// the nights of the whole window on qTemp2. Two round trips at most, whatever the window.
// `content` keeps what was written when a statement fails (the error goes on to the caller).
void fill(TDataModule &data, const QString &hid, const QDate &from, const QDate &to, CalendarContent &content);

} // namespace Calendar
