/*
 * Reads and writes the room calendars in the database, through SQL text built with
 * Database::format(). For a fetch, storedEvents() gives the events known so far, apply() writes
 * the differences, and recordSuccesses() or recordFailure() keeps the outcome. For an upload,
 * roomCalendars() gives the stays and the last digest, and recordPublished() stores the new one.
 * Several desks may work on the same rows and no transaction is opened here, so statements that
 * depend on earlier reads carry conditions that check the row again.
 */
#include "integrations/RoomFeedStore.h"

#include "data/Database.h"
#include "data/OrderStatus.h"
#include "platform/Clock.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RoomFeedStore", text);
}

// A name or address over its limit is refused, while an error text or a summary is cut to fit.
constexpr int kMaxNameLength = 100;
constexpr int kMaxUrlLength = 2000;
constexpr int kMaxErrorLength = 1000;
constexpr int kMaxSummaryLength = 255;
// Rows and keys per statement, so that no statement outgrows the server's packet size (an event's
// row is a few hundred bytes as a rule).
constexpr int kRowsPerStatement = 2000;
constexpr qsizetype kBytesPerStatement = 1 << 20;
constexpr int kKeysPerStatement = 1000;

// Both tables have a room_id, so each column names its table; feedAt() looks them up by the bare
// names and must be changed along with this list.
const QLatin1String kFeedColumns("room_feed.feed_id, room_feed.room_id, room.title, room_feed.slot, room_feed.name, "
                                 "room_feed.url, room_feed.last_success, room_feed.event_count, "
                                 "room_feed.last_error, room_feed.last_error_at");

RoomFeed feedAt(const ResultSet &rs, int row)
{
    RoomFeed f;
    f.id = rs.value(row, QStringLiteral("feed_id")).toLongLong();
    f.room = rs.value(row, QStringLiteral("room_id")).toLongLong();
    f.roomTitle = rs.value(row, QStringLiteral("title")).toString();
    f.slot = rs.value(row, QStringLiteral("slot")).toInt();
    f.name = rs.value(row, QStringLiteral("name")).toString();
    f.url = rs.value(row, QStringLiteral("url")).toString();
    f.lastSuccess = rs.value(row, QStringLiteral("last_success")).toDateTime();
    f.eventCount = rs.value(row, QStringLiteral("event_count"));
    f.lastError = rs.value(row, QStringLiteral("last_error")).toString();
    f.lastErrorAt = rs.value(row, QStringLiteral("last_error_at")).toDateTime();
    return f;
}

// The name and address as they are written: checked, the address in its encoded form.
std::pair<QString, QString> checkedFeed(const QString &name, const QString &address)
{
    const QUrl url = FeedRules::feedUrl(address);
    // The limit applies to the encoded form, which is the one stored and can be much longer than
    // what was typed: one ü turns into %C3%BC, six characters.
    const QString encoded = url.toString(QUrl::FullyEncoded);
    const QString shown = FeedRules::feedName(name, url);
    if (encoded.size() > kMaxUrlLength)
        throw VelmorError(tr("A calendar address is at most %1 characters long").arg(kMaxUrlLength));
    if (shown.size() > kMaxNameLength)
        throw VelmorError(tr("A calendar name is at most %1 characters long").arg(kMaxNameLength));
    return {shown, encoded};
}

// 2500 items at size 1000 give parts of 1000, 1000 and 500. An empty list gives no part at all, so
// loops over the parts send no statement for it.
template<class T>
QList<QList<T>> chunks(const QList<T> &items, int size)
{
    QList<QList<T>> out;
    for (qsizetype i = 0; i < items.size(); i += size)
        out << items.mid(i, size);
    return out;
}

}   // namespace

// The three references are kept, not copied, so the database, the id string and the clock must
// outlive the store.
RoomFeedStore::RoomFeedStore(Database &db, const QString &hid, const Clock &clock)
    : m_db(db), m_hid(hid), m_clock(clock)
{ }

QVariant RoomFeedStore::property() const
{
    return Database::idValue(m_hid);
}

// For feed 7 and the UIDs a and b this gives (feed_id, uid) IN ((7, 'a'), (7, 'b')). The part must
// not be empty, as MySQL rejects IN (). Callers join the result on after format() has run, so a ?
// inside a UID is not taken for a placeholder.
QString RoomFeedStore::keysIn(const QList<std::pair<qlonglong, QString>> &part) const
{
    QStringList keys;
    keys.reserve(part.size());
    for (const auto &[feed, uid] : part)
        keys << m_db.format(QStringLiteral("(?, ?)"), {feed, uid});
    return QStringLiteral("(feed_id, uid) IN (") + keys.join(QLatin1String(", ")) + QLatin1Char(')');
}

// The condition goes in as finished SQL, its values already filled in by format(). Sorting by
// room_id after the title keeps two rooms of the same title apart.
QList<RoomFeed> RoomFeedStore::readFeeds(const QString &condition) const
{
    const ResultSet rs =
        m_db.query(QStringLiteral("SELECT %1 FROM room_feed JOIN room ON room.room_id = room_feed.room_id WHERE %2 "
                                  "ORDER BY room.title, room_feed.room_id, room_feed.slot")
                       .arg(kFeedColumns, condition));
    QList<RoomFeed> out;
    for (int r = 0; r < rs.size(); ++r)
        out << feedAt(rs, r);
    return out;
}

QList<RoomFeed> RoomFeedStore::feeds(qlonglong room) const
{
    return readFeeds(
        m_db.format(QStringLiteral("room_feed.hotel_id = ? AND room_feed.room_id = ?"), {property(), room}));
}

QList<RoomFeed> RoomFeedStore::allFeeds() const
{
    return readFeeds(m_db.format(QStringLiteral("room_feed.hotel_id = ?"), {property()}));
}

qlonglong RoomFeedStore::addFeed(qlonglong room, const QString &name, const QString &address)
{
    const auto [shown, url] = checkedFeed(name, address);
    // The first free place of a room of the property; none when the room is full (or not the
    // property's). Two desks that take the same place meet the key on (room_id, slot): the one
    // refused looks again.
    const QString insert = m_db.format(
        QStringLiteral("INSERT INTO room_feed (hotel_id, room_id, slot, name, url) "
                       "SELECT room.hotel_id, room.room_id, places.slot, ?, ? FROM room JOIN "
                       "(SELECT 1 AS slot UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) "
                       "places WHERE room.room_id = ? AND room.hotel_id = ? AND places.slot NOT IN "
                       "(SELECT slot FROM room_feed WHERE room_id = ?) ORDER BY places.slot LIMIT 1"),
        {shown, url, room, property(), room});
    ExecResult r;
    // The same text runs twice at most. With places 1, 2 and 4 taken, two desks may both choose 3;
    // the one refused runs the subquery again, finds 3 taken and gets 5. Any VelmorError leads to
    // the second try, and a failure there goes to the caller.
    try {
        r = m_db.execute(insert);
    } catch (const VelmorError &) {
        r = m_db.execute(insert);
    }
    // No row was inserted either because all five places are taken or because the room is not the
    // property's; both end here.
    if (r.affectedRows != 1)
        throw VelmorError(
            tr("A room holds %1 calendars at most; this one was not added.").arg(FeedRules::kMaxFeedsPerRoom));
    return r.lastInsertId.toLongLong();
}

RoomFeedStore::Update RoomFeedStore::updateFeed(const RoomFeed &loaded, const QString &name, const QString &address,
                                                RoomFeed *current)
{
    const auto [shown, url] = checkedFeed(name, address);
    // The check for the loaded values is part of the update itself, so no other desk can get in
    // between. BINARY compares byte by byte, so a change of upper or lower case alone also counts
    // as a difference.
    const ExecResult r = m_db.execute(
        m_db.format(QStringLiteral("UPDATE room_feed SET name = ?, url = ? WHERE feed_id = ? AND hotel_id = ? "
                                   "AND BINARY name = ? AND BINARY url = ?"),
                    {shown, url, loaded.id, property(), loaded.name, loaded.url}));
    if (r.affectedRows == 1)
        return Update::Done;
    // No row was counted, so a second read tells the cases apart: a row that no longer exists, or
    // one whose present values go back to the caller.
    const QList<RoomFeed> now = readFeeds(
        m_db.format(QStringLiteral("room_feed.hotel_id = ? AND room_feed.feed_id = ?"), {property(), loaded.id}));
    if (now.isEmpty())
        return Update::Gone;
    if (current)
        *current = now.first();
    return Update::Changed;
}

void RoomFeedStore::removeFeed(qlonglong feedId)
{
    // Its events go with it (foreign key).
    m_db.execute(
        m_db.format(QStringLiteral("DELETE FROM room_feed WHERE feed_id = ? AND hotel_id = ?"), {feedId, property()}));
}

QHash<qlonglong, QHash<QString, FeedRules::StoredEvent>> RoomFeedStore::storedEvents() const
{
    const ResultSet rs =
        m_db.query(m_db.format(QStringLiteral("SELECT feed_id, uid, checkin, checkout, summary, missing_since FROM "
                                              "room_feed_event WHERE hotel_id = ?"),
                               {property()}));
    const int feed = rs.columnIndex(QStringLiteral("feed_id")), uid = rs.columnIndex(QStringLiteral("uid")),
              in = rs.columnIndex(QStringLiteral("checkin")), out = rs.columnIndex(QStringLiteral("checkout")),
              summary = rs.columnIndex(QStringLiteral("summary")),
              missing = rs.columnIndex(QStringLiteral("missing_since"));
    QHash<qlonglong, QHash<QString, FeedRules::StoredEvent>> events;
    // operator[] makes the inner hash at a calendar's first event, so a calendar without events
    // has no entry in the result. A null missing_since becomes an invalid QDateTime.
    for (const QVariantList &row : rs.rows)
        events[row.at(feed).toLongLong()].insert(
            row.at(uid).toString(),
            {row.at(in).toDate(), row.at(out).toDate(), row.at(summary).toString(), row.at(missing).toDateTime()});
    return events;
}

void RoomFeedStore::apply(const QList<FeedChanges> &fetches)
{
    const QDateTime now = m_clock.now();
    QStringList rows;
    QList<std::pair<qlonglong, QString>> cancelled, expired, missing;
    for (const FeedChanges &f : fetches) {
        for (const FeedRules::FetchedEvent &e : f.changes.upserts)
            rows << m_db.format(QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, NULL)"),
                                {f.feedId, e.uid, property(), f.room, e.checkin, e.checkout,
                                 e.summary.left(kMaxSummaryLength), QString::fromUtf8(e.raw)});
        // Pairs each key list of the fetch with the list that gathers it over all calendars; the
        // feed id goes along because a UID counts only within its calendar.
        for (const auto &[keys, list] :
             {std::pair{&f.changes.cancelled, &cancelled}, std::pair{&f.changes.expired, &expired},
              std::pair{&f.changes.missing, &missing}})
            for (const QString &uid : *keys)
                *list << std::pair{f.feedId, uid};
    }
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first, size = 0;
        // Each round takes at least one row, so the outer loop moves on even when a single row is
        // over the size limit. 4500 short rows go out as 2000, 2000 and 500.
        while (last < rows.size() && last - first < kRowsPerStatement && (last == first || size < kBytesPerStatement))
            size += rows.at(last++).size();
        // A row whose key exists is updated in place and its missing_since cleared, so sending the
        // same rows twice leaves the same result.
        m_db.execute(
            QStringLiteral("INSERT INTO room_feed_event (feed_id, uid, hotel_id, room_id, checkin, checkout, "
                           "summary, raw, missing_since) VALUES ")
            + rows.mid(first, last - first).join(QLatin1String(", "))
            + QStringLiteral(" ON DUPLICATE KEY UPDATE checkin = VALUES(checkin), checkout = VALUES(checkout), "
                             "summary = VALUES(summary), raw = VALUES(raw), missing_since = NULL"));
        first = last;
    }
    // Each change holds only while the row is as the fetch found it: an event another desk saw
    // again meanwhile is not freed, and the first miss is not moved.
    for (const auto &part : chunks(cancelled, kKeysPerStatement))
        m_db.execute(QStringLiteral("DELETE FROM room_feed_event WHERE ") + keysIn(part));
    // If kMissingHours were 24, a fetch at noon on 5 May would delete events missing since noon on
    // 4 May or earlier. An event seen again has a null missing_since, which is never <= the limit
    // in SQL, and stays.
    const QDateTime expiredBefore = now.addSecs(-qint64(FeedRules::kMissingHours) * 3600);
    for (const auto &part : chunks(expired, kKeysPerStatement))
        m_db.execute(
            m_db.format(QStringLiteral("DELETE FROM room_feed_event WHERE missing_since <= ? AND "), {expiredBefore})
            + keysIn(part));
    for (const auto &part : chunks(missing, kKeysPerStatement))
        m_db.execute(m_db.format(QStringLiteral("UPDATE room_feed_event SET missing_since = ? WHERE missing_since IS "
                                                "NULL AND "),
                                 {now})
                     + keysIn(part));
}

void RoomFeedStore::recordFailure(qlonglong feedId, const QString &error)
{
    m_db.execute(m_db.format(
        QStringLiteral("UPDATE room_feed SET last_error = ?, last_error_at = ? WHERE feed_id = ? AND hotel_id = ?"),
        {error.left(kMaxErrorLength), m_clock.now(), feedId, property()}));
}

void RoomFeedStore::recordSuccesses(const QList<Success> &successes)
{
    for (const QList<Success> &part : chunks(successes, kKeysPerStatement)) {
        // Gives each calendar its own count in one statement: 12 events for feed 4 and 3 for feed
        // 9 become CASE feed_id WHEN 4 THEN 12 WHEN 9 THEN 3 END.
        QString counts = QStringLiteral("CASE feed_id");
        QStringList ids;
        for (const Success &s : part) {
            counts += m_db.format(QStringLiteral(" WHEN ? THEN ?"), {s.feedId, s.events});
            ids << m_db.literal(s.feedId);
        }
        counts += QStringLiteral(" END");
        // Without the list of ids the update would reach the property's other calendars, where the
        // CASE yields NULL, and wipe their counts and errors.
        m_db.execute(m_db.format(QStringLiteral("UPDATE room_feed SET last_success = ?, last_error = NULL, "
                                                "last_error_at = NULL, event_count = %1 WHERE hotel_id = ? AND "
                                                "feed_id IN (%2)")
                                     .arg(counts, ids.join(QLatin1String(", "))),
                                 {m_clock.now(), property()}));
    }
}

// Reads orders and outside events in one query, then splits them for FeedRules::conflicts(). A
// stay that ends on `from` is left out, as its last night is the one before. Events marked as
// missing still count until apply() deletes them.
QList<FeedRules::Conflict> RoomFeedStore::conflicts(const QDate &from) const
{
    // The orders only of rooms that an outside calendar holds on some of these nights.
    const ResultSet rs = m_db.query(m_db.format(
        QStringLiteral("SELECT orders.room_id, room.title, orders.checkin, orders.checkout, orders.invoice, "
                       "orders.name, NULL AS feed FROM orders JOIN room ON room.room_id = orders.room_id "
                       "WHERE orders.hotel_id = ? AND orders.checkout > ? AND %1 AND orders.room_id IN "
                       "(SELECT room_id FROM room_feed_event WHERE hotel_id = ? AND checkout > ?) "
                       "UNION ALL SELECT room_feed_event.room_id, room.title, room_feed_event.checkin, "
                       "room_feed_event.checkout, NULL, NULL, room_feed.name FROM room_feed_event "
                       "JOIN room_feed ON room_feed.feed_id = room_feed_event.feed_id "
                       "JOIN room ON room.room_id = room_feed_event.room_id "
                       "WHERE room_feed_event.hotel_id = ? AND room_feed_event.checkout > ?")
            .arg(OrderStatuses::holdsRoomCondition()),
        {property(), from, property(), from, property(), from}));
    QList<FeedRules::Holding> orders, feeds;
    for (int r = 0; r < rs.size(); ++r) {
        FeedRules::Holding h{rs.value(r, QStringLiteral("room_id")).toLongLong(),
                             rs.value(r, QStringLiteral("title")).toString(),
                             rs.value(r, QStringLiteral("checkin")).toDate(),
                             rs.value(r, QStringLiteral("checkout")).toDate(),
                             {}};
        // The first half of the UNION names the columns and gives NULL for feed, which is what
        // marks a row as an order.
        const QVariant feed = rs.value(r, QStringLiteral("feed"));
        if (feed.isNull()) {
            h.holder = tr("the order of %1 (invoice %2)")
                           .arg(rs.value(r, QStringLiteral("name")).toString().trimmed(),
                                rs.value(r, QStringLiteral("invoice")).toString());
            orders << h;
        } else {
            h.holder = feed.toString();
            feeds << h;
        }
    }
    return FeedRules::conflicts(orders, feeds);
}

QList<RoomFeedStore::RoomCalendar> RoomFeedStore::roomCalendars(const QDate &cutoff) const
{
    // The tests on the orders stand in the ON clause; in WHERE they would drop the rooms without a
    // matching order, which have to be in the result as well.
    const ResultSet rs = m_db.query(m_db.format(
        QStringLiteral("SELECT room.room_id, room.title, room_calendar.content_hash, orders.order_id, orders.checkin, "
                       "orders.checkout FROM room LEFT JOIN room_calendar ON room_calendar.room_id = room.room_id "
                       "LEFT JOIN orders ON orders.room_id = room.room_id AND orders.hotel_id = ? AND "
                       "orders.checkout >= ? AND orders.checkout > orders.checkin AND %1 "
                       "WHERE room.hotel_id = ? ORDER BY room.room_id")
            .arg(OrderStatuses::holdsRoomCondition()),
        {property(), cutoff, property()}));
    const int room = rs.columnIndex(QStringLiteral("room_id")), title = rs.columnIndex(QStringLiteral("title")),
              hash = rs.columnIndex(QStringLiteral("content_hash")), order = rs.columnIndex(QStringLiteral("order_id")),
              in = rs.columnIndex(QStringLiteral("checkin")), out = rs.columnIndex(QStringLiteral("checkout"));
    QList<RoomCalendar> calendars;
    for (const QVariantList &row : rs.rows) {
        const qlonglong id = row.at(room).toLongLong();
        // ORDER BY room_id puts a room's rows together, so a new id starts a new calendar. Room 3
        // with two orders and room 5 with none make three rows and two calendars, the second
        // without stays.
        if (calendars.isEmpty() || calendars.last().room != id)
            calendars << RoomCalendar{id, row.at(title).toString(), row.at(hash), {}};
        if (!row.at(order).isNull())
            calendars.last().stays << FeedRules::Stay{FeedRules::exportUid(row.at(order).toLongLong()),
                                                      row.at(in).toDate(), row.at(out).toDate()};
    }
    return calendars;
}

void RoomFeedStore::recordPublished(const QList<Published> &published)
{
    const QDateTime now = m_clock.now();
    for (const QList<Published> &part : chunks(published, kKeysPerStatement)) {
        QStringList rows;
        QString loaded = QStringLiteral("CASE room_id");
        for (const Published &p : part) {
            rows << m_db.format(QStringLiteral("(?, ?, ?, ?)"), {p.room, property(), p.digest, now});
            loaded += m_db.format(QStringLiteral(" WHEN ? THEN ?"), {p.room, p.loadedDigest});
        }
        loaded += QStringLiteral(" END");
        // A room's first upload inserts its row. Later, <=> compares the digest in the row with
        // the loaded one and treats two nulls as equal: loaded A and found A stores the new B,
        // while loaded A and found C does not store B, because another desk wrote in between. The
        // time in published moves on in both cases.
        m_db.execute(QStringLiteral("INSERT INTO room_calendar (room_id, hotel_id, content_hash, published) VALUES ")
                     + rows.join(QLatin1String(", "))
                     + QStringLiteral(" ON DUPLICATE KEY UPDATE content_hash = IF((%1) <=> content_hash, "
                                      "VALUES(content_hash), ''), published = VALUES(published)")
                           .arg(loaded));
    }
}
