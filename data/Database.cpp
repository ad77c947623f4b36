#include "data/Database.h"

#include "data/MariaDbDriver.h"
#include "data/NativeQuery.h"
#include "platform/HostList.h"
#include "platform/VelmorError.h"

#include "data/StatementKind.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

#include <optional>

#include <mysql.h>

namespace {

QAtomicInt g_connectionSerial;

// Times a statement reconnects before it gives up.
constexpr int kMaxReconnects = 30;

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
    QSqlDatabase::addDatabase(new MariaDbDriver, m_name);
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
    MariaDbDriver::Options options;
    options.connectTimeoutSeconds = m_settings.connectTimeoutSeconds;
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
    if (options.tls == MariaDbDriver::Tls::Required && driver->cipher().isEmpty()) {
        db.close();
        throw VelmorError(QStringLiteral("The database server %1 was refused: the connection requires TLS "
                                         "([database] ssl) and it is not encrypted.")
                              .arg(m_settings.host));
    }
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
    q.exec(text);
    return q;
}

void Database::reopen()
{
    // A connection killed while it is being opened fails like a lost one; a server that cannot
    // be reached fails at once.
    for (int tries = 1;; ++tries) {
        ++m_counters.reconnects;
        try {
            open();
            m_cleanupDue = true;
            return;
        } catch (const VelmorError &) {
            if (tries >= kMaxReconnects)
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
        } catch (const VelmorError &) {
            m_cluster = 0;   // a server without those settings runs alone
        }
    }
    return m_cluster == 1;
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

ExecResult Database::execute(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within)
{
    const StatementKind kind = kindOf(sql);
    if (kind == StatementKind::Insert && m_tokens)
        return insertOnce(sql, followUp, turn, within);
    const QString read = followUp ? causal(followUp(QStringLiteral("LAST_INSERT_ID()"))) : QString();
    ExecResult r;
    NativeQuery q = run(sql, kind, read, &r.doneBeforeLoss);
    r.affectedRows = q.affectedRows();
    r.lastInsertId = q.lastInsertId();
    if (followUp)
        r.followUp = resultSet(q.rows());
    return r;
}

// START TRANSACTION; [the turn]; the insert; its token row; [within]; COMMIT; [old tokens removed]; [the read]: one
// round trip. The token is the key of client_writes, so of two runs of the same text only one
// can commit: a second run that meets the first's token fails (or waits until the first ends),
// which tells that the insert is done.
ExecResult Database::insertOnce(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within)
{
    ++m_counters.statements;
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    const QStringList inside = within ? within(QStringLiteral("LAST_INSERT_ID()")) : QStringList();
    const int kInsert = turn.isEmpty() ? 1 : 2, kToken = kInsert + 1, kCommit = kToken + 1 + int(inside.size());
    const auto batch = [&] {
        QStringList parts{QStringLiteral("START TRANSACTION")};
        if (!turn.isEmpty())
            parts << turn;
        parts << sql
              << QStringLiteral("INSERT INTO client_writes (token, row_id, row_count, created) "
                                "VALUES ('%1', LAST_INSERT_ID(), ROW_COUNT(), NOW())")
                     .arg(token)
              << inside << QStringLiteral("COMMIT");
        if (m_cleanupDue)
            parts << QStringLiteral("DELETE FROM client_writes WHERE created < NOW() - INTERVAL 1 DAY");
        // Whether the commit kept the token: a cluster may have cancelled the transaction.
        parts << QStringLiteral("SELECT COUNT(*) FROM client_writes WHERE token = '%1'").arg(token);
        if (followUp)
            parts << causal(followUp(QStringLiteral("LAST_INSERT_ID()")));
        return parts.join(QStringLiteral(";\n")).toUtf8();
    };
    const auto found = [&]() -> std::optional<ExecResult> {
        const ResultSet rs =
            causalQuery(QStringLiteral("SELECT row_id, row_count FROM client_writes WHERE token = '%1'").arg(token));
        if (rs.size() == 0)
            return std::nullopt;
        ExecResult r;
        r.affectedRows = rs.value(0, QStringLiteral("row_count")).toLongLong();
        const QVariant id = rs.value(0, QStringLiteral("row_id"));
        if (!id.isNull() && id.toLongLong() != 0)
            r.lastInsertId = QVariant(quint64(id.toLongLong()));
        r.doneBeforeLoss = true;
        return r;
    };

    int runs = 0;
    for (;;) {
        const bool cleaning = m_cleanupDue;
        NativeQuery q = attempt(batch());
        ++runs;
        const int selectsBefore = int(inside.filter(QRegularExpression(QStringLiteral("^SELECT "))).size());
        const int committedCheck = kCommit + (cleaning ? 2 : 1);
        if (q.succeeded() > committedCheck && q.firstValues().value(selectsBefore).toInt() == 0) {
            // Committed nothing: as if refused for a conflict.
            if (runs > kMaxReconnects)
                throw VelmorError(QStringLiteral("The insert was not stored (the server dropped its transaction)."));
            continue;
        }
        if (q.succeeded() > kCommit && q.succeeded() <= committedCheck) {
            // The commit answered but the check of its token did not run: ask again.
            if (isConnectionLost(q.error()))
                reopen();
            if (std::optional<ExecResult> r = found()) {
                if (followUp)
                    r->followUp = causalQuery(followUp(literal(r->lastInsertId)));
                r->doneBeforeLoss = false;
                succeeded();
                return *r;
            }
            if (runs > kMaxReconnects)
                throw VelmorError(QStringLiteral("The insert was not stored (the server dropped its transaction)."));
            continue;
        }
        if (q.succeeded() > kCommit) {
            // Committed; what failed after it (the read) does not undo it.
            if (cleaning)
                m_cleanupDue = false;
            ExecResult r;
            r.affectedRows = q.outcome(kInsert).affectedRows;
            r.lastInsertId = q.outcome(kInsert).lastInsertId;
            if (followUp) {
                if (!q.error().isValid()) {
                    r.followUp = resultSet(q.rows());
                } else {
                    if (isConnectionLost(q.error()))
                        reopen();
                    r.followUp = causalQuery(followUp(literal(r.lastInsertId)));
                }
            }
            succeeded();
            return r;
        }
        const QSqlError error = q.error();
        const bool lost = isConnectionLost(error);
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
        const bool tokenTaken = code == QLatin1String("1062") && q.succeeded() == kToken;
        if (!lost && !tokenTaken && code != QLatin1String("1213"))
            throw VelmorError(describe(error));
        if (lost || tokenTaken) {
            if (std::optional<ExecResult> r = found()) {
                if (followUp)
                    r->followUp = causalQuery(followUp(literal(r->lastInsertId)));
                succeeded();
                return *r;
            }
        }
        if (runs > kMaxReconnects)
            throw VelmorError(lost ? QStringLiteral("The connection to the database was lost before the server "
                                                    "answered; the change was not stored. (%1)")
                                         .arg(describe(error))
                                   : describe(error));
    }
}
