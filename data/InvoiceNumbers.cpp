#include "data/InvoiceNumbers.h"

#include "data/Database.h"

#include <QThread>

namespace InvoiceNumbers {

QString turnStatement(const Database &db, const QVariant &hotelId)
{
    // The row must change every time: a cluster certifies only rows that a write changed.
    return db.format(QStringLiteral("INSERT INTO client_writes (token, row_id, created) VALUES (?, 1, NOW()) "
                                    "ON DUPLICATE KEY UPDATE row_id = COALESCE(row_id, 0) + 1, created = NOW()"),
                     {QStringLiteral("invoices of %1").arg(hotelId.toLongLong())});
}

QStringList claimStatements(Database &db, const QVariant &hotelId, const QVariant &invoice, const QString &orderKeySql)
{
    QStringList out;
    const bool cluster = db.onClusterNode();
    if (cluster)
        out << QStringLiteral("SET SESSION wsrep_sync_wait = 1");
    // Locking reads: they see the latest committed rows, whatever the transaction's snapshot.
    out << db.format(QStringLiteral("SELECT @velmor_taken := COUNT(*) FROM orders WHERE hotel_id = ? AND invoice = ? "
                                    "AND order_id <> ")
                         + orderKeySql + QStringLiteral(" LOCK IN SHARE MODE"),
                     {hotelId, invoice})
        << db.format(
               QStringLiteral("SELECT @velmor_next := COALESCE(MAX(invoice), 0) + 1 FROM orders WHERE hotel_id = ? "
                              "LOCK IN SHARE MODE"),
               {hotelId});
    if (cluster)
        out << QStringLiteral("SET SESSION wsrep_sync_wait = 0");
    out << QStringLiteral("UPDATE orders SET invoice = @velmor_next WHERE order_id = %1 AND @velmor_taken > 0")
               .arg(orderKeySql);
    return out;
}

QString numberStatement(const QString &orderKeySql)
{
    // One pass over the property's orders for both counts; no row when the order is not there.
    return QStringLiteral("SELECT o.invoice, COUNT(d.order_id) AS taken, COALESCE(SUM(d.order_id < o.order_id), 0) "
                          "AS earlier FROM orders o LEFT JOIN orders d ON d.hotel_id = o.hotel_id "
                          "AND d.invoice = o.invoice AND d.order_id <> o.order_id "
                          "WHERE o.order_id = %1 GROUP BY o.invoice")
        .arg(orderKeySql);
}

QString largestStatement(const Database &db, const QVariant &hotelId)
{
    return db.format(QStringLiteral("SELECT COALESCE(MAX(invoice), 0) + 1 AS next FROM orders WHERE hotel_id = ?"),
                     {hotelId});
}

QVariant settleOnCluster(Database &db, const QVariant &hotelId, const QVariant &orderId, const ResultSet &number)
{
    const auto count = [](const ResultSet &r, const QString &column) {
        return r.size() == 1 ? r.value(0, column).toLongLong() : 0;
    };
    ResultSet now = number;
    int waits = 0;
    // Whoever sees its number taken after its own commit does not keep it; of two orders with one
    // number the one committed last always sees the other (the read is causal), so no two keep it.
    for (int moves = 0; moves < kMaxMoves && count(now, QStringLiteral("taken")) > 0;) {
        // Two of our own clients that both moved at once would meet again at the next number, and
        // again, in step. So the order added first gives the other a moment to move and looks
        // again; it moves itself only if the number is still taken (the other client may number
        // the old way and never move).
        if (count(now, QStringLiteral("earlier")) == 0 && waits < kMaxWaits) {
            QThread::msleep(kFirstWaitMs << waits);
            ++waits;
        } else {
            // A plain read and a write of the order's own row: no range of the table is locked,
            // so the other node's writers do not cancel it.
            const QVariant next = db.causalQuery(largestStatement(db, hotelId)).value(0, QStringLiteral("next"));
            db.execute(db.format(QStringLiteral("UPDATE orders SET invoice = ? WHERE order_id = ?"), {next, orderId}));
            ++moves;
            waits = 0;
        }
        now = db.causalQuery(numberStatement(db.literal(orderId)));
    }
    return now.size() == 1 ? now.value(0, QStringLiteral("invoice")) : QVariant();
}

}   // namespace InvoiceNumbers
