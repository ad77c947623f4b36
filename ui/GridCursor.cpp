/*
 * Two flags keep the grid and the dataset from answering each other's signals. The dataset's
 * "about to" signals raise m_changing and changed() drops it; follow() holds m_following while it
 * writes the selection. A grid signal that arrives under either flag is dropped by rowChosen();
 * otherwise it goes through moveTo(), and a refusal ends in follow().
 */
#include "ui/GridCursor.h"

#include "data/Dataset.h"
#include "platform/ErrorSink.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

GridCursor::GridCursor(Dataset &dataset, ErrorSink &errors, QObject *parent)
    : QObject(parent), m_dataset(dataset), m_errors(errors)
{
    const auto changing = [this] { m_changing = true; };
    connect(&dataset, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    connect(&dataset, &QAbstractItemModel::rowsAboutToBeInserted, this, changing);
    connect(&dataset, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
}

void GridCursor::attach(QAbstractItemView *view, std::function<int()> column)
{
    m_view = view;
    m_column = std::move(column);
    // Connected after the grid's model: these run once the grid has taken the change in.
    connect(&m_dataset, &QAbstractItemModel::modelReset, this, &GridCursor::changed);
    connect(&m_dataset, &QAbstractItemModel::rowsInserted, this, &GridCursor::changed);
    connect(&m_dataset, &QAbstractItemModel::rowsRemoved, this, &GridCursor::changed);
    connect(&m_dataset, &Dataset::currentRowChanged, this, &GridCursor::follow);
    // This binds to the selection model the view has now. Setting another model on the view gives
    // it a new one, which this connection would not hear.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        const int row = current.isValid() ? current.row() : -1;
        rowChosen(row >= 0 && m_toDataset ? m_toDataset(row) : row);
    });
    follow();
}

void GridCursor::setRowMap(std::function<int(int)> toView, std::function<int(int)> toDataset)
{
    m_toView = std::move(toView);
    m_toDataset = std::move(toDataset);
}

void GridCursor::changed()
{
    // The flag has to drop first, because follow() returns at once while it is set.
    m_changing = false;
    follow();
}

bool GridCursor::moveTo(int row)
{
    if (!guarded(m_errors, m_view, [this, row] { m_dataset.setCurrentRow(row); }))
        return false;
    // Success is judged by where the cursor ended up, not only by the guarded call getting
    // through.
    return m_dataset.currentRow() == row;
}

void GridCursor::rowChosen(int row)
{
    if (m_following || m_changing || row < 0 || !m_dataset.isOpen() || row == m_dataset.currentRow())
        return;
    // A row chosen other than by the mouse or the keys of the grid (assistive technology).
    if (!moveTo(row))
        follow();
}

void GridCursor::follow()
{
    if (!m_view || m_changing)
        return;
    QItemSelectionModel *selection = m_view->selectionModel();
    const int current = m_dataset.currentRow();
    // The map is asked only about real rows; -1 for "no current row" passes through unchanged.
    const int row = current >= 0 && m_toView ? m_toView(current) : current;
    // Setting the current index below emits the signal connected in attach(), which would
    // otherwise come back as a user's choice.
    m_following = true;
    if (row < 0 || row >= m_view->model()->rowCount()) {
        selection->clearSelection();
        // Clearing the selection leaves the current index in place, so it is reset separately.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        // With no current index the view reports column -1, which qMax turns into 0.
        const int column = m_column ? m_column() : qMax(0, m_view->currentIndex().column());
        const QModelIndex at = m_view->model()->index(row, column);
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(at);
    }
    m_following = false;
}
