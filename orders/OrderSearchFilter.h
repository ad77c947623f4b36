#pragma once

#include "orders/OrderSearch.h"

#include <QAbstractProxyModel>
#include <QList>
#include <QTimer>

#include <functional>
#include <vector>

// The rows of a flat table model that a typed text finds (OrderSearch), in their order. Each
// row's key is made once: in idle time after the rows came (a few thousand rows per turn of the
// event loop, so the window keeps painting), or when a text is looked for first, whichever
// comes first; a row's key is made again after the row changed. A text typed further looks only
// at the rows found before. A new text replaces the shown rows at once
// (a reset: cheaper for a view than thousands of removed ranges). Rows the source adds while a
// text is set are shown whatever they hold: they are the user's own new rows. A row that changes
// keeps its place until the next text.
class OrderSearchFilter : public QAbstractProxyModel
{
    Q_OBJECT
public:
    struct KeySource
    {
        std::function<void()> prepare;   // before a run of keyOf calls (look the columns up)
        std::function<OrderSearch::Key(int sourceRow)> keyOf;
    };

    explicit OrderSearchFilter(KeySource keys, QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // Shows the rows `typed` finds; every row for an empty text.
    void setFilterText(const QString &typed);
    bool isFiltering() const { return m_filtering; }
    // Whether every row's key is made (the idle work is done).
    bool keysMade() const { return m_nextKey >= int(m_keyMade.size()); }
    const OrderSearch::Query &query() const { return m_query; }

    // Row numbers between the two models (-1: none, or a hidden row).
    int sourceRow(int row) const;
    int proxyRow(int sourceRow) const;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;

private:
    const OrderSearch::Key &key(int sourceRow);
    void makeSomeKeys();
    void restartKeys();
    // The shown rows for the query: out of `candidates` (every row when null).
    void select(const QList<int> *candidates);
    void renumber();
    int firstShownAtOrAfter(int sourceRow) const;

    void sourceAboutToBeReset();
    void sourceReset();
    void sourceRowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    KeySource m_keys;
    std::vector<OrderSearch::Key> m_key;   // per source row
    std::vector<bool> m_keyMade;
    int m_nextKey = 0;   // the idle work has made the keys of the rows before it
    QTimer m_keyTimer;
    OrderSearch::Query m_query;
    bool m_filtering = false;
    QList<int> m_rows;            // the shown source rows, while filtering
    std::vector<int> m_proxyOf;   // per source row: its row here, or -1
    bool m_removing = false;
    QList<QMetaObject::Connection> m_connections;
};
