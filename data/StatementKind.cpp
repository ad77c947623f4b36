#include "data/StatementKind.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The statement with quoted texts replaced by a single 'x', comments dropped, and blanks
// folded, so that keywords are found only where SQL has them.
QString skeleton(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const QChar quote = c;
            qsizetype j = i + 1;
            for (; j < sql.size(); ++j) {
                if (sql.at(j) == QLatin1Char('\\') && quote != QLatin1Char('`')) {
                    ++j;
                } else if (sql.at(j) == quote) {
                    if (j + 1 < sql.size() && sql.at(j + 1) == quote)
                        ++j;   // a doubled quote stays inside
                    else
                        break;
                }
            }
            // A quoted name is a name; a quoted text is a value.
            out += quote == QLatin1Char('`') ? QStringLiteral("n") : QStringLiteral("'x'");
            i = j;
        } else if (c == QLatin1Char('-') && sql.mid(i, 3) == QLatin1String("-- ")) {
            while (i < sql.size() && sql.at(i) != QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('#')) {
            while (i < sql.size() && sql.at(i) != QLatin1Char('\n'))
                ++i;
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 1;
            out += QLatin1Char(' ');
        } else {
            out += c.isSpace() ? QChar(QLatin1Char(' ')) : c.toLower();
        }
    }
    return out.simplified();
}

// A value an update may assign and still be repeated: a number, a quoted text, NULL, a
// hexadecimal literal, or a typed date/time literal.
bool isLiteral(const QString &value)
{
    static const QRegularExpression literal(
        QStringLiteral("^(?:-?\\d+(?:\\.\\d+)?(?:e[-+]?\\d+)?|'x'|null|true|false|x'x'|(?:date|timestamp|time) 'x')$"));
    return literal.match(value.trimmed()).hasMatch();
}

// Splits a SET list at the commas outside parentheses.
QStringList assignments(const QString &list)
{
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            out << list.mid(start, i - start);
            start = i + 1;
        }
    }
    out << list.mid(start);
    return out;
}

StatementKind updateKind(const QString &text)
{
    // update <one table> set a = v, ... [where ...] [limit n]; a join or several tables is unknown
    static const QRegularExpression shape(
        QStringLiteral("^update (?:low_priority )?(?:ignore )?[\\w.]+ set (.*?)(?: where (.*?))?(?: limit \\d+)?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return StatementKind::Unknown;
    for (const QString &assignment : assignments(m.captured(1))) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq < 0 || !isLiteral(assignment.mid(eq + 1)))
            return StatementKind::Unknown;
    }
    return StatementKind::AbsoluteUpdate;
}

}   // namespace

StatementKind statementKind(const QString &sql)
{
    QString text = skeleton(sql);
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    while (text.startsWith(QLatin1Char('(')))   // (select ...) union ...
        text = text.mid(1).trimmed();
    const QString word = text.section(QLatin1Char(' '), 0, 0);
    static const QStringList reads = {QStringLiteral("select"),   QStringLiteral("show"),    QStringLiteral("describe"),
                                      QStringLiteral("desc"),     QStringLiteral("explain"), QStringLiteral("with"),
                                      QStringLiteral("use"),      QStringLiteral("begin"),   QStringLiteral("commit"),
                                      QStringLiteral("rollback"), QStringLiteral("start"),   QStringLiteral("values")};
    if (reads.contains(word)) {
        // select ... for update / into still only reads or locks; a with may lead a write
        if (word == QLatin1String("with")
            && QRegularExpression(QStringLiteral("\\b(?:insert|update|delete|replace)\\b")).match(text).hasMatch())
            return StatementKind::Unknown;
        return StatementKind::Read;
    }
    if (word == QLatin1String("set"))
        return text.startsWith(QLatin1String("set global")) ? StatementKind::Unknown : StatementKind::Read;
    if (word == QLatin1String("update"))
        return updateKind(text);
    if (word == QLatin1String("delete"))
        return text.contains(QLatin1String(" join ")) || text.contains(QLatin1String(" using "))
            ? StatementKind::Unknown
            : StatementKind::Delete;
    if (word == QLatin1String("insert")) {
        // insert ... select reads what may have changed since; ... on duplicate key update may add up
        if (text.contains(QLatin1String(" select ")) || text.contains(QLatin1String(" on duplicate key ")))
            return StatementKind::Unknown;
        return StatementKind::Insert;
    }
    if (text.startsWith(QLatin1String("create table if not exists "))
        || text.startsWith(QLatin1String("create database if not exists "))
        || text.startsWith(QLatin1String("create user if not exists "))
        || text.startsWith(QLatin1String("drop table if exists "))
        || text.startsWith(QLatin1String("drop database if exists ")))
        return StatementKind::Schema;
    return StatementKind::Unknown;
}

bool holdsSeveralStatements(const QString &sql)
{
    const QString text = skeleton(sql);
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    return semicolon >= 0 && !text.mid(semicolon + 1).remove(QLatin1Char(';')).trimmed().isEmpty();
}
