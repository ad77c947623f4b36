#include "orders/Pricing.h"

#include "platform/Money.h"
#include "platform/Rounding.h"

#include "data/Database.h"
#include "data/OrderStatus.h"

#include <cmath>

namespace Pricing {

std::optional<QDate> defaultCheckout(const QDate &checkin, const QDate &checkout)
{
    if (checkout.isValid() || !checkin.isValid())
        return std::nullopt;
    return checkin.addDays(1);
}

namespace {

// Orders of the property in the room whose stay touches or overlaps the days, cancelled ones
// left out: an order that checks out on the check-in day counts, and one that checks in on the
// check-out day.
QString conflictCondition(const Database &db, const QDate &checkin, const QDate &checkout, const QString &hid,
                          const QVariant &roomId)
{
    const auto day = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    return db.format(QStringLiteral("NOT (checkout < ? OR checkin > ?) and `hotel_id` LIKE ? and room_id = ? and "
                                    "status <> ")
                         + OrderStatuses::literal(OrderStatus::Canceled),
                     {day(checkin), day(checkout), Database::idValue(hid), roomId});
}

// The events of booking sites' calendars that hold the room on the same days, by the same
// condition, each as the negative id of its calendar.
QString calendarNights(const Database &db, const QDate &checkin, const QDate &checkout, const QString &hid,
                       const QVariant &roomId)
{
    const auto day = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    return db.format(QStringLiteral(" UNION ALL SELECT -CAST(feed_id AS SIGNED) FROM room_feed_event WHERE NOT "
                                    "(checkout < ? OR checkin > ?) and hotel_id = ? and room_id = ?"),
                     {day(checkin), day(checkout), Database::idValue(hid), roomId});
}

}   // namespace

QString roomConflictStatement(const Database &db, const QDate &checkin, const QDate &checkout, const QString &hid,
                              const QVariant &roomId, const QVariant &orderId)
{
    QString sql =
        QStringLiteral("SELECT order_id FROM orders WHERE ") + conflictCondition(db, checkin, checkout, hid, roomId);
    if (!orderId.isNull())
        sql += db.format(QStringLiteral(" and order_id <> ?"), {orderId});
    return sql + calendarNights(db, checkin, checkout, hid, roomId);
}

QString overlappingOrdersStatement(const Database &db, const QDate &checkin, const QDate &checkout, const QString &hid,
                                   const QVariant &roomId, const QString &orderKeySql)
{
    QString sql =
        QStringLiteral("SELECT order_id FROM orders WHERE ") + conflictCondition(db, checkin, checkout, hid, roomId);
    if (orderKeySql != QLatin1String("NULL"))
        sql += QStringLiteral(" and order_id <> ") + orderKeySql;
    return sql + calendarNights(db, checkin, checkout, hid, roomId);
}

QString roomStatement(const Database &db, const QVariant &roomId)
{
    return db.format(QStringLiteral("select * from room where room_id = ?"), {roomId});
}

Quote quote(double priceDay, const QDate &checkin, const QDate &checkout)
{
    Quote q;
    q.price = Money::rounded(priceDay);
    if (checkin.isValid() && checkout.isValid())
        q.nights = int(checkin.daysTo(checkout));
    // The rounded daily price times the nights, in cents.
    q.total = Money::fromCents(roundHalfEven(priceDay) * 100 * q.nights.value_or(0));
    return q;
}

}   // namespace Pricing
