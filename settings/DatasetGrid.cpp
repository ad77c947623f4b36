#include "settings/DatasetGrid.h"

#include "data/Dataset.h"
#include "platform/ErrorSink.h"
#include "ui/PasswordLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// Edits a masked column without showing its text.
class MaskedDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        showAsPassword(*edit);
        return edit;
    }
};

} // namespace

DatasetGrid::DatasetGrid(Dataset &dataset, QList<GridColumn> columns, ErrorSink &errors, QWidget *parent)
    : QTableView(parent), m_errors(errors)
{
    m_columns = new GridColumns(dataset, columns, this);
    setModel(m_columns);
    setAccessibleName(dataset.name());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The corner button selects every row; assistive technology needs its name too.
    if (auto *corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        corner->setAccessibleName(tr("Select all"));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(24);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultSectionSize(130);
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).kind == GridColumn::Masked)
            setItemDelegateForColumn(c, new MaskedDelegate(this));

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { cellSelected(current); });
    connect(&dataset, &Dataset::currentRowChanged, this, &DatasetGrid::followDataset);
    connect(m_columns, &QAbstractItemModel::modelReset, this, &DatasetGrid::followDataset);
    connect(m_columns, &QAbstractItemModel::rowsRemoved, this, &DatasetGrid::followDataset);
    connect(m_columns, &QAbstractItemModel::rowsInserted, this, &DatasetGrid::followDataset);
    connect(&dataset, &Dataset::modelError, this,
            [this](const QString &message) { m_errors.report(reporterName(this), message); });
}

void DatasetGrid::followDataset()
{
    if (m_syncing)
        return;
    const int row = dataset().currentRow();
    const QModelIndex at = m_columns->index(row, qMax(0, currentIndex().column()));
    if (row < 0 || currentIndex().row() == row)
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void DatasetGrid::cellSelected(const QModelIndex &current)
{
    if (m_syncing || m_columns->isChanging() || !current.isValid() || !dataset().isOpen()
        || current.row() == dataset().currentRow())
        return;
    m_syncing = true;
    guarded(m_errors, this, [&] { dataset().setCurrentRow(current.row()); });
    m_syncing = false;
    // The cursor stays when the changed row could not be posted; so does the grid.
    followDataset();
}

void DatasetGrid::commitPendingEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget *editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
