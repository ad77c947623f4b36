/*
 * Fills a database with hotels, rooms, services, orders and one manager login, all derived from
 * the given date and one seeded number sequence. load() passes the same sequence through all four
 * properties, so the order of the draws is part of the data: a draw added or moved changes the
 * values that follow it. Within a property the rooms go in before the orders, because each order
 * needs a room id that the server assigned.
 */
#include "bench/SyntheticData.h"

#include "data/Database.h"
#include "data/SteadySequence.h"

#include <QStringList>

namespace {

// Needs at least one room: with none, the room INSERT would have an empty VALUES list. The hotel
// id is given explicitly, since other benchmarks name hotel 1 in their SQL.
void property(Database &db, int hotelId, int rooms, int orders, const QDate &today, SteadySequence &seq)
{
    db.execute(
        db.format(QStringLiteral("INSERT INTO hotel (hotel_id, country, city, address, type, title, ch_property_id) "
                                 "VALUES (?, 'Country', 'City', 'Street 1', ?, ?, '')"),
                  {hotelId, hotelId == 1 ? QStringLiteral("Hotel") : QStringLiteral("Guest house"),
                   QStringLiteral("Property %1").arg(hotelId)}));
    QStringList values;
    // Prices run from 40 to 99 and start again at the 61st room. Channel ids count from 1000, so
    // property 1 has 1000 to 1199, which covers the room types 1000 to 1147 in the import
    // benchmark's bookings.
    for (int r = 0; r < rooms; ++r)
        values << db.format(QStringLiteral("(?, ?, 1, ?, ?)"),
                            {hotelId, QStringLiteral("Room %1").arg(r + 1, 3, 10, QLatin1Char('0')), 40 + r % 60,
                             QString::number(1000 + r)});
    db.execute(QStringLiteral("INSERT INTO room (hotel_id, title, quantity, price_day, channel_id) VALUES ")
               + values.join(QLatin1String(", ")));
    // The room ids as the server gave them: a cluster node counts in steps of the cluster's size.
    QList<qlonglong> roomIds;
    for (const QVariantList &row :
         db.query(db.format(QStringLiteral("SELECT room_id FROM room WHERE hotel_id = ? ORDER BY room_id"), {hotelId}))
             .rows)
        roomIds.append(row.first().toLongLong());
    db.execute(
        db.format(QStringLiteral("INSERT INTO additional_service (hotel_id, title, price) VALUES (?, 'Breakfast', 8), "
                                 "(?, 'Parking', 12)"),
                  {hotelId, hotelId}));
    db.execute(db.format(QStringLiteral("INSERT INTO hotel_smtp (hotel_id, host) VALUES (?, '')"), {hotelId}));

    // Repeated entries act as weights: Completed is drawn from 3 places in 10, New from 2.
    static const char *const statuses[] = {"New",       "Approved", "Complete", "Completed", "Completed",
                                           "Completed", "Canceled", "No_show",  "Declined",  "New"};
    static const char *const referrals[] = {"Direct", "Booking", "Airbnb", "Expedia", "Phone"};
    static const char *const staff[] = {"Anna", "Marco", "Lina", "Tom"};
    const QDate first = today.addDays(-365);
    values.clear();
    for (int i = 0; i < orders; ++i) {
        // Check-ins fall from 365 days before today to 364 days after it.
        const QDate in = first.addDays(seq.next(730));
        const int nights = 1 + seq.next(7);
        const double price = 40 + seq.next(60);
        const double total = price * nights;
        const QString status = QLatin1String(statuses[seq.next(10)]);
        // The prefix matches both Complete and Completed, which are paid in full. Others have paid
        // nothing or half: 3 nights at 50 give 150, prepaid 0 or 75. The extra draw happens only
        // for those others.
        const double paid = status.startsWith(QLatin1String("Complete")) ? total : (seq.next(2) ? 0 : total / 2);
        values << db.format(QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {i + 1, hotelId, roomIds.at(seq.next(rooms)), QLatin1String(referrals[seq.next(5)]),
                             QStringLiteral("R%1-%2").arg(hotelId).arg(i), in, in.addDays(nights),
                             QStringLiteral("Guest %1").arg(seq.next(5000)),
                             QStringLiteral("Street %1, Town %2").arg(seq.next(90)).arg(seq.next(40)),
                             QStringLiteral("guest%1@mail.test").arg(seq.next(5000)),
                             QStringLiteral("+1 555 %1").arg(seq.next(100000), 5, 10, QLatin1Char('0')), price, nights,
                             total, paid, status, QLatin1String(staff[seq.next(4)]), seq.next(11)});
        // Sends rows in batches of 2000, so 20,000 orders take ten statements; the second
        // condition sends a shorter last batch, such as the 1,000 orders of a small property.
        if (values.size() == 2000 || i == orders - 1) {
            db.execute(
                QStringLiteral("INSERT INTO orders (invoice, hotel_id, room_id, referral, referral_order_id, checkin, "
                               "checkout, name, address, email, phone, price, nights, total, prepay, status, staff, "
                               "rating) VALUES ")
                + values.join(QLatin1String(", ")));
            values.clear();
        }
    }
}

}   // namespace

void SyntheticData::load(Database &db, const QDate &today)
{
    SteadySequence seq(4242u);
    property(db, 1, 200, 20000, today, seq);
    for (int h = 2; h <= 4; ++h)
        property(db, h, 20, 1000, today, seq);
    db.execute(QStringLiteral("INSERT INTO manager (hotel_id, owner, email, password, created, created_ip) VALUES "
                              "(1, 1, 'bench@velmor.test', 'bench', NOW(), 'localhost')"));
}
