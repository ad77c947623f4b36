#include "data/InvoiceNumbers.h"
#include "tests/faults/TwoWriters.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestCluster.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Invoice numbers with the shared database as a cluster, each client on a node of its own.
class tst_ClusterInvoices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two clients on two nodes adding to one property: no order is lost or doubled, and no two
    // orders share a number (numbered the old way there are many; both printed).
    void invoiceNumbersUnderTwoWritersOnTwoNodes()
    {
        TestCluster cluster;
        cluster.startAll();
        for (const bool checked : {false, true}) {
            TestDatabase database(cluster.node(1), false);
            Fixtures::addHotel(database.admin(), {});
            Fixtures::addRoom(database.admin(), {});
            ConnectionSettings second = cluster.node(2);
            second.database = database.name();
            // The second node has the tables and the rows before its client starts.
            Database node2(second);
            node2.open();
            node2.execute(u"SET SESSION wsrep_sync_wait = 1"_s);
            QCOMPARE(node2.query(u"SELECT COUNT(*) FROM room WHERE hotel_id = 42"_s).rows.value(0).value(0).toInt(), 1);

            const TwoWriters::Outcome out = TwoWriters::run(database.settings(), second, 200, checked);
            qInfo("cluster, %s: %d orders, %d duplicate invoice numbers", checked ? "checked" : "old way", out.orders,
                  out.duplicates);
            QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
            QCOMPARE(out.orders, 400);
            if (!checked)
                QVERIFY2(out.duplicates > 0, "two clients numbering the old way should meet");
            else
                QCOMPARE(out.duplicates, 0);
        }
    }

    // An order of ours that shares its number leaves it to the other order: at once when the other
    // was added first, after waiting for it to move when it was added later, and also when that
    // one never moves (another client numbering the old way).
    void aSharedNumberIsLeftToTheOtherOrder()
    {
        TestCluster cluster;
        cluster.startAll();
        TestDatabase database(cluster.node(1), false);
        Fixtures::addHotel(database.admin(), {});
        const qlonglong room = Fixtures::addRoom(database.admin(), {});
        Database db(database.settings());
        db.open();
        QVERIFY(db.onClusterNode());
        int shared = 0;
        for (const bool oursAddedFirst : {false, true}) {
            shared += 10;
            const qlonglong first = Fixtures::addOrder(db, {.roomId = room, .invoice = shared});
            const qlonglong second = Fixtures::addOrder(db, {.roomId = room, .invoice = shared});
            const qlonglong ours = oursAddedFirst ? first : second, other = oursAddedFirst ? second : first;
            const QVariant number = InvoiceNumbers::settleOnCluster(
                db, 42, ours, db.causalQuery(InvoiceNumbers::numberStatement(db.literal(ours))));
            QCOMPARE(number.toInt(), shared + 1);
            const ResultSet stored = db.causalQuery(db.format(
                u"SELECT order_id, invoice FROM orders WHERE order_id IN (?, ?) ORDER BY order_id"_s, {ours, other}));
            QCOMPARE(stored.size(), 2);
            QCOMPARE(stored.value(oursAddedFirst ? 0 : 1, u"invoice"_s).toInt(), shared + 1);
            QCOMPARE(stored.value(oursAddedFirst ? 1 : 0, u"invoice"_s).toInt(), shared);
        }
    }
};

QTEST_GUILESS_MAIN(tst_ClusterInvoices)
#include "tst_clusterinvoices.moc"
