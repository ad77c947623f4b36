/*
 * Proposes an order's invoice number and supplies the SQL that keeps it unique among orders stored
 * this way. next() only reads the largest saved number and reserves nothing; insertFollowUp()
 * bundles callbacks that build the turn, claim and read-back statements around the insert. The
 * claim relies on the turn being taken earlier in the same transaction, and its statements pass
 * their results on through session variables.
 */
#include "data/InvoiceNumbering.h"

#include "data/Database.h"

int InvoiceNumbering::next(const QString &hid)
{
    return nextAfter(m_db.query(largestStatement(m_db, hid)).rows.value(0).value(0));
}

QString InvoiceNumbering::largestStatement(const Database &db, const QString &hid)
{
    // max() gives one row even without orders; its NULL then becomes number 1 in nextAfter().
    return db.format(QStringLiteral("select max(invoice) from orders where hotel_id = ?"), {Database::idValue(hid)});
}

int InvoiceNumbering::nextAfter(const QVariant &largest)
{
    return (largest.isNull() ? 0 : largest.toInt()) + 1;
}

Dataset::InsertFollowUp InvoiceNumbering::insertFollowUp() const
{
    // The callbacks capture the Database itself, not this object, so the Database must outlive
    // them. An order without an invoice number gets empty statements from all three builders.
    Database &db = m_db;
    const auto numbered = [](const Dataset &d) { return !d.value(QStringLiteral("invoice")).isNull(); };
    const auto hotel = [](const Dataset &d) { return d.value(QStringLiteral("hotel_id")); };
    return Dataset::InsertFollowUp{
        [&db, numbered, hotel](const Dataset &d) { return numbered(d) ? turnStatement(db, hotel(d)) : QString(); },
        [&db, numbered, hotel](const Dataset &d, const QString &keySql) {
            return numbered(d) ? claimStatements(db, hotel(d), d.value(QStringLiteral("invoice")), keySql)
                               : QStringList();
        },
        [numbered](const Dataset &d, const QString &keySql) {
            return numbered(d) ? numberStatement(keySql) : QString();
        },
        [](const Dataset &, const QVariant &, const ResultSet &number) {
            QList<std::pair<QString, QVariant>> held;
            // Only a single row read back yields a value; otherwise the list stays empty.
            if (number.size() == 1)
                held.append({QStringLiteral("invoice"), number.value(0, QStringLiteral("invoice"))});
            return held;
        }};
}

// Property 7 uses the token "invoices of 7": row_id starts at 1 and grows with each turn. The
// changed row stays locked until the transaction ends.
QString InvoiceNumbering::turnStatement(const Database &db, const QVariant &hotelId)
{
    // The row must change every time: a cluster certifies only rows that a write changed.
    return db.format(QStringLiteral("INSERT INTO client_writes (token, row_id, created) VALUES (?, 1, NOW()) "
                                    "ON DUPLICATE KEY UPDATE row_id = COALESCE(row_id, 0) + 1, created = NOW()"),
                     {QStringLiteral("invoices of %1").arg(hotelId.toLongLong())});
}

QStringList InvoiceNumbering::claimStatements(const Database &db, const QVariant &hotelId, const QVariant &invoice,
                                              const QString &orderKeySql)
{
    // Suppose two clients both chose 42. The second waits for its turn, inserts 42, counts one
    // other order with it, finds 43 as the next number and moves its own order there. With a count
    // of 0 the update matches no row and 42 stays.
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

QString InvoiceNumbering::numberStatement(const QString &orderKeySql)
{
    // The key is put in as SQL text, so it may be an expression that the server evaluates.
    return QStringLiteral("SELECT invoice FROM orders WHERE order_id = %1").arg(orderKeySql);
}
