#pragma once

#include "data/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// Invoice numbers count per property: a new order takes one more than the largest saved one
// (ADD and COPY show it, the booking import gives it). Two clients that read that largest
// number at the same moment give two orders the same number, and the shared schema has no key
// against it (other clients number the same way and stored duplicates may remain). So a new
// order's number is made sure of in the transaction that stores it, in the same round trip:
//   - first the order takes the property's turn: it changes the property's row in
//     client_writes, so that a second new order of the property waits until the first is
//     committed (on a cluster, of two at once on two nodes one fails certification and its
//     whole transaction runs again);
//   - after the insert, holding the turn, it reads whether another order of the property
//     already has its number; if so it takes the largest number + 1, which no other new order
//     of ours can take meanwhile;
//   - once committed, the order's number is read back into the row.
class InvoiceNumbering
{
public:
    explicit InvoiceNumbering(Database &db) : m_db(db) { }

    // One more than the largest number of the property's saved orders (1 for none).
    int next(const QString &hid);
    // What goes with each insert of an order (see Dataset::setInsertFollowUp).
    Dataset::InsertFollowUp insertFollowUp() const;

    // The statements.
    static QString largestStatement(const Database &db, const QString &hid);
    static int nextAfter(const QVariant &largest);
    static QString turnStatement(const Database &db, const QVariant &hotelId);
    // After the insert of the order with key `orderKeySql` and number `invoice`.
    static QStringList claimStatements(const Database &db, const QVariant &hotelId, const QVariant &invoice,
                                       const QString &orderKeySql);
    // The order's number once committed (column "invoice").
    static QString numberStatement(const QString &orderKeySql);

private:
    Database &m_db;
};
