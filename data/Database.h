#pragma once

#include "data/NativeQuery.h"
#include "data/RowStore.h"
#include "platform/HostList.h"

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct ConnectionSettings
{
    QString host;            // empty: connect through `socket`; may list several (HostList)
    int port = 3306;
    QString socket;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 30;
};

// The name a column of a result gets: its own, or, when an earlier column already has it (a
// join of tables that share column names), the name with "_1" for its second use, "_2" for
// its third, and so on, skipping names that are taken.
QString uniqueColumnName(const QStringList &earlier, const QString &name);

// All rows of one select, read at once. Column names are unique.
struct ResultSet
{
    QStringList columns;
    QList<QMetaType> types;
    QList<QVariantList> rows;

    int columnIndex(const QString &name) const;   // -1 when absent; letter case ignored
    QVariant value(int row, const QString &column) const;
    int size() const { return int(rows.size()); }
};

struct ExecResult
{
    qint64 affectedRows = 0;   // rows matched (the connection reports found rows)
    QVariant lastInsertId;
};

// The one connection of the program. Every statement is plain text with client-made literals,
// one round trip each, autocommitted. A statement that finds the connection lost reconnects
// with the same settings and runs once more; the caller sees nothing when that succeeds.
class Database
{
public:
    explicit Database(ConnectionSettings settings);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open();   // throws VelmorError with the server's text
    void close();
    bool isOpen() const;
    const ConnectionSettings &settings() const { return m_settings; }

    // The SQL literal of a value: NULL, digits, 'yyyy-MM-dd', 'yyyy-MM-dd hh:mm:ss', or a text
    // escaped by the connection itself (so the session's quoting mode is honoured).
    QString literal(const QVariant &value) const;
    // `shape` with each ? outside quotes replaced by the literal of the next value.
    QString format(const QString &shape, const QVariantList &values) const;
    // A LIKE pattern that finds `text` anywhere, its %, _ and \ taken literally.
    static QString containsPattern(const QString &text);
    // An id held as text (the property, the order) as the value of its column: the number, or
    // NULL when the text is empty or no number (such an id matches nothing).
    static QVariant idValue(const QString &text);

    ResultSet query(const QString &sql);
    // The rows of a select as the server sent them, each value converted only when read.
    RowStore fetch(const QString &sql);
    ExecResult execute(const QString &sql);

    struct Counters
    {
        qint64 statements = 0;
        qint64 roundTrips = 0;
        qint64 reconnects = 0;
    };
    const Counters &counters() const { return m_counters; }
    void resetCounters() { m_counters = {}; }

    // Called after every statement that succeeded (the error log writes held rows from here).
    void setSucceededListener(std::function<void()> listener) { m_succeeded = std::move(listener); }

    QSqlDatabase connection() const;

private:
    // Sends the statement and reads its whole answer.
    NativeQuery run(const QString &sql);
    QString escape(const QString &text) const;

    ConnectionSettings m_settings;
    QList<HostAddress> m_hosts;   // in the order they are tried
    QString m_name;
    Counters m_counters;
    std::function<void()> m_succeeded;
    bool m_inListener = false;
};
