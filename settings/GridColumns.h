#pragma once

#include <QAbstractProxyModel>
#include <QList>
#include <QString>

#include <functional>

class Dataset;

// How a grid shows one field of its dataset.
struct GridColumn
{
    enum Kind { Text, Masked, YesNo };

    QString field;
    QString header;   // empty: the field name
    bool readOnly = false;
    Kind kind = Text;
    // A read-only text made from the row (its `field` is the one whose changes change it).
    std::function<QString(const Dataset &, int row)> text = {};
};

// The columns of a dataset that a grid shows, in the grid's order and with the grid's headers.
// Masked columns show one "*" per character; yes/no columns are check boxes (grey while empty).
// The field list of a dataset may change whenever it is opened, so the columns are looked up
// by name again on every reset.
class GridColumns : public QAbstractProxyModel
{
    Q_OBJECT
public:
    GridColumns(Dataset &dataset, QList<GridColumn> columns, QObject *parent = nullptr);

    Dataset &dataset() const { return *m_dataset; }
    const GridColumn &column(int proxyColumn) const { return m_columns.at(proxyColumn); }
    int columnOf(const QString &field) const;   // -1 when the grid has no such column

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void mapColumns();

    Dataset *m_dataset;
    QList<GridColumn> m_columns;
    QList<int> m_source;   // dataset column of each grid column (-1: not in the result)
};
