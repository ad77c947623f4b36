#pragma once

#include "integrations/FeedRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

class QTimeZone;

// The iCalendar text of the room calendars (RFC 5545), written and read with libical.
namespace IcalFeed {

// A room's calendar: one all-day event per stay with the check-out day as its exclusive end, the
// summary "Booked" and nothing about the guest. `stamp` is the DTSTAMP of every event.
QByteArray write(const QList<FeedRules::Stay> &stays, const QDateTime &stamp);

struct Parsed
{
    QList<FeedRules::FetchedEvent> events;   // in the order of the text, own events left out
    int skipped = 0;                         // events without a start that can be read
};

// The events of a booking site's calendar, each with the nights it holds (FeedRules::nightsOf,
// UTC times by their date in `local`). A UID met again in the same text gets "#2", "#3"...
// Throws VelmorError when the text is not an iCalendar.
Parsed read(const QByteArray &text, const QTimeZone &local);

}   // namespace IcalFeed
