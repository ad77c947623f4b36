/*
 * Shows the rows of a dataset unchanged, but with a chosen set of columns in a chosen order. Row
 * numbers are the same on both sides; column numbers are translated through m_source, which
 * mapColumns() fills. The dataset's signals are repeated as the proxy's own so that views stay in
 * step. data() builds a value according to the column's kind or passes the request on, and
 * setData() takes only what flags() allows.
 */
#include "settings/GridColumns.h"

#include "data/Dataset.h"
#include "platform/PasswordMask.h"

GridColumns::GridColumns(Dataset &dataset, QList<GridColumn> columns, QObject *parent)
    : QAbstractProxyModel(parent), m_dataset(&dataset), m_columns(std::move(columns))
{
    QAbstractProxyModel::setSourceModel(&dataset);
    mapColumns();
    // QAbstractProxyModel leaves forwarding these signals to its subclasses. Each begin call needs
    // its matching end call, otherwise the views lose track of the rows.
    connect(&dataset, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&dataset, &QAbstractItemModel::modelReset, this, [this] {
        // The mapping is rebuilt before endResetModel(), because views read the model again as
        // soon as that is called.
        mapColumns();
        endResetModel();
    });
    connect(&dataset, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(&dataset, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&dataset, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
    connect(&dataset, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // The changed columns are not translated: the rows are announced over their full width, so a
    // text column whose function reads the changed field is redrawn too. Without columns there
    // would be no valid index to announce.
    connect(&dataset, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (!m_columns.isEmpty())
            Q_EMIT dataChanged(index(from.row(), 0), index(to.row(), int(m_columns.size()) - 1));
    });
}

void GridColumns::mapColumns()
{
    // The result has one entry for each grid column, in the same order. For dataset fields id,
    // name, email and grid columns email, name it is 2, 1.
    m_source.clear();
    for (const GridColumn &c : std::as_const(m_columns))
        m_source << m_dataset->fieldIndex(c.field);
}

int GridColumns::columnOf(const QString &field) const
{
    // Upper and lower case count as equal, and the first match wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QModelIndex GridColumns::mapToSource(const QModelIndex &proxyIndex) const
{
    // A column whose field is not in the result has no counterpart in the dataset, so it maps to
    // an invalid index.
    if (!proxyIndex.isValid() || proxyIndex.column() >= m_source.size() || m_source.at(proxyIndex.column()) < 0)
        return {};
    return m_dataset->index(proxyIndex.row(), m_source.at(proxyIndex.column()));
}

QModelIndex GridColumns::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    // With the mapping 2, 1, dataset column 2 becomes grid column 0, and dataset column 0 is not
    // shown at all. A field shown twice maps back to its first column.
    const int column = int(m_source.indexOf(sourceIndex.column()));
    return column < 0 ? QModelIndex() : index(sourceIndex.row(), column);
}

QModelIndex GridColumns::index(int row, int column, const QModelIndex &parent) const
{
    // The table is flat: only the invalid root has children, so a valid parent gives no index.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridColumns::parent(const QModelIndex &) const
{
    return {};
}

int GridColumns::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_dataset->rowCount();
}

int GridColumns::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridColumns::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn &c = m_columns.at(index.column());
    // A text function takes precedence over the kind. It answers for display, accessibility and
    // tooltip only, so the column has no value to edit.
    if (c.text) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return c.text(*m_dataset, index.row());
        return {};
    }
    const QVariant value = m_dataset->value(index.row(), c.field);
    switch (c.kind) {
    // There is no display text, so the cell shows just its box, while accessibility tools get Yes,
    // No or, for null, an empty text.
    case GridColumn::YesNo:
        if (role == Qt::CheckStateRole)
            return value.isNull() ? Qt::PartiallyChecked : (value.toBool() ? Qt::Checked : Qt::Unchecked);
        if (role == Qt::EditRole)
            return value;
        if (role == Qt::AccessibleTextRole)
            return value.isNull() ? QString() : (value.toBool() ? tr("Yes") : tr("No"));
        return {};
    case GridColumn::Masked:
        // Only the length of the value shows: "abc1" gives four mask characters. EditRole below
        // returns the real value for the editor, so the editor has to hide it itself, as
        // MaskedDelegate does.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString(Dataset::displayText(value).size(), kPasswordMask);
        if (role == Qt::EditRole)
            return value;
        return {};
    case GridColumn::Text: break;
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_dataset->data(mapToSource(index), role);
    return {};
}

bool GridColumns::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() is the one place that decides what can be changed; asking it here also stops calls
    // that do not come from a view.
    if (!index.isValid() || (flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) == 0)
        return false;
    const QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return false;
    if (m_columns.at(index.column()).kind == GridColumn::YesNo) {
        if (role != Qt::CheckStateRole)
            return false;
        // The check state is stored as a boolean under EditRole. Checked gives true and the other
        // two states give false, so a null value cannot be put back through the box.
        return m_dataset->setData(source, value.toInt() == Qt::Checked, Qt::EditRole);
    }
    return role == Qt::EditRole && m_dataset->setData(source, value, Qt::EditRole);
}

QVariant GridColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()
        && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
        const GridColumn &c = m_columns.at(section);
        return c.header.isEmpty() ? c.field : c.header;
    }
    return QAbstractProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridColumns::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const GridColumn &c = m_columns.at(index.column());
    // A field missing from the result stays selectable, so its row can still be picked, but it
    // takes no edits.
    if (c.readOnly || c.text || m_source.at(index.column()) < 0)
        return f;
    // A yes/no cell is checkable instead of editable, so a click toggles it and no text editor
    // opens.
    return f | (c.kind == GridColumn::YesNo ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}
