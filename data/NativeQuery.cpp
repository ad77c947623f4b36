#include "data/NativeQuery.h"

#include "data/Database.h"

#include <errmsg.h>
#include <mysql.h>

#include <memory>

namespace {

// The value type of a column, as the program has always read it through Qt's driver: whole
// numbers by their width and sign, the decimal kinds as double, dates, date-times, and texts;
// bytes only for columns of the binary character set.
QMetaType typeOf(const MYSQL_FIELD &field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    switch (field.type) {
    case MYSQL_TYPE_TINY: return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT: return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR: return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_LONGLONG: return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON: return QMetaType(field.charsetnr == 63 ? QMetaType::QByteArray : QMetaType::QString);
    default:   // TIME (it may pass 24 hours), ENUM, SET, NULL
        return QMetaType(QMetaType::QString);
    }
}

struct ResultFree
{
    void operator()(MYSQL_RES *result) const { mysql_free_result(result); }
};

}   // namespace

bool NativeQuery::fail(const char *what)
{
    unsigned int code = mysql_errno(m_mysql);
    // On a connection that was open, a failing TLS layer (the server gone in the middle of a
    // record) is a lost connection like any other: it is opened again.
    if (code == CR_SSL_CONNECTION_ERROR)
        code = CR_SERVER_LOST;
    m_error = QSqlError(QLatin1String(what), QString::fromUtf8(mysql_error(m_mysql)), QSqlError::StatementError,
                        QString::number(code));
    return false;
}

bool NativeQuery::exec(const QByteArray &sql)
{
    m_error = QSqlError();
    m_isSelect = false;
    m_outcomes.clear();
    m_rows = RowStore();
    m_rowsIndex = -1;
    m_earlierRows.clear();
    if (!m_mysql) {
        m_error = QSqlError(QStringLiteral("Unable to execute query"), QStringLiteral("Not connected"),
                            QSqlError::ConnectionError, QStringLiteral("2006"));
        return false;
    }
    if (mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        return fail("Unable to execute query");
    if (!readResult())
        return false;
    // A text holding several statements answers with one result each; a later one that failed
    // makes the whole text fail (succeeded() tells how far it got).
    while (mysql_more_results(m_mysql)) {
        const int status = mysql_next_result(m_mysql);
        if (status > 0)
            return fail("Unable to execute next query");
        if (status < 0)
            break;
        if (!readResult())
            return false;
    }
    return true;
}

bool NativeQuery::readResult()
{
    Outcome outcome;
    if (mysql_field_count(m_mysql) > 0) {
        // The last select's rows are the ones rows() gives (a write's read goes after it); those
        // of earlier selects are kept aside by their statement.
        if (m_rowsIndex >= 0)
            m_earlierRows.append({m_rowsIndex, std::move(m_rows)});
        m_rowsIndex = int(m_outcomes.size());
        m_isSelect = true;
        if (!readRows())
            return false;
        if (m_rows.rowCount() > 0 && m_rows.columnCount() > 0)
            outcome.firstValue = m_rows.value(0, 0);
    } else {
        const my_ulonglong affected = mysql_affected_rows(m_mysql);
        outcome.affectedRows = affected == static_cast<my_ulonglong>(-1) ? -1 : qint64(affected);
        const my_ulonglong id = mysql_insert_id(m_mysql);
        if (id != 0)
            outcome.lastInsertId = QVariant(quint64(id));
    }
    m_outcomes << outcome;
    return true;
}

void NativeQuery::dropLeading(int count)
{
    count = qBound(0, count, int(m_outcomes.size()));
    m_outcomes.remove(0, count);
    if (m_rowsIndex >= 0 && (m_rowsIndex -= count) < 0) {
        m_rowsIndex = -1;
        m_rows = RowStore();
    }
    QList<std::pair<int, RowStore>> earlier;
    for (auto &[at, rows] : m_earlierRows)
        if (at >= count)
            earlier.append({at - count, std::move(rows)});
    m_earlierRows = std::move(earlier);
}

RowStore NativeQuery::takeRows(int index)
{
    if (index >= 0 && index == m_rowsIndex)
        return std::move(m_rows);
    for (auto &[at, rows] : m_earlierRows)
        if (at == index)
            return std::move(rows);
    return {};
}

bool NativeQuery::readRows()
{
    // Rows are taken from the wire one by one into the store: no second copy of the result.
    std::unique_ptr<MYSQL_RES, ResultFree> result(mysql_use_result(m_mysql));
    if (!result)
        return fail("Unable to store result");
    const unsigned int n = mysql_num_fields(result.get());
    const MYSQL_FIELD *fields = mysql_fetch_fields(result.get());
    QStringList names;
    QList<QMetaType> types;
    QList<bool> bits;
    for (unsigned int i = 0; i < n; ++i) {
        names << uniqueColumnName(names, QString::fromUtf8(fields[i].name));
        types << typeOf(fields[i]);
        bits << (fields[i].type == MYSQL_TYPE_BIT);
    }
    m_rows = RowStore(std::move(names), std::move(types), std::move(bits));
    while (MYSQL_ROW row = mysql_fetch_row(result.get()))
        m_rows.appendRow(row, mysql_fetch_lengths(result.get()));
    if (mysql_errno(m_mysql) != 0)
        return fail("Unable to fetch data");
    return true;
}
