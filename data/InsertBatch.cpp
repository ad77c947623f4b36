/*
 * Builds one transactional insert as a list of statements and reads the server's answer by the
 * positions noted while building. The constructor fixes the order, text() joins the list for
 * NativeQuery::exec(), and the other readers compare the count of succeeded statements with those
 * positions or look one up. The answer must belong to this very text and not yet be renumbered by
 * dropLeading().
 */
#include "data/InsertBatch.h"

#include "data/NativeQuery.h"

InsertBatch::InsertBatch(Parts parts)
{
    // Returns the new statement's position. An entry holding two statements would bring an extra
    // answer and shift every position after it.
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
    // Must directly follow the insert: ROW_COUNT() describes the statement just before it.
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
    m_along = int(m_statements.size());
    m_statements += parts.along;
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
    // Without optional parts COMMIT is at 3 and the check at 4, so a count of 4 ends here and 5
    // lets the check's value decide.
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
    // A count equal to m_token means the token row itself failed. Error 1062 (duplicate key) from
    // the insert stops one position earlier and is not mistaken for a taken token.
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

// Where the parenthesis opened at `open` closes, quotes and nested parentheses skipped; -1 when
// it does not.
qsizetype closingParenthesis(const QString &text, qsizetype open)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // A backslash hides the next character, so \' does not end the text. A doubled quote
            // closes and reopens at once, which comes to the same.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

}   // namespace

QString InsertBatch::onlyInTransaction(const QString &insert)
{
    // The column list holds names only, so the first ") VALUES (" ends it; one row of values
    // then runs to the last ")". Several rows, or another shape, stay as they are.
    const qsizetype values = insert.indexOf(QLatin1String(") VALUES ("));
    if (!insert.startsWith(QLatin1String("INSERT INTO ")) || values < 0)
        return insert;
    // Offset 9 is the opening parenthesis of the values. For "INSERT INTO t (a) VALUES (1)" values
    // is 16, open 25 and the closing one 27, the last character; the result is "INSERT INTO t (a)
    // SELECT 1 FROM DUAL WHERE @@in_transaction = 1".
    const qsizetype open = values + 9;
    if (closingParenthesis(insert, open) != insert.size() - 1)
        return insert;
    return insert.left(values + 1) + QLatin1String(" SELECT ") + insert.mid(open + 1, insert.size() - open - 2)
        + QLatin1String(" FROM DUAL WHERE @@in_transaction = 1");
}
