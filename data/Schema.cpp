/*
 * Creates the database's tables from the schema in the program's resources and fills a new
 * database with a demo property. provision() ties the steps together: it looks for the hotel
 * table, runs the schema's statements, and calls installDemo() only when the table was not there.
 * installDemo() writes hotel 0 and its rooms first and the orders last, because these need the
 * room ids the server gave. Stays are laid around the day passed in, and their details are drawn
 * from one sequence.
 */
#include "data/Schema.h"

#include "data/Database.h"
#include "data/OrderStatus.h"
#include "data/SteadySequence.h"
#include "platform/VelmorError.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

QStringList Schema::statements()
{
    QFile file(QStringLiteral(":/data/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw VelmorError(QStringLiteral("The database schema is missing from the program's resources."));
    QString text = QString::fromUtf8(file.readAll());
    // Comment lines go before the split, as a semicolon in one would cut a statement in two. Only
    // whole-line comments are removed, and every other semicolon ends a statement, so schema.sql
    // must keep semicolons out of string literals and trailing comments.
    text.remove(QRegularExpression(QStringLiteral("^\\s*--[^\\n]*$"), QRegularExpression::MultilineOption));
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            out << statement;
    }
    return out;
}

void Schema::create(Database &db)
{
    for (const QString &statement : statements())
        db.execute(statement);
}

// The hotel table stands for the whole schema; no other table is looked for.
bool Schema::exists(Database &db)
{
    return db.query(QStringLiteral("SHOW TABLES LIKE 'hotel'")).size() > 0;
}

namespace {

struct Guest
{
    QString name, address, email, phone;
};

}   // namespace

void Schema::installDemo(Database &db, const QDate &today)
{
    const QDateTime now(today, QTime(9, 0));
    db.execute(db.format(
        QStringLiteral("INSERT INTO hotel (hotel_id, country, city, address, postal_code, phone, email, type, "
                       "checkin_time, checkout_time, languages, cash_only, currencies, coordinates, created, title, "
                       "description, company_details, vat, other_info, review_link, promo_discount, direct_discount, "
                       "direct_link, invoice_prefix, invoice_text, invoice_footer, ch_property_id) VALUES "
                       "(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("Portugal"),
         QStringLiteral("Porto"),
         QStringLiteral("Rua das Flores 12"),
         QStringLiteral("4050-262"),
         QStringLiteral("+351 220 000 000"),
         QStringLiteral("stay@demo-guesthouse.test"),
         QStringLiteral("Guest house"),
         QStringLiteral("14:00"),
         QStringLiteral("11:00"),
         QStringLiteral("English, Portuguese, Spanish"),
         QStringLiteral("EUR"),
         QStringLiteral("41.1433, -8.6131"),
         now,
         QStringLiteral("Casa das Flores Demo Guest House"),
         QStringLiteral("A family-run guest house in the old town, five minutes from the river."),
         QStringLiteral("Casa das Flores Lda\nRua das Flores 12, 4050-262 Porto\nVAT PT500000000"),
         6,
         QStringLiteral("Breakfast is served from 8:00 to 10:30."),
         QStringLiteral("https://reviews.demo-guesthouse.test"),
         10,
         5,
         QStringLiteral("https://book.demo-guesthouse.test"),
         QStringLiteral("CF-"),
         QStringLiteral("Thank you for staying with us."),
         QStringLiteral("Casa das Flores - see you again!"),
         QStringLiteral("DEMO-0")}));

    // One kind of room with its price per day, week and month. The orders below reckon with the
    // day price alone.
    struct Room
    {
        const char *title;
        int quantity;
        double day, week, month;
        int guests;
        const char *channel;
    };
    const QList<Room> rooms = {
        {"Single room", 2, 35, 220, 800, 1, "101"},    {"Double room", 3, 55, 350, 1250, 2, "102,202"},
        {"Twin room", 2, 52, 330, 1200, 2, "103"},     {"Family room", 1, 80, 520, 1900, 4, "104"},
        {"Deluxe suite", 1, 120, 790, 2900, 2, "105"}, {"Dormitory bed", 6, 18.5, 115, 420, 1, "106"}};
    // Runs parallel to `rooms`: entry i is the id the server gave to room i, which the orders need
    // as room_id.
    QList<qlonglong> roomIds;
    for (const Room &r : rooms) {
        const ExecResult res = db.execute(db.format(
            QStringLiteral("INSERT INTO room (hotel_id, title, quantity, price_day, price_week, price_month, guests, "
                           "channel_id, description) VALUES (0, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QString::fromLatin1(r.title), r.quantity, r.day, r.week, r.month, r.guests, QString::fromLatin1(r.channel),
             QStringLiteral("%1 for up to %2 guests.").arg(QString::fromLatin1(r.title)).arg(r.guests)}));
        roomIds << res.lastInsertId.toLongLong();
    }

    db.execute(QStringLiteral("INSERT INTO additional_service (hotel_id, title, price) VALUES "
                              "(0, 'Breakfast', 8), (0, 'Airport transfer', 25), (0, 'Late check-out', 15)"));
    db.execute(db.format(
        QStringLiteral("INSERT INTO hotel_smtp (hotel_id, host, username, password, port, signature, approval_text, "
                       "invoice_text) VALUES (0, '', '', '', NULL, ?, ?, ?)"),
        {QStringLiteral("Casa das Flores Demo Guest House\n+351 220 000 000"),
         QStringLiteral("We are happy to confirm your booking. We look forward to your visit."),
         QStringLiteral("Please find your invoice attached. Thank you for your stay.")}));
    db.execute(db.format(QStringLiteral("INSERT INTO manager (hotel_id, owner, email, password, created, created_ip) "
                                        "VALUES (0, 1, 'DEMO', 'DEMO', ?, 'localhost')"),
                         {now}));

    const QList<Guest> guests = {
        {QStringLiteral("Maria Santos"), QStringLiteral("Lisbon, Portugal"), QStringLiteral("maria.santos@mail.test"),
         QStringLiteral("+351 912 000 101")},
        {QStringLiteral("John Miller"), QStringLiteral("Leeds, United Kingdom"),
         QStringLiteral("john.miller@mail.test"), QStringLiteral("+44 7700 900101")},
        {QStringLiteral("Ona Kazlauskienė"), QStringLiteral("Vilnius, Lithuania"), QStringLiteral("ona.k@mail.test"),
         QStringLiteral("+370 600 00101")},
        {QStringLiteral("Pierre Dubois"), QStringLiteral("Lyon, France"), QStringLiteral("pierre.dubois@mail.test"),
         QStringLiteral("+33 6 00 00 01 01")},
        {QStringLiteral("Anke Vogel"), QStringLiteral("Bremen, Germany"), QStringLiteral("anke.vogel@mail.test"),
         QStringLiteral("+49 151 0000101")},
        {QStringLiteral("Luca Rossi"), QStringLiteral("Turin, Italy"), QStringLiteral("luca.rossi@mail.test"),
         QStringLiteral("+39 320 000 0101")},
        {QStringLiteral("Sofia García"), QStringLiteral("Valencia, Spain"), QStringLiteral("sofia.garcia@mail.test"),
         QStringLiteral("+34 600 000 101")},
        {QStringLiteral("Emma Johansson"), QStringLiteral("Uppsala, Sweden"), QStringLiteral("emma.j@mail.test"),
         QStringLiteral("+46 70 000 01 01")},
        {QStringLiteral("Tomasz Nowak"), QStringLiteral("Kraków, Poland"), QStringLiteral("t.nowak@mail.test"),
         QStringLiteral("+48 500 000 101")},
        {QStringLiteral("Hannah Brooks"), QStringLiteral("Denver, USA"), QStringLiteral("hannah.brooks@mail.test"),
         QStringLiteral("+1 303 555 0101")},
        {QStringLiteral("Kenji Watanabe"), QStringLiteral("Osaka, Japan"), QStringLiteral(""),
         QStringLiteral("+81 90 0000 0101")},
        {QStringLiteral("Aisha Rahman"), QStringLiteral(""), QStringLiteral("aisha.rahman@mail.test"),
         QStringLiteral("")},
    };
    const QStringList referrals = {QStringLiteral("Direct"), QStringLiteral("Booking"), QStringLiteral("Airbnb"),
                                   QStringLiteral("Expedia"), QStringLiteral("Phone")};
    const QStringList staff = {QStringLiteral("Anna"), QStringLiteral("Marco"), QStringLiteral("Lina"), QString()};
    // Three of the seven entries are null strings, so orders without a comment come up often.
    const QStringList comments = {QString(),
                                  QString(),
                                  QStringLiteral("Arrives late, after 22:00"),
                                  QStringLiteral("Vegetarian breakfast"),
                                  QStringLiteral("Needs a baby cot"),
                                  QStringLiteral("Parking requested"),
                                  QString()};

    // All draws come from this one object, so adding, removing or moving a next() or pick()
    // changes what the later ones get.
    SteadySequence seq(20151214u);
    struct Stay
    {
        // An index into `rooms` and `roomIds`, not a database id.
        int room;
        QDate in, out;
    };
    QList<Stay> stays;
    for (int r = 0; r < rooms.size(); ++r) {
        QDate day = today.addDays(-60 + seq.next(3));
        while (day < today.addDays(60)) {
            const int nights = 1 + seq.next(6);
            stays.push_back({r, day, day.addDays(nights)});
            // The next stay starts at this one's checkout plus a gap: 3 nights and a gap of 2 move
            // the day on by 5, and a gap of 0 lets the next guest in on the day the last one
            // leaves. Stays of one room therefore do not overlap, and the last may end beyond the
            // 60 days.
            day = day.addDays(nights + seq.next(4));
        }
    }
    // Sorted by check-in over all rooms, so invoice numbers rise with the date. Two stays of one
    // room never share a check-in, as each lasts at least one night, so the room settles every
    // tie.
    std::sort(stays.begin(), stays.end(),
              [](const Stay &a, const Stay &b) { return a.in != b.in ? a.in < b.in : a.room < b.room; });

    QStringList values;
    int invoice = 0;
    for (const Stay &s : stays) {
        const Guest &g = seq.pick(guests);
        const Room &room = rooms.at(s.room);
        const int nights = int(s.in.daysTo(s.out));
        const double price = room.day;
        // The day price is rounded before it is multiplied, by default with halves going to the
        // even number: 18.5 becomes 18 and 3 nights cost 54, while the price column keeps 18.5.
        const double total = std::nearbyint(price) * nights;
        OrderStatus status = OrderStatus::New;
        // A stay that ends today counts as past.
        const bool past = s.out <= today;
        const int roll = seq.next(100);
        // Below 6 is Canceled, 6 to 8 NoShow, 9 and 10 Declined, whatever the dates. From 11 on
        // the date matters: a roll of 57 is Completed for a past stay but Approved for one still
        // running or to come. A past stay is never New or Approved.
        if (roll < 6)
            status = OrderStatus::Canceled;
        else if (roll < 9)
            status = OrderStatus::NoShow;
        else if (roll < 11)
            status = OrderStatus::Declined;
        else if (past)
            status = roll < 60 ? OrderStatus::Completed : OrderStatus::Complete;
        else
            status = roll < 55 ? OrderStatus::New : (roll < 80 ? OrderStatus::Approved : OrderStatus::Complete);
        double paid = 0;
        // Complete and Completed orders have paid the total, or on a draw of 0 ten more, which
        // makes the balance -10. An approved order has paid a part, rounded down: 55 * 0.3 = 16.5
        // becomes 16 and leaves 39. The others keep 0.
        if (status == OrderStatus::Complete || status == OrderStatus::Completed)
            paid = seq.next(10) == 0 ? total + 10 : total;
        else if (status == OrderStatus::Approved)
            paid = std::floor(total * 0.3);
        // Only past stays draw for a rating, so the others take fewer numbers from the sequence.
        // Adding 1 keeps 0 out of the ratings.
        const QVariant rating = past && seq.next(3) != 0 ? QVariant(1 + seq.next(10)) : QVariant();
        const bool card = seq.next(2) == 0;
        const QString referral = seq.pick(referrals);
        // The values follow the column list of the INSERT after the loop, and the two must change
        // together. A braced list is evaluated left to right, so ++invoice comes first: the first
        // order has invoice 1 and, if its referral is Booking, the reference BOO-400101. Direct
        // and Phone orders have no reference.
        values << db.format(
            QStringLiteral("(?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {++invoice,
             roomIds.at(s.room),
             referral,
             referral == QLatin1String("Direct") || referral == QLatin1String("Phone")
                 ? QVariant()
                 : QVariant(QStringLiteral("%1-%2").arg(referral.left(3).toUpper()).arg(400100 + invoice)),
             s.in,
             s.out,
             g.name,
             g.address,
             g.email,
             g.phone,
             price,
             nights,
             total,
             paid,
             total - paid,
             OrderStatuses::text(status),
             seq.pick(comments),
             card ? QVariant(g.name) : QVariant(),
             card ? QVariant(QStringLiteral("4111111111111111")) : QVariant(),
             rating,
             seq.pick(staff)});
    }
    // All orders go in with one statement. An empty list would break it, but each room's first
    // stay begins before today, so there are values to join.
    db.execute(QStringLiteral("INSERT INTO orders (invoice, hotel_id, room_id, referral, referral_order_id, checkin, "
                              "checkout, name, address, email, phone, price, nights, total, prepay, balance, status, "
                              "comment, ch, cc, rating, staff) VALUES ")
               + values.join(QLatin1String(", ")));
}

// exists() must be asked before create(), which makes the hotel table too; asked afterwards, every
// database would look old and none would get the demo rows. create() also runs on a database that
// has its tables, so each statement in schema.sql must bear being run again.
void Schema::provision(Database &db, const QDate &today)
{
    // Tables added since the database was made are created on an existing one too.
    const bool existed = exists(db);
    create(db);
    if (!existed)
        installDemo(db, today);
}
