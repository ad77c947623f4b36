/*
 * Builds a spreadsheet from the order grid's model in one pass: captions, then the rows, then a
 * footer, gathered in a workbook object and saved at the end. The values of the rows go through
 * cell(), which picks by the column's kind how each is written. Captions, widths, cells and footer
 * walk the same column list, so they stay lined up whatever columns are chosen and in whatever
 * order.
 */
#include "documents/OrderListExport.h"

#include "data/Dataset.h"
#include "documents/Biff8Workbook.h"
#include "orders/OrderCellPainters.h"
#include "orders/OrderGridModel.h"
#include "platform/NumberTypes.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QDate>

namespace OrderListExport {

namespace {

// Zero is not empty: an order with a total of 120 and 0 paid gets the balance 120, while one with
// no paid value gets a blank cell.
bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty());
}

// Reads a number out of text, which typed() does not do: "8.5" becomes 8.5, and text that does not
// parse stays text instead of turning into 0.
QVariant number(const QVariant &v)
{
    if (isEmptyValue(v))
        return {};
    bool ok = false;
    const double n = v.toDouble(&ok);
    return ok ? QVariant(n) : QVariant(v.toString());
}

// A value as it stands in the list: numbers and dates typed, everything else as text.
QVariant typed(const QVariant &v)
{
    if (isEmptyValue(v))
        return {};
    if (isNumberType(v.metaType()))
        return v.toDouble();
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v;
    case QMetaType::QDateTime: return v.toDate();
    default: return v.toString();
    }
}

}   // namespace

QVariant cell(const OrderGridModel &model, int row, int column)
{
    const auto raw = [&](int c) { return model.data(model.index(row, c), OrderGridModel::RawRole); };
    switch (OrderGridModel::column(column).kind) {
    case OrderColumn::Kind::Rating: return number(raw(column));
    case OrderColumn::Kind::Card:
        // The same rule as the list's tick (3) and cross.
        return CardCellPainter::pictureFor(raw(column)) == 3 ? QCoreApplication::translate("OrderListExport", "Yes")
                                                             : QCoreApplication::translate("OrderListExport", "No");
    case OrderColumn::Kind::Balance: {
        const QVariant total = raw(OrderGridModel::Total);
        const QVariant paid = raw(OrderGridModel::Paid);
        if (isEmptyValue(total) || isEmptyValue(paid))
            return {};
        bool totalOk = false, paidOk = false;
        const double value = total.toDouble(&totalOk) - paid.toDouble(&paidOk);
        if (totalOk && paidOk)
            return value;
        // One of the two is no number, so nothing can be subtracted; what the list shows is
        // written instead.
        return typed(model.data(model.index(row, column), Qt::DisplayRole));
    }
    case OrderColumn::Kind::Room: {
        const QString title = model.data(model.index(row, column), Qt::DisplayRole).toString();
        return title.isEmpty() ? QVariant() : QVariant(title);
    }
    case OrderColumn::Kind::Status:
    case OrderColumn::Kind::Date:
    case OrderColumn::Kind::Text: break;
    }
    return typed(raw(column));
}

void write(const OrderGridModel &model, const QList<int> &columns, const QString &path)
{
    Biff8Workbook book(QCoreApplication::translate("OrderListExport", "Orders"));
    QVariantList cells;
    QList<int> widths;
    for (int c : columns) {
        cells << model.headerData(c, Qt::Horizontal, Qt::DisplayRole);
        widths << OrderGridModel::column(c).width;
    }
    book.setColumnWidths(widths);
    book.addRow(cells, Biff8Workbook::RowStyle::Header);

    const int rows = model.rowCount();
    // The two extra rows are the header and the footer. The check comes before save(), so a list
    // that is too long leaves an existing file as it was.
    if (rows + 2 > Biff8Workbook::kMaxRows)
        throw VelmorError(QCoreApplication::translate("OrderListExport",
                                                      "The list has more rows than an Excel 97-2003 sheet holds (%1)")
                              .arg(Biff8Workbook::kMaxRows - 2));
    // The header is already in: 40 orders leave 41 rows to come, the footer included.
    book.reserve(rows + 1, int(columns.size()));
    for (int r = 0; r < rows; ++r) {
        cells.clear();
        for (int c : columns)
            cells << cell(model, r, c);
        book.addRow(cells);
    }

    // The footer: the row count under "Customer", the sums under "Total" and "Paid".
    cells.clear();
    // The sums come from the model's orders, not from the cells above, so text in an amount cell
    // does not disturb them. A figure whose column is not shown is left out.
    const OrderTotals totals = OrderGridModel::totals(model.orders());
    for (int c : columns) {
        switch (c) {
        case OrderGridModel::Customer: cells << rows; break;
        case OrderGridModel::Total: cells << totals.total; break;
        case OrderGridModel::Paid: cells << totals.paid; break;
        default: cells << QVariant(); break;
        }
    }
    book.addRow(cells, Biff8Workbook::RowStyle::Footer);
    book.save(path);
}

}   // namespace OrderListExport
