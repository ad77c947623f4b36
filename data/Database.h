#pragma once

#include "data/Connection.h"
#include "data/RowStore.h"
#include "data/SqlLiterals.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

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

// The program's database: one connection (Connection: hosts, reconnects, time-outs and the
// repeat rules by statement kind), the literals every statement is made of (SqlLiterals), and
// inserts stored exactly once (InsertBatch). Every statement is plain text with client-made
// literals, one round trip each, autocommitted; an insert goes in one transaction with a token
// row of its own (client_writes) and is looked up by it before it is repeated.
class Database
{
public:
    explicit Database(ConnectionSettings settings);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open() { m_connection.open(); }   // throws VelmorError with the server's text
    void close() { m_connection.close(); }
    bool isOpen() const { return m_connection.isOpen(); }
    const ConnectionSettings &settings() const { return m_connection.settings(); }

    const SqlLiterals &literals() const { return m_literals; }
    QString literal(const QVariant &value) const { return m_literals.literal(value); }
    QString format(const QString &shape, const QVariantList &values) const { return m_literals.format(shape, values); }
    static QString containsPattern(const QString &text) { return SqlLiterals::containsPattern(text); }
    static QVariant idValue(const QString &text) { return SqlLiterals::idValue(text); }

    ResultSet query(const QString &sql);
    // The rows of a select as the server sent them, each value converted only when read.
    RowStore fetch(const QString &sql);
    // Reads sent along with the next statement that goes to the server, in its round trip (when
    // it is one plain statement or an insert; otherwise they are dropped). Each answer serves the
    // first fetch() of the same text within the step that asked for it: it is dropped when
    // another statement goes to the server, and a moment (kAlongMs) after it came. A read that
    // failed is asked on its own when it is fetched.
    void readAlong(const QStringList &selects);
    static constexpr int kAlongMs = 1000;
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
    bool isMariaDb() const { return m_connection.isMariaDb(); }

    using Counters = Connection::Counters;
    const Counters &counters() const { return m_connection.counters(); }
    void resetCounters() { m_connection.resetCounters(); }

    // Called after every statement that succeeded (the error log writes held rows from here).
    void setSucceededListener(std::function<void()> listener)
    {
        m_connection.setSucceededListener(std::move(listener));
    }

    // See Connection: a user variable of the session, and a statement that goes with the next one.
    void setSessionVariable(const QString &name, const QVariant &value)
    {
        m_connection.setSessionVariable(name, value);
    }
    QVariant sessionVariable(const QString &name) const { return m_connection.sessionVariable(name); }
    void sendWithNext(const QString &statement) { m_connection.sendWithNext(statement); }

    QSqlDatabase connection() const { return m_connection.qt(); }

private:
    ExecResult insertOnce(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within,
                          QString token);
    static void conflictPause(int runs);
    QString causal(const QString &select);   // `select` wrapped for a causal read
    // The reads to send along with a statement about to go to the server; what was kept from
    // earlier reads along is dropped.
    QStringList takeAlong(bool canCarry);
    void keepAlong(const QStringList &along, NativeQuery &answer, int first);

    Connection m_connection;
    SqlLiterals m_literals;
    bool m_tokens = true;                         // false once the server turns out to lack client_writes
    int m_cluster = -1;                           // -1 unknown, 0 no, 1 a cluster node
    QString m_syncWait;                           // the session's causality setting, restored after a causal read
    QStringList m_along;                          // to go with the next statement
    QList<std::pair<QString, RowStore>> m_kept;   // answers of reads along, not yet fetched
    QElapsedTimer m_alongAge;                     // since the reads were asked for or came
};
