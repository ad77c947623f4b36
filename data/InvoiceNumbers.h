#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
struct ResultSet;

// Invoice numbers count per property: a new order takes one more than the largest saved one.
// Two clients that read that largest number at the same moment give two orders the same
// number, and the shared schema has no key against it (other clients number the same way and
// stored duplicates may remain). So a new order's number is made sure of in the transaction
// that stores it, in the same round trip:
//   - first the order takes the property's turn: it updates the property's row in
//     client_writes, so that a second new order of the property waits until the first is
//     committed (in a cluster, two at once fail certification and one runs again);
//   - after the insert, holding the turn, it reads (causally on a cluster node) whether an
//     earlier order of the property already has its number; the earlier order keeps it and
//     the new one takes the largest number + 1, which no other new order can take meanwhile;
//   - once committed, the order's number is read back.
namespace InvoiceNumbers {

QString turnStatement(const Database &db, const QVariant &hotelId);
// The statements after the insert of the order with key `orderKeySql` and number `invoice`.
QStringList claimStatements(Database &db, const QVariant &hotelId, const QVariant &invoice, const QString &orderKeySql);
// The select of the order's number once it is committed (column "invoice"), how many other
// orders of the property hold it (column "taken") and how many of those were added before it
// (column "earlier").
QString numberStatement(const QString &orderKeySql);

// On a cluster node the turn is not taken (the nodes' writers would cancel each other's
// transactions all the time); instead, once committed, an order whose number another order
// holds moves to the largest number + 1 and looks again, in statements of their own. When
// all the others holding it were added after it, it first waits for them to move (up to
// 10 + 20 + 40 + 80 ms), so that two of our clients do not move in step.
constexpr int kMaxMoves = 50;
constexpr int kMaxWaits = 4;
constexpr unsigned long kFirstWaitMs = 10;
QString largestStatement(const Database &db, const QVariant &hotelId);
// The order's number after any moves, from the read `number` of numberStatement().
QVariant settleOnCluster(Database &db, const QVariant &hotelId, const QVariant &orderId, const ResultSet &number);

}   // namespace InvoiceNumbers
