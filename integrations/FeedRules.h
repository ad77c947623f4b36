#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>

class QTimeZone;

// The rules of the room calendars, without a server: which nights an event holds, how a fetch
// of a booking site's calendar changes the events kept for it, which nights two holders claim,
// and what a room's own calendar holds.
namespace FeedRules {

// A room holds five outside calendars at most.
inline constexpr int kMaxFeedsPerRoom = 5;
// An event missing from the fetches of a calendar for this long (two fetches at least) frees its
// nights.
inline constexpr int kMissingHours = 24;
// A room's own calendar shows stays that end no earlier than this many days ago.
inline constexpr int kExportDaysBack = 30;

// A DTSTART or DTEND as written: a day (DATE) or a time of day, in UTC or in the event's zone.
struct EventTime
{
    QDate date;
    QTime time;   // invalid for a day
    bool isDate = false;
    bool utc = false;
};

// The nights an event holds: from `first` up to the day before `end` (its check-out day).
struct Nights
{
    QDate first;
    QDate end;
    bool isValid() const { return first.isValid() && end.isValid() && first < end; }
};

// Days are taken as written and never moved through another zone; an end that is missing or not
// after the start holds the start's night alone. A time of day counts by its date as written in
// the event's own zone (named or not, known or not); a UTC time by its date in `local`.
Nights nightsOf(const EventTime &start, const EventTime &end, const QTimeZone &local);

// The key an event is kept under: its UID; a long UID by a digest of it; an event without a UID
// by a digest of `content` (its dates and summary), so that it keeps its key from fetch to fetch.
QString storedUid(const QString &uid, const QByteArray &content);

// The UID of an order's event in the room calendars this program publishes: it never changes.
QString exportUid(qlonglong orderId);
// An event of this program's own calendars, met again in a booking site's calendar that imported
// it: not a night of that site.
bool isOwnUid(const QString &uid);

// A calendar address as the manager pastes it: http(s) as it is, webcal as https. Throws
// VelmorError for anything else.
QUrl feedUrl(const QString &text);
// The name a calendar gets: the one typed, or the host of its address.
QString feedName(const QString &typed, const QUrl &url);

// An event as the last fetch of its calendar read it.
struct FetchedEvent
{
    QString uid;
    QDate checkin;
    QDate checkout;   // the day after the last night
    QString summary;
    QByteArray raw;   // the event's own text
    bool cancelled = false;
};

// An event as it is kept: `missingSince` is set while the fetches of its calendar miss it.
struct StoredEvent
{
    QDate checkin;
    QDate checkout;
    QString summary;
    QDateTime missingSince;
};

// What a successful fetch changes.
struct Changes
{
    QList<FetchedEvent> upserts;   // new, moved or back again
    QStringList cancelled;         // kept until now, cancelled in this fetch
    QStringList expired;           // missing twice, at least kMissingHours apart
    QStringList missing;           // missing for the first time now
    int events = 0;                // events the calendar holds in this fetch
    bool isEmpty() const { return upserts.isEmpty() && cancelled.isEmpty() && expired.isEmpty() && missing.isEmpty(); }
};

// Compares a fetch with the events kept for its calendar. A cancelled event frees its nights at
// once. An event missing from a fetch is kept; it frees its nights when a fetch at least
// kMissingHours after the first one that missed it still misses it. An event that comes back is
// kept as before.
Changes reconcile(const QHash<QString, StoredEvent> &stored, const QList<FetchedEvent> &fetched, const QDateTime &now);

// Who holds a room on some nights: an order or an outside calendar.
struct Holding
{
    qlonglong room = 0;
    QString roomTitle;
    QDate checkin;
    QDate checkout;
    QString holder;   // the order as the manager knows it, or the calendar's name
};

// Nights held both by an order and by an outside calendar.
struct Conflict
{
    QString roomTitle;
    QDate first;
    QDate last;
    QString order;
    QString feed;
    bool operator==(const Conflict &other) const = default;
};
// Every night an order shares with a calendar's event in the same room, as one line per pair,
// in the order of the rooms and nights.
QList<Conflict> conflicts(const QList<Holding> &orders, const QList<Holding> &feeds);
QString describe(const Conflict &conflict);

// A stay of a room's own calendar.
struct Stay
{
    QString uid;
    QDate checkin;
    QDate checkout;
    bool operator==(const Stay &other) const = default;
};
// A digest of what a room's calendar says and where it lies: it differs exactly when the
// calendar has to be uploaded again. The stays' order does not matter.
QByteArray contentDigest(const QString &location, QList<Stay> stays);

}   // namespace FeedRules
