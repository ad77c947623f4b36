#pragma once

#include "frontdesk/Housekeeping.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class Clock;
class Database;
struct ResultSet;

// One line of the day's sheet: a stay that arrives, leaves or stays in the house that day, or a
// dirty room without a stay.
struct SheetRow
{
    enum class Kind { Departure, InHouse, Arrival, Vacant };

    Kind kind = Kind::Vacant;
    qlonglong orderId = 0;   // 0 for a vacant room
    qlonglong roomId = 0;
    QString room;
    QString guest;
    QString phone;
    int nights = 0;
    QString status;
    qint64 totalCents = 0;
    qint64 paidCents = 0;
    QDate checkin;
    QDate checkout;

    qint64 balanceCents() const { return totalCents - paidCents; }
    // "Arrival", "Departure", "In house", "Vacant".
    static QString kindText(Kind kind);
};

// A room of the property with its housekeeping state and the first arrival on or after the day.
struct SheetRoom
{
    RoomHousekeeping housekeeping;
    QDate nextArrival;
};

// The front desk's day: its stays by room, and every room of the property with its state.
class ArrivalsSheet
{
    Q_DECLARE_TR_FUNCTIONS(ArrivalsSheet)
public:
    ArrivalsSheet() = default;
    // Reads the rows of ArrivalsStatements::sheet().
    static ArrivalsSheet read(const QDate &day, const ResultSet &rs);

    const QDate &day() const { return m_day; }
    const QList<SheetRow> &rows() const { return m_rows; }
    const QList<SheetRoom> &rooms() const { return m_rooms; }
    QString checkinTime() const { return m_checkinTime; }   // the property's check-in time ("14:00"), or empty

    bool hasRoom(qlonglong roomId) const { return m_roomIndex.contains(roomId); }
    // The room's state (a room that is not the property's is clean, never stored).
    RoomHousekeeping housekeeping(qlonglong roomId) const;
    // Takes a room's state as stored after a change.
    void setHousekeeping(const RoomHousekeeping &room);

    // The rooms to clean that day: the dirty ones, the soonest next arrival first (rooms without
    // one last), otherwise by room.
    QList<SheetRoom> cleaningList() const;
    // Cents as an amount with two decimals ("1234.50", "-20.00").
    static QString amountText(qint64 cents);
    // When the room's next guest arrives: the day and the property's check-in time, or a dash.
    QString arrivalText(const SheetRoom &room) const;

private:
    QDate m_day;
    QList<SheetRow> m_rows;
    QList<SheetRoom> m_rooms;
    QHash<qlonglong, int> m_roomIndex;
    QString m_checkinTime;
};

namespace ArrivalsStatements {

// The whole sheet in one select: a row per room of the property (part 0: its housekeeping row,
// next arrival and the property's check-in time) and a row per stay of `day` (part 1: check-in on
// or before, check-out on or after; cancelled, declined and no-show orders hold no room), by
// room title, the room's row before its stays, departures before stays in the house before
// arrivals. Amounts at full precision.
QString sheet(const Database &db, const QString &hid, const QDate &day);

}   // namespace ArrivalsStatements

// Loads the sheet of a day for one property. The rooms whose guests checked out by then turn
// dirty in the same round trip (Housekeeping::markDirty).
class ArrivalsSheetStore
{
public:
    ArrivalsSheetStore(Database &db, QString hid, const Clock &clock);

    // One round trip. Throws VelmorError.
    ArrivalsSheet load(const QDate &day);

private:
    Database &m_db;
    QString m_hid;
    const Clock &m_clock;
};
