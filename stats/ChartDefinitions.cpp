/*
 * Holds the table of charts and turns an entry's SQL shape into a statement ready to run. The
 * table is built once and shared; callers find an entry by its Chart value or by button name.
 * chartStatement then hands the shape and its values to formatShape, which puts question marks in
 * place of the names and leaves the literals to Database::format.
 */
#include "stats/ChartDefinitions.h"

#include "data/Database.h"
#include "data/OrderStatus.h"
#include "platform/VelmorError.h"

#include <QHash>
#include <QRegularExpression>
#include <QVariant>

namespace {

// The entries must stand in the order of the Chart enum, which is used as an index. Fields are
// filled by position; the four flags are marks, explodeLargest, sortByValue and countsRooms. Only
// the two rating charts add the last one, nullIsZero, so a group without any rating still gets a
// bar.
QList<ChartDefinition> charts()
{
    // labelColumn and valueColumn must match the names in the result. Without an alias MySQL names
    // a column after its expression, so a change to sum(prepay) has to be made in both places.
    // Occupancy is nights sold over nights available: with 4 rooms, 14 nights in a week give 14 /
    // (7 * 4) = 0.5. A stay counts wholly in the week or month of its checkin. Status and Address
    // have no {excluded} and count orders of every status.
    return {
        {QT_TRANSLATE_NOOP("StatisticsPage", "Week Ocup."), "ChartWeekOcup", "wOcupancy", "Series11", ChartKind::Bar,
         "week", "acupancy", "", false, false, false, true,
         "SELECT DATE_FORMAT(checkin, '%Y-%u') as week, ((sum(nights) / (7 * {rooms}))) as acupancy   FROM orders "
         "WHERE hotel_id = {hid}{excluded} and checkin >= {from}  and checkin <= {to} group by week order by checkin "
         "asc"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Month Ocup."), "ChartMonthOcup", "mOcupancy", "Series12", ChartKind::Bar,
         "month", "acupancy", "", false, false, false, true,
         "SELECT DATE_FORMAT(checkin, '%Y-%m') as month, (sum(nights) / (DAY(LAST_DAY(checkin))* {rooms})) as acupancy "
         "FROM orders WHERE hotel_id = {hid}{excluded} and checkin >= {from}  and checkin <= {to} group by month order "
         "by checkin asc"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Gant"), "ChartGant", "Gant", "Series1", ChartKind::Gantt, "title",
         "checkin", "checkout", false, false, false, false,
         "SELECT * FROM orders join room on orders.room_id = room.room_id where orders.hotel_id = {hid}{excluded} and "
         "checkin >= {from}  and checkin <= {to} order by checkin asc"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Business"), "ChartBusiness", "Bussiness", "Series2", ChartKind::Pie,
         "title", "sum(orders.nights)", "", true, true, false, false,
         "SELECT room.title, sum(orders.nights) FROM orders join room on orders.room_id = room.room_id where checkin "
         ">= "
         "{from}  and checkin <= {to} and orders.hotel_id = {hid}{excluded} group by title"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Referral"), "ChartReferral", "Referral", "Series4", ChartKind::Pie,
         "referral", "sum(total)", "", true, true, false, false,
         "SELECT referral, sum(total) FROM orders WHERE hotel_id = {hid}{excluded} and checkin >= {from}  and checkin "
         "<= "
         "{to} group by referral"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Status"), "ChartStatus", "Status", "Series6", ChartKind::Pie, "status",
         "count(status)", "", true, false, false, false,
         "SELECT status, count(status) FROM orders WHERE hotel_id = {hid} and checkin >= {from}  and checkin <= {to} "
         "group by status"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Address"), "ChartAddress", "Address", "Series10", ChartKind::Bar,
         "address", "count(address)", "", true, false, false, false,
         "SELECT address, count(address) FROM orders WHERE hotel_id = {hid} and checkin >= {from}  and checkin <= {to} "
         "and address <> '' group by address order by count(address) desc LIMIT 20"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Room rank"), "ChartRoomRank", "rRating", "Series3", ChartKind::Bar,
         "title", "avg(orders.rating)", "", true, false, false, false,
         "SELECT room.title, avg(orders.rating) FROM orders join room on orders.room_id = room.room_id WHERE "
         "orders.hotel_id = {hid}{excluded} and checkin >= {from}  and checkin <= {to} group by title",
         true},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Staff rank"), "ChartStaffRank", "sRating", "Series8", ChartKind::Bar,
         "staff", "avg(rating)", "", true, false, false, false,
         "SELECT staff, avg(rating) FROM orders WHERE hotel_id = {hid}{excluded} and checkin >= {from}  and checkin <= "
         "{to} group by staff",
         true},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Room Total"), "ChartRoomTotal", "rTotal", "Series5", ChartKind::Bar,
         "title", "sum(orders.prepay)", "", false, false, true, false,
         "SELECT room.title, sum(orders.prepay) FROM orders join room on orders.room_id = room.room_id WHERE "
         "orders.hotel_id = {hid}{excluded} and checkin >= {from}  and checkin <= {to} group by title"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Month Orders"), "ChartMonthOrders", "Seasons", "Series7", ChartKind::Bar,
         "week", "count(checkin)", "", true, false, false, false,
         "SELECT DATE_FORMAT(checkin, '%Y-%m') as week, count(checkin) FROM orders WHERE hotel_id = {hid}{excluded} "
         "and "
         "checkin >= {from}  and checkin <= {to} group by week order by checkin asc"},
        {QT_TRANSLATE_NOOP("StatisticsPage", "Month Total"), "ChartMonthTotal", "sTotal", "Series9", ChartKind::Bar,
         "week", "sum(prepay)", "", true, false, false, false,
         "SELECT DATE_FORMAT(checkin, '%Y-%m') as week, sum(prepay) FROM orders WHERE hotel_id = {hid}{excluded} and "
         "checkin >= {from}  and checkin <= {to} group by week order by week asc"},
    };
}

// The leading "and" lets a shape write {excluded} directly after its property condition. This is
// built during static initialization, so unlike the chart list, chartStatement must not be called
// from another file's static objects.
const QString kExcluded = QStringLiteral(" and ") + OrderStatuses::holdsRoomCondition();

// `shape` with {excluded} written out and every other {name} turned into a placeholder, so that
// Database::format makes each value's literal.
QString formatShape(const Database &db, QString shape, const QHash<QString, QVariant> &values)
{
    // This is SQL text and not a value, so it goes in before the scan. Left in place, {excluded}
    // would match the token pattern and end in the throw below.
    shape.replace(QLatin1String("{excluded}"), kExcluded);
    static const QRegularExpression token(QStringLiteral("\\{(\\w+)\\}"));
    QVariantList ordered;
    QString out;
    qsizetype last = 0;
    // Values are collected in the order the names appear, since question marks are matched by
    // position. "hotel_id = {hid} and checkin >= {from}" becomes "hotel_id = ? and checkin >= ?"
    // with the id first, then the date. The weekly occupancy starts with {rooms} instead. A name
    // used twice adds its value twice.
    for (auto it = token.globalMatch(shape); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto value = values.constFind(m.captured(1));
        // A misspelt name in a shape stops here and never reaches the server. The reverse is
        // allowed: a value no shape asks for is ignored, which is why rooms can be passed for
        // every chart.
        if (value == values.constEnd())
            throw VelmorError(QStringLiteral("No value for {%1} in %2").arg(m.captured(1), shape));
        out += QStringView(shape).mid(last, m.capturedStart() - last);
        out += QLatin1Char('?');
        ordered << *value;
        last = m.capturedEnd();
    }
    // The text after the last name, or the whole shape if it has none.
    out += QStringView(shape).mid(last);
    return db.format(out, ordered);
}

}   // namespace

// The list lives until the program ends, so references and pointers to its entries may be kept.
const QList<ChartDefinition> &chartDefinitions()
{
    // Made at first use, so that other static objects may ask for it.
    static const QList<ChartDefinition> definitions = charts();
    return definitions;
}

const ChartDefinition &chartDefinition(Chart chart)
{
    return chartDefinitions().at(int(chart));
}

// The comparison is exact, including case. The result points into the shared list and must not be
// deleted.
const ChartDefinition *chartByButton(const QString &buttonName)
{
    for (const ChartDefinition &c : chartDefinitions())
        if (buttonName == QLatin1String(c.buttonName))
            return &c;
    return nullptr;
}

// Both dates belong to the window. rooms matters only to charts with countsRooms; for these the
// caller must pass the real count, as the default 0 makes MySQL divide by zero and return NULL.
QString chartStatement(const Database &db, const ChartDefinition &chart, const QString &hid, const QDate &from,
                       const QDate &to, int rooms)
{
    return formatShape(db, QString::fromLatin1(chart.shape),
                       {{QStringLiteral("hid"), Database::idValue(hid)},
                        {QStringLiteral("from"), from},
                        {QStringLiteral("to"), to},
                        {QStringLiteral("rooms"), rooms}});
}

// Selects the rows themselves, so the room count is the number of records in the result and not a
// value in it.
QString roomCountStatement(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("SELECT * from room where hotel_id = ?"), {Database::idValue(hid)});
}
