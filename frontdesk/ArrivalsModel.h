#pragma once

#include "frontdesk/ArrivalsSheet.h"

#include <QAbstractTableModel>

// The day's sheet as its grid shows it: one line per row of the sheet, the room's housekeeping
// word in the last column. That column is where staff choose a room's state: a value set there
// is handed on (housekeepingChosen) and shown once the window has stored it (roomChanged).
class ArrivalsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Room, Guest, Phone, Stay, Nights, Status, Total, Paid, Balance, HousekeepingColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setSheet(ArrivalsSheet sheet);
    const ArrivalsSheet &sheet() const { return m_sheet; }
    const SheetRow &row(int row) const { return m_sheet.rows().at(row); }
    // Shows a room's state as stored, in every line of the room.
    void roomChanged(const RoomHousekeeping &room);

    // A line counted by kind, for the window's summary: "2 arrivals, 1 departure, 3 in house".
    QString summary() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void housekeepingChosen(int row, Housekeeping::State state);

private:
    QString text(const SheetRow &row, int column) const;

    ArrivalsSheet m_sheet;
};
