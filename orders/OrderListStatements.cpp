/*
 * Builds the SQL text of the order list's queries without running them. Each function joins the
 * shared column list from OrderColumns to its own conditions and hands the text and its values to
 * Database::format, so the values must stand in the same order as the question marks. The
 * functions keep no state of their own.
 */
#include "orders/OrderListStatements.h"

#include "data/Database.h"
#include "data/OrderColumns.h"
#include "data/OrderStatus.h"

#include <QVariant>

namespace OrderListStatements {

QString refresh(const Database &db, const QString &hid, const QDate &from, const QDate &to, const QString &text)
{
    const QString pattern = Database::containsPattern(text);
    // Eight question marks take eight values: the hotel, both ends of the window, then the one
    // pattern five times. A NULL column gives no match, but the or still lets another column find
    // the order.
    return db.format(
        QStringLiteral("SELECT ") + OrderColumns::selectList()
            + QStringLiteral(" FROM orders\n"
                             "WHERE (orders.hotel_id = ?) and (orders.checkin >= ? and orders.checkin <= ?) "
                             "and (orders.name like ? or orders.comment like ? or phone like ? "
                             "or orders.invoice like ? or orders.referral_order_id like ?) "
                             "order by orders.checkin asc"),
        {Database::idValue(hid), from, to, pattern, pattern, pattern, pattern, pattern});
}

// `which` picks only the wording of the statement; the date compared is `day`, so the caller must
// pass the day that belongs to the shortcut.
QString checkOut(const Database &db, DateWindow::CheckOut which, const QString &hid, const QDate &day)
{
    switch (which) {
    case DateWindow::CheckOut::Yesterday:
        return db.format(QStringLiteral("SELECT ") + OrderColumns::selectList()
                             + QStringLiteral(" FROM orders WHERE hotel_id = ? and checkout = "
                                              "DATE_FORMAT(?,'%Y-%m-%d') order by checkin asc"),
                         {Database::idValue(hid), day});
    case DateWindow::CheckOut::Today:
        return db.format(QStringLiteral("SELECT ") + OrderColumns::selectList()
                             + QStringLiteral(" FROM orders WHERE hotel_id = ? and checkout = ? order by checkin asc"),
                         {Database::idValue(hid), day});
    case DateWindow::CheckOut::Tomorrow:
        return db.format(QStringLiteral("SELECT ") + OrderColumns::selectList()
                             + QStringLiteral(" FROM orders WHERE hotel_id = ? and checkout =  ? order by checkin asc"),
                         {Database::idValue(hid), day});
    }
    // Reached only by a value without a case above; the result is then a null string, not a
    // statement.
    return {};
}

QString staying(const Database &db, const QString &hid, const QDate &day)
{
    // Both ends count: a stay from 3 to 6 May is found for the 3rd, 4th, 5th and 6th, but not for
    // the 7th.
    return db.format(QStringLiteral("SELECT ") + OrderColumns::selectList()
                         + QStringLiteral(" FROM orders WHERE orders.hotel_id = ? and orders.checkin <= ? "
                                          "and orders.checkout >= ? order by orders.checkin asc"),
                     {Database::idValue(hid), day, day});
}

QString status(const Database &db, StatusFilter filter, const QString &hid, const QDate &from, const QDate &to)
{
    QString condition;
    switch (filter) {
    case StatusFilter::BalanceNotZero:
        // Overpaid orders are kept too: 100 - 130 = -30 is not zero, while 120 - 120 drops out. A
        // NULL in either column also leaves the order out.
        condition = QStringLiteral("and (total-prepay <> 0) order by checkin asc");
        break;
    case StatusFilter::New:
        condition =
            QStringLiteral("and (status = %1) order by checkin asc").arg(OrderStatuses::literal(OrderStatus::New));
        break;
    case StatusFilter::NotComplete:
        condition = QStringLiteral("and (status <> %1) order by checkin asc")
                        .arg(OrderStatuses::literal(OrderStatus::Completed));
        break;
    }
    // Each condition ends with the order by, so it must stay the last piece of the text.
    return db.format(QStringLiteral("SELECT ") + OrderColumns::selectList()
                         + QStringLiteral(" FROM orders\n"
                                          "WHERE (hotel_id = ?) and (checkin >= ? and checkin <= ?)\n")
                         + condition,
                     {Database::idValue(hid), from, to});
}

}   // namespace OrderListStatements
