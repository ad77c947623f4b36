/*
 * Sits between a flat source model and its views and shows only the source rows that match the
 * typed text. Without a text, rows map one to one; with one, m_rows lists the shown source rows in
 * ascending order and m_proxyOf holds the way back, rebuilt by renumber() after each change of
 * m_rows. Search keys are cached per source row and made either on demand by key() or ahead of
 * need by a timer, a batch at a time. The source's signals keep the cache and both mappings in
 * step with its rows, and each begin call to the views is paired with its end call.
 */
#include "orders/OrderSearchFilter.h"

#include <algorithm>

namespace {

// About 2 ms of work on one turn of the event loop.
constexpr int kKeysPerTurn = 2000;

}   // namespace

OrderSearchFilter::OrderSearchFilter(KeySource keys, QObject *parent)
    : QAbstractProxyModel(parent), m_keys(std::move(keys))
{
    // Single shot with a zero interval: each batch runs once pending events are handled, and
    // makeSomeKeys() starts the timer again only while rows are left.
    m_keyTimer.setSingleShot(true);
    m_keyTimer.setInterval(0);
    connect(&m_keyTimer, &QTimer::timeout, this, &OrderSearchFilter::makeSomeKeys);
}

void OrderSearchFilter::restartKeys()
{
    m_nextKey = 0;
    if (!m_keyMade.empty())
        m_keyTimer.start();
}

// Makes keys ahead of typing, so that the first search need not make them all at once. With 5000
// rows it takes three turns: 2000, 2000 and 1000.
void OrderSearchFilter::makeSomeKeys()
{
    const int count = int(m_keyMade.size());
    if (m_nextKey >= count)
        return;
    // The source's optional preparation runs once per batch, before the first key is asked for.
    if (m_keys.prepare)
        m_keys.prepare();
    const int end = qMin(count, m_nextKey + kKeysPerTurn);
    for (; m_nextKey < end; ++m_nextKey)
        key(m_nextKey);
    if (m_nextKey < count)
        m_keyTimer.start();
}

// A new source starts without a filter text, unlike a reset of the same source, which keeps it.
// The old connections go first, so that the former model's signals no longer change the mappings.
void OrderSearchFilter::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(source);
    m_key.clear();
    m_keyMade.clear();
    m_filtering = false;
    m_query = {};
    m_rows.clear();
    if (source) {
        m_connections
            << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &OrderSearchFilter::sourceAboutToBeReset)
            << connect(source, &QAbstractItemModel::modelReset, this, &OrderSearchFilter::sourceReset)
            << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                       &OrderSearchFilter::sourceRowsAboutToBeInserted)
            << connect(source, &QAbstractItemModel::rowsInserted, this, &OrderSearchFilter::sourceRowsInserted)
            << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                       &OrderSearchFilter::sourceRowsAboutToBeRemoved)
            << connect(source, &QAbstractItemModel::rowsRemoved, this, &OrderSearchFilter::sourceRowsRemoved)
            << connect(source, &QAbstractItemModel::dataChanged, this, &OrderSearchFilter::sourceDataChanged)
            << connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
        // From here on both vectors hold exactly one entry per source row; key() indexes them
        // without a range check.
        m_key.resize(size_t(source->rowCount()));
        m_keyMade.assign(size_t(source->rowCount()), false);
    }
    renumber();
    endResetModel();
    restartKeys();
}

// Returns a reference into m_key, which the next insertion, removal or reset may invalidate, so
// use it at once. A separate flag marks a key as made, because an empty key can be a valid result.
const OrderSearch::Key &OrderSearchFilter::key(int sourceRow)
{
    if (!m_keyMade[size_t(sourceRow)]) {
        m_key[size_t(sourceRow)] = m_keys.keyOf(sourceRow);
        m_keyMade[size_t(sourceRow)] = true;
    }
    return m_key[size_t(sourceRow)];
}

// Rebuilds m_rows from `candidates`, or from all source rows when it is null. Candidates must be
// ascending, since their order is kept and firstShownAtOrAfter() searches by halves. Callers wrap
// this in a model reset.
void OrderSearchFilter::select(const QList<int> *candidates)
{
    QList<int> rows;
    const int count = sourceModel() ? sourceModel()->rowCount() : 0;
    if (m_keys.prepare)
        m_keys.prepare();
    if (candidates) {
        rows.reserve(candidates->size());
        for (int r : *candidates)
            if (OrderSearch::matches(key(r), m_query))
                rows << r;
    } else {
        for (int r = 0; r < count; ++r)
            if (OrderSearch::matches(key(r), m_query))
                rows << r;
    }
    m_rows = std::move(rows);
    renumber();
}

void OrderSearchFilter::renumber()
{
    const int count = sourceModel() ? sourceModel()->rowCount() : 0;
    if (!m_filtering) {
        m_proxyOf.clear();
        return;
    }
    // Inverse of m_rows, with -1 for hidden rows: m_rows 1, 4, 7 over nine source rows gives -1,
    // 0, -1, -1, 1, -1, -1, 2, -1.
    m_proxyOf.assign(size_t(count), -1);
    for (int i = 0; i < m_rows.size(); ++i)
        m_proxyOf[size_t(m_rows.at(i))] = i;
}

void OrderSearchFilter::setFilterText(const QString &typed)
{
    const OrderSearch::Query next = OrderSearch::query(typed);
    // Compared after folding and trimming, so going from "smi" to "Smi " resets nothing and the
    // views keep their selection.
    if (next == m_query && m_filtering == !next.isEmpty())
        return;
    // Must be worked out before m_query is overwritten. From "smi" to "smit" only the shown rows
    // are looked through; from "smi" to "sma" all of them are.
    const bool narrowing = m_filtering && !next.isEmpty() && OrderSearch::narrows(next, m_query);
    beginResetModel();
    m_query = next;
    m_filtering = !next.isEmpty();
    if (!m_filtering) {
        m_rows.clear();
        renumber();
    } else if (narrowing) {
        const QList<int> shown = m_rows;
        select(&shown);
    } else {
        select(nullptr);
    }
    endResetModel();
}

int OrderSearchFilter::sourceRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_filtering ? m_rows.at(row) : row;
}

// Gives -1 both for a row outside the source and for one the filter hides; mapFromSource() turns
// either into an invalid index.
int OrderSearchFilter::proxyRow(int sourceRow) const
{
    if (!sourceModel() || sourceRow < 0 || sourceRow >= sourceModel()->rowCount())
        return -1;
    return m_filtering ? m_proxyOf[size_t(sourceRow)] : sourceRow;
}

QModelIndex OrderSearchFilter::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    const int row = sourceRow(proxyIndex.row());
    return row < 0 ? QModelIndex() : sourceModel()->index(row, proxyIndex.column());
}

QModelIndex OrderSearchFilter::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return {};
    const int row = proxyRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QModelIndex OrderSearchFilter::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    // The index carries only row and column; the source row is looked up when the index is mapped.
    return createIndex(row, column);
}

QModelIndex OrderSearchFilter::parent(const QModelIndex &) const
{
    return {};
}

int OrderSearchFilter::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !sourceModel())
        return 0;
    return m_filtering ? int(m_rows.size()) : sourceModel()->rowCount();
}

int OrderSearchFilter::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool OrderSearchFilter::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

int OrderSearchFilter::firstShownAtOrAfter(int sourceRow) const
{
    // With m_rows 1, 4, 7: source row 4 gives 1, row 5 gives 2, and row 8 gives 3, one past the
    // end.
    return int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), sourceRow) - m_rows.cbegin());
}

void OrderSearchFilter::sourceAboutToBeReset()
{
    beginResetModel();
}

void OrderSearchFilter::sourceReset()
{
    const int count = sourceModel()->rowCount();
    // All keys are dropped even when the row count is unchanged, since a row number may now stand
    // for another order.
    m_key.assign(size_t(count), {});
    m_keyMade.assign(size_t(count), false);
    // The text stays: the new rows are looked through for it.
    if (m_filtering)
        select(nullptr);
    else
        renumber();
    endResetModel();
    restartKeys();
}

void OrderSearchFilter::sourceRowsAboutToBeInserted(const QModelIndex &, int first, int last)
{
    // The whole block is announced, so sourceRowsInserted() has to show every new row, whether or
    // not it matches the text.
    const int at = m_filtering ? firstShownAtOrAfter(first) : first;
    beginInsertRows({}, at, at + last - first);
}

void OrderSearchFilter::sourceRowsInserted(const QModelIndex &, int first, int last)
{
    const int added = last - first + 1;
    m_key.insert(m_key.begin() + first, size_t(added), OrderSearch::Key{});
    m_keyMade.insert(m_keyMade.begin() + first, size_t(added), false);
    // Steps back to the first row without a key; rows further on that already have one cost only a
    // check.
    m_nextKey = qMin(m_nextKey, first);
    if (!m_keyTimer.isActive())
        m_keyTimer.start();
    if (m_filtering) {
        const int at = firstShownAtOrAfter(first);
        // Later rows shift before the new ones go in, or the new ones would be shifted as well.
        // Inserting source rows 3 and 4 into 1, 4, 7 gives 1, 6, 9 and then 1, 3, 4, 6, 9.
        for (int i = at; i < m_rows.size(); ++i)
            m_rows[i] += added;
        // Counting down while inserting at the same place leaves the block ascending.
        for (int r = last; r >= first; --r)
            m_rows.insert(at, r);
        renumber();
    }
    endInsertRows();
}

void OrderSearchFilter::sourceRowsAboutToBeRemoved(const QModelIndex &, int first, int last)
{
    if (!m_filtering) {
        beginRemoveRows({}, first, last);
        m_removing = true;
        return;
    }
    const int from = firstShownAtOrAfter(first);
    const int to = firstShownAtOrAfter(last + 1);
    // False when only hidden rows go: the views are told nothing, and the flag keeps
    // sourceRowsRemoved() from ending a removal that never began.
    m_removing = to > from;
    if (m_removing)
        beginRemoveRows({}, from, to - 1);
}

void OrderSearchFilter::sourceRowsRemoved(const QModelIndex &, int first, int last)
{
    const int removed = last - first + 1;
    m_key.erase(m_key.begin() + first, m_key.begin() + last + 1);
    m_keyMade.erase(m_keyMade.begin() + first, m_keyMade.begin() + last + 1);
    // Rows behind the gap move down, so an unchanged position would skip some: after removing 0 to
    // 99, old row 2050 is row 1950, below a position of 2000.
    m_nextKey = qMin(m_nextKey, first);
    if (m_filtering) {
        const int from = firstShownAtOrAfter(first);
        const int to = firstShownAtOrAfter(last + 1);
        m_rows.remove(from, to - from);
        // Needed even if no shown row went: removing source rows 2 and 3 turns 1, 4, 7 into 1, 2,
        // 5.
        for (int i = from; i < m_rows.size(); ++i)
            m_rows[i] -= removed;
        renumber();
    }
    if (m_removing)
        endRemoveRows();
    m_removing = false;
}

void OrderSearchFilter::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QList<int> &roles)
{
    // Only marks the keys as outdated; key() makes them again when next asked. Which rows are
    // shown does not change here.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
        m_keyMade[size_t(r)] = false;
    if (!m_filtering) {
        Q_EMIT dataChanged(index(topLeft.row(), topLeft.column()), index(bottomRight.row(), bottomRight.column()),
                           roles);
        return;
    }
    // The changed source rows become one unbroken run of shown rows: 3 to 8 with m_rows 1, 4, 7
    // gives proxy rows 1 to 2. If all of them are hidden, no signal is sent.
    const int from = firstShownAtOrAfter(topLeft.row());
    const int to = firstShownAtOrAfter(bottomRight.row() + 1);
    if (to > from)
        Q_EMIT dataChanged(index(from, topLeft.column()), index(to - 1, bottomRight.column()), roles);
}
