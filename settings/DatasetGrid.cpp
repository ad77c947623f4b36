/*
 * Builds a table view over a dataset by placing a GridColumns proxy between the two and attaching
 * a GridCursor. Cell edits pass from the editor through the proxy into the dataset, while the
 * messages the dataset signals go to the error sink. Masked columns get a delegate whose editor
 * hides what is typed.
 */
#include "settings/DatasetGrid.h"

#include "data/Dataset.h"
#include "platform/ErrorSink.h"
#include "ui/CornerButton.h"
#include "ui/GridCursor.h"
#include "ui/PasswordLook.h"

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
    // Only the widget is replaced. The base class still fills it and reads it back through the
    // line edit's text property.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        showAsPassword(*edit);
        return edit;
    }
};

}   // namespace

DatasetGrid::DatasetGrid(Dataset &dataset, QList<GridColumn> columns, ErrorSink &errors, QWidget *parent)
    : QTableView(parent), m_cursor(new GridCursor(dataset, errors, this)), m_errors(errors)
{
    m_columns = new GridColumns(dataset, columns, this);
    setModel(m_columns);
    setAccessibleName(dataset.name());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    nameCornerButtons(*this, tr("Select all"));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(24);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultSectionSize(130);
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).kind == GridColumn::Masked)
            setItemDelegateForColumn(c, new MaskedDelegate(this));

    // setModel() gives the view a new selection model, so the cursor is attached once the model is
    // in place.
    m_cursor->attach(this);
    connect(&dataset, &Dataset::modelError, this,
            [this](const QString &message) { m_errors.report(reporterName(this), message); });
}

void DatasetGrid::commitPendingEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget *editor = QApplication::focusWidget();
    // The focus can sit on a child of the editor, so this climbs to the widget directly below the
    // viewport, where item views put their editors. With the focus outside the grid it ends at
    // null and the edit stays open.
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    commitData(editor);
    // commitData() only writes the value, so the editor is closed separately; NoHint keeps the
    // view from opening another cell.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
