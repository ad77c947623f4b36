/*
 * Runs the private MariaDB server as a child process and reaches it through its unix socket.
 * start() creates the folders, takes the lock and calls launch(), which adopts a server that
 * already answers, or installs absent system tables, starts mariadbd and polls the socket until it
 * accepts a connection. m_process is set only for a server launched here, so for an adopted one
 * stop() just gives the lock back.
 */
#include "data/EmbeddedServer.h"

#include "platform/VelmorError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// PATH comes first; the fixed folders catch a mariadbd in /usr/sbin, which an ordinary user's PATH
// often leaves out. An empty result means not found, and launch() checks for it.
QString findProgram(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(name,
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                           QStringLiteral("/usr/libexec"), QStringLiteral("/usr/local/bin")});
}

// Keeps the last 800 bytes, since the newest log lines stand at the end; a log that cannot be
// opened gives an empty text.
QString tail(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return QString::fromUtf8(all.right(800)).trimmed();
}

// What the server said before the installer's long advice text, which follows every failure and
// would otherwise push the reason out of the message.
QString installFailure(const QByteArray &output)
{
    QByteArray reason = output;
    const qsizetype advice = reason.indexOf("Installation of system tables failed");
    if (advice >= 0)
        reason.truncate(advice);
    return QString::fromUtf8(reason.trimmed().right(800));
}

}   // namespace

// m_folder is declared before m_lock, so it is already filled when the lock's path is built from
// it; the parameter has been moved from by then.
EmbeddedServer::EmbeddedServer(QString folder)
    : m_folder(std::move(folder)), m_lock(QDir(m_folder).filePath(QStringLiteral("velmor.lock")))
{ }

EmbeddedServer::~EmbeddedServer()
{
    stop();
}

QString EmbeddedServer::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("velmor/mariadb"));
}

QString EmbeddedServer::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("mysqld.sock"));
}

// A bare connection is the whole test: nothing logs in or sends a query. The wait is at most 500
// ms.
bool EmbeddedServer::answers(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    const bool ok = socket.waitForConnected(500);
    socket.abort();
    return ok;
}

void EmbeddedServer::start()
{
    if (m_process)
        return;
    QDir dir(m_folder);
    // The folders come before the lock, because velmor.lock lies inside m_folder.
    if (!dir.mkpath(QStringLiteral("data")) || !dir.mkpath(QStringLiteral("tmp")))
        throw VelmorError(QStringLiteral("Cannot create the database folder %1").arg(m_folder));
    if (!m_lock.tryLock())
        throw VelmorError(QStringLiteral("Another copy of Velmor is using the private database in %1. "
                                         "Close that copy first, or set a database server in velmor.conf.")
                              .arg(m_folder));
    try {
        launch();
    } catch (...) {
        // Otherwise a failed launch would keep the folder locked with no server behind it.
        m_lock.release();
        throw;
    }
}

void EmbeddedServer::launch()
{
    if (answers(socketPath()))
        return;   // left by a copy that has ended; it is used as it is

    QDir dir(m_folder);
    const QString data = dir.filePath(QStringLiteral("data"));
    // The server's temporary files stay in its own folder: a MariaDB server deletes every "#sql"
    // file in its temporary folder when it starts, so with the shared /tmp one server starting
    // removes the temporary tables of another (the creation of the system tables then fails).
    const QString temporary = QStringLiteral("--tmpdir=") + dir.filePath(QStringLiteral("tmp"));
    const bool root = ::geteuid() == 0;

    const QString server = findProgram(QStringLiteral("mariadbd"));
    if (server.isEmpty())
        throw VelmorError(
            QStringLiteral("The database server mariadbd is not installed (Debian package mariadb-server)."));

    // Without a mysql folder in data the system tables are yet to be made, so the install runs
    // first; later starts skip it.
    if (!QFile::exists(QDir(data).filePath(QStringLiteral("mysql")))) {
        const QString install = findProgram(QStringLiteral("mariadb-install-db"));
        if (install.isEmpty())
            throw VelmorError(QStringLiteral("mariadb-install-db is not installed (Debian package mariadb-server)."));
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, temporary,
                         QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")};
        if (root)
            args << QStringLiteral("--user=root");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(install, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw VelmorError(
                QStringLiteral("Creating the private database failed:\n%1").arg(installFailure(p.readAll())));
    }

    // Nothing answered on this path and the lock is held, so a socket file still here is a
    // leftover.
    QFile::remove(socketPath());
    QStringList args{QStringLiteral("--no-defaults"),
                     QStringLiteral("--datadir=") + data,
                     temporary,
                     QStringLiteral("--socket=") + socketPath(),
                     QStringLiteral("--pid-file=") + dir.filePath(QStringLiteral("mysqld.pid")),
                     QStringLiteral("--skip-networking"),
                     QStringLiteral("--log-error=") + dir.filePath(QStringLiteral("error.log")),
                     QStringLiteral("--innodb-buffer-pool-size=64M"),
                     QStringLiteral("--skip-log-bin"),
                     QStringLiteral("--character-set-server=utf8mb4"),
                     QStringLiteral("--collation-server=utf8mb4_unicode_ci")};
    // As root, mariadbd refuses to start unless this option asks for it explicitly.
    if (root)
        args << QStringLiteral("--user=root");
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends cleanly with the program, even when the program is killed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(server, args);
    if (!m_process->waitForStarted(10000)) {
        m_process.reset();
        throw VelmorError(QStringLiteral("The private database server could not be started."));
    }
    // waitForStarted() only shows that the program runs; it accepts connections later, once its
    // data is open. So the socket is tried again after pauses of 50 ms, for about 60 seconds.
    QDeadlineTimer deadline(60000);
    while (!answers(socketPath())) {
        if (m_process->state() == QProcess::NotRunning || deadline.hasExpired()) {
            const QString log = tail(dir.filePath(QStringLiteral("error.log")));
            m_process->kill();
            m_process->waitForFinished(5000);
            // Cleared so that startedHere() is false and a later start() does not return early.
            m_process.reset();
            throw VelmorError(QStringLiteral("The private database server did not start:\n%1").arg(log));
        }
        QThread::msleep(50);
    }
}

void EmbeddedServer::stop()
{
    if (!m_process) {
        m_lock.release();
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();   // SIGTERM: the server shuts down cleanly
        // An orderly shutdown gets 30 seconds before the server is killed.
        if (!m_process->waitForFinished(30000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    // Released last, so that another copy does not take the folder while this server is still
    // closing its files.
    m_lock.release();
}
