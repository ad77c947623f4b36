/*
 * Reaches a running cluster through files in its directory and through a control script. The
 * constructor reads the base port, from which node() and list() derive addresses. Stopping and
 * starting go through script(), which blocks until the script ends and turns a failure into an
 * exception, while pid() and isUp() read the pid file and ask the system.
 */
#include "tests/support/TestCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

#include <csignal>

TestCluster::TestCluster()
    : m_dir(qEnvironmentVariable("VELMOR_CLUSTER_DIR")),
      m_script(qEnvironmentVariable("VELMOR_SOURCE_DIR") + QStringLiteral("/tests/support/cluster.sh"))
{
    QFile base(m_dir + QStringLiteral("/port-base"));
    if (m_dir.isEmpty() || !base.open(QIODevice::ReadOnly))
        throw std::runtime_error("no test cluster: run the cluster tests through ctest");
    // Node ports count up from this base: with 5000 in the file, node 2 listens on 5002.
    m_base = QString::fromLatin1(base.readAll()).trimmed().toInt();
}

ConnectionSettings TestCluster::node(int n) const
{
    ConnectionSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port(n);
    s.user = QStringLiteral("root");
    s.connectTimeoutSeconds = 10;
    // The nodes speak TLS with a certificate for 127.0.0.1 from the cluster's own authority.
    s.tls = ConnectionSettings::Tls::Required;
    s.caFile = m_dir + QStringLiteral("/nodes/tls/ca.pem");
    return s;
}

ConnectionSettings TestCluster::list(const QList<int> &nodes) const
{
    ConnectionSettings s = node(nodes.first());
    QStringList hosts;
    for (int n : nodes)
        hosts << QStringLiteral("127.0.0.1:%1").arg(port(n));
    s.host = hosts.join(QLatin1Char(','));
    return s;
}

void TestCluster::script(const QStringList &arguments, int timeoutSeconds) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The directory goes in second place: {"stop-node", "2"} runs as stop-node, directory, 2.
    p.start(m_script, QStringList{arguments.first(), m_dir} + arguments.mid(1));
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        p.kill();
        // Reaps the killed process before the QProcess is destroyed.
        p.waitForFinished();
        throw std::runtime_error(
            QStringLiteral("cluster.sh %1: no end").arg(arguments.join(QLatin1Char(' '))).toStdString());
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("cluster.sh %1: %2")
                                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()))
                                     .toStdString());
}

void TestCluster::stopNode(int n, bool kill)
{
    QStringList args{QStringLiteral("stop-node"), QString::number(n)};
    if (kill)
        args << QStringLiteral("KILL");
    script(args, 60);
}

void TestCluster::startNode(int n)
{
    script({QStringLiteral("start-node"), QString::number(n)}, 200);
}

qint64 TestCluster::pid(int n) const
{
    QFile file(QStringLiteral("%1/nodes/node%2/started.pid").arg(m_dir).arg(n));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(file.readAll()).trimmed().toLongLong();
}

bool TestCluster::isUp(int n) const
{
    const qint64 p = pid(n);
    // Signal 0 delivers nothing and just tests whether the process can be signalled.
    return p > 0 && ::kill(pid_t(p), 0) == 0;
}

int TestCluster::nodeOf(Database &connection) const
{
    // An empty result gives port 0, which falls outside 1 to 3 below and so counts as unknown.
    const int port = connection.query(QStringLiteral("SELECT @@port")).rows.value(0).value(0).toInt();
    const int n = port - m_base;
    return n >= 1 && n <= 3 ? n : 0;
}

void TestCluster::startAll()
{
    for (int n = 1; n <= 3; ++n)
        if (!isUp(n)) {
            stopNode(n, true);   // forgets a process that has ended
            startNode(n);
        }
}
