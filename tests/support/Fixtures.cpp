/*
 * Inserts single rows for tests into the hotel, manager, room and orders tables. Each function has
 * db.format() fill the placeholders from its struct, passes the result to db.execute(), and writes
 * fixed literals into columns the struct doesn't offer. The rows are tied together by plain ids,
 * so a test usually adds the hotel first and hands the id from addRoom() to an order.
 */
#include "tests/support/Fixtures.h"

#include "data/Database.h"

namespace Fixtures {

// Returns nothing because the caller picks the id; the other functions return the id the database
// generated.
void addHotel(Database &db, const Hotel &h)
{
    db.execute(
        db.format(QStringLiteral("INSERT INTO hotel (hotel_id, country, city, address, type, title, ch_property_id) "
                                 "VALUES (?, 'Country', 'City', 'Street 1', ?, ?, '')"),
                  {h.id, h.type, h.title}));
}

qlonglong addManager(Database &db, const Manager &m)
{
    return db
        .execute(db.format(QStringLiteral("INSERT INTO manager (hotel_id, owner, email, password, created, created_ip) "
                                          "VALUES (?, 1, ?, ?, '2015-01-01 10:00:00', 'localhost')"),
                           {m.hotelId, m.email, m.password}))
        .lastInsertId.toLongLong();
}

qlonglong addRoom(Database &db, const Room &r)
{
    // A channelId that was never assigned goes in as an invalid QVariant, while an empty but
    // non-null string is passed on as text.
    return db
        .execute(db.format(QStringLiteral("INSERT INTO room (hotel_id, title, quantity, price_day, channel_id) "
                                          "VALUES (?, ?, 1, ?, ?)"),
                           {r.hotelId, r.title, r.priceDay, r.channelId.isNull() ? QVariant() : QVariant(r.channelId)}))
        .lastInsertId.toLongLong();
}

qlonglong addOrder(Database &db, const Order &o)
{
    // Values are matched to columns by position only, and this order differs from that of the
    // struct, so a new column needs its name, placeholder and value at the same place.
    return db
        .execute(db.format(
            QStringLiteral(
                "INSERT INTO orders (invoice, hotel_id, room_id, referral, referral_order_id, checkin, checkout, "
                "name, address, email, phone, price, nights, total, prepay, status, comment, staff, rating, cc) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {o.invoice, o.hotelId, o.roomId,  o.referral, o.referralOrderId, o.checkin, o.checkout,
             o.name,    o.address, o.email,   o.phone,    o.price,           o.nights,  o.total,
             o.prepay,  o.status,  o.comment, o.staff,    o.rating,          o.cc}))
        .lastInsertId.toLongLong();
}

}   // namespace Fixtures
