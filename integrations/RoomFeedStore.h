#pragma once

#include "integrations/FeedRules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class Clock;
class Database;

// A booking site's calendar of a room, and how its last fetches went.
struct RoomFeed
{
    qlonglong id = 0;
    qlonglong room = 0;
    QString roomTitle;
    int slot = 0;   // 1 to 5: its place in the room's list
    QString name;
    QString url;
    QDateTime lastSuccess;   // the last fetch that read a calendar
    QVariant eventCount;     // events in that fetch (null before the first)
    QString lastError;       // why the last fetch failed (empty after a successful one)
    QDateTime lastErrorAt;
};

// The room calendars in the database: the booking sites' calendars of each room with the events
// they hold, and what this program last published for each room. Every statement is narrowed to
// the logged-in property (`hid` is read at each statement).
class RoomFeedStore
{
public:
    RoomFeedStore(Database &db, const QString &hid, const Clock &clock);

    // The calendars of one room, in their places, or of every room of the property.
    QList<RoomFeed> feeds(qlonglong room) const;
    QList<RoomFeed> allFeeds() const;

    // Adds a calendar in the room's first free place and returns its id. Throws VelmorError for
    // an address that is no calendar address, a room of another property, or a room that holds
    // five calendars already (also when another desk took the last place meanwhile).
    qlonglong addFeed(qlonglong room, const QString &name, const QString &address);

    enum class Update { Done, Changed, Gone };
    // Writes the name and address when the row still holds the ones `loaded` was read with.
    // Otherwise nothing is written: Changed, with what the row holds now in `current`, or Gone.
    Update updateFeed(const RoomFeed &loaded, const QString &name, const QString &address, RoomFeed *current = nullptr);
    // Removes a calendar with its events (nothing happens when it is gone already).
    void removeFeed(qlonglong feedId);

    // The events kept for the property's calendars, by calendar and key.
    QHash<qlonglong, QHash<QString, FeedRules::StoredEvent>> storedEvents() const;
    // Writes what successful fetches changed, the calendars together in as few statements as
    // their rows allow. Throws VelmorError when a statement fails (a calendar removed meanwhile
    // fails the calendars written with it; what was written stays, and writing again is safe).
    struct FeedChanges
    {
        qlonglong feedId = 0;
        qlonglong room = 0;
        FeedRules::Changes changes;
    };
    void apply(const QList<FeedChanges> &fetches);
    void apply(qlonglong feedId, qlonglong room, const FeedRules::Changes &changes)
    {
        apply(QList<FeedChanges>{{feedId, room, changes}});
    }
    // A failed fetch changes no event; the calendar keeps its error.
    void recordFailure(qlonglong feedId, const QString &error);
    struct Success
    {
        qlonglong feedId = 0;
        int events = 0;
    };
    void recordSuccesses(const QList<Success> &successes);

    // Nights from `from` on that an order holding its room shares with an outside calendar.
    QList<FeedRules::Conflict> conflicts(const QDate &from) const;

    // Every room of the property with the stays its own calendar shows (those ending on
    // `cutoff` or later) and the digest of what was published for it last (null: nothing).
    struct RoomCalendar
    {
        qlonglong room = 0;
        QString title;
        QVariant publishedDigest;   // null: never published
        QList<FeedRules::Stay> stays;
    };
    QList<RoomCalendar> roomCalendars(const QDate &cutoff) const;
    struct Published
    {
        qlonglong room = 0;
        QVariant loadedDigest;   // the digest the room had when it was read (null: none)
        QString digest;          // the digest of what was uploaded
    };
    // Records the uploads. A room whose digest another desk changed since it was read is marked
    // for upload again, so that the calendar on the web never stays behind its stays.
    void recordPublished(const QList<Published> &published);

private:
    QVariant property() const;
    QList<RoomFeed> readFeeds(const QString &condition) const;
    // "(feed_id, uid) IN (...)" for the keys of `part`.
    QString keysIn(const QList<std::pair<qlonglong, QString>> &part) const;

    Database &m_db;
    const QString &m_hid;
    const Clock &m_clock;
};
