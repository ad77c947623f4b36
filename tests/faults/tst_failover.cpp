#include "OrderWork.h"

#include "data/Database.h"
#include "data/TDataModule.h"
#include "tests/support/ScriptedApp.h"
#include "tests/support/TestCluster.h"
#include "tests/support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2015, 8, 10), QTime(12, 0));

// Sends SIGKILL to one process after a pause, from a thread of its own, so that the kill lands
// wherever the work happens to be: between statements, or with a statement on its way.
class DelayedKill
{
public:
    DelayedKill(qint64 pid, int afterMs)
        : m_thread([this, pid, afterMs] {
              std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
              ::kill(pid_t(pid), SIGKILL);
              m_done = true;
          })
    { }
    ~DelayedKill() { m_thread.join(); }
    bool done() const { return m_done.load(); }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Row count and CHECKSUM TABLE of every table of `database`, one line per table.
QStringList tableSums(Database &node, const QString &database)
{
    QStringList out;
    const ResultSet tables = node.query(
        u"SELECT table_name FROM information_schema.tables WHERE table_schema = '%1' ORDER BY 1"_s.arg(database));
    for (const QVariantList &t : tables.rows) {
        const QString table = t.value(0).toString();
        const QString count = node.query(u"SELECT count(*) FROM `%1`"_s.arg(table)).rows.value(0).value(0).toString();
        const QString sum = node.query(u"CHECKSUM TABLE `%1`"_s.arg(table)).rows.value(0).value(1).toString();
        out << u"%1 %2 rows, checksum %3"_s.arg(table, count, sum);
    }
    return out;
}

}   // namespace

// The node the program works on dies (SIGKILL) in the middle of the scripted work: the work
// goes on on another node, and when the cluster is whole again every node holds exactly the
// rows of the same work done on one server without faults.
class tst_Failover : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCluster> cluster;

    // Waits until node `n` has applied everything the cluster committed so far (the tables
    // made on another node included).
    void caughtUp(int n, const QString &database)
    {
        ConnectionSettings s = cluster->node(n);
        s.database = database;
        Database node(s);
        node.open();
        node.execute(u"SET SESSION wsrep_sync_wait = 1"_s);
        node.query(u"SELECT count(*) FROM additional_service"_s);
    }

private Q_SLOTS:
    void initTestCase() { cluster = std::make_unique<TestCluster>(); }
    void init() { cluster->startAll(); }
    void cleanup() { cluster->startAll(); }   // the next test (and the fixture's stop) find every node

    void nodeInUseKilledTwiceLosesAndDoublesNothing()
    {
        const unsigned seed = qEnvironmentVariableIsSet("VELMOR_FAULT_SEED")
            ? qEnvironmentVariable("VELMOR_FAULT_SEED").toUInt()
            : QRandomGenerator::global()->generate();
        qInfo("seed %u (VELMOR_FAULT_SEED repeats a run)", seed);
        QRandomGenerator random(seed);

        // The test's own connection stays on node 3; the program starts on node 1 (the list's
        // first), moves on when it dies, and after each kill the dead node comes back.
        TestDatabase faulty(cluster->node(3), false);
        OrderWork::prepare(faulty.admin());
        ConnectionSettings settings = cluster->list({1, 2, 3});
        settings.database = faulty.name();
        for (int n = 1; n <= 2; ++n)
            caughtUp(n, faulty.name());

        int rounds = 0;
        QStringList messages;
        QList<int> killed;
        {
            ScriptedApp app(settings, kNow, {});
            OrderWork work(app);
            for (int k = 0; k < 2; ++k) {
                for (int i = 0; i < 3; ++i)
                    work.round(++rounds);
                const int node = cluster->nodeOf(app.data->db());
                QVERIFY2(node >= 1 && node <= 2, qPrintable(u"the program works on node %1"_s.arg(node)));
                killed << node;
                {
                    DelayedKill kill(cluster->pid(node), int(random.bounded(50, 600)));
                    const QDeadlineTimer deadline(std::chrono::minutes(2));
                    while (!kill.done() && !deadline.hasExpired())
                        work.round(++rounds);
                }
                for (int i = 0; i < 3; ++i)
                    work.round(++rounds);
                const int now = cluster->nodeOf(app.data->db());
                QVERIFY2(now != node && now != 0, qPrintable(u"still on node %1"_s.arg(now)));
                cluster->stopNode(node, true);
                cluster->startNode(node);
            }
            messages = app.dialogs.messages;
        }
        QCOMPARE(killed.size(), 2);
        QVERIFY(killed.at(0) != killed.at(1));

        const OrderWork::Reference reference = OrderWork::reference(rounds, kNow);
        const QStringList &expected = reference.picture;
        const QStringList &expectedMessages = reference.messages;
        qInfo("%d rounds, nodes %d and %d killed, %lld rows compared", rounds, killed.at(0), killed.at(1),
              qint64(expected.size()));
        const QStringList unexpected = OrderWork::difference(expectedMessages, messages);
        QVERIFY2(unexpected.isEmpty(),
                 qPrintable(u"messages more (+) or fewer (-) than without faults:\n"_s
                            + QStringList(unexpected.mid(0, 20)).join(u'\n')));
        QCOMPARE(messages, expectedMessages);

        QStringList sums;
        for (int n = 1; n <= 3; ++n) {
            ConnectionSettings s = cluster->node(n);
            s.database = faulty.name();
            Database node(s);
            node.open();
            // Each read waits until the node has applied everything the cluster committed before it.
            node.execute(u"SET SESSION wsrep_sync_wait = 1"_s);
            const QStringList diff = OrderWork::difference(expected, OrderWork::picture(node));
            QVERIFY2(diff.isEmpty(),
                     qPrintable(u"node %1: rows lost (-) or doubled (+):\n"_s.arg(n) + diff.join(u'\n')));
            const QStringList here = tableSums(node, faulty.name());
            if (n == 1)
                sums = here;
            else
                QCOMPARE(here, sums);
        }
    }
};

QTEST_MAIN(tst_Failover)
#include "tst_failover.moc"
