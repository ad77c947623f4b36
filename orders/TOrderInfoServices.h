#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

class Dataset;
class ErrorSink;
class GridCursor;
class HeadingProxy;
class QLabel;
class QTableView;

// Cells of the extras grid: the extra's title in the "Service" column (chosen from a list of
// the property's extras), the price as currency.
class ServiceDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ServiceDelegate(Dataset &services, Dataset &extras, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    QString titleOf(const QVariant &serviceId) const;

Q_SIGNALS:
    // The list of a "Service" cell closed and its choice is in the row.
    void serviceChosen();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QString fieldOf(const QModelIndex &index) const;

    Dataset &m_services;
    Dataset &m_extras;
};

// The extras of the order (UniQuery5) with the sum of their prices in the footer.
class ServicesGrid : public QWidget
{
    Q_OBJECT
public:
    ServicesGrid(Dataset &services, Dataset &extras, ErrorSink &errors, QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }
    ServiceDelegate *delegate() const { return m_delegate; }
    QString footerText() const;
    // The view column showing a field of the services row (-1 when absent).
    int columnOf(const QString &field) const;

private:
    void arrangeColumns();
    void updateFooter();

    Dataset &m_services;
    ErrorSink &m_errors;
    GridCursor *m_cursor;
    HeadingProxy *m_proxy;
    ServiceDelegate *m_delegate;
    QTableView *m_view;
    QWidget *m_footer;
    QLabel *m_sum;
};
