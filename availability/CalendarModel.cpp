/*
 * Serves a CalendarContent grid to Qt's views, taking off its row 0 (day headings) and column 0
 * (room titles) as headers. Model indexes are therefore one lower than content indexes on both
 * axes.
 */
#include "availability/CalendarModel.h"

void CalendarModel::setContent(CalendarContent content)
{
    // The new content may have another size, so the views must drop every index they hold.
    beginResetModel();
    m_content = std::move(content);
    endResetModel();
}

int CalendarModel::rowCount(const QModelIndex &parent) const
{
    // A table's items have no children, hence 0 for a valid parent.
    return parent.isValid() ? 0 : m_content.rowCount() - 1;
}

int CalendarModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_content.columnCount() - 1;
}

QVariant CalendarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    // The item at row 0, column 0 is content cell (1, 1), column first.
    return m_content.cell(index.column() + 1, index.row() + 1);
}

QVariant CalendarModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == HousekeepingRole)
        return m_content.roomState(section + 1);
    if (orientation == Qt::Vertical && (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)) {
        const QString state = m_content.roomState(section + 1);
        return state.isEmpty() ? QVariant() : QVariant(tr("Housekeeping: %1").arg(state));
    }
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? m_content.cell(section + 1, 0) : m_content.cell(0, section + 1);
}
