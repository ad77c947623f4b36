#include "data/Database.h"

#include "data/InsertBatch.h"
#include "data/NativeQuery.h"
#include "platform/HostList.h"
#include "platform/VelmorError.h"

#include "data/StatementKind.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <optional>

#include <mysql.h>

namespace {

QAtomicInt g_connectionSerial;

// Times a statement reconnects before it gives up.
constexpr int kMaxReconnects = 30;
// Times an insert is sent again after its transaction was cancelled for a conflict.
constexpr int kMaxInsertRuns = 100;

// Client error codes that mean the connection is gone and may be opened again.
bool isConnectionLost(const QSqlError &error)
{
    static const QStringList lost = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
                                     QStringLiteral("4031"), QStringLiteral("1927")};
    return lost.contains(error.nativeErrorCode());
}

QString describe(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

MYSQL *nativeHandle(const QSqlDatabase &db)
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

QString uniqueColumnName(const QStringList &earlier, const QString &name)
{
    if (!earlier.contains(name, Qt::CaseInsensitive))
        return name;
    for (int use = 1;; ++use) {
        const QString candidate = name + QLatin1Char('_') + QString::number(use);
        if (!earlier.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
}

int ResultSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ResultSet::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows.at(row).at(c);
}

Database::Database(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_name(QStringLiteral("velmor-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    if (!db.isValid())
        throw VelmorError(QStringLiteral("The MySQL driver of Qt (QMYSQL) is not installed."));
}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

void Database::open()
{
    QSqlDatabase db = connection();
    if (db.isOpen())
        db.close();
    // Qt's driver always lets a text hold several statements (an insert goes with its token row).
    QStringList options{QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(m_settings.connectTimeoutSeconds),
                        QStringLiteral("CLIENT_FOUND_ROWS")};
    // A server that stops answering (a dropped VPN, a black-holed route) is given up after the
    // time-out instead of the system's quarter of an hour.
    if (m_settings.timeoutSeconds > 0)
        options << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(m_settings.timeoutSeconds)
                << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(m_settings.timeoutSeconds);
    if (m_settings.host.isEmpty()) {
        options << QStringLiteral("UNIX_SOCKET=%1").arg(m_settings.socket);
        db.setHostName(QStringLiteral("localhost"));
    } else {
        if (m_hosts.isEmpty())
            m_hosts = HostList::parse(m_settings.host, m_settings.port);
        // One server goes with its port apart (the library reads "host:port" as a name); a list
        // goes whole, every entry with its port, and the library takes the first that answers.
        db.setHostName(HostList::clientHost(m_hosts));
        db.setPort(m_hosts.size() == 1 ? m_hosts.first().port : m_settings.port);
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
    db.setDatabaseName(m_settings.database);
    db.setUserName(m_settings.user);
    db.setPassword(m_settings.password);
    if (!db.open())
        throw VelmorError(describe(db.lastError()));
}

void Database::close()
{
    QSqlDatabase db = connection();
    if (db.isOpen())
        db.close();
}

bool Database::isOpen() const
{
    return connection().isOpen();
}

QString Database::escape(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    if (MYSQL *mysql = nativeHandle(connection())) {
        QByteArray out(utf8.size() * 2 + 1, Qt::Uninitialized);
        const unsigned long n = mysql_real_escape_string(mysql, out.data(), utf8.constData(), utf8.size());
        out.truncate(int(n));
        return QString::fromUtf8(out);
    }
    // No connection to ask: the escaping of a session in its default quoting mode.
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0: out += QLatin1String("\\0"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case 0x1a: out += QLatin1String("\\Z"); break;
        default: out += c;
        }
    }
    return out;
}

QString Database::literal(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            + QLatin1Char('\'');
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default: return QLatin1Char('\'') + escape(value.toString()) + QLatin1Char('\'');
    }
}

QString Database::format(const QString &shape, const QVariantList &values) const
{
    QString out;
    out.reserve(shape.size() + values.size() * 12);
    qsizetype next = 0;
    QChar quote;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const QChar c = shape.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == QLatin1Char('\\') && i + 1 < shape.size())
                out += shape.at(++i);
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            if (next >= values.size())
                throw VelmorError(QStringLiteral("Statement has more placeholders than values: %1").arg(shape));
            out += literal(values.at(next++));
        } else {
            out += c;
        }
    }
    if (next != values.size())
        throw VelmorError(QStringLiteral("Statement has fewer placeholders than values: %1").arg(shape));
    return out;
}

QVariant Database::idValue(const QString &text)
{
    bool ok = false;
    const qlonglong id = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

QString Database::containsPattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

NativeQuery Database::attempt(const QByteArray &text)
{
    if (!connection().isOpen())
        reopen();
    NativeQuery q(nativeHandle(connection()));
    ++m_counters.roundTrips;
    QElapsedTimer waited;
    waited.start();
    q.exec(text);
    m_timedOut = q.error().isValid() && isConnectionLost(q.error()) && m_settings.timeoutSeconds > 0
        && waited.elapsed() >= qint64(m_settings.timeoutSeconds) * 1000 - 250;
    if (m_timedOut)
        close();   // whatever the server still sends on it belongs to no statement of ours
    return q;
}

void Database::afterTimeOut(bool &retried)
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

void Database::reopen()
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
            const QSqlError error = connection().lastError();
            if (!isConnectionLost(error) && !error.text().contains(QLatin1String("Lost connection")))
                throw;
        }
    }
}

void Database::succeeded()
{
    if (m_succeeded && !m_inListener) {
        m_inListener = true;
        try {
            m_succeeded();
        } catch (...) { }
        m_inListener = false;
    }
}

StatementKind Database::kindOf(const QString &sql)
{
    return holdsSeveralStatements(sql) ? StatementKind::Unknown : statementKind(sql);
}

NativeQuery Database::run(const QString &sql, StatementKind kind, const QString &followUp, bool *doneBeforeLoss)
{
    ++m_counters.statements;
    const QByteArray text = (followUp.isEmpty() ? sql : sql + QStringLiteral(";\n") + followUp).toUtf8();
    NativeQuery q = attempt(text);
    bool conflictRetried = false;
    bool timeOutRetried = false;
    int losses = 0;
    while (q.error().isValid() && (followUp.isEmpty() || q.succeeded() == 0)) {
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
    // The write went through and only the read after it failed: it is read on its own.
    if (q.error().isValid()) {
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

namespace {

ResultSet resultSet(const RowStore &store)
{
    ResultSet rs;
    rs.columns = store.columns();
    rs.types = store.types();
    rs.rows.reserve(store.rowCount());
    for (int r = 0; r < store.rowCount(); ++r) {
        QVariantList row;
        row.reserve(store.columnCount());
        for (int c = 0; c < store.columnCount(); ++c)
            row << store.value(r, c);
        rs.rows << std::move(row);
    }
    return rs;
}

}   // namespace

RowStore Database::fetch(const QString &sql)
{
    return std::move(run(sql, kindOf(sql)).rows());
}

ResultSet Database::query(const QString &sql)
{
    return resultSet(fetch(sql));
}

bool Database::onClusterNode()
{
    if (m_cluster < 0) {
        try {
            const ResultSet rs =
                query(QStringLiteral("SELECT @@wsrep_on AS on_cluster, @@wsrep_sync_wait AS sync_wait"));
            m_cluster = rs.size() == 1 && rs.value(0, QStringLiteral("on_cluster")).toInt() == 1 ? 1 : 0;
            m_syncWait = rs.value(0, QStringLiteral("sync_wait")).toString();
        } catch (const VelmorError &e) {
            // A server without those settings runs alone; a lost or silent server says nothing.
            if (!e.message().contains(QLatin1String("Unknown system variable"), Qt::CaseInsensitive))
                throw;
            m_cluster = 0;
        }
    }
    return m_cluster == 1;
}

bool Database::isMariaDb() const
{
    MYSQL *mysql = nativeHandle(connection());
    return mysql && QByteArray(mysql_get_server_info(mysql)).contains("MariaDB");
}

QString Database::causal(const QString &select)
{
    if (!onClusterNode())
        return select;
    return QStringLiteral("SET SESSION wsrep_sync_wait = 1;\n%1;\nSET SESSION wsrep_sync_wait = %2")
        .arg(select, m_syncWait.isEmpty() ? QStringLiteral("0") : QString::number(m_syncWait.toInt()));
}

ResultSet Database::causalQuery(const QString &sql)
{
    return resultSet(run(causal(sql), StatementKind::Read).rows());
}

QString Database::newToken()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

ExecResult Database::execute(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within,
                             const QString &token)
{
    const StatementKind kind = kindOf(sql);
    if (kind == StatementKind::Insert && m_tokens)
        return insertOnce(sql, followUp, turn, within, token.isEmpty() ? newToken() : token);
    const QString read = followUp ? causal(followUp(QStringLiteral("LAST_INSERT_ID()"))) : QString();
    ExecResult r;
    NativeQuery q = run(sql, kind, read, &r.doneBeforeLoss);
    r.affectedRows = q.affectedRows();
    r.lastInsertId = q.lastInsertId();
    if (followUp)
        r.followUp = resultSet(q.rows());
    return r;
}

ExecResult Database::executeRepeatable(const QString &sql, const FollowUp &followUp)
{
    const QString read = followUp ? followUp(QStringLiteral("LAST_INSERT_ID()")) : QString();
    ExecResult r;
    NativeQuery q = run(sql, StatementKind::AbsoluteUpdate, read);
    r.affectedRows = q.affectedRows();
    r.lastInsertId = q.lastInsertId();
    if (followUp)
        r.followUp = resultSet(q.rows());
    return r;
}

// An insert with its token row in one transaction (InsertBatch), sent again after a lost
// connection or a conflict only when the token shows that no run of it was stored.
ExecResult Database::insertOnce(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within,
                                QString token)
{
    ++m_counters.statements;
    if (!connection().isOpen())
        reopen();
    // The guard costs nothing where no other node cancels transactions; MySQL lacks the variable.
    const bool guarded = isMariaDb();
    const auto found = [&]() -> std::optional<ExecResult> {
        const ResultSet rs = causalQuery(InsertBatch::lookup(token));
        if (rs.size() == 0)
            return std::nullopt;
        ExecResult r;
        r.affectedRows = rs.value(0, QStringLiteral("row_count")).toLongLong();
        const QVariant id = rs.value(0, QStringLiteral("row_id"));
        if (!id.isNull() && id.toLongLong() != 0)
            r.lastInsertId = QVariant(quint64(id.toLongLong()));
        r.doneBeforeLoss = true;
        if (followUp)
            r.followUp = causalQuery(followUp(literal(r.lastInsertId)));
        return r;
    };
    const auto notStored = [](const QString &why) {
        return VelmorError(QStringLiteral("The insert was not stored (%1).").arg(why));
    };

    int runs = 0;
    bool timeOutRetried = false;
    for (;;) {
        const bool cleaning = m_cleanupDue;
        const InsertBatch batch({sql, token, turn, within ? within(QStringLiteral("LAST_INSERT_ID()")) : QStringList(),
                                 cleaning, followUp ? causal(followUp(QStringLiteral("LAST_INSERT_ID()"))) : QString(),
                                 guarded});
        NativeQuery q = attempt(batch.text());
        ++runs;
        switch (batch.outcome(q)) {
        case InsertBatch::Outcome::Committed: {
            // What failed after the commit (the read) does not undo it.
            if (cleaning)
                m_cleanupDue = false;
            ExecResult r;
            r.affectedRows = batch.insertedRows(q);
            r.lastInsertId = batch.insertedKey(q);
            if (followUp) {
                if (batch.readRan(q)) {
                    r.followUp = resultSet(q.rows());
                } else {
                    afterTimeOut(timeOutRetried);
                    if (isConnectionLost(q.error()))
                        reopen();
                    r.followUp = causalQuery(followUp(literal(r.lastInsertId)));
                }
            }
            succeeded();
            return r;
        }
        case InsertBatch::Outcome::NotCommitted:
            // Cancelled as a whole, as if refused for a conflict.
            if (runs > kMaxInsertRuns)
                throw notStored(QStringLiteral("the server dropped its transaction"));
            conflictPause(runs);
            continue;
        case InsertBatch::Outcome::CommitUnchecked:
            // The commit answered but the check of its token did not run: ask again.
            afterTimeOut(timeOutRetried);
            if (isConnectionLost(q.error()))
                reopen();
            if (std::optional<ExecResult> r = found()) {
                r->doneBeforeLoss = false;
                succeeded();
                return *r;
            }
            if (runs > kMaxInsertRuns)
                throw notStored(QStringLiteral("the server dropped its transaction"));
            continue;
        case InsertBatch::Outcome::FailedBeforeCommit: break;
        }

        const QSqlError error = q.error();
        const bool lost = isConnectionLost(error);
        if (lost && m_timedOut && (m_hosts.size() <= 1 || timeOutRetried))
            throw VelmorError(QStringLiteral("The database server did not answer within %1 seconds; the change may or "
                                             "may not have been stored. Saving it again stores it once.")
                                  .arg(m_settings.timeoutSeconds));
        timeOutRetried = timeOutRetried || m_timedOut;
        if (lost) {
            reopen();
        } else {
            NativeQuery rollback(nativeHandle(connection()));
            ++m_counters.roundTrips;
            rollback.exec(QByteArrayLiteral("ROLLBACK"));
        }
        const QString code = error.nativeErrorCode();
        if (code == QLatin1String("1146") && error.databaseText().contains(QLatin1String("client_writes"))) {
            // A server whose schema has no token table yet: plain inserts, never repeated.
            m_tokens = false;
            return execute(sql, followUp);
        }
        const bool tokenTaken = batch.tokenTaken(q);
        const bool conflict = code == QLatin1String("1213");
        if (!lost && !tokenTaken && !conflict)
            throw VelmorError(describe(error));
        if (lost || tokenTaken) {
            if (std::optional<ExecResult> r = found()) {
                succeeded();
                return *r;
            }
        }
        if (runs > kMaxInsertRuns)
            throw VelmorError(lost ? QStringLiteral("The connection to the database was lost before the server "
                                                    "answered; the change was not stored. (%1)")
                                         .arg(describe(error))
                                   : describe(error));
        if (conflict)
            conflictPause(runs);
    }
}

void Database::conflictPause(int runs)
{
    // Writers that meet on one row (the invoice turn) on several nodes of a cluster would meet
    // again at once: each waits a short random while, longer after each conflict in a row.
    const int most = qMin(5 << qMin(runs, 5), 160);
    QThread::msleep(QRandomGenerator::global()->bounded(most));
}
