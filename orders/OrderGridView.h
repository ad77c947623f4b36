#pragma once

#include "orders/OrderCellPainters.h"
#include "orders/OrderGridModel.h"
#include "orders/OrderSearchFilter.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <utility>
#include <vector>

class Dataset;
class GridCursor;
struct AppContext;

// Paints the cells of the order list: the row's colour (or the selection colour), the text in
// its column's font and alignment, and the drawn rating, card and status cells.
class OrderGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    OrderGridDelegate(const OrderGridModel &model, const ImageList &pictures, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const OrderGridModel &m_model;
    RatingCellPainter m_rating;
    CardCellPainter m_card;
    StatusCellPainter m_status;
};

// The footer of the order list: the row count under "Customer", the sums of "Total" and "Paid", of
// the rows the grid shows.
class OrderGridFooter : public QWidget
{
    Q_OBJECT
public:
    OrderGridFooter(QTableView &view, Dataset &orders, const OrderSearchFilter &shown, QWidget *parent = nullptr);
    // The text shown under a column (empty for columns without a total).
    QString text(int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void recount();

    QTableView &m_view;
    Dataset &m_orders;
    const OrderSearchFilter &m_shown;
    OrderTotals m_totals;
    std::vector<std::pair<double, double>> m_amounts;   // per row of the orders: total, paid
    bool m_amountsStale = true;
};

// The order list `cxGrid1DBTableView1`: a read-only grid over the orders dataset whose focused
// row is always the dataset's current row, with its footer below it. A text typed in the search
// box narrows the rows it shows (searchShownRows); the grid's rows are then some of the
// dataset's, mapped by the filter.
class OrderGridView : public QTableView
{
    Q_OBJECT
public:
    // Fills `page` with the grid and its footer.
    OrderGridView(AppContext &ctx, QWidget *page);

    OrderGridModel &gridModel() const { return *m_model; }
    OrderSearchFilter &shownRows() const { return *m_filter; }
    const ImageList &pictures() const { return *m_pictures; }
    OrderGridFooter &footer() const { return *m_footer; }

    // Shows the rows that `typed` finds by guest name, phone, e-mail, order id, invoice number or
    // room; every row for an empty text. When the current order is no longer shown the cursor
    // moves to the first row shown (nothing is left current that the grid hides, if it can move).
    void searchShownRows(const QString &typed);
    // The dataset's row of a grid row and the other way round (-1: none, or not shown).
    int datasetRow(int viewRow) const;
    int viewRow(int datasetRow) const;

Q_SIGNALS:
    // A row was double-clicked: `oid` holds its order id (empty for a row never saved).
    void openOrderRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent *event) override;

private:
    // Moves the dataset to a row the user chose; false when it stays on its own row.
    bool moveDatasetTo(int row);
    void fitColumns();
    void openRow(const QModelIndex &index);
    OrderSearch::Key searchKey(int row) const;

    AppContext &m_ctx;
    Dataset &m_orders;
    GridCursor *m_cursor;
    ImageList *m_pictures;
    OrderGridModel *m_model;
    OrderSearchFilter *m_filter;
    OrderGridFooter *m_footer;
    // The orders' columns a row is found by, looked up before each run of keys.
    struct SearchFields
    {
        int name = -1, email = -1, phone = -1, orderId = -1, invoice = -1;
    } m_searchFields;
};
