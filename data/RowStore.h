#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// The rows of one result as the server sent them in its text protocol: every field's text
// back to back in one buffer, where each field ends, and which fields are NULL. A field
// becomes a QVariant only when it is read, typed by its column: integers, doubles, dates,
// date-times, texts (UTF-8), bytes for binary columns. Twenty thousand orders take a few
// megabytes this way instead of a QVariant per field.
class RowStore
{
public:
    RowStore() = default;
    // `bitColumns`: the columns of type BIT, whose bytes are one big-endian number.
    RowStore(QStringList columns, QList<QMetaType> types, QList<bool> bitColumns = {});

    const QStringList &columns() const { return m_columns; }
    const QList<QMetaType> &types() const { return m_types; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    int columnIndex(const QString &name) const;   // -1 when absent; letter case ignored

    // Adds a row of columnCount() fields; a null pointer is NULL. Throws when the buffer would
    // pass 4 GiB.
    void appendRow(const char *const *fields, const unsigned long *lengths);
    void reserve(qsizetype rows, qsizetype bytes);

    bool isNull(int row, int column) const { return m_nulls[size_t(cell(row, column))]; }
    // The field's text as the server sent it (empty for NULL).
    QByteArrayView text(int row, int column) const;
    QVariant value(int row, int column) const;
    // A whole-number field without a QVariant in between; 0 for NULL or no number.
    qlonglong toLongLong(int row, int column) const;

    // Bytes held for the rows (text, ends, null flags).
    qsizetype memoryUsed() const;

private:
    qsizetype cell(int row, int column) const { return qsizetype(row) * m_columns.size() + column; }

    QStringList m_columns;
    QList<QMetaType> m_types;
    QList<bool> m_bits;
    int m_rows = 0;
    QByteArray m_text;
    std::vector<quint32> m_ends;   // per field, row by row: where its text ends in m_text
    std::vector<bool> m_nulls;     // per field: NULL
};
