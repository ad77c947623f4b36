#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// Invoice numbers count per property: a new order takes one more than the largest saved one.
// Two clients that read that largest number at the same moment give two orders the same
// number, and the shared schema has no key against it (other clients number the same way and
// stored duplicates may remain). So a new order's number is made sure of in the transaction
// that stores it, in the same round trip:
//   - first the order takes the property's turn: it changes the property's row in
//     client_writes, so that a second new order of the property waits until the first is
//     committed (on a cluster, of two at once on two nodes one fails certification and its
//     whole transaction runs again);
//   - after the insert, holding the turn, it reads whether another order of the property
//     already has its number; if so it takes the largest number + 1, which no other new order
//     of ours can take meanwhile;
//   - once committed, the order's number is read back.
namespace InvoiceNumbers {

QString turnStatement(const Database &db, const QVariant &hotelId);
// The statements after the insert of the order with key `orderKeySql` and number `invoice`.
QStringList claimStatements(const Database &db, const QVariant &hotelId, const QVariant &invoice,
                            const QString &orderKeySql);
// The select of the order's number once it is committed (column "invoice").
QString numberStatement(const QString &orderKeySql);

}   // namespace InvoiceNumbers
