#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class NativeQuery;

// The text of one insert that is stored exactly once, and what the server's answer to it says.
// One round trip:
//   START TRANSACTION; [turn]; the insert; its token row; [within]; COMMIT;
//   [old tokens removed]; the check of the token; [the read]; [reads along]
// The token is the key of client_writes, so of two runs of the same text only one can commit:
// a second run that meets the first's token fails (or waits until the first ends), which tells
// that the insert is done. Each statement's answer is read by the position it was given here.
class InsertBatch
{
public:
    struct Parts
    {
        QString insert;       // INSERT INTO t (columns) VALUES (values)
        QString token;        // client_writes key of this insert
        QString turn;         // a write before the insert (a row that writers take turns on)
        QStringList within;   // statements after the token row, before the commit
        bool cleanup = false;
        QString read;   // a select once committed
        // On a cluster node a transaction cancelled by another node's write between two statements
        // of the text lets the later statements run on their own, outside any transaction: then
        // the insert and the token row do nothing, so that what commits is all of it or nothing
        // (MariaDB's @@in_transaction).
        bool onlyInTransaction = false;
        QStringList along;   // reads that ride in the same round trip, after everything else
    };
    explicit InsertBatch(Parts parts);

    QByteArray text() const;

    enum class Outcome {
        Committed,           // the token row is there after the commit
        NotCommitted,        // the commit ran and kept nothing (the transaction was cancelled)
        CommitUnchecked,     // the commit answered, the check after it did not run
        FailedBeforeCommit   // an error before the commit: nothing of it is stored
    };
    Outcome outcome(const NativeQuery &answer) const;
    // The insert's own answer (rows and key), of a committed run.
    qint64 insertedRows(const NativeQuery &answer) const;
    QVariant insertedKey(const NativeQuery &answer) const;
    // The run failed on the token row: a run before this one holds the token.
    bool tokenTaken(const NativeQuery &answer) const;
    bool hasRead() const { return m_read >= 0; }
    // Whether the read ran (its rows are the answer's rows).
    bool readRan(const NativeQuery &answer) const;
    // The statement of the answer that holds the read along at `index` (of Parts::along).
    int alongAt(int index) const { return m_along + index; }

    static QString lookup(const QString &token);   // row_id, row_count of a stored token
    // `insert` made to do nothing outside a transaction; unchanged when it has another shape.
    static QString onlyInTransaction(const QString &insert);

private:
    QStringList m_statements;
    int m_insert = -1, m_token = -1, m_commit = -1, m_check = -1, m_read = -1, m_along = -1;
};
