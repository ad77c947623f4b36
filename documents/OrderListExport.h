#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class OrderGridModel;

// The order list written out as a spreadsheet: the captions of the shown columns, every row
// of the list, then the footer. Cells keep their types: numbers and dates stay numbers and
// dates; the drawn and looked-up columns write what they stand for.
namespace OrderListExport {

// The cell of one column of one row: "Rating" the number, "CC" "Yes" or "No" (never the card
// number), the status column its text, "Room" the room's title, "Balance" total minus paid.
QVariant cell(const OrderGridModel &model, int row, int column);

// Writes the list with the columns `columns` (in that order) to `path` as an Excel 97-2003
// workbook, replacing the file. Throws VelmorError when it cannot be written.
void write(const OrderGridModel &model, const QList<int> &columns, const QString &path);

}   // namespace OrderListExport
