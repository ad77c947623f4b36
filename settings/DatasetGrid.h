#pragma once

#include "settings/GridColumns.h"

#include <QTableView>

class Dataset;
class ErrorSink;
class GridCursor;

// A grid over a dataset that follows its cursor: selecting a row moves the dataset there (which
// posts a changed row first), and a cursor moved by code selects the grid's row. Errors of the
// dataset (a refused value, a failed post) go to the error sink.
class DatasetGrid : public QTableView
{
    Q_OBJECT
public:
    DatasetGrid(Dataset &dataset, QList<GridColumn> columns, ErrorSink &errors, QWidget *parent = nullptr);

    Dataset &dataset() const { return m_columns->dataset(); }
    GridColumns *columns() const { return m_columns; }
    // Hands the text of an open cell editor to the dataset, as leaving the cell would.
    void commitPendingEdit();

private:
    GridCursor *m_cursor;
    GridColumns *m_columns;
    ErrorSink &m_errors;
};
