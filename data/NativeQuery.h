#pragma once

#include "data/RowStore.h"

#include <QByteArray>
#include <QSqlError>
#include <QVariant>

#include <utility>

struct st_mysql;

// One statement (or several, separated by ';') sent as text on a connection's native handle,
// and the server's whole answer read back in the same exchange: the rows of the last select
// straight into a RowStore as they arrive, and for each statement the rows it matched and the
// key it assigned. One round trip; nothing is converted to a QVariant here.
class NativeQuery
{
public:
    explicit NativeQuery(st_mysql *connection) : m_mysql(connection) { }

    // False when the server or the link failed; error() holds the server's text and number
    // (the same as the Qt driver reports them).
    bool exec(const QByteArray &sql);

    const QSqlError &error() const { return m_error; }
    bool isSelect() const { return m_isSelect; }
    RowStore &rows() { return m_rows; }
    // The rows of the select at `index` (0 the first statement), taken out of the answer; empty
    // when that statement was no select or did not run.
    RowStore takeRows(int index);
    // Of the first statement.
    qint64 affectedRows() const { return outcome(0).affectedRows; }
    QVariant lastInsertId() const { return outcome(0).lastInsertId; }

    struct Outcome
    {
        qint64 affectedRows = -1;   // -1 for a select
        QVariant lastInsertId;
        QVariant firstValue;   // a select's first value of its first row (null for none)
    };
    // Of the statement at `index` (0 the first); empty when it did not run.
    Outcome outcome(int index) const
    {
        return index >= 0 && index < m_outcomes.size() ? m_outcomes.at(index) : Outcome();
    }
    // How many statements of the text succeeded (the one after them failed, when error() is set).
    int succeeded() const { return int(m_outcomes.size()); }
    // Forgets the first `count` statements' outcomes and rows: the statements after them count
    // from 0, for outcomes and takeRows() alike.
    void dropLeading(int count);

private:
    bool fail(const char *what);
    bool readResult();
    bool readRows();

    st_mysql *m_mysql;
    QSqlError m_error;
    RowStore m_rows;
    int m_rowsIndex = -1;                            // the statement whose rows m_rows holds
    QList<std::pair<int, RowStore>> m_earlierRows;   // of the selects before it
    bool m_isSelect = false;
    QList<Outcome> m_outcomes;
};
