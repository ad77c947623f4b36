#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>

class Dataset;

// What a column of the order list shows.
struct OrderColumn
{
    enum class Kind { Text, Date, Balance, Room, Rating, Card, Status };
    enum class Style { Grid, Bold15, Regular15, Regular13 };

    const char *caption;
    const char *field;
    Kind kind;
    Style style;
    int width;                 // share of the grid's width
    Qt::Alignment alignment;   // of the cell's text
    bool wrap;
    bool captionCentred;
};

// Sums of the list shown in its footer.
struct OrderTotals
{
    int count = 0;
    double total = 0;
    double paid = 0;
};

// The order list as the grid shows it: the columns of `columns()` over the rows of the orders
// dataset, read only. Each cell's text, font, alignment and row colour come from here; the
// room title is looked up in the room types.
class OrderGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Customer,
        Rating,
        CC,
        CheckIn,
        CheckOut,
        Price,
        Nights,
        Total,
        Paid,
        Balance,
        Room,
        Address,
        Comment,
        Referral,
        ID,
        Staff,
        InvoiceNr,
        StatusColumn,
        ColumnCount
    };
    // The value behind a cell, for the drawn columns.
    static constexpr int RawRole = Qt::UserRole + 1;

    OrderGridModel(Dataset &orders, Dataset &rooms, const QFont &gridFont, QObject *parent = nullptr);

    static const OrderColumn &column(int index);
    Dataset &orders() const { return m_orders; }

    // The balance text: total minus paid in general form; empty when either is empty; the
    // grid's own text when the values cannot be read.
    static QString balanceText(const QVariant &total, const QVariant &paid, const QString &fallback);
    // The footer's whole-number format: rounded, no decimals.
    static QString wholeNumber(double value);
    static OrderTotals totals(const Dataset &orders);

    QColor rowColor(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QVariant raw(int row, int column) const;
    QString text(int row, int column) const;
    QString roomTitle(const QVariant &roomId) const;
    void mapFields();
    void roomsChanged();

    Dataset &m_orders;
    Dataset &m_rooms;
    QList<int> m_fieldOf;   // dataset field index per column (-1: not selected)
    QFont m_fonts[4];
    mutable QHash<qlonglong, QString> m_roomTitles;
    mutable bool m_roomsDirty = true;
};
