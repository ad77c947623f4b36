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
    // Three clients, each on a node of its own, adding to one property: no order is lost or
    // doubled, and no two orders share a number (numbered the old way there are many; both
    // printed). VELMOR_CLUSTER_INVOICE_RUNS repeats the checked run.
    void invoiceNumbersUnderThreeWritersOnThreeNodes()
    {
        TestCluster cluster;
        cluster.startAll();
        const int runs = qMax(1, qEnvironmentVariableIntValue("VELMOR_CLUSTER_INVOICE_RUNS"));
        for (int run = 0; run <= runs; ++run) {
            const bool checked = run > 0;
            TestDatabase database(cluster.node(1), false);
            Fixtures::addHotel(database.admin(), {});
            Fixtures::addRoom(database.admin(), {});
            QList<ConnectionSettings> clients{database.settings()};
            for (const int node : {2, 3}) {
                ConnectionSettings s = cluster.node(node);
                s.database = database.name();
                // The node has the tables and the rows before its client starts.
                Database db(s);
                db.open();
                db.execute(u"SET SESSION wsrep_sync_wait = 1"_s);
                QCOMPARE(db.query(u"SELECT COUNT(*) FROM room WHERE hotel_id = 42"_s).rows.value(0).value(0).toInt(),
                         1);
                clients << s;
            }

            const int each = checked ? 400 : 100;
            QElapsedTimer took;
            took.start();
            const TwoWriters::Outcome out = TwoWriters::run(clients, each, checked);
            qInfo("cluster, %s: %d orders, %d duplicate invoice numbers, %lld ms", checked ? "checked" : "old way",
                  out.orders, out.duplicates, took.elapsed());
            QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
            QCOMPARE(out.orders, 3 * each);
            if (!checked)
                QVERIFY2(out.duplicates > 0, "clients numbering the old way should meet");
            else
                QCOMPARE(out.duplicates, 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_ClusterInvoices)
#include "tst_clusterinvoices.moc"
