#include "data/Connection.h"

#include "data/MariaDbDriver.h"
#include "data/SqlLiterals.h"
#include "platform/VelmorError.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <mysql.h>

namespace {

QAtomicInt g_connectionSerial;

// Times a statement reconnects before it gives up.
constexpr int kMaxReconnects = 30;

}   // namespace

// Client error codes that mean the connection is gone and may be opened again.
bool Connection::isConnectionLost(const QSqlError &error)
{
    static const QStringList lost = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
                                     QStringLiteral("4031"), QStringLiteral("1927")};
    return lost.contains(error.nativeErrorCode());
}

QString Connection::describe(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

namespace {

MYSQL *nativeOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return nullptr;
    // The driver declares the handle's type as MYSQL*, which the type system may name by the
    // struct behind the typedef.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.data());
}

}   // namespace

Connection::Connection(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_name(QStringLiteral("velmor-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
    QSqlDatabase::addDatabase(new MariaDbDriver, m_name);
}

Connection::~Connection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::qt() const
{
    return QSqlDatabase::database(m_name, false);
}

void Connection::open()
{
    QSqlDatabase db = qt();
    if (db.isOpen())
        db.close();
    MariaDbDriver::Options options;
    options.connectTimeoutSeconds = m_settings.connectTimeoutSeconds;
    options.timeoutSeconds = m_settings.timeoutSeconds;
    if (m_settings.host.isEmpty()) {
        options.unixSocket = m_settings.socket;
        db.setHostName(QStringLiteral("localhost"));
    } else {
        options.tls = m_settings.tls == ConnectionSettings::Tls::Required ? MariaDbDriver::Tls::Required
            : m_settings.tls == ConnectionSettings::Tls::Preferred        ? MariaDbDriver::Tls::Preferred
                                                                          : MariaDbDriver::Tls::Off;
        options.caFile = m_settings.caFile;
        if (m_hosts.isEmpty())
            m_hosts = HostList::parse(m_settings.host, m_settings.port);
        // One server goes with its port apart (the library reads "host:port" as a name); a list
        // goes whole, every entry with its port, and the library takes the first that answers.
        db.setHostName(HostList::clientHost(m_hosts));
        db.setPort(m_hosts.size() == 1 ? m_hosts.first().port : m_settings.port);
    }
    auto *driver = static_cast<MariaDbDriver *>(db.driver());   // the one the constructor made
    driver->setOptions(options);
    db.setDatabaseName(m_settings.database);
    db.setUserName(m_settings.user);
    db.setPassword(m_settings.password);
    if (!db.open()) {
        if (options.tls == MariaDbDriver::Tls::Required && db.lastError().nativeErrorCode() == QLatin1String("2026"))
            throw VelmorError(QStringLiteral("The database server %1 was refused (%2): the connection requires TLS "
                                             "with a certificate that verifies for the server's name ([database] "
                                             "ssl). Name the authority of its certificate in [database] ca_file, or "
                                             "set ssl to preferred or off where the link needs no protection.")
                                  .arg(m_settings.host, describe(db.lastError())));
        throw VelmorError(describe(db.lastError()));
    }
    m_sessionPending = !m_session.isEmpty();
    if (options.tls == MariaDbDriver::Tls::Required && driver->cipher().isEmpty()) {
        db.close();
        throw VelmorError(QStringLiteral("The database server %1 was refused: the connection requires TLS "
                                         "([database] ssl) and it is not encrypted.")
                              .arg(m_settings.host));
    }
}

void Connection::close()
{
    QSqlDatabase db = qt();
    if (db.isOpen())
        db.close();
}

bool Connection::isOpen() const
{
    return qt().isOpen();
}

void Connection::setSessionVariable(const QString &name, const QVariant &value)
{
    m_session.insert(name, value);
    m_sessionPending = true;
}

void Connection::sendWithNext(const QString &statement)
{
    m_withNext << statement;
}

QStringList Connection::takePreamble()
{
    QStringList out;
    if (m_sessionPending && !m_session.isEmpty()) {
        const SqlLiterals literals([this] { return native(); });
        QStringList assignments;
        for (auto it = m_session.cbegin(); it != m_session.cend(); ++it)
            assignments << QStringLiteral("@%1 = %2").arg(it.key(), literals.literal(it.value()));
        out << QLatin1String("SET ") + assignments.join(QLatin1String(", "));
    }
    return out + m_withNext;
}

NativeQuery Connection::attempt(const QByteArray &text)
{
    if (!qt().isOpen())
        reopen();
    NativeQuery q(native());
    ++m_counters.roundTrips;
    QElapsedTimer waited;
    waited.start();
    const QStringList preamble = takePreamble();
    if (preamble.isEmpty()) {
        q.exec(text);
    } else {
        q.exec(preamble.join(QLatin1String(";\n")).toUtf8() + ";\n" + text);
        const int sent = int(preamble.size());
        if (q.succeeded() >= sent) {
            q.dropLeading(sent);
            m_sessionPending = false;
            m_withNext.clear();
        } else if (!q.error().isValid() || !isConnectionLost(q.error())) {
            // A statement sent along failed, so the text itself did not run: it goes again without
            // it, with the session's variables set again over whatever it changed. A refused
            // assignment of them is not sent again (the server's account names the changes then).
            const bool assignmentFailed = m_sessionPending && q.succeeded() == 0;
            m_sessionPending = !assignmentFailed && !m_session.isEmpty();
            m_withNext.clear();
            return attempt(text);
        }
    }
    m_timedOut = q.error().isValid() && isConnectionLost(q.error()) && m_settings.timeoutSeconds > 0
        && waited.elapsed() >= qint64(m_settings.timeoutSeconds) * 1000 - 250;
    if (m_timedOut)
        close();   // whatever the server still sends on it belongs to no statement of ours
    return q;
}

void Connection::afterTimeOut(bool &retried)
{
    if (!m_timedOut)
        return;
    // A second server of the list may answer; one that did not answer in time is not asked again
    // for the same statement.
    if (m_hosts.size() > 1 && !retried) {
        retried = true;
        return;
    }
    throw VelmorError(
        QStringLiteral("The database server did not answer within %1 seconds.").arg(m_settings.timeoutSeconds));
}

void Connection::reopen()
{
    // A connection killed while it is being opened fails like a lost one; a server that cannot
    // be reached fails at once. Tries stop once the time-out has passed.
    QElapsedTimer trying;
    trying.start();
    for (int tries = 1;; ++tries) {
        ++m_counters.reconnects;
        QElapsedTimer connecting;
        connecting.start();
        try {
            open();
            m_cleanupDue = true;
            return;
        } catch (const VelmorError &) {
            // A server that takes the connection and never greets is not asked again.
            if (m_settings.connectTimeoutSeconds > 0
                && connecting.elapsed() >= qint64(m_settings.connectTimeoutSeconds) * 1000 - 250)
                throw VelmorError(QStringLiteral("The database server did not answer within %1 seconds.")
                                      .arg(m_settings.connectTimeoutSeconds));
            if (tries >= kMaxReconnects
                || (m_settings.timeoutSeconds > 0 && trying.elapsed() >= qint64(m_settings.timeoutSeconds) * 1000))
                throw;
            const QSqlError error = qt().lastError();
            if (!isConnectionLost(error) && !error.text().contains(QLatin1String("Lost connection")))
                throw;
        }
    }
}

void Connection::succeeded()
{
    if (m_succeeded && !m_inListener) {
        m_inListener = true;
        try {
            m_succeeded();
        } catch (...) { }
        m_inListener = false;
    }
}

StatementKind Connection::kindOf(const QString &sql)
{
    return holdsSeveralStatements(sql) ? StatementKind::Unknown : statementKind(sql);
}

NativeQuery Connection::run(const QString &sql, StatementKind kind, const QString &followUp, bool *doneBeforeLoss,
                            const QStringList &along)
{
    Q_ASSERT(along.isEmpty() || followUp.isEmpty());
    ++m_counters.statements;
    QString whole = followUp.isEmpty() ? sql : sql + QStringLiteral(";\n") + followUp;
    for (const QString &read : along)
        whole += QStringLiteral(";\n") + read;
    const QByteArray text = whole.toUtf8();
    const bool sentAlone = followUp.isEmpty() && along.isEmpty();
    NativeQuery q = attempt(text);
    bool conflictRetried = false;
    bool timeOutRetried = false;
    int losses = 0;
    while (q.error().isValid() && (sentAlone || q.succeeded() == 0)) {
        const QSqlError error = q.error();
        if (error.nativeErrorCode() == QLatin1String("1213") && !conflictRetried) {
            // Rolled back whole: nothing of it was applied.
            conflictRetried = true;
            q = attempt(text);
            continue;
        }
        if (!isConnectionLost(error))
            throw VelmorError(describe(error));
        afterTimeOut(timeOutRetried);
        reopen();
        if (kind == StatementKind::Insert || kind == StatementKind::Unknown)
            throw VelmorError(QStringLiteral("The connection to the database was lost before the server answered; "
                                             "the change may or may not have been stored. (%1)")
                                  .arg(describe(error)));
        if (++losses >= kMaxReconnects)
            throw VelmorError(describe(error));
        q = attempt(text);
        if (kind == StatementKind::Delete && !q.error().isValid() && q.affectedRows() == 0 && doneBeforeLoss)
            *doneBeforeLoss = true;
    }
    if (q.error().isValid() && followUp.isEmpty()) {
        // The statement went through and only a read along with it failed: that read is asked
        // again when it is wanted, on a connection opened again if this one was lost.
        if (isConnectionLost(q.error()))
            close();
    } else if (q.error().isValid()) {
        // The write went through and only the read after it failed: it is read on its own.
        afterTimeOut(timeOutRetried);
        if (isConnectionLost(q.error()))
            reopen();
        NativeQuery read = attempt(followUp.toUtf8());
        if (read.error().isValid())
            throw VelmorError(describe(read.error()));
        q.rows() = std::move(read.rows());
    }
    succeeded();
    return q;
}

st_mysql *Connection::native() const
{
    return nativeOf(qt());
}

bool Connection::isMariaDb() const
{
    MYSQL *mysql = native();
    return mysql && QByteArray(mysql_get_server_info(mysql)).contains("MariaDB");
}

void Connection::rollback()
{
    NativeQuery rollback(native());
    ++m_counters.roundTrips;
    rollback.exec(QByteArrayLiteral("ROLLBACK"));
}
