#include "availability/CalendarFill.h"

#include "availability/CalendarRules.h"
#include "data/Database.h"
#include "data/OrderStatus.h"
#include "data/TDataModule.h"

#include <limits>

namespace Calendar {

namespace {

// A day of the window as its index (0 for From), kept within -1..days so that it fits an int.
int dayIndex(const QDate &from, const QDate &day, int days)
{
    return int(qBound(qint64(-1), from.daysTo(day), qint64(days)));
}

}   // namespace

QString roomsStatement(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("SELECT title FROM room where hotel_id = ?"), {Database::idValue(hid)});
}

QString windowStatement(const Database &db, const QString &hid, const QDate &from, int days)
{
    // A night d is taken when checkin <= d < checkout, so a stay touches the window when it
    // begins on or before its last day and ends after its first. The keys on
    // (hotel_id, checkin, checkout) and (hotel_id, checkout, checkin) let the server test both
    // bounds inside the index and fetch only the stays of the window; STRAIGHT_JOIN keeps the
    // orders first, as statistics of a freshly filled table can lead the server through every
    // room and all of its orders instead.
    //
    // One row per stay, not per night: the fill puts each stay on its nights itself. Rows per
    // night, made from a derived table of day offsets, cost the server three times as much for
    // a month and more for a year, for no more information.
    //
    // The nights of the booking sites' calendars come in the same statement, as rows with the
    // calendar's name and no order.
    days = qMax(days, 1);
    const QString shape =
        QStringLiteral("SELECT STRAIGHT_JOIN orders.order_id, orders.checkin, orders.checkout, room.title, "
                       "CAST(orders.total AS DOUBLE) AS total, CAST(orders.prepay AS DOUBLE) AS prepay, "
                       "orders.name, NULL AS feed "
                       "FROM orders join room on orders.room_id = room.room_id "
                       "where orders.hotel_id = ? and orders.checkin <= ? and orders.checkout > ? and ")
        + OrderStatuses::holdsRoomCondition()
        + QStringLiteral(" UNION ALL SELECT NULL, room_feed_event.checkin, room_feed_event.checkout, room.title, NULL, "
                         "NULL, NULL, room_feed.name FROM room_feed_event "
                         "JOIN room_feed ON room_feed.feed_id = room_feed_event.feed_id "
                         "JOIN room ON room.room_id = room_feed_event.room_id "
                         "WHERE room_feed_event.hotel_id = ? and room_feed_event.checkin <= ? and "
                         "room_feed_event.checkout > ?");
    const QDate last = from.addDays(days - 1);
    const QVariant property = Database::idValue(hid);
    return db.format(shape, {property, last, from, property, last, from});
}

void fill(TDataModule &data, const QString &hid, const QDate &from, const QDate &to, CalendarContent &content)
{
    const int days = dayCount(from, to);
    content = CalendarContent(from, days);

    Database &db = data.db();
    Dataset &rooms = *data.qTemp1;
    rooms.openWith(roomsStatement(db, hid));
    const int titleField = rooms.fieldIndex(QStringLiteral("title"));
    QStringList titles;
    titles.reserve(rooms.recordCount());
    for (int r = 0; r < rooms.recordCount(); ++r)
        titles << rooms.valueAt(r, titleField).toString();
    content = CalendarContent(from, days, titles);
    if (titles.isEmpty())
        return;   // no row to fill

    Dataset &stays = *data.qTemp2;
    stays.openWith(windowStatement(db, hid, from, days));
    auto field = [&stays](const char *name) { return stays.fieldIndex(QLatin1String(name)); };
    const int id = field("order_id"), checkin = field("checkin"), checkout = field("checkout"), title = field("title"),
              total = field("total"), prepay = field("prepay"), name = field("name"), feed = field("feed");
    for (int r = 0; r < stays.recordCount(); ++r) {
        const QDate in = stays.valueAt(r, checkin).toDate();
        const QDate out = stays.valueAt(r, checkout).toDate();
        // Of two stays on one night of one title, the one that checked in later (then the one
        // entered later) is shown, whatever order the rows come in. An order goes before a
        // booking site's night: its cell tells what is owed.
        const QVariant feedName = stays.valueAt(r, feed);
        const int stay = feedName.isNull()
            ? content.addStay(stays.valueAt(r, title).toString(),
                              cellText(stays.valueAt(r, total).toDouble(), stays.valueAt(r, prepay).toDouble(),
                                       stays.valueAt(r, name).toString()),
                              {in.toJulianDay(), stays.valueAt(r, id).toLongLong()})
            : content.addStay(stays.valueAt(r, title).toString(), blockedText(feedName.toString()),
                              {std::numeric_limits<qint64>::min(), in.toJulianDay()});
        content.place(stay, dayIndex(from, in, days), dayIndex(from, out, days) - 1);
    }
}

}   // namespace Calendar
