#pragma once

#include "data/RowStore.h"

#include <QByteArray>
#include <QSqlError>
#include <QVariant>

struct st_mysql;

// One statement sent as text on a connection's native handle, and the server's whole answer
// read back in the same exchange: the rows of a select straight into a RowStore as they
// arrive, or the rows a write matched and the key it assigned. One round trip; nothing is
// converted to a QVariant here.
class NativeQuery
{
public:
    explicit NativeQuery(st_mysql *connection) : m_mysql(connection) {}

    // False when the server or the link failed; error() holds the server's text and number
    // (the same as the Qt driver reports them).
    bool exec(const QByteArray &sql);

    const QSqlError &error() const { return m_error; }
    bool isSelect() const { return m_isSelect; }
    RowStore &rows() { return m_rows; }
    qint64 affectedRows() const { return m_affectedRows; }
    QVariant lastInsertId() const { return m_lastInsertId; }

private:
    bool fail(const char *what);
    bool readRows();
    bool drainMoreResults();

    st_mysql *m_mysql;
    QSqlError m_error;
    RowStore m_rows;
    bool m_isSelect = false;
    qint64 m_affectedRows = -1;
    QVariant m_lastInsertId;
};
