#include "availability/CalendarFill.h"

#include "availability/CalendarRules.h"
#include "data/Database.h"
#include "data/TDataModule.h"

namespace Calendar {

namespace {

const QLatin1String kTakesNights(
    "orders.status <> 'Declined' and orders.status <> 'No_show' and orders.status <> 'Canceled'");

// The numbers 0 to count - 1 as the column `seq` of a derived table: the digits 0-9 crossed with
// themselves once per decimal place the largest number needs, then cut at `count`. Plain SQL
// that MariaDB and MySQL both run, for a window of any length (MariaDB's own sequence tables do
// not exist on MySQL, and a recursive common table expression stops at MySQL's default depth of
// 1,000 rows).
QString dayOffsets(int count)
{
    const QLatin1String digits("(SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 "
                               "UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 "
                               "UNION ALL SELECT 8 UNION ALL SELECT 9)");
    QStringList terms, tables;
    qint64 weight = 1;
    do {
        const qsizetype place = terms.size();
        terms << QStringLiteral("%1 * p%2.n").arg(weight).arg(place);
        tables << QStringLiteral("%1 AS p%2").arg(digits).arg(place);
        weight *= 10;
    } while (weight < count);   // the places so far write every number below `weight`
    return QStringLiteral("(SELECT %1 AS seq FROM %2) AS offsets WHERE seq < %3")
        .arg(terms.join(QLatin1String(" + ")), tables.join(QLatin1String(" CROSS JOIN ")))
        .arg(count);
}

} // namespace

QString roomsStatement(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("SELECT title FROM room where hotel_id = ?"), {Database::idValue(hid)});
}

QString windowStatement(const Database &db, const QString &hid, const QDate &from, int days)
{
    // The days of the window come from a derived table of day offsets (dayOffsets). The
    // conditions of a single day stay as they are; the window's bounds let the server skip the
    // orders outside it, and the range on `seq` joins each order only to the days of its own
    // stay, so a year costs little more than a month.
    //
    // Two orders on one night of one title: the later row wins the cell. A single day's select
    // has no ordering, so which of them it returns last is up to the server's plan; here the
    // order that checked in later (then the one entered later) is the one shown, every time.
    days = qMax(days, 1);
    const QString shape = QStringLiteral(
        "SELECT d.day, room.title, orders.total, orders.prepay, orders.name "
        "FROM orders join room on orders.room_id = room.room_id "
        "join (SELECT seq, CAST(DATE_ADD(?, INTERVAL seq DAY) AS DATE) AS day FROM %1) AS d "
        "on d.seq >= DATEDIFF(orders.checkin, ?) and d.seq < DATEDIFF(orders.checkout, ?) "
        "where orders.checkin <= ? and orders.checkout > ? "
        "and (orders.checkout > d.day) and (orders.checkin <= d.day) and orders.hotel_id = ? and ")
                              .arg(dayOffsets(days))
        + kTakesNights + QLatin1String(" order by d.day, orders.checkin, orders.order_id");
    return db.format(shape, {from, from, from, from.addDays(days - 1), from, Database::idValue(hid)});
}

void fill(TDataModule &data, const QString &hid, const QDate &from, const QDate &to, CalendarContent &content)
{
    const int days = dayCount(from, to);
    content = CalendarContent(from, days);

    Database &db = data.db();
    Dataset &rooms = *data.qTemp1;
    rooms.openWith(roomsStatement(db, hid));
    QStringList titles;
    titles.reserve(rooms.recordCount());
    for (int r = 0; r < rooms.recordCount(); ++r)
        titles << rooms.value(r, QStringLiteral("title")).toString();
    content = CalendarContent(from, days, titles);
    if (titles.isEmpty())
        return;   // no row to fill

    Dataset &nights = *data.qTemp2;
    nights.openWith(windowStatement(db, hid, from, days));
    for (int r = 0; r < nights.recordCount(); ++r) {
        auto at = [&](const char *field) { return nights.value(r, QLatin1String(field)); };
        content.place(int(from.daysTo(at("day").toDate())), at("title").toString(),
                      cellText(at("total").toDouble(), at("prepay").toDouble(), at("name").toString()));
    }
}

} // namespace Calendar
