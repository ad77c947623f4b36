#pragma once

#include <QTreeWidget>

struct ResultSet;

// The order editor's list of the order's changes, newest first: when, who from which desk, what
// (the field, or the order or extra added or removed) and the values before and after.
class OrderHistoryList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit OrderHistoryList(QWidget *parent = nullptr);

    void showRows(const ResultSet &rows);
};
