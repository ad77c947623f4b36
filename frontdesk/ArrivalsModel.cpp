/*
 * Presents an arrivals sheet as a flat table for a view, with housekeeping as its one editable
 * column. setSheet() replaces all the rows, while roomChanged() updates a single room. An edit
 * does not change the sheet: setData() only announces the choice through housekeepingChosen, and
 * the table shows the new state once roomChanged() or setSheet() brings it in.
 */
#include "frontdesk/ArrivalsModel.h"

namespace {

// The order must follow the column enum, as headerData() uses the column number as the index. The
// strings are only marked for translation here and are translated when asked for, so they follow
// the language in use.
const char *const kCaptions[ArrivalsModel::ColumnCount] = {
    QT_TRANSLATE_NOOP("ArrivalsModel", "Room"),        QT_TRANSLATE_NOOP("ArrivalsModel", "Guest"),
    QT_TRANSLATE_NOOP("ArrivalsModel", "Phone"),       QT_TRANSLATE_NOOP("ArrivalsModel", "Stay"),
    QT_TRANSLATE_NOOP("ArrivalsModel", "Nights"),      QT_TRANSLATE_NOOP("ArrivalsModel", "Status"),
    QT_TRANSLATE_NOOP("ArrivalsModel", "Total"),       QT_TRANSLATE_NOOP("ArrivalsModel", "Paid"),
    QT_TRANSLATE_NOOP("ArrivalsModel", "Balance due"), QT_TRANSLATE_NOOP("ArrivalsModel", "Housekeeping")};

bool isAmount(int column)
{
    return column == ArrivalsModel::Nights || column == ArrivalsModel::Total || column == ArrivalsModel::Paid
        || column == ArrivalsModel::Balance;
}

}   // namespace

void ArrivalsModel::setSheet(ArrivalsSheet sheet)
{
    beginResetModel();
    m_sheet = std::move(sheet);
    endResetModel();
}

// The sheet is updated before the signals go out, because views read the new value in response.
// The loop runs through to the end, as a room can stand in more than one row, for instance with a
// departure and an arrival.
void ArrivalsModel::roomChanged(const RoomHousekeeping &room)
{
    m_sheet.setHousekeeping(room);
    for (int r = 0; r < rowCount(); ++r)
        if (m_sheet.rows().at(r).roomId == room.roomId)
            Q_EMIT dataChanged(index(r, HousekeepingColumn), index(r, HousekeepingColumn));
}

QString ArrivalsModel::summary() const
{
    // Indexed by the row's kind, so the kinds must stay within 0 to 3; a fifth one needs a larger
    // array. Vacant rows are counted but not mentioned in the text.
    int counts[4] = {};
    for (const SheetRow &row : m_sheet.rows())
        ++counts[int(row.kind)];
    return tr("%n arrival(s)", nullptr, counts[int(SheetRow::Kind::Arrival)]) + QStringLiteral(", ")
        + tr("%n departure(s)", nullptr, counts[int(SheetRow::Kind::Departure)]) + QStringLiteral(", ")
        + tr("%n in house", nullptr, counts[int(SheetRow::Kind::InHouse)]) + QStringLiteral(", ")
        + tr("%n room(s) to clean", nullptr, int(m_sheet.cleaningList().size()));
}

int ArrivalsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_sheet.rows().size());
}

int ArrivalsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ArrivalsModel::text(const SheetRow &row, int column) const
{
    // A vacant room has no stay, so its nights and amounts are left blank instead of showing
    // zeros.
    const bool vacant = row.kind == SheetRow::Kind::Vacant;
    switch (column) {
    case Room: return row.room;
    case Guest: return row.guest;
    case Phone: return row.phone;
    case Stay: return SheetRow::kindText(row.kind);
    case Nights: return vacant ? QString() : QString::number(row.nights);
    case Status: return row.status;
    case Total: return vacant ? QString() : ArrivalsSheet::amountText(row.totalCents);
    case Paid: return vacant ? QString() : ArrivalsSheet::amountText(row.paidCents);
    case Balance: return vacant ? QString() : ArrivalsSheet::amountText(row.balanceCents());
    case HousekeepingColumn: return Housekeeping::word(m_sheet.housekeeping(row.roomId).state);
    default: return {};
    }
}

QVariant ArrivalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const SheetRow &r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The editor starts from the same word the cell shows, and setData() reads such a word back
    // through fromWord().
    case Qt::EditRole: return text(r, index.column());
    case Qt::TextAlignmentRole:
        return int(isAmount(index.column()) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        if (index.column() != HousekeepingColumn)
            return {};
        const RoomHousekeeping room = m_sheet.housekeeping(r.roomId);
        // No stored state counts as clean. A stored state without a user's name is worded as set
        // by a check-out.
        if (!room.stored)
            return tr("Clean (never set)");
        const QString at = room.changedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        return room.changedBy.isEmpty()
            ? tr("Dirty since a check-out, %1").arg(at)
            : tr("Set %1 by %2, %3").arg(Housekeeping::word(room.state), room.changedBy, at);
    }
    default: return {};
    }
}

bool ArrivalsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != HousekeepingColumn)
        return false;
    const std::optional<Housekeeping::State> state = Housekeeping::fromWord(value.toString());
    // An unknown word or the state the room already has is refused, so choosing the same state
    // again sends no signal.
    if (!state || *state == m_sheet.housekeeping(row(index.row()).roomId).state)
        return false;
    Q_EMIT housekeepingChosen(index.row(), *state);
    return true;
}

QVariant ArrivalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return tr(kCaptions[section]);
}

Qt::ItemFlags ArrivalsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A room of the property has a state to set; a stay in a room that is gone has none.
    if (index.column() == HousekeepingColumn && m_sheet.hasRoom(row(index.row()).roomId))
        f |= Qt::ItemIsEditable;
    return f;
}
