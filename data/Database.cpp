/*
 * Runs SQL texts over one Connection and hands back their rows or write results. fetch() first
 * serves answers that reads along brought earlier and only then asks the server; query() copies
 * its rows into a ResultSet. execute() passes an insert to insertOnce(), which sends it under one
 * unchanging token until it commits, is found stored or has to give up; other writes go through
 * Connection::run(). The calls share m_along, m_kept and m_alongAge: takeAlong() empties both
 * lists ahead of a statement, and keepAlong() fills m_kept from its answer.
 */
#include "data/Database.h"

#include "data/InsertBatch.h"
#include "data/NativeQuery.h"
#include "platform/VelmorError.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <algorithm>

#include <optional>

namespace {

// Times an insert is sent again after its transaction was cancelled for a conflict or lost.
constexpr int kMaxInsertRuns = 100;

}   // namespace

// Letter case is ignored because columnIndex() ignores it too: a second name differing only in
// case could never be found. With "id" and "ID_1" already present, another "id" finds "id_1" taken
// and becomes "id_2".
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

// An unknown column or a row out of range gives an invalid QVariant, so callers may read from an
// empty result without checking its size first.
QVariant ResultSet::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows.at(row).at(c);
}

namespace {

// Converts every value now, while a RowStore converts on reading; callers that need few of the
// values are better served by fetch().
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

// The literals ask for the native handle through the lambda instead of keeping a pointer, since a
// reconnect can replace it and it is null while closed. m_connection is declared before m_literals
// and so is built first.
Database::Database(ConnectionSettings settings)
    : m_connection(std::move(settings)), m_literals([this] { return m_connection.native(); })
{ }

Database::~Database() = default;

void Database::readAlong(const QStringList &selects)
{
    // The age counts from the first read queued; adding more to a waiting list does not prolong
    // it.
    if (m_along.isEmpty())
        m_alongAge.start();
    for (const QString &select : selects) {
        const bool kept = std::any_of(m_kept.cbegin(), m_kept.cend(), [&](const auto &k) { return k.first == select; });
        if (!kept && !m_along.contains(select))
            m_along << select;
    }
}

// Empties the queue even when nothing can be carried, so a read never waits for a later statement
// than the next one. The caller gets the reads only if they were queued within the last kAlongMs.
QStringList Database::takeAlong(bool canCarry)
{
    m_kept.clear();
    QStringList along;
    std::swap(along, m_along);
    return canCarry && m_alongAge.isValid() && !m_alongAge.hasExpired(kAlongMs) ? along : QStringList();
}

// `first` is the position of the first read's answer, after those of the statement itself. With
// first = 1, two reads and succeeded() = 2, only the read at position 1 is kept; the other is
// asked on its own when fetched.
void Database::keepAlong(const QStringList &along, NativeQuery &answer, int first)
{
    m_alongAge.start();
    for (int i = 0; i < along.size() && first + i < answer.succeeded(); ++i)
        m_kept.append({along.at(i), answer.takeRows(first + i)});
}

RowStore Database::fetch(const QString &sql)
{
    if (!m_kept.isEmpty() && m_alongAge.hasExpired(kAlongMs))
        m_kept.clear();
    for (auto k = m_kept.begin(); k != m_kept.end(); ++k) {
        if (k->first == sql) {
            // The rows are moved out before erase() destroys the entry; returning at once keeps
            // the invalidated iterator from being used. Each kept answer thus serves one fetch,
            // and a repeat of the same text goes to the server.
            RowStore rows = std::move(k->second);
            m_kept.erase(k);
            m_connection.countStatement();
            return rows;
        }
    }
    const StatementKind kind = Connection::kindOf(sql);
    const QStringList along = takeAlong(kind != StatementKind::Unknown);
    NativeQuery q = m_connection.run(sql, kind, {}, nullptr, along);
    keepAlong(along, q, 1);
    // With reads along the answer holds several row sets, and the select's own is number 0.
    return along.isEmpty() ? std::move(q.rows()) : q.takeRows(0);
}

ResultSet Database::query(const QString &sql)
{
    return resultSet(fetch(sql));
}

// The answer is cached in m_cluster. An error that is rethrown leaves it at -1, so the next call
// asks again.
bool Database::onClusterNode()
{
    if (m_cluster < 0) {
        try {
            const ResultSet rs =
                query(QStringLiteral("SELECT @@wsrep_on AS on_cluster, @@wsrep_sync_wait AS sync_wait"));
            m_cluster = rs.size() == 1 && rs.value(0, QStringLiteral("on_cluster")).toInt() == 1 ? 1 : 0;
            m_syncWait = rs.value(0, QStringLiteral("sync_wait")).toString();
        } catch (const VelmorError &e) {
            // A server without those settings runs alone; a lost or silent server says nothing.
            if (!e.message().contains(QLatin1String("Unknown system variable"), Qt::CaseInsensitive))
                throw;
            m_cluster = 0;
        }
    }
    return m_cluster == 1;
}

// Raises the session's setting for this one select and puts the earlier value back, so later reads
// do not wait for the cluster. If the probe read 0, the text ends with "wsrep_sync_wait = 0". The
// first call may query the server itself, through onClusterNode().
QString Database::causal(const QString &select)
{
    if (!onClusterNode())
        return select;
    return QStringLiteral("SET SESSION wsrep_sync_wait = 1;\n%1;\nSET SESSION wsrep_sync_wait = %2")
        .arg(select, m_syncWait.isEmpty() ? QStringLiteral("0") : QString::number(m_syncWait.toInt()));
}

ResultSet Database::causalQuery(const QString &sql)
{
    takeAlong(false);
    // The kind is stated here rather than derived from the text, which on a cluster node starts
    // with SET: the whole wrapped text may be repeated like a read.
    return resultSet(m_connection.run(causal(sql), StatementKind::Read).rows());
}

QString Database::newToken()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

ExecResult Database::execute(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within,
                             const QString &token)
{
    const StatementKind kind = Connection::kindOf(sql);
    if (kind == StatementKind::Insert && m_tokens)
        return insertOnce(sql, followUp, turn, within, token.isEmpty() ? newToken() : token);
    // The key is not known before the insert has run, so the follow-up is built on
    // LAST_INSERT_ID(), which the server resolves in the same session.
    const QString read = followUp ? causal(followUp(QStringLiteral("LAST_INSERT_ID()"))) : QString();
    // run() takes reads along only without a follow-up, so a follow-up drops them.
    const QStringList along = takeAlong(read.isEmpty() && kind != StatementKind::Unknown);
    ExecResult r;
    NativeQuery q = m_connection.run(sql, kind, read, &r.doneBeforeLoss, along);
    keepAlong(along, q, 1);
    r.affectedRows = q.affectedRows();
    r.lastInsertId = q.lastInsertId();
    if (followUp)
        r.followUp = resultSet(q.rows());
    return r;
}

// The caller vouches that repeating is harmless: the text is sent as AbsoluteUpdate whatever
// kindOf() would say of it.
ExecResult Database::executeRepeatable(const QString &sql, const FollowUp &followUp)
{
    const QString read = followUp ? followUp(QStringLiteral("LAST_INSERT_ID()")) : QString();
    ExecResult r;
    NativeQuery q = m_connection.run(sql, StatementKind::AbsoluteUpdate, read);
    r.affectedRows = q.affectedRows();
    r.lastInsertId = q.lastInsertId();
    if (followUp)
        r.followUp = resultSet(q.rows());
    return r;
}

// An insert with its token row in one transaction (InsertBatch), sent again after a lost
// connection or a conflict only when the token shows that no run of it was stored.
ExecResult Database::insertOnce(const QString &sql, const FollowUp &followUp, const QString &turn, const Within &within,
                                QString token)
{
    Connection &c = m_connection;
    c.countStatement();
    // Must come before isMariaDb(), which knows the server from the greeting of an open
    // connection.
    if (!c.isOpen())
        c.reopen();
    // The guard costs nothing where no other node cancels transactions; MySQL lacks the variable.
    const bool guarded = c.isMariaDb();
    // Looks the token up causally, so that a commit made through another node is seen too. No row
    // means no run was stored and the insert may be sent again; otherwise the result is rebuilt
    // from the token row, where a null or zero row_id leaves lastInsertId invalid.
    const auto found = [&]() -> std::optional<ExecResult> {
        const ResultSet rs = causalQuery(InsertBatch::lookup(token));
        if (rs.size() == 0)
            return std::nullopt;
        ExecResult r;
        r.affectedRows = rs.value(0, QStringLiteral("row_count")).toLongLong();
        const QVariant id = rs.value(0, QStringLiteral("row_id"));
        if (!id.isNull() && id.toLongLong() != 0)
            r.lastInsertId = QVariant(quint64(id.toLongLong()));
        r.doneBeforeLoss = true;
        if (followUp)
            r.followUp = causalQuery(followUp(literal(r.lastInsertId)));
        return r;
    };
    const auto notStored = [](const QString &why) {
        return VelmorError(QStringLiteral("The insert was not stored (%1).").arg(why));
    };

    // Counted after each attempt and compared with `>`: a failure of run 100 is still repeated,
    // one of run 101 is thrown.
    int runs = 0;
    bool timeOutRetried = false;
    // Reads along go only where each part of the batch is one statement.
    QStringList along = takeAlong(!followUp && !within && turn.isEmpty());
    for (;;) {
        // Read once per run, so that cleanupDone() is called only when the batch that committed
        // carried the cleanup. A reconnect between runs can make it due again, one reason why the
        // batch is built anew each time.
        const bool cleaning = c.cleanupDue();
        const InsertBatch batch({sql, token, turn, within ? within(QStringLiteral("LAST_INSERT_ID()")) : QStringList(),
                                 cleaning, followUp ? causal(followUp(QStringLiteral("LAST_INSERT_ID()"))) : QString(),
                                 guarded, along});
        NativeQuery q = c.attempt(batch.text());
        ++runs;
        switch (batch.outcome(q)) {
        case InsertBatch::Outcome::Committed: {
            // What failed after the commit (the read) does not undo it.
            if (cleaning)
                c.cleanupDone();
            keepAlong(along, q, batch.alongAt(0));
            ExecResult r;
            r.affectedRows = batch.insertedRows(q);
            r.lastInsertId = batch.insertedKey(q);
            if (followUp) {
                if (batch.readRan(q)) {
                    r.followUp = resultSet(q.rows());
                } else {
                    // The insert is committed, so only the read is repeated. It gets the key as a
                    // number, because LAST_INSERT_ID() belongs to the session and is lost with a
                    // reopened connection.
                    c.afterTimeOut(timeOutRetried);
                    if (Connection::isConnectionLost(q.error()))
                        c.reopen();
                    r.followUp = causalQuery(followUp(literal(r.lastInsertId)));
                }
            }
            c.succeeded();
            return r;
        }
        case InsertBatch::Outcome::NotCommitted:
            // Cancelled as a whole, as if refused for a conflict.
            if (runs > kMaxInsertRuns)
                throw notStored(QStringLiteral("the server dropped its transaction"));
            conflictPause(runs);
            continue;
        case InsertBatch::Outcome::CommitUnchecked:
            // The commit answered but the check of its token did not run: ask again.
            c.afterTimeOut(timeOutRetried);
            if (Connection::isConnectionLost(q.error()))
                c.reopen();
            if (std::optional<ExecResult> r = found()) {
                // found() marks its result as done before a loss, but here the commit itself was
                // answered.
                r->doneBeforeLoss = false;
                c.succeeded();
                return *r;
            }
            if (runs > kMaxInsertRuns)
                throw notStored(QStringLiteral("the server dropped its transaction"));
            continue;
        case InsertBatch::Outcome::FailedBeforeCommit: break;
        }

        const QSqlError error = q.error();
        const bool lost = Connection::isConnectionLost(error);
        if (lost && c.timedOut() && (!c.hasSeveralHosts() || timeOutRetried))
            throw VelmorError(QStringLiteral("The database server did not answer within %1 seconds; the change may or "
                                             "may not have been stored. Saving it again stores it once.")
                                  .arg(c.settings().timeoutSeconds));
        // One time-out is forgiven when there are several hosts; the next one ends in the error
        // above.
        timeOutRetried = timeOutRetried || c.timedOut();
        // A lost connection takes its open transaction with it; on a live one the transaction has
        // to be ended, or the lookup and the next run would happen inside it.
        if (lost)
            c.reopen();
        else
            c.rollback();
        const QString code = error.nativeErrorCode();
        if (code == QLatin1String("1146") && error.databaseText().contains(QLatin1String("client_writes"))) {
            // A server whose schema has no token table yet: plain inserts, never repeated.
            m_tokens = false;
            // With m_tokens now false, execute() skips insertOnce(), so this call cannot come back
            // here.
            return execute(sql, followUp);
        }
        const bool tokenTaken = batch.tokenTaken(q);
        const bool conflict = code == QLatin1String("1213");
        // Any other error is the statement's own answer and would come again, so it goes to the
        // caller.
        if (!lost && !tokenTaken && !conflict)
            throw VelmorError(Connection::describe(error));
        // After a loss the commit may have happened unseen, and a taken token means an earlier run
        // or call stored it. A plain conflict needs no lookup, as the server rolled the
        // transaction back.
        if (lost || tokenTaken) {
            if (std::optional<ExecResult> r = found()) {
                c.succeeded();
                return *r;
            }
        }
        if (runs > kMaxInsertRuns)
            throw VelmorError(lost ? QStringLiteral("The connection to the database was lost before the server "
                                                    "answered; the change was not stored. (%1)")
                                         .arg(Connection::describe(error))
                                   : Connection::describe(error));
        if (conflict)
            conflictPause(runs);
    }
}

// The upper bound doubles from 10 ms at run 1 to 160 ms at run 5 and stays there; the wait is
// drawn from 0 up to just below it.
void Database::conflictPause(int runs)
{
    // Writers that meet on one row (the invoice turn) on several nodes of a cluster would meet
    // again at once: each waits a short random while, longer after each conflict in a row.
    const int most = qMin(5 << qMin(runs, 5), 160);
    QThread::msleep(QRandomGenerator::global()->bounded(most));
}
