#pragma once

#include "data/NativeQuery.h"
#include "data/RowStore.h"
#include "data/StatementKind.h"
#include "platform/HostList.h"

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct ConnectionSettings
{
    QString host;   // empty: connect through `socket`; may list several (HostList)
    int port = 3306;
    QString socket;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 30;
    // How long a statement may wait for the server's answer (and the server for a statement's
    // text) before the connection counts as lost; 0: no limit.
    int timeoutSeconds = 30;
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
    // The answer was lost with the connection and the write was found done: an insert by its
    // token, a delete that found nothing left when repeated (affectedRows is then 0).
    bool doneBeforeLoss = false;
    ResultSet followUp;   // rows of the read that went with the write, if any
};

// The one connection of the program. Every statement is plain text with client-made literals,
// one round trip each, autocommitted. A statement that finds the connection lost reconnects
// with the same settings (a few times at most) and, when that is safe, runs again: a read, an
// update that assigns plain values and a delete always; an insert goes in one transaction with
// a token row of its own (client_writes) and is looked up by it before it is repeated, so that
// it is stored exactly once; any other write reports the loss instead of guessing. A write
// refused for a conflict with another writer (1213: deadlock, or a cluster's certification)
// was not applied and runs once more.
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
    // A read that goes with a write in the same round trip, once the write is committed, and
    // reads causally on a cluster node (it sees every write the cluster committed before it).
    // It gets the SQL text of the key an insert gave (LAST_INSERT_ID() or the number).
    using FollowUp = std::function<QString(const QString &insertedKeySql)>;
    // For an insert, `turn`: a write that goes before it in its transaction (a row that writers
    // of the same thing all update, so that they take turns), and `within`: statements that go
    // after it, before the commit (they get the key's SQL text like a follow-up).
    using Within = std::function<QStringList(const QString &insertedKeySql)>;
    // `token`: the insert's token (newToken()), kept by a caller that may send the same insert
    // again after a failure, so that it is stored once however often it is sent; empty: a new one.
    ExecResult execute(const QString &sql, const FollowUp &followUp = {}, const QString &turn = {},
                       const Within &within = {}, const QString &token = {});
    static QString newToken();
    // A write that leaves the same rows however often it runs (its own conditions skip what an
    // earlier run did), with a read in the same round trip (a plain select, as it would be alone):
    // sent again after a lost connection like a read.
    ExecResult executeRepeatable(const QString &sql, const FollowUp &followUp = {});
    // A select that sees every write the cluster committed before it (a plain select when the
    // server is no cluster node).
    ResultSet causalQuery(const QString &sql);
    // Whether the server is a node of a synchronous cluster (asked once).
    bool onClusterNode();
    // Whether the server is MariaDB (from its greeting; no round trip).
    bool isMariaDb() const;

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
    // Sends the statement and reads its whole answer; repeats it after a lost connection or a
    // conflict when that is safe for its kind. `doneBeforeLoss` tells a delete found done.
    NativeQuery run(const QString &sql, StatementKind kind, const QString &followUp = {},
                    bool *doneBeforeLoss = nullptr);
    static StatementKind kindOf(const QString &sql);
    ExecResult insertOnce(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within,
                          QString token);
    // Sends the text once. A connection found lost after waiting out the time-out is closed and
    // noted in m_timedOut.
    NativeQuery attempt(const QByteArray &text);
    void reopen();   // after a lost connection; tries a few times, within the time-out
    // After a statement that waited out the time-out: whether to go on (the next server of a host
    // list, once), or the error to report.
    void afterTimeOut(bool &retried);
    static void conflictPause(int runs);
    void succeeded();
    QString causal(const QString &select);   // `select` wrapped for a causal read
    QString escape(const QString &text) const;

    ConnectionSettings m_settings;
    QList<HostAddress> m_hosts;   // in the order they are tried
    QString m_name;
    Counters m_counters;
    std::function<void()> m_succeeded;
    bool m_inListener = false;
    bool m_tokens = true;       // false once the server turns out to lack client_writes
    bool m_cleanupDue = true;   // old tokens go with the first token write of a connection
    int m_cluster = -1;         // -1 unknown, 0 no, 1 a cluster node
    bool m_timedOut = false;    // the last attempt waited out the time-out
    QString m_syncWait;         // the session's causality setting, restored after a causal read
};
