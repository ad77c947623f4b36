/*
 * Decides, while an order is being stored, whether its stay meets others in the same room that the
 * user has not been told of yet. postCheck hands out two callbacks: the first builds the query or
 * declines, the second reads the ids found and calls the warning function. They share m_checking,
 * so each answer must be read before the next query is built.
 */
#include "orders/StayConflicts.h"

#include "data/Database.h"
#include "data/LoginState.h"
#include "data/OrderStatus.h"
#include "orders/Pricing.h"

namespace {

QDate dayOf(const QVariant &value)
{
    return value.toDate();
}

bool cancelled(const QVariant &status)
{
    return OrderStatuses::is(status.toString(), OrderStatus::Canceled);
}

}   // namespace

StayConflicts::StayConflicts(const Database &db, const LoginState &login, std::function<void()> warn)
    : m_db(db), m_login(login), m_warn(std::move(warn))
{ }

void StayConflicts::warned(const Stay &stay, const QList<qlonglong> &orderIds)
{
    // Ids add up for one stay and are dropped for another: after 12, then 15 for the same stay,
    // both are known.
    if (!(stay == m_warnedStay))
        m_warnedOrders.clear();
    m_warnedStay = stay;
    for (qlonglong id : orderIds)
        m_warnedOrders.insert(id);
}

StayConflicts::Stay StayConflicts::stayOf(const Dataset &orders)
{
    return {orders.value(QStringLiteral("room_id")).toLongLong(), dayOf(orders.value(QStringLiteral("checkin"))),
            dayOf(orders.value(QStringLiteral("checkout")))};
}

bool StayConflicts::needsCheck(const Dataset &orders)
{
    const QVariant status = orders.value(QStringLiteral("status"));
    if (cancelled(status) || orders.value(QStringLiteral("room_id")).isNull())
        return false;
    if (orders.state() == Dataset::State::Insert)
        return true;
    for (const char *field : {"room_id", "checkin", "checkout"}) {
        const QVariant was = orders.originalValue(QLatin1String(field));
        const QVariant now = orders.value(QLatin1String(field));
        // Null is compared apart, since a typed null can equal its type's default value, such as
        // 0.
        if (was.isNull() != now.isNull() || was != now)
            return true;
    }
    // A cancelled order taken up again needs its room once more, even with the same room and days.
    return cancelled(orders.originalValue(QStringLiteral("status")));
}

Dataset::PostCheck StayConflicts::postCheck()
{
    return {[this](const Dataset &orders, const QString &keySql) -> QString {
                if (!needsCheck(orders))
                    return {};
                m_checking = stayOf(orders);
                // One value, so that a new order's check goes with its insert: the ids, comma-separated.
                return QStringLiteral("SELECT GROUP_CONCAT(order_id) FROM (%1) AS overlapping")
                    .arg(Pricing::overlappingOrdersStatement(m_db, m_checking.checkin, m_checking.checkout, m_login.hid,
                                                             m_checking.room, keySql));
            },
            [this](const ResultSet &rows) {
                QList<qlonglong> ids;
                const QString found = rows.rows.value(0).value(0).toString();
                // Calendar events come as negative ids, as in "12,-3". No match gives NULL, hence
                // an empty text and no ids.
                for (const QString &id : found.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    ids << id.toLongLong();
                bool news = false;
                const bool sameStay = m_checking == m_warnedStay;
                for (qlonglong id : std::as_const(ids))
                    news = news || !sameStay || !m_warnedOrders.contains(id);
                if (!news)
                    return;
                warned(m_checking, ids);
                m_warn();
            }};
}
