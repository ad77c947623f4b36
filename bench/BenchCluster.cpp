/*
 * Runs the cluster script as a child process for each command and ties the nodes' lifetime to one
 * object. The constructor starts the nodes, reads their ports and installs a message handler; the
 * destructor takes the handler out and stops the nodes. A fatal message stops them through that
 * handler instead, since no destructor runs then.
 */
#include "bench/BenchCluster.h"

#include "platform/VelmorError.h"

#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace {

// An action that gives up with qFatal() aborts the benchmark without running destructors; the
// nodes are separate processes and would keep running (and holding their ports and folder).
BenchCluster *g_running = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void stopBeforeAbort(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The message goes out first, as stopping the nodes can take up to two minutes. Clearing
    // g_running before stop() keeps a second fatal message from entering it again.
    g_previousHandler(type, context, message);
    if (type == QtFatalMsg)
        if (BenchCluster *cluster = std::exchange(g_running, nullptr))
            cluster->stop();
}

}   // namespace

BenchCluster::BenchCluster(QString script, QString folder)
    : m_script(QFileInfo(script).absoluteFilePath()), m_folder(std::move(folder))
{
    if (!QFileInfo(m_script).isExecutable())
        throw VelmorError(QStringLiteral("The cluster script %1 is not an executable file.").arg(m_script));
    // A start that fails may have left nodes running: they are stopped before the error goes on.
    try {
        run({QStringLiteral("start")}, 600);
        for (const QString &line : run({QStringLiteral("ports")}, 30).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            m_ports << line.trimmed().toInt();
        // toInt() gives 0 for a line that is no number, so contains(0) catches unreadable output.
        if (m_ports.size() != 3 || m_ports.contains(0))
            throw VelmorError(QStringLiteral("The cluster script gave no three client ports."));
    } catch (...) {
        try {
            run({QStringLiteral("stop")}, 120);
        } catch (const VelmorError &) { }
        // Rethrows the start's error; a failure of the clean-up stop is dropped so that it can't
        // hide it.
        throw;
    }
    // Set only after a full start: a constructor that throws gets no destructor call to reset it.
    g_running = this;
    g_previousHandler = qInstallMessageHandler(stopBeforeAbort);
}

BenchCluster::~BenchCluster()
{
    if (g_running == this) {
        qInstallMessageHandler(g_previousHandler);
        g_running = nullptr;
    }
    stop();
}

void BenchCluster::stop()
{
    if (m_stopped)
        return;
    // Set before the script runs, so a stop that fails is not tried again by the destructor.
    m_stopped = true;
    try {
        run({QStringLiteral("stop")}, 120);
    } catch (const VelmorError &) { }
}

QString BenchCluster::hostList() const
{
    QStringList hosts;
    for (int port : m_ports)
        hosts << QStringLiteral("127.0.0.1:%1").arg(port);
    return hosts.join(QLatin1Char(','));
}

void BenchCluster::restartNode(int node)
{
    run({QStringLiteral("stop-node"), QString::number(node), QStringLiteral("KILL")}, 60);
    run({QStringLiteral("start-node"), QString::number(node)}, 300);
}

QString BenchCluster::run(const QStringList &arguments, int timeoutSeconds) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The folder goes in after the command: stop-node, 2, KILL becomes stop-node FOLDER 2 KILL.
    p.start(m_script, QStringList{arguments.first(), m_folder} + arguments.mid(1));
    const QString what = QStringLiteral("%1 %2").arg(QFileInfo(m_script).fileName(), arguments.join(QLatin1Char(' ')));
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        // The second wait lets the killed process end before p is destroyed.
        p.kill();
        p.waitForFinished();
        throw VelmorError(QStringLiteral("%1 did not end").arg(what));
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw VelmorError(QStringLiteral("%1 failed:\n%2").arg(what, out.right(1500)));
    return out;
}
