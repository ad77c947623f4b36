/*
 * Shows the order list with a footer of sums and keeps the grid's focused row and the dataset's
 * current row together. Rows pass from the dataset through the model and the search filter to the
 * view, so view rows are filter rows and must be mapped before they are used on the dataset. Mouse
 * and keyboard moves go to the dataset first, and the grid moves only if the dataset did. The
 * footer follows the filter's signals but sums amounts it caches by dataset row. A double click
 * stores the order id in the login state and then emits the open request.
 */
#include "orders/OrderGridView.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/Colors.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "ui/CornerButton.h"
#include "ui/GridCursor.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 60;
constexpr int kHeaderHeight = 40;
constexpr int kFooterHeight = 32;

// Reads the palette at each call: the footer asks while painting, the header only once when its
// style sheet is built.
QColor buttonShadow()
{
    return QApplication::palette().color(QPalette::Dark);
}

}   // namespace

OrderGridDelegate::OrderGridDelegate(const OrderGridModel &model, const ImageList &pictures, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_rating(pictures), m_card(pictures), m_status(pictures)
{ }

// Paints the whole cell itself without calling the base class, so the background, the selection
// colour and the text all have to come from here.
void OrderGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // The row number is the filter's, so the two stripe colours keep alternating when a search
    // hides rows in between.
    const QColor background = selected ? Colors::orange : m_model.rowColor(index.row());
    const OrderColumn &column = OrderGridModel::column(index.column());
    switch (column.kind) {
    case OrderColumn::Kind::Rating:
        // The model gives no display text for the drawn kinds, so the painters get the raw field
        // value.
        m_rating.paint(*painter, option.rect, background, index.data(OrderGridModel::RawRole));
        return;
    case OrderColumn::Kind::Card:
        m_card.paint(*painter, option.rect, background, index.data(OrderGridModel::RawRole));
        return;
    case OrderColumn::Kind::Status:
        m_status.paint(*painter, option.rect, background, index.data(OrderGridModel::RawRole).toString());
        return;
    default: break;
    }

    painter->fillRect(option.rect, background);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QFont font = qvariant_cast<QFont>(index.data(Qt::FontRole));
    const QRect area = option.rect.adjusted(4, 2, -4, -2);
    painter->save();
    // Wrapped text can be taller than the fixed row; the clip keeps it out of the neighbouring
    // cells.
    painter->setClipRect(option.rect);
    painter->setFont(font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Wrapping columns break the text over several lines; the others stay on one line and are cut
    // with an ellipsis at the inset width, not the cell width.
    if (column.wrap)
        painter->drawText(area, int(column.alignment) | Qt::TextWordWrap, text);
    else
        painter->drawText(area, int(column.alignment),
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
    painter->restore();
}

OrderGridFooter::OrderGridFooter(QTableView &view, Dataset &orders, const OrderSearchFilter &shown, QWidget *parent)
    : QWidget(parent), m_view(view), m_orders(orders), m_shown(shown)
{
    setObjectName(QStringLiteral("cxGrid1Footer"));
    setFixedHeight(kFooterHeight);
    setFont(openSans(15));
    // The rows shown change with the filter, which passes on the orders' rows; the amounts are
    // read again once the orders changed.
    const auto stale = [this] { m_amountsStale = true; };
    // The flag is set on the about-to signals because the filter may report its new rows while the
    // dataset's finished signal is still being delivered. A flag set only then could come after
    // recount() had already used the old amounts.
    connect(&orders, &QAbstractItemModel::modelAboutToBeReset, this, stale);
    connect(&orders, &QAbstractItemModel::rowsAboutToBeInserted, this, stale);
    connect(&orders, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale);
    // An edited amount need not change which rows are shown, so no row signal of the filter can be
    // relied on and the sums are redone directly.
    connect(&orders, &QAbstractItemModel::dataChanged, this, [this] {
        m_amountsStale = true;
        recount();
    });
    connect(&shown, &QAbstractItemModel::modelReset, this, &OrderGridFooter::recount);
    connect(&shown, &QAbstractItemModel::rowsInserted, this, &OrderGridFooter::recount);
    connect(&shown, &QAbstractItemModel::rowsRemoved, this, &OrderGridFooter::recount);
    // The footer texts sit under their columns and have to be repainted when a width changes.
    connect(view.horizontalHeader(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    recount();
}

// Sums the cached amounts of the rows the filter shows. If grid rows 0 and 1 are dataset rows 3
// and 7, entries 3 and 7 of the cache are added and the count is 2.
void OrderGridFooter::recount()
{
    // Each row's amounts are read once (a keystroke in the search box sums them again).
    if (m_amountsStale) {
        const int total = m_orders.fieldIndex(QStringLiteral("total"));
        const int paid = m_orders.fieldIndex(QStringLiteral("prepay"));
        const int rows = m_orders.recordCount();
        // All entries start at zero, and they stay so when either field is missing from the
        // dataset.
        m_amounts.assign(size_t(rows), {0.0, 0.0});
        for (int r = 0; total >= 0 && paid >= 0 && r < rows; ++r)
            m_amounts[size_t(r)] = {m_orders.data(m_orders.index(r, total), Qt::EditRole).toDouble(),
                                    m_orders.data(m_orders.index(r, paid), Qt::EditRole).toDouble()};
        m_amountsStale = false;
    }
    m_totals = {};
    m_totals.count = m_shown.rowCount();
    for (int r = 0; r < m_totals.count; ++r) {
        const int row = m_shown.sourceRow(r);
        // A row the filter cannot map, or one beyond the cached amounts, adds nothing to the sums.
        if (row >= 0 && size_t(row) < m_amounts.size()) {
            m_totals.total += m_amounts[size_t(row)].first;
            m_totals.paid += m_amounts[size_t(row)].second;
        }
    }
    // Built after the sums are final, because text() reads them from m_totals.
    setAccessibleName(
        tr("Orders: %1, Total: %2, Paid: %3")
            .arg(text(OrderGridModel::Customer), text(OrderGridModel::Total), text(OrderGridModel::Paid)));
    update();
}

QString OrderGridFooter::text(int column) const
{
    switch (column) {
    case OrderGridModel::Customer: return QString::number(m_totals.count);
    case OrderGridModel::Total: return OrderGridModel::wholeNumber(m_totals.total);
    case OrderGridModel::Paid: return OrderGridModel::wholeNumber(m_totals.paid);
    default: return {};
    }
}

void OrderGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), buttonShadow());
    p.setPen(Qt::white);
    p.setFont(font());
    const QHeaderView *header = m_view.horizontalHeader();
    // Header positions are relative to the grid's viewport, so they are shifted into the footer's
    // coordinates by way of the common parent. With the viewport at x 10 and the footer at x 2 the
    // offset is 8, and a section at 200 is drawn at 208.
    const int offset = m_view.viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
    for (int column : {int(OrderGridModel::Customer), int(OrderGridModel::Total), int(OrderGridModel::Paid)}) {
        const QRect cell(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignCenter, text(column));
    }
}

// Builds the chain from the inside out: model, filter, delegate, footer, then the cursor's row
// mapping. The cursor is already created from m_orders in the initialiser list, so m_orders must
// stay declared before m_cursor.
OrderGridView::OrderGridView(AppContext &ctx, QWidget *page)
    : QTableView(page), m_ctx(ctx), m_orders(*ctx.data.UniQuery1), m_cursor(new GridCursor(m_orders, ctx.errors, this))
{
    setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    setAccessibleName(tr("Orders"));
    setFont(openSans(13));
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No horizontal scrolling is needed, as fitColumns() makes the columns fill the viewport
    // exactly.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCornerButtonEnabled(false);
    nameCornerButtons(*this, tr("Orders"));

    QPalette pal = palette();
    // Both groups are set so that the selection keeps its colour when the window loses the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::Highlight, Colors::orange);
    setPalette(pal);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);

    QHeaderView *header = horizontalHeader();
    header->setFixedHeight(kHeaderHeight);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setTextElideMode(Qt::ElideRight);
    header->setFont(openSans(15));
    const QColor shadow = buttonShadow();
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(%1, %2, %3); color: white; "
                                         "border: none; padding: 0px 4px; }")
                              .arg(shadow.red())
                              .arg(shadow.green())
                              .arg(shadow.blue()));

    m_pictures = new ImageList(this);
    // The model takes the view's font for its Grid style, so setFont() has to come before this.
    m_model = new OrderGridModel(m_orders, *ctx.data.UniQuery20, font(), this);
    // The first callback looks up the field positions, the second builds the key of one row from
    // them. Doing the lookup once ahead of a run of keys avoids searching the fields by name for
    // each row.
    m_filter = new OrderSearchFilter(
        {[this] {
             const auto field = [this](const char *name) { return m_orders.fieldIndex(QLatin1String(name)); };
             m_searchFields = {field("name"), field("email"), field("phone"), field("order_id"), field("invoice")};
         },
         [this](int row) { return searchKey(row); }},
        this);
    m_filter->setSourceModel(m_model);
    setModel(m_filter);
    setItemDelegate(new OrderGridDelegate(*m_model, *m_pictures, this));

    m_footer = new OrderGridFooter(*this, m_orders, *m_filter, page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(this);
    layout->addWidget(m_footer);

    // The cursor works with dataset rows and the grid with filtered ones; these two functions
    // translate in both directions.
    m_cursor->setRowMap([this](int row) { return viewRow(row); }, [this](int row) { return datasetRow(row); });
    m_cursor->attach(this);
    connect(this, &QAbstractItemView::doubleClicked, this, &OrderGridView::openRow);
}

int OrderGridView::datasetRow(int row) const
{
    return m_filter->sourceRow(row);
}

int OrderGridView::viewRow(int row) const
{
    return m_filter->proxyRow(row);
}

// Takes a model row, which is also the dataset row, not a row of the filtered grid.
OrderSearch::Key OrderGridView::searchKey(int row) const
{
    const auto text = [this, row](int field) {
        // A field missing from the dataset counts as empty text, so the row can still be found by
        // its other fields.
        return field < 0 ? QString() : Dataset::displayText(m_orders.valueAt(row, field));
    };
    // The room is taken as the grid shows it, so a search matches the title and not the stored id.
    const QString room = m_model->data(m_model->index(row, OrderGridModel::Room), Qt::DisplayRole).toString();
    return OrderSearch::key({text(m_searchFields.name), text(m_searchFields.email), text(m_searchFields.orderId),
                             text(m_searchFields.invoice), room},
                            text(m_searchFields.phone));
}

void OrderGridView::searchShownRows(const QString &typed)
{
    m_filter->setFilterText(typed);
    const int current = m_orders.currentRow();
    // With no match at all the current order stays current although it is hidden, since there is
    // no row to move to.
    if (current >= 0 && viewRow(current) < 0 && m_filter->rowCount() > 0)
        m_cursor->moveTo(datasetRow(0));
    m_cursor->follow();
}

bool OrderGridView::moveDatasetTo(int row)
{
    // Leaving a changed row posts it; when that fails the focus stays where it was.
    return m_cursor->moveTo(datasetRow(row));
}

// Moves the dataset before the base class sees the press, so the selection cannot run ahead of a
// move that fails. Presses on the current row or outside the rows go straight to the base class.
void OrderGridView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && datasetRow(index.row()) != m_orders.currentRow()) {
        if (!moveDatasetTo(index.row())) {
            // After a refused move the grid is put back on the dataset's row and the press is
            // consumed.
            m_cursor->follow();
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

// The base class works out the target of the key; it is returned only once the dataset has gone
// there.
QModelIndex OrderGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (next.isValid() && datasetRow(next.row()) != m_orders.currentRow()) {
        if (!moveDatasetTo(next.row()))
            return m_filter->index(viewRow(m_orders.currentRow()), qMax(0, currentIndex().column()));
    }
    return next;
}

bool OrderGridView::viewportEvent(QEvent *event)
{
    // The viewport's own resize is used because it also narrows when the vertical scroll bar
    // appears, while the view keeps its size.
    if (event->type() == QEvent::Resize)
        fitColumns();
    return QTableView::viewportEvent(event);
}

void OrderGridView::fitColumns()
{
    int sum = 0;
    for (int c = 0; c < OrderGridModel::ColumnCount; ++c)
        sum += OrderGridModel::column(c).width;
    const int available = viewport()->width();
    int used = 0;
    for (int c = 0; c < OrderGridModel::ColumnCount; ++c) {
        // Shares are cut to whole pixels, so the last column takes what is left. In a viewport of
        // 1000, a width of 119 out of 1358 gives 87 pixels.
        const int width =
            c == OrderGridModel::ColumnCount - 1 ? available - used : available * OrderGridModel::column(c).width / sum;
        // Skipping unchanged widths avoids needless resize signals and footer repaints.
        if (horizontalHeader()->sectionSize(c) != width)
            horizontalHeader()->resizeSection(c, width);
        used += width;
    }
}

void OrderGridView::openRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The press has normally moved the dataset already. If it still stands on another row and
    // cannot leave it, nothing is opened, as the id below would belong to the wrong order.
    if (datasetRow(index.row()) != m_orders.currentRow() && !moveDatasetTo(index.row()))
        return;
    // Set before the signal, so that its receivers find the id of this order.
    m_ctx.login.oid = m_orders.text(QStringLiteral("order_id"));
    Q_EMIT openOrderRequested();
}
