/*
 * Presents the orders dataset as a fixed set of grid columns without copying any order rows. A
 * static table says how a column is found, formatted and styled; the model resolves it to dataset
 * field indexes, reads the raw value on request and derives the cell text by the column's kind.
 * Dataset signals are passed on with unchanged row numbers, so a row here and a row in the dataset
 * are the same number. Room titles come from a second dataset through a cache that is rebuilt at
 * the first lookup after that dataset changed.
 */
#include "orders/OrderGridModel.h"

#include "data/Dataset.h"
#include "platform/Money.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QDate>
#include <QPalette>

#include <cmath>

namespace {

using Kind = OrderColumn::Kind;
using Style = OrderColumn::Style;
constexpr Qt::Alignment kCentred = Qt::AlignCenter;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Entries are indexed directly by the Column enum, so both must keep the same order; an entry out
// of place would still compile and show the wrong data. The captions are only marked for
// translation here and translated in headerData(). The widths are relative: they add up to 1358,
// and the view scales them to its viewport.
const OrderColumn kColumns[OrderGridModel::ColumnCount] = {
    {QT_TRANSLATE_NOOP("OrderGridModel", "Customer"), "name", Kind::Text, Style::Bold15, 119, kLeft, true, false},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Rating"), "rating", Kind::Rating, Style::Grid, 61, kLeft, false, true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "CC"), "cc", Kind::Card, Style::Grid, 59, kLeft, false, true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Check-In"), "checkin", Kind::Date, Style::Regular15, 76, kCentred, false,
     true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Check-Out"), "checkout", Kind::Date, Style::Regular15, 85, kCentred, false,
     true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Price"), "price", Kind::Text, Style::Regular15, 42, kCentred, false, true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Nights"), "nights", Kind::Text, Style::Regular15, 53, kCentred, false, true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Total"), "total", Kind::Text, Style::Bold15, 57, kCentred, false, true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Paid"), "prepay", Kind::Text, Style::Regular15, 49, kCentred, false, true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Balance"), "balance", Kind::Balance, Style::Bold15, 67, kCentred, false,
     true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Room"), "room_id", Kind::Room, Style::Regular15, 127, kLeft, false, false},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Address"), "address", Kind::Text, Style::Regular13, 122, kLeft, true, false},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Comment"), "comment", Kind::Text, Style::Regular13, 135, kLeft, true, false},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Referral"), "referral", Kind::Text, Style::Bold15, 75, kLeft, false, false},
    {QT_TRANSLATE_NOOP("OrderGridModel", "ID"), "referral_order_id", Kind::Text, Style::Regular13, 68, kCentred, false,
     false},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Staff"), "staff", Kind::Text, Style::Grid, 53, kCentred, true, true},
    {QT_TRANSLATE_NOOP("OrderGridModel", "Invoice Nr"), "invoice", Kind::Text, Style::Bold15, 78, kCentred, false,
     true},
    {QT_TRANSLATE_NOOP("OrderGridModel", ""), "status", Kind::Status, Style::Grid, 32, kLeft, false, false},
};

// Zero is not empty: a paid amount of 0 still gives a balance, while a null or an empty string
// leaves the cell blank.
bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty());
}

}   // namespace

OrderGridModel::OrderGridModel(Dataset &orders, Dataset &rooms, const QFont &gridFont, QObject *parent)
    : QAbstractTableModel(parent), m_orders(orders), m_rooms(rooms)
{
    // The array is indexed by the Style values and has one slot for each, so a new style needs a
    // larger array and a line here.
    m_fonts[int(Style::Grid)] = gridFont;
    m_fonts[int(Style::Bold15)] = openSans(15, true);
    m_fonts[int(Style::Regular15)] = openSans(15);
    m_fonts[int(Style::Regular13)] = openSans(13);
    mapFields();

    // Every change of the dataset is a change of whole rows here: the balance follows two fields.
    connect(&orders, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // Fields may sit at other positions after a reset, so they are mapped again before
    // endResetModel() lets the views read cells.
    connect(&orders, &QAbstractItemModel::modelReset, this, [this] {
        mapFields();
        endResetModel();
    });
    // Views must hear the begin call before the dataset changes its rows and the end call after
    // it, hence the about-to signal and its finished counterpart.
    connect(&orders, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(&orders, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&orders, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
    connect(&orders, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // The incoming columns are dataset field numbers, not grid columns, so only the rows are taken
    // over.
    connect(&orders, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        Q_EMIT dataChanged(index(from.row(), 0), index(to.row(), ColumnCount - 1));
    });

    connect(&rooms, &QAbstractItemModel::modelReset, this, &OrderGridModel::roomsChanged);
    connect(&rooms, &QAbstractItemModel::rowsInserted, this, &OrderGridModel::roomsChanged);
    connect(&rooms, &QAbstractItemModel::rowsRemoved, this, &OrderGridModel::roomsChanged);
    connect(&rooms, &QAbstractItemModel::dataChanged, this, &OrderGridModel::roomsChanged);
}

const OrderColumn &OrderGridModel::column(int index)
{
    return kColumns[index];
}

// Fills the list in table order, so the position in it equals the column number and lookups need
// no search.
void OrderGridModel::mapFields()
{
    m_fieldOf.clear();
    for (const OrderColumn &c : kColumns)
        m_fieldOf << m_orders.fieldIndex(QLatin1String(c.field));
}

// Only marks the cache; the titles are read again when a room cell next asks for one. An empty
// list has no cells to announce.
void OrderGridModel::roomsChanged()
{
    m_roomsDirty = true;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, Room), index(rowCount() - 1, Room));
}

QString OrderGridModel::roomTitle(const QVariant &roomId) const
{
    if (isEmptyValue(roomId))
        return {};
    // One pass over the rooms serves the lookups that follow, instead of a search per painted
    // cell. This happens inside a const method, which is why the cache and its flag are mutable.
    if (m_roomsDirty) {
        m_roomTitles.clear();
        for (int r = 0; r < m_rooms.recordCount(); ++r) {
            const QVariant id = m_rooms.value(r, QStringLiteral("room_id"));
            // The first row wins when an id occurs twice, and rows without an id are left out.
            if (!isEmptyValue(id) && !m_roomTitles.contains(id.toLongLong()))
                m_roomTitles.insert(id.toLongLong(), m_rooms.text(r, QStringLiteral("title")));
        }
        m_roomsDirty = false;
    }
    // An id that no room row carries gives an empty string.
    return m_roomTitles.value(roomId.toLongLong());
}

QString OrderGridModel::balanceText(const QVariant &total, const QVariant &paid, const QString &fallback)
{
    if (isEmptyValue(total) || isEmptyValue(paid))
        return {};
    bool totalOk = false, paidOk = false;
    const std::optional<qint64> t = Money::toCents(total.toDouble(&totalOk));
    const std::optional<qint64> p = Money::toCents(paid.toDouble(&paidOk));
    if (!totalOk || !paidOk || !t || !p)
        return fallback;
    // Subtracting whole cents keeps binary fractions out of the result: total 100.30 and paid
    // 20.10 give 10030 - 2010 = 8020 cents, that is 80.20. An overpaid order comes out negative.
    return Dataset::displayText(QVariant(Money::fromCents(*t - *p)));
}

QString OrderGridModel::wholeNumber(double value)
{
    const double rounded = std::round(value);
    // Halves round away from zero, so 2.5 gives 3. A value such as -0.4 rounds to negative zero,
    // which would print with a minus sign; it compares equal to 0 and is replaced.
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

OrderTotals OrderGridModel::totals(const Dataset &orders)
{
    OrderTotals t;
    t.count = orders.recordCount();
    const int total = orders.fieldIndex(QStringLiteral("total"));
    const int paid = orders.fieldIndex(QStringLiteral("prepay"));
    // Without both fields the count is still valid and both sums stay 0.
    if (total < 0 || paid < 0)
        return t;
    for (int r = 0; r < t.count; ++r) {
        t.total += orders.data(orders.index(r, total), Qt::EditRole).toDouble();
        t.paid += orders.data(orders.index(r, paid), Qt::EditRole).toDouble();
    }
    return t;
}

QColor OrderGridModel::rowColor(int row) const
{
    return row % 2 == 0 ? Colors::peach : QApplication::palette().color(QPalette::Midlight);
}

QVariant OrderGridModel::raw(int row, int column) const
{
    const int f = m_fieldOf.value(column, -1);
    if (f < 0)
        return {};
    return m_orders.data(m_orders.index(row, f), Qt::EditRole);
}

QString OrderGridModel::text(int row, int column) const
{
    const OrderColumn &c = kColumns[column];
    switch (c.kind) {
    // These cells are drawn by the delegate from RawRole, so they have no text.
    case Kind::Rating:
    case Kind::Card:
    case Kind::Status: return {};
    case Kind::Date: {
        const QVariant v = raw(row, column);
        return isEmptyValue(v) ? QString() : v.toDate().toString(QStringLiteral("MM.dd"));
    }
    // The balance is computed from the two amounts; the dataset's own balance field is only the
    // fallback for unreadable ones.
    case Kind::Balance: return balanceText(raw(row, Total), raw(row, Paid), Dataset::displayText(raw(row, column)));
    case Kind::Room: return roomTitle(raw(row, column));
    case Kind::Text: break;
    }
    return Dataset::displayText(raw(row, column));
}

int OrderGridModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_orders.rowCount();
}

int OrderGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OrderGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const OrderColumn &c = kColumns[index.column()];
    switch (role) {
    case Qt::DisplayRole: return text(index.row(), index.column());
    case RawRole: return raw(index.row(), index.column());
    case Qt::FontRole: return m_fonts[int(c.style)];
    case Qt::TextAlignmentRole: return int(c.alignment);
    case Qt::BackgroundRole: return rowColor(index.row());
    default: return {};
    }
}

QVariant OrderGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    const OrderColumn &c = kColumns[section];
    switch (role) {
    case Qt::DisplayRole: return tr(c.caption);
    case Qt::TextAlignmentRole: return int(c.captionCentred ? kCentred : kLeft);
    case Qt::ToolTipRole: return section == Referral ? tr("Customer refferer") : QVariant();
    default: return {};
    }
}

Qt::ItemFlags OrderGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
