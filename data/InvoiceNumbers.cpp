#include "data/InvoiceNumbers.h"

#include "data/Database.h"

namespace InvoiceNumbers {

QString turnStatement(const Database &db, const QVariant &hotelId)
{
    // The row must change every time: a cluster certifies only rows that a write changed.
    return db.format(QStringLiteral("INSERT INTO client_writes (token, row_id, created) VALUES (?, 1, NOW()) "
                                    "ON DUPLICATE KEY UPDATE row_id = COALESCE(row_id, 0) + 1, created = NOW()"),
                     {QStringLiteral("invoices of %1").arg(hotelId.toLongLong())});
}

QStringList claimStatements(const Database &db, const QVariant &hotelId, const QVariant &invoice,
                            const QString &orderKeySql)
{
    QStringList out;
    // Locking reads: they see the latest committed rows, whatever the transaction's snapshot.
    out << db.format(QStringLiteral("SELECT @velmor_taken := COUNT(*) FROM orders WHERE hotel_id = ? AND invoice = ? "
                                    "AND order_id <> ")
                         + orderKeySql + QStringLiteral(" LOCK IN SHARE MODE"),
                     {hotelId, invoice})
        << db.format(
               QStringLiteral("SELECT @velmor_next := COALESCE(MAX(invoice), 0) + 1 FROM orders WHERE hotel_id = ? "
                              "LOCK IN SHARE MODE"),
               {hotelId});
    // On a cluster node a transaction cancelled between two statements of the text would let
    // this one run on its own.
    out << QStringLiteral("UPDATE orders SET invoice = @velmor_next WHERE order_id = %1 AND @velmor_taken > 0%2")
               .arg(orderKeySql, db.isMariaDb() ? QStringLiteral(" AND @@in_transaction = 1") : QString());
    return out;
}

QString numberStatement(const QString &orderKeySql)
{
    return QStringLiteral("SELECT invoice FROM orders WHERE order_id = %1").arg(orderKeySql);
}

}   // namespace InvoiceNumbers
