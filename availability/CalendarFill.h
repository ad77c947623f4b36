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
// The stays that take a night of the window of `days` days from `from`: one row per order
// whose stay overlaps the window (the check-out day is free; cancelled, declined and no-show
// orders take no nights), with its room's title, its days, amounts and guest; and one row per
// event of a booking site's calendar on those nights, with the calendar's name as `feed`.
QString windowStatement(const Database &db, const QString &hid, const QDate &from, int days);

// Fills `content` for the window From..To (the days go forward from From): the rooms on qTemp1,
// the stays of the whole window on qTemp2, each stay then put on its nights. Two round trips at
// most, whatever the window. `content` keeps what was written when a statement fails (the
// error goes on to the caller).
void fill(TDataModule &data, const QString &hid, const QDate &from, const QDate &to, CalendarContent &content);

}   // namespace Calendar
