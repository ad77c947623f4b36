#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// A workbook of one sheet in the Excel 97-2003 format: BIFF8 records in the "Workbook" stream
// of an OLE2 compound file. Rows are added top to bottom; each cell is typed by its value:
// null or invalid is blank, a number is a number cell, a QDate a date cell shown as a date,
// anything else a text (UTF-16) from the shared string table.
class Biff8Workbook
{
public:
    enum class RowStyle { Plain, Header, Footer };   // header and footer are bold; footer numbers whole

    // The largest number of rows and columns a sheet of this format holds.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    explicit Biff8Workbook(QString sheetName);

    // Column widths in pixels of the program's grid, from the first column on.
    void setColumnWidths(const QList<int> &pixels) { m_widths = pixels; }
    // Room for `rows` more rows of `columns` cells.
    void reserve(int rows, int columns);
    // Throws VelmorError when the sheet is full or the row is too wide.
    void addRow(const QVariantList &cells, RowStyle style = RowStyle::Plain);
    int rowCount() const { return m_rows; }

    // The "Workbook" stream: the workbook's global records, then the sheet's.
    QByteArray workbookStream() const;
    // Writes the compound file to `path`, replacing a file of that name only once the new one
    // is complete. Throws VelmorError when it cannot be written.
    void save(const QString &path) const;

private:
    quint32 stringIndex(const QString &text);
    // The stream before the cells (the workbook's records, the sheet's up to its dimensions),
    // and after them.
    QByteArray streamHead() const;
    QByteArray streamTail() const;

    QString m_sheetName;
    QByteArray m_cells;   // cell records, row by row
    QList<QString> m_strings;
    QHash<QString, quint32> m_stringIndex;
    quint32 m_stringRefs = 0;
    int m_rows = 0;
    int m_columns = 0;
    QList<int> m_widths;
};
