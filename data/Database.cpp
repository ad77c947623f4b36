#include "data/Database.h"

#include "data/NativeQuery.h"
#include "platform/HostList.h"
#include "platform/VelmorError.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>

#include <mysql.h>

namespace {

QAtomicInt g_connectionSerial;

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

} // namespace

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
    : m_settings(std::move(settings)),
      m_name(QStringLiteral("velmor-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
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
    QStringList options{QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(m_settings.connectTimeoutSeconds),
                        QStringLiteral("CLIENT_FOUND_ROWS")};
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
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
               + QLatin1Char('\'');
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + escape(value.toString()) + QLatin1Char('\'');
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

NativeQuery Database::run(const QString &sql)
{
    ++m_counters.statements;
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        ++m_counters.reconnects;
        open();
    }
    const QByteArray text = sql.toUtf8();
    NativeQuery q(nativeHandle(connection()));
    ++m_counters.roundTrips;
    if (!q.exec(text)) {
        const QSqlError error = q.error();
        if (!isConnectionLost(error))
            throw VelmorError(describe(error));
        ++m_counters.reconnects;
        open();
        q = NativeQuery(nativeHandle(connection()));
        ++m_counters.roundTrips;
        if (!q.exec(text))
            throw VelmorError(describe(q.error()));
    }
    if (m_succeeded && !m_inListener) {
        m_inListener = true;
        try {
            m_succeeded();
        } catch (...) {
        }
        m_inListener = false;
    }
    return q;
}

RowStore Database::fetch(const QString &sql)
{
    return std::move(run(sql).rows());
}

ResultSet Database::query(const QString &sql)
{
    const RowStore store = fetch(sql);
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

ExecResult Database::execute(const QString &sql)
{
    const NativeQuery q = run(sql);
    ExecResult r;
    r.affectedRows = q.affectedRows();
    r.lastInsertId = q.lastInsertId();
    return r;
}
