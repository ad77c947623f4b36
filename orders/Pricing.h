#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

class Database;

// The order rules that need no window: the default check-out, the room
// conflict check and the daily-price rule.
namespace Pricing {

// The check-out a stay gets when the check-in calendar closes: the next day, but only while
// the check-out is empty and the check-in is a day.
std::optional<QDate> defaultCheckout(const QDate &checkin, const QDate &checkout);

// Orders of the property in `room` whose stay touches or overlaps the days from `checkin` to
// `checkout`, cancelled ones left out, by `order_id`; then the events of the room's booking-site
// calendars that do so, each by the negative id of its calendar. An order with an id doesn't
// count against itself.
QString roomConflictStatement(const Database &db, const QDate &checkin, const QDate &checkout, const QString &hid,
                              const QVariant &roomId, const QVariant &orderId);

// The ids of the orders the same condition finds for a stay being stored, leaving out the order
// whose key is the SQL text `orderKeySql` (a literal, or the key a new row is given).
QString overlappingOrdersStatement(const Database &db, const QDate &checkin, const QDate &checkout, const QString &hid,
                                   const QVariant &roomId, const QString &orderKeySql);

QString roomStatement(const Database &db, const QVariant &roomId);

// Price, nights and total of a stay at a room's daily price. Nights are empty while either day
// is; the total is the rounded price times the nights (none counting as 0).
struct Quote
{
    double price = 0;
    std::optional<int> nights;
    double total = 0;
};
Quote quote(double priceDay, const QDate &checkin, const QDate &checkout);

}   // namespace Pricing
