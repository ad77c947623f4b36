// The cluster: how long the program waits when the node it works on dies, from the SIGKILL to
// the next statement that succeeds, for a read (TODAY) and for a write (the editor's SAVE).
// Each run kills node 1, the first of the host list, and starts it again afterwards (not
// measured). The connection goes straight to the nodes: the time is the cluster's and the
// client's, not a proxy's. The floors do the same with the mariadb command-line client given
// the same host list: the cluster's own time until a node answers the read or takes the write.
#include "bench/BenchCluster.h"
#include "bench/BenchEditor.h"
#include "bench/BenchHarness.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "orders/TOrderInfo.h"
#include "platform/VelmorError.h"
#include "ui/FlatButton.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

void click(QWidget *in, const char *button)
{
    auto *b = in->findChild<FlatButton *>(QLatin1String(button));
    if (!b)
        throw VelmorError(QStringLiteral("no button %1").arg(QLatin1String(button)));
    b->click();
}

// Kills the node that answered with this port and pid file and returns its number; the clock
// starts at the kill.
int killNodeInUse(const BenchCluster &cluster, int port, const QString &pidFilePath, QElapsedTimer &timer)
{
    const int node = cluster.nodeOfPort(port);
    QFile pidFile(pidFilePath);
    if (node == 0 || !pidFile.open(QIODevice::ReadOnly))
        throw VelmorError(QStringLiteral("the node in use is unknown (port %1, %2)").arg(port).arg(pidFilePath));
    const pid_t pid = pid_t(QString::fromLatin1(pidFile.readAll()).trimmed().toLongLong());
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        throw VelmorError(QStringLiteral("node %1 could not be killed").arg(node));
    timer.start();
    return node;
}

BenchSample failover(BenchEnv &env, bool write)
{
    BenchCluster &cluster = *env.cluster;
    BenchEnv nodes = env;
    nodes.proxied = env.direct;
    nodes.proxied.host = cluster.hostList();
    nodes.proxied.connectTimeoutSeconds = 10;
    BenchContext c(nodes);
    c.enterProperty();
    click(c.window.get(), "cxButton25");   // This Month
    if (!c.dialogs.messages.isEmpty() || c.data->UniQuery1->recordCount() < 2)
        throw VelmorError(QStringLiteral("cluster-failover: no orders this month"));
    static int run = 0;
    if (write)
        editSecondOrder(c, QStringLiteral("Failover guest %1").arg(++run));

    Database &db = c.data->db();
    const QList<QVariant> inUse = db.query(QStringLiteral("SELECT @@port, @@pid_file")).rows.value(0);
    db.resetCounters();
    QElapsedTimer timer;
    const int node = killNodeInUse(cluster, inUse.value(0).toInt(), inUse.value(1).toString(), timer);
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    int attempts = 0;
    QStringList failures;
    for (;;) {
        ++attempts;
        failures << c.dialogs.messages;
        c.dialogs.messages.clear();
        if (write)
            click(&benchEditor(c), "SaveTile");
        else
            click(c.window.get(), "cxButton13");   // TODAY
        const bool done =
            c.dialogs.messages.isEmpty() && (write ? !c.data->UniQuery1->isEditing() : c.data->UniQuery1->isOpen());
        if (done)
            break;
        if (deadline.hasExpired())
            throw VelmorError(QStringLiteral("cluster-failover: no success within two minutes: %1")
                                  .arg(c.dialogs.messages.join(QLatin1String(" | "))));
    }
    BenchSample s;
    s.ms = double(timer.nsecsElapsed()) / 1e6;
    s.statements = db.counters().statements;
    s.roundTrips = db.counters().roundTrips;
    if (attempts > 1)
        std::fprintf(stderr, "bench: %d attempts until the action succeeded (%s)\n", attempts,
                     qPrintable(failures.join(QLatin1String(" | "))));
    cluster.restartNode(node);
    return s;
}

// One run of the mariadb client on the cluster's host list; false when it failed.
bool runClient(const BenchCluster &cluster, const QString &database, const QString &sql, QString *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--no-defaults"), QStringLiteral("--batch"), QStringLiteral("--skip-column-names"),
             QStringLiteral("--connect-timeout=10"), QStringLiteral("--host=%1").arg(cluster.hostList()),
             QStringLiteral("--user=root"), database, QStringLiteral("--execute=%1").arg(sql)});
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return ok;
}

BenchSample failoverFloor(BenchEnv &env, bool write)
{
    BenchCluster &cluster = *env.cluster;
    const QString database = env.direct.database;
    QString answer;
    if (!runClient(cluster, database,
                   QStringLiteral("SELECT @@port, @@pid_file, (SELECT min(order_id) FROM orders WHERE hotel_id = 1)"),
                   &answer))
        throw VelmorError(QStringLiteral("cluster-failover-floor: the mariadb client failed"));
    const QStringList fields = answer.split(QLatin1Char('\t'));
    if (fields.size() != 3)
        throw VelmorError(QStringLiteral("cluster-failover-floor: unexpected answer %1").arg(answer));
    static int run = 0;
    const QString sql = write ? QStringLiteral("UPDATE orders SET name = 'Failover floor %1' WHERE order_id = %2")
                                    .arg(++run)
                                    .arg(fields.value(2).toLongLong())
                              : QStringLiteral("SELECT * FROM orders WHERE hotel_id = 1 AND checkin = CURDATE()");

    QElapsedTimer timer;
    const int node = killNodeInUse(cluster, fields.value(0).toInt(), fields.value(1), timer);
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    int attempts = 1;
    while (!runClient(cluster, database, sql)) {
        ++attempts;
        if (deadline.hasExpired())
            throw VelmorError(QStringLiteral("cluster-failover-floor: no success within two minutes"));
    }
    BenchSample s;
    s.ms = double(timer.nsecsElapsed()) / 1e6;
    s.statements = attempts;
    cluster.restartNode(node);
    return s;
}

BenchCustomRegistration failoverRead(
    QStringLiteral("cluster-failover"), [](BenchEnv &env) { return failover(env, false); }, true);
BenchCustomRegistration failoverWrite(
    QStringLiteral("cluster-failover-save"), [](BenchEnv &env) { return failover(env, true); }, true);
BenchCustomRegistration failoverReadFloor(
    QStringLiteral("cluster-failover-floor"), [](BenchEnv &env) { return failoverFloor(env, false); }, true);
BenchCustomRegistration failoverWriteFloor(
    QStringLiteral("cluster-failover-save-floor"), [](BenchEnv &env) { return failoverFloor(env, true); }, true);

}   // namespace
