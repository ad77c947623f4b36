#include "data/ImportedBooking.h"

#include "data/Database.h"

namespace ImportedOrders {

namespace {

// The column's collation ignores letter case and trailing blanks, so the plain comparison
// finds the candidates by the index and the binary one keeps only the exact id.
QString sameOrderId(const Database &db, const QString &orderId)
{
    return db.format(QStringLiteral("referral_order_id = ? AND BINARY referral_order_id = BINARY ?"),
                     {orderId, orderId});
}

}   // namespace

QString onceGuard(const Database &db, const QVariant &hotelId, const QString &orderId, const QString &orderKeySql)
{
    if (!db.isMariaDb())
        return {};
    // A locking read: it sees the latest committed orders, whatever the transaction's snapshot.
    return db.format(QStringLiteral("BEGIN NOT ATOMIC IF EXISTS (SELECT 1 FROM orders WHERE hotel_id = ? AND "),
                     {hotelId})
        + sameOrderId(db, orderId) + QStringLiteral(" AND order_id <> ") + orderKeySql
        + QStringLiteral(" LOCK IN SHARE MODE) THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                         "'This channel booking was imported at another desk meanwhile; this copy was not stored.'; "
                         "END IF; END");
}

QString storedStatement(const Database &db, const QVariant &hotelId, const QString &orderId)
{
    return db.format(QStringLiteral("SELECT order_id FROM orders WHERE hotel_id = ? AND "), {hotelId})
        + sameOrderId(db, orderId);
}

}   // namespace ImportedOrders
