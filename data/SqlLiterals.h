#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

struct st_mysql;

// Values as SQL literals made on the client from their type: integers as digits, days as
// 'yyyy-MM-dd', times as 'yyyy-MM-dd hh:mm:ss', NULL, bytes as X'..', and texts escaped by the
// connection itself (so the session's quoting mode is honoured). A statement never holds a raw
// value: a shape's ? places take literals.
class SqlLiterals
{
public:
    // `connection` gives the native handle whose escaping texts follow (null: none open, and the
    // escaping of a session in its default quoting mode is used).
    explicit SqlLiterals(std::function<st_mysql *()> connection = {}) : m_connection(std::move(connection)) { }

    QString literal(const QVariant &value) const;
    // `shape` with each ? outside quotes replaced by the literal of the next value.
    QString format(const QString &shape, const QVariantList &values) const;
    QString escape(const QString &text) const;

    // A LIKE pattern that finds `text` anywhere, its %, _ and \ taken literally.
    static QString containsPattern(const QString &text);
    // An id held as text (the property, the order) as the value of its column: the number, or
    // NULL when the text is empty or no number (such an id matches nothing).
    static QVariant idValue(const QString &text);

private:
    std::function<st_mysql *()> m_connection;
};
