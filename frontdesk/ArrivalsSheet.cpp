/*
 * Builds the front desk's day from one result set. The statement yields a row per room and a row
 * per stay; read() turns them into the grid's lines and a list of rooms indexed by id, and later
 * questions are answered from those without the database. The store's load() first turns rooms
 * dirty where check-outs call for it, so the states read already include them. A room's state
 * lives in the room list alone, not in the lines, so one change covers all stays of the room.
 */
#include "frontdesk/ArrivalsSheet.h"

#include "data/Database.h"
#include "data/OrderStatus.h"
#include "platform/Clock.h"
#include "platform/Money.h"

#include <QSet>

#include <algorithm>

QString SheetRow::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Departure: return ArrivalsSheet::tr("Departure");
    case Kind::InHouse: return ArrivalsSheet::tr("In house");
    case Kind::Arrival: return ArrivalsSheet::tr("Arrival");
    case Kind::Vacant: return ArrivalsSheet::tr("Vacant");
    }
    // Reached only by a value outside the four kinds, which gets an empty text.
    return {};
}

namespace ArrivalsStatements {

QString sheet(const Database &db, const QString &hid, const QDate &day)
{
    // A room's next arrival is read along the key on (room_id, checkin) and stops at the first
    // stay that holds the room (MIN() would read every later stay of the room).
    const QVariant id = Database::idValue(hid);
    // The first SELECT names the columns for both, so the second must list its values in the same
    // number and order, with NULL where it has none. A stay from the 3rd to the 5th has kind_order
    // 2 on the 3rd, 1 on the 4th and 0 on the 5th; arrival is tested first, so it wins if both
    // days are equal. A stay whose room is not found has no title and sorts last.
    const QString shape =
        QStringLiteral(
            "SELECT sheet.* FROM ("
            "SELECT 0 AS part, 0 AS kind_order, room.room_id, room.title, NULL AS order_id, NULL AS name, "
            "NULL AS phone, NULL AS nights, NULL AS status, NULL AS total, NULL AS prepay, NULL AS checkin, "
            "NULL AS checkout, room_housekeeping.state, room_housekeeping.checked_out, room_housekeeping.changed_by, "
            "room_housekeeping.changed_at, "
            "(SELECT orders.checkin FROM orders WHERE orders.room_id = room.room_id "
            "AND orders.hotel_id = room.hotel_id AND orders.checkin >= ? AND %1 "
            "ORDER BY orders.checkin LIMIT 1) AS next_arrival, "
            "(SELECT hotel.checkin_time FROM hotel WHERE hotel.hotel_id = room.hotel_id) AS checkin_time "
            "FROM room LEFT JOIN room_housekeeping ON room_housekeeping.room_id = room.room_id "
            "AND room_housekeeping.hotel_id = room.hotel_id "
            "WHERE room.hotel_id = ? "
            "UNION ALL "
            "SELECT 1, CASE WHEN orders.checkin = ? THEN 2 WHEN orders.checkout = ? THEN 0 ELSE 1 END, "
            "orders.room_id, room.title, orders.order_id, orders.name, orders.phone, orders.nights, orders.status, "
            "CAST(orders.total AS DOUBLE), CAST(orders.prepay AS DOUBLE), orders.checkin, orders.checkout, "
            "NULL, NULL, NULL, NULL, NULL, NULL "
            "FROM orders LEFT JOIN room ON room.room_id = orders.room_id "
            "WHERE orders.hotel_id = ? AND orders.checkin <= ? AND orders.checkout >= ? AND %1"
            ") AS sheet "
            "ORDER BY sheet.title IS NULL, sheet.title, sheet.room_id, sheet.part, sheet.kind_order, sheet.checkin, "
            "sheet.order_id")
            .arg(OrderStatuses::holdsRoomCondition());
    // The values follow the question marks in the text: the day for the next arrival, the property
    // for the rooms, the day twice for the kind, then the property and the day twice for the
    // stays. Moving a condition means moving its value too.
    return db.format(shape, {day, id, day, day, id, day, day});
}

}   // namespace ArrivalsStatements

namespace {

// A NULL amount, or one that Money::toCents gives no value for, counts as 0, so a balance can be
// worked out for each line.
qint64 cents(const QVariant &amount)
{
    return amount.isNull() ? 0 : Money::toCents(amount.toDouble()).value_or(0);
}

}   // namespace

ArrivalsSheet ArrivalsSheet::read(const QDate &day, const ResultSet &rs)
{
    ArrivalsSheet sheet;
    sheet.m_day = day;
    const auto value = [&rs](int row, const char *column) { return rs.value(row, QLatin1String(column)); };

    // The rooms that have a stay in the result. This takes a pass of its own because a room's row
    // comes before its stays, and whether it needs a vacant line is decided on that row.
    QSet<qlonglong> occupied;
    for (int r = 0; r < rs.size(); ++r)
        if (value(r, "part").toInt() == 1)
            occupied.insert(value(r, "room_id").toLongLong());

    for (int r = 0; r < rs.size(); ++r) {
        SheetRow row;
        row.roomId = value(r, "room_id").toLongLong();
        row.room = value(r, "title").toString();
        if (value(r, "part").toInt() == 0) {
            SheetRoom room{RoomHousekeeping::read(rs, r), value(r, "next_arrival").toDate()};
            // The check-in time is repeated in each room's row; the first one that is not blank is
            // kept.
            if (sheet.m_checkinTime.isEmpty())
                sheet.m_checkinTime = value(r, "checkin_time").toString().trimmed();
            // The size before the append is the position the room is about to take, so the index
            // must be filled first.
            sheet.m_roomIndex.insert(row.roomId, int(sheet.m_rooms.size()));
            sheet.m_rooms << room;
            if (room.housekeeping.state == Housekeeping::State::Dirty && !occupied.contains(row.roomId))
                sheet.m_rows << row;   // a dirty room that nobody arrives in, leaves or stays in
            continue;
        }
        const int kind = value(r, "kind_order").toInt();
        // The numbers are those of the CASE in the statement, where they also set the order of
        // lines within a room.
        row.kind = kind == 0 ? SheetRow::Kind::Departure
            : kind == 2      ? SheetRow::Kind::Arrival
                             : SheetRow::Kind::InHouse;
        row.orderId = value(r, "order_id").toLongLong();
        row.guest = value(r, "name").toString();
        row.phone = value(r, "phone").toString();
        row.nights = value(r, "nights").toInt();
        row.status = value(r, "status").toString();
        row.totalCents = cents(value(r, "total"));
        row.paidCents = cents(value(r, "prepay"));
        row.checkin = value(r, "checkin").toDate();
        row.checkout = value(r, "checkout").toDate();
        sheet.m_rows << row;
    }
    return sheet;
}

RoomHousekeeping ArrivalsSheet::housekeeping(qlonglong roomId) const
{
    // -1 marks an unknown room, since 0 is the position of the first one.
    const int i = m_roomIndex.value(roomId, -1);
    if (i >= 0)
        return m_rooms.at(i).housekeeping;
    RoomHousekeeping none;
    none.roomId = roomId;
    return none;
}

// Replaces only the housekeeping part: the next arrival and the room's place in the list stay, and
// an unknown room is ignored. Lines are neither added nor removed, so a vacant room set clean
// keeps its line until the next read().
void ArrivalsSheet::setHousekeeping(const RoomHousekeeping &room)
{
    const int i = m_roomIndex.value(room.roomId, -1);
    if (i >= 0)
        m_rooms[i].housekeeping = room;
}

QList<SheetRoom> ArrivalsSheet::cleaningList() const
{
    QList<SheetRoom> list;
    for (const SheetRoom &room : m_rooms)
        if (room.housekeeping.state == Housekeeping::State::Dirty)
            list << room;
    // The rooms keep the server's order (by title) among equal arrivals.
    std::stable_sort(list.begin(), list.end(), [](const SheetRoom &a, const SheetRoom &b) {
        // A null date compares as earlier than any real one, so rooms without an arrival have to
        // be put last explicitly. With A none, B the 7th, C the 5th and D the 7th, the list is C,
        // B, D, A.
        if (a.nextArrival.isValid() != b.nextArrival.isValid())
            return a.nextArrival.isValid();
        return a.nextArrival < b.nextArrival;
    });
    return list;
}

QString ArrivalsSheet::amountText(qint64 cents)
{
    // The sign is split off first, because division and remainder of a negative number would each
    // carry it, or lose it below one unit: -2005 becomes "-20.05" and -50 becomes "-0.50".
    const qint64 size = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(size / 100)
        .arg(size % 100, 2, 10, QLatin1Char('0'));
}

QString ArrivalsSheet::arrivalText(const SheetRoom &room) const
{
    if (!room.nextArrival.isValid())
        return QStringLiteral("\u2013");
    const QString date = room.nextArrival.toString(QStringLiteral("yyyy-MM-dd"));
    return m_checkinTime.isEmpty() ? date : date + QLatin1Char(' ') + m_checkinTime;
}

ArrivalsSheetStore::ArrivalsSheetStore(Database &db, QString hid, const Clock &clock)
    : m_db(db), m_hid(std::move(hid)), m_clock(clock)
{ }

ArrivalsSheet ArrivalsSheetStore::load(const QDate &day)
{
    // Read once, so that the span of check-outs and the time written to the rows come from the
    // same moment.
    const QDateTime now = m_clock.now();
    const QString select = ArrivalsStatements::sheet(m_db, m_hid, day);
    const QString write = Housekeeping::markDirty(m_db, m_hid, Housekeeping::checkOutSpan(day, now.date()), now);
    if (write.isEmpty())
        return ArrivalsSheet::read(day, m_db.query(select));
    // The select runs as the follow-up of the write and so sees the states just set. Repeating the
    // write does no harm: it changes a room only for a check-out later than the one already
    // stored, which the first run has moved up.
    return ArrivalsSheet::read(day,
                               m_db.executeRepeatable(write, [&select](const QString &) { return select; }).followUp);
}
