#include "data/InsertBatch.h"

#include "data/NativeQuery.h"

InsertBatch::InsertBatch(Parts parts)
{
    const auto add = [this](const QString &statement) {
        m_statements << statement;
        return int(m_statements.size()) - 1;
    };
    const auto guarded = [&parts](const QString &statement) {
        return parts.onlyInTransaction ? onlyInTransaction(statement) : statement;
    };
    add(QStringLiteral("START TRANSACTION"));
    if (!parts.turn.isEmpty())
        add(parts.turn);
    m_insert = add(guarded(parts.insert));
    m_token = add(guarded(QStringLiteral("INSERT INTO client_writes (token, row_id, row_count, created) "
                                         "VALUES ('%1', LAST_INSERT_ID(), ROW_COUNT(), NOW())")
                              .arg(parts.token)));
    for (const QString &s : std::as_const(parts.within))
        add(s);
    m_commit = add(QStringLiteral("COMMIT"));
    if (parts.cleanup)
        add(QStringLiteral("DELETE FROM client_writes WHERE created < NOW() - INTERVAL 1 DAY"));
    // Whether the commit kept the token: a cluster may have cancelled the transaction.
    m_check = add(QStringLiteral("SELECT COUNT(*) FROM client_writes WHERE token = '%1'").arg(parts.token));
    if (!parts.read.isEmpty())
        m_read = add(parts.read);
}

QByteArray InsertBatch::text() const
{
    return m_statements.join(QStringLiteral(";\n")).toUtf8();
}

InsertBatch::Outcome InsertBatch::outcome(const NativeQuery &answer) const
{
    const int ran = answer.succeeded();
    if (ran <= m_commit)
        return Outcome::FailedBeforeCommit;
    if (ran <= m_check)
        return Outcome::CommitUnchecked;
    return answer.outcome(m_check).firstValue.toInt() > 0 ? Outcome::Committed : Outcome::NotCommitted;
}

qint64 InsertBatch::insertedRows(const NativeQuery &answer) const
{
    return answer.outcome(m_insert).affectedRows;
}

QVariant InsertBatch::insertedKey(const NativeQuery &answer) const
{
    return answer.outcome(m_insert).lastInsertId;
}

bool InsertBatch::tokenTaken(const NativeQuery &answer) const
{
    return answer.succeeded() == m_token && answer.error().nativeErrorCode() == QLatin1String("1062");
}

bool InsertBatch::readRan(const NativeQuery &answer) const
{
    return m_read >= 0 && answer.succeeded() > m_read;
}

QString InsertBatch::lookup(const QString &token)
{
    return QStringLiteral("SELECT row_id, row_count FROM client_writes WHERE token = '%1'").arg(token);
}

namespace {

// The rows of a VALUES list, "(1, 'a'), (2, 'b')" -> "1, 'a'" and "2, 'b'"; nothing when the text
// is no such list. Quoted texts and parentheses inside a row are part of it.
QStringList valueRows(QStringView list)
{
    QStringList rows;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i;
            else if (c == quote && i + 1 < list.size() && list.at(i + 1) == quote)
                ++i;   // a doubled quote stays inside
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            if (depth++ == 0)
                start = i + 1;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return {};
            if (depth == 0)
                rows << list.mid(start, i - start).toString();
        } else if (depth == 0 && c != QLatin1Char(',') && !c.isSpace()) {
            return {};
        }
    }
    return depth == 0 && quote.isNull() ? rows : QStringList();
}

}   // namespace

QString InsertBatch::onlyInTransaction(const QString &insert)
{
    // The column list holds names only, so the first ") VALUES (" ends it. Each row becomes a
    // select of its own that gives nothing outside a transaction.
    const qsizetype values = insert.indexOf(QLatin1String(") VALUES ("));
    if (!insert.startsWith(QLatin1String("INSERT INTO ")) || values < 0)
        return insert;
    const QStringList rows = valueRows(QStringView(insert).mid(values + 9));
    if (rows.isEmpty())
        return insert;
    const QString guard = QStringLiteral(" FROM DUAL WHERE @@in_transaction = 1");
    return insert.left(values + 1) + QLatin1String(" SELECT ") + rows.join(guard + QLatin1String(" UNION ALL SELECT "))
        + guard;
}
