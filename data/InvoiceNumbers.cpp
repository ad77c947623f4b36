#include "data/InvoiceNumbers.h"

#include "data/Database.h"

namespace InvoiceNumbers {

QString turnStatement(const Database &db, const QVariant &hotelId)
{
    return db.format(QStringLiteral("INSERT INTO client_writes (token, created) VALUES (?, NOW()) "
                                    "ON DUPLICATE KEY UPDATE created = NOW()"),
                     {QStringLiteral("invoices of %1").arg(hotelId.toLongLong())});
}

QStringList claimStatements(Database &db, const QVariant &hotelId, const QVariant &invoice, const QString &orderKeySql)
{
    QStringList out;
    const bool cluster = db.onClusterNode();
    if (cluster)
        out << QStringLiteral("SET SESSION wsrep_sync_wait = 1");
    // The first read of the transaction: it sees every order committed before the turn was taken.
    out << db.format(QStringLiteral("SELECT @velmor_taken := COUNT(*) FROM orders WHERE hotel_id = ? AND invoice = ? "
                                    "AND order_id <> ")
                         + orderKeySql,
                     {hotelId, invoice})
        << db.format(QStringLiteral("SELECT @velmor_next := COALESCE(MAX(invoice), 0) + 1 FROM orders WHERE hotel_id = ?"),
                     {hotelId});
    if (cluster)
        out << QStringLiteral("SET SESSION wsrep_sync_wait = 0");
    out << QStringLiteral("UPDATE orders SET invoice = @velmor_next WHERE order_id = %1 AND @velmor_taken > 0").arg(orderKeySql);
    return out;
}

QString numberStatement(const QString &orderKeySql)
{
    return QStringLiteral("SELECT invoice FROM orders WHERE order_id = %1").arg(orderKeySql);
}

}   // namespace InvoiceNumbers
