#include "availability/CalendarFill.h"

#include "availability/CalendarRules.h"
#include "data/Database.h"
#include "data/TDataModule.h"

namespace Calendar {

namespace {

const QLatin1String kTakesNights(
    "orders.status <> 'Declined' and orders.status <> 'No_show' and orders.status <> 'Canceled'");

} // namespace

QString roomsStatement(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("SELECT title FROM room where hotel_id = ?"), {Database::idValue(hid)});
}

QString windowStatement(const Database &db, const QString &hid, const QDate &from, int days)
{
    // The days come from the server's sequence table seq_0_to_N. The conditions of a single day
    // stay as they are; the window's bounds let the server skip the orders outside it, and the
    // range on `seq` joins each order only to the days of its own stay, so a year costs little
    // more than a month.
    //
    // Two orders on one night of one title: the later row wins the cell. A single day's select
    // has no ordering, so which of them it returns last is up to the server's plan; here the
    // order that checked in later (then the one entered later) is the one shown, every time.
    const QString shape = QStringLiteral(
        "SELECT d.day, room.title, orders.total, orders.prepay, orders.name "
        "FROM orders join room on orders.room_id = room.room_id "
        "join (SELECT seq, CAST(DATE_ADD(?, INTERVAL seq DAY) AS DATE) AS day FROM seq_0_to_%1) AS d "
        "on d.seq >= DATEDIFF(orders.checkin, ?) and d.seq < DATEDIFF(orders.checkout, ?) "
        "where orders.checkin <= ? and orders.checkout > ? "
        "and (orders.checkout > d.day) and (orders.checkin <= d.day) and orders.hotel_id = ? and ")
                              .arg(qMax(days, 1) - 1)
        + kTakesNights + QLatin1String(" order by d.day, orders.checkin, orders.order_id");
    return db.format(shape, {from, from, from, from.addDays(qMax(days, 1) - 1), from, Database::idValue(hid)});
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
