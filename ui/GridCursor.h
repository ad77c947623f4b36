#pragma once

#include <QObject>

#include <functional>

class Dataset;
class ErrorSink;
class QAbstractItemView;

// Keeps a grid's current row and a dataset's cursor together (the grid's rows are the dataset's
// rows). The grid selects the dataset's current row whenever the cursor moves or the rows
// change; a row chosen in the grid moves the cursor there, which posts a changed row first, and
// when the dataset refuses to leave its row the grid goes back to it. While the dataset adds,
// removes or reloads rows the grid moves its current row by itself: that is no choice of the
// user's, and nothing is posted then.
//
// Make it before the grid's model exists, so that it hears of the dataset's changes first; then
// attach() the grid once the model is set.
class GridCursor : public QObject
{
    Q_OBJECT
public:
    GridCursor(Dataset &dataset, ErrorSink &errors, QObject *parent = nullptr);

    // `column` gives the column of the index made current (none: the grid's current column).
    void attach(QAbstractItemView *view, std::function<int()> column = {});
    // For a grid that shows some of the dataset's rows: the grid's row of a dataset row (-1 when
    // it is not shown) and the dataset's row of a grid row. Set before attach().
    void setRowMap(std::function<int(int)> toView, std::function<int(int)> toDataset);

    // Moves the cursor to `row` as the user's choice. False when the dataset stays where it was
    // (its changed row was refused, reported to the error sink).
    bool moveTo(int row);
    // Selects the dataset's current row in the grid (nothing when it has none).
    void follow();

private:
    void rowChosen(int row);
    void changed();

    Dataset &m_dataset;
    ErrorSink &m_errors;
    QAbstractItemView *m_view = nullptr;
    std::function<int()> m_column;
    std::function<int(int)> m_toView;
    std::function<int(int)> m_toDataset;
    bool m_changing = false;
    bool m_following = false;
};
