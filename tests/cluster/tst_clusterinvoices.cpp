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
};

QTEST_GUILESS_MAIN(tst_ClusterInvoices)
#include "tst_clusterinvoices.moc"
