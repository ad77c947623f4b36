/*
 * Shows an order's extra services in an editable grid with the sum of their prices below. The grid
 * reads the services dataset through a heading proxy, while the delegate turns stored service ids
 * into titles by looking them up in the extras dataset. Choosing from the drop-down list writes
 * the extra's id back to the services row, whose change signals then refresh the footer. Both
 * datasets are held by reference and must outlive the widgets.
 */
#include "orders/TOrderInfoServices.h"

#include "data/Dataset.h"
#include "orders/TOrderInfoBoxes.h"
#include "platform/Colors.h"
#include "platform/ErrorSink.h"
#include "ui/GridCursor.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kService = QStringLiteral("service_id");
const QString kPrice = QStringLiteral("price");
const QString kComment = QStringLiteral("comment");

// "0.00" with the desktop's decimal separator and no grouping.
QString twoDecimals(double value)
{
    // For example 1234.5 becomes "1234.50", or "1234,50" where the decimal separator is a comma.
    QString s = QString::number(value, 'f', 2);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

}   // namespace

ServiceDelegate::ServiceDelegate(Dataset &services, Dataset &extras, QObject *parent)
    : QStyledItemDelegate(parent), m_services(services), m_extras(extras)
{ }

QString ServiceDelegate::fieldOf(const QModelIndex &index) const
{
    // The proxy keeps the source's column order, so a view column is also an index into the
    // dataset's fields. An index outside them gives an empty name, which matches no special
    // column.
    const auto &fields = m_services.fields();
    return index.column() >= 0 && index.column() < fields.size() ? fields.at(index.column()).name : QString();
}

QString ServiceDelegate::titleOf(const QVariant &serviceId) const
{
    // A null id and an id without a matching extra both show as an empty cell.
    if (serviceId.isNull())
        return {};
    const int row = m_extras.findRow(QStringLiteral("additional_service_id"), serviceId);
    return row < 0 ? QString() : m_extras.text(row, QStringLiteral("title"));
}

void ServiceDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills in the option first; the text set below replaces what it put there.
    QStyledItemDelegate::initStyleOption(option, index);
    const QString field = fieldOf(index);
    // The raw value is needed here: the id for the title lookup, the number for the currency
    // format.
    const QVariant value = index.data(Qt::EditRole);
    if (field == kService)
        option->text = titleOf(value);
    else if (field == kPrice) {
        // A null price stays blank, so it can be told from a price of zero, which is shown as an
        // amount.
        option->text = value.isNull() ? QString() : QLocale().toCurrencyString(value.toDouble());
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
}

QWidget *ServiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    if (fieldOf(index) != kService)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *list = new ListBox(parent);
    list->setObjectName(QStringLiteral("ServiceList"));
    list->setAccessibleName(tr("Service"));
    // The list uses the extras dataset itself as its model, so a list index is also a dataset row.
    // setEditorData() and setModelData() depend on this.
    list->setModel(&m_extras);
    // A missing field gives -1, which is raised to the first column.
    list->setModelColumn(qMax(0, m_extras.fieldIndex(QStringLiteral("title"))));
    // Filling a combo box may select its first entry; clearing that keeps an untouched list from
    // committing an extra nobody chose.
    list->setCurrentIndex(-1);
    // The order matters: commitData makes the view call setModelData(), then the editor is closed,
    // and only then are listeners told, so they find the new id in the row.
    connect(list, &ListBox::closedUp, this, [this, list] {
        // createEditor() is const, but the signals are not, hence the cast.
        auto *self = const_cast<ServiceDelegate *>(this);
        Q_EMIT self->commitData(list);
        Q_EMIT self->closeEditor(list);
        Q_EMIT self->serviceChosen();
    });
    return list;
}

void ServiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *list = qobject_cast<ListBox *>(editor);
    if (!list) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant id = index.data(Qt::EditRole);
    // An id that is no longer among the extras gives row -1 and so an empty selection, which
    // setModelData() leaves unwritten.
    list->setCurrentIndex(id.isNull() ? -1 : m_extras.findRow(QStringLiteral("additional_service_id"), id));
}

void ServiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *list = qobject_cast<ListBox *>(editor);
    if (!list) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (list->currentIndex() < 0)
        return;   // nothing chosen: the cell keeps its extra
    // The id is stored, not the title on show; the cell finds its title again through titleOf().
    model->setData(index, m_extras.value(list->currentIndex(), QStringLiteral("additional_service_id")));
}

// The members are created in the order the class declares them: the sum label takes the footer as
// its parent, so the footer must stay declared before it.
ServicesGrid::ServicesGrid(Dataset &services, Dataset &extras, ErrorSink &errors, QWidget *parent)
    : QWidget(parent),
      m_services(services),
      m_errors(errors),
      m_cursor(new GridCursor(services, errors, this)),
      m_proxy(new HeadingProxy(this)),
      m_delegate(new ServiceDelegate(services, extras, this)),
      m_view(new QTableView(this)),
      m_footer(new QWidget(this)),
      m_sum(new QLabel(m_footer))
{
    setObjectName(QStringLiteral("ServicesPanel"));
    m_proxy->setHeadings({{kService, tr("Service")}, {kPrice, tr("Price")}, {kComment, tr("Comment")}});
    m_proxy->setSourceModel(&services);

    m_view->setObjectName(QStringLiteral("ServicesGrid"));
    m_view->setAccessibleName(tr("Additional services:"));
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(m_delegate);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(26);
    m_view->setAlternatingRowColors(true);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Midlight));   // first row: the light 3-D colour
    pal.setColor(QPalette::AlternateBase, Colors::peach);
    m_view->setPalette(pal);

    m_footer->setObjectName(QStringLiteral("ServicesFooter"));
    m_footer->setAutoFillBackground(true);
    QPalette footerPal = m_footer->palette();
    footerPal.setColor(QPalette::Window, footerPal.color(QPalette::Mid));
    footerPal.setColor(QPalette::WindowText, Qt::white);
    m_footer->setPalette(footerPal);
    // The footer has no layout; updateFooter() places the sum label by hand, using this height.
    m_footer->setFixedHeight(24);
    m_sum->setObjectName(QStringLiteral("ServicesTotal"));
    m_sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_sum->setAccessibleName(tr("Sum of the prices"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view, 1);
    column->addWidget(m_footer);

    // Connected after the proxy and the view have their models, so on a reset those two catch up
    // first and arrangeColumns() works on the new columns.
    connect(&services, &QAbstractItemModel::modelReset, this, &ServicesGrid::arrangeColumns);
    connect(&services, &QAbstractItemModel::dataChanged, this, &ServicesGrid::updateFooter);
    connect(&services, &QAbstractItemModel::rowsInserted, this, &ServicesGrid::updateFooter);
    connect(&services, &QAbstractItemModel::rowsRemoved, this, &ServicesGrid::updateFooter);
    connect(&services, &Dataset::modelError, this,
            [this](const QString &message) { m_errors.report(reporterName(m_view), message); });
    // The extras' titles are looked up for the "Service" cells.
    connect(&extras, &QAbstractItemModel::modelReset, m_view->viewport(), qOverload<>(&QWidget::update));
    m_cursor->attach(m_view, [this] { return qMax(0, columnOf(kService)); });
    // The sum has to follow the "Price" column whenever a width or the header's geometry changes.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, &ServicesGrid::updateFooter);
    connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, this, &ServicesGrid::updateFooter);
    // The dataset may already be loaded, in which case no reset would come to arrange the columns.
    arrangeColumns();
}

int ServicesGrid::columnOf(const QString &field) const
{
    return m_services.fieldIndex(field);
}

void ServicesGrid::arrangeColumns()
{
    const QStringList shown = {kService, kPrice, kComment};
    // Fields other than the three shown are hidden rather than removed, so column numbers still
    // match the dataset's fields.
    for (int c = 0; c < m_proxy->columnCount(); ++c)
        m_view->setColumnHidden(c, !shown.contains(m_services.fields().at(c).name, Qt::CaseInsensitive));
    if (const int c = columnOf(kService); c >= 0)
        m_view->setColumnWidth(c, 200);
    if (const int c = columnOf(kPrice); c >= 0)
        m_view->setColumnWidth(c, 100);
    m_view->horizontalHeader()->setStretchLastSection(true);
    updateFooter();
}

void ServicesGrid::updateFooter()
{
    double sum = 0;
    // A null price adds 0: prices of 12.5, null and 30 give "42.50" with a point as separator.
    for (int r = 0; r < m_services.recordCount(); ++r)
        sum += m_services.value(r, kPrice).toDouble();
    m_sum->setText(twoDecimals(sum));
    // Under the "Price" column.
    const int c = columnOf(kPrice);
    if (c >= 0 && !m_view->isColumnHidden(c)) {
        // The section position is relative to the viewport, so the viewport's own offset is added
        // to get the footer's coordinates. A position of 200 and an offset of 1 put the label at
        // 201; a column 100 wide makes it 96 wide, ending 4 pixels before the column does.
        const int x = m_view->horizontalHeader()->sectionViewportPosition(c) + m_view->viewport()->x();
        m_sum->setGeometry(x, 0, m_view->columnWidth(c) - 4, m_footer->height());
    } else {
        // Without a visible price column the sum goes to the footer's left end.
        m_sum->setGeometry(0, 0, 100, m_footer->height());
    }
}

QString ServicesGrid::footerText() const
{
    return m_sum->text();
}
