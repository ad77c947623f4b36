#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class Clock;
class Database;
class Dialogs;
struct ResultSet;

// What a room needs before the next guest: a room turns dirty when a stay in it checks out, and
// staff set it clean, then inspected. A room without a stored row is clean.
namespace Housekeeping {

enum class State { Clean, Dirty, Inspected };

// The word a state is stored and shown as: "clean", "dirty", "inspected".
QString word(State state);
// The state of a stored word; nothing for any other text.
std::optional<State> fromWord(const QString &word);

// A check-out turns its room dirty when the sheet or the calendar is loaded on or after its day,
// for a day shown: the check-outs from `kCatchUpDays` - 1 days before today up to the last day
// shown, never later than today. A desk left alone over a weekend still finds those rooms dirty;
// the check-outs of the years before the rooms had a state turn nothing.
inline constexpr int kCatchUpDays = 7;
struct CheckOutSpan
{
    QDate first;
    QDate last;
    bool isEmpty() const { return !first.isValid() || !last.isValid() || last < first; }
};
CheckOutSpan checkOutSpan(const QDate &lastDayShown, const QDate &today);

// The write that turns rooms dirty for the check-outs of `span` that they have not seen yet,
// at `now`: a room's stay that checks out after the last check-out its row has applied. Running
// it again changes nothing. Empty when the span is.
QString markDirty(const Database &db, const QString &hid, const CheckOutSpan &span, const QDateTime &now);

}   // namespace Housekeeping

// One room's state as loaded, with the stored row's details.
struct RoomHousekeeping
{
    qlonglong roomId = 0;
    QString title;
    Housekeeping::State state = Housekeeping::State::Clean;
    bool stored = false;   // the room has a row (otherwise it is clean by default)
    QDate checkedOut;      // the last check-out applied to it
    QString changedBy;     // empty where a check-out set the state
    QDateTime changedAt;

    // Reads the columns `state`, `checked_out`, `changed_by` and `changed_at` of a row of `rs`.
    static RoomHousekeeping read(const ResultSet &rs, int row);
};

// Sets rooms' states for one property. Two desks on one room: a change is written over the
// state this desk loaded only; when another desk changed it meanwhile, the user sees both and
// chooses whose stays.
class HousekeepingStore
{
    Q_DECLARE_TR_FUNCTIONS(HousekeepingStore)
public:
    // `author`: who the changes are recorded for (the manager's e-mail).
    HousekeepingStore(Database &db, QString hid, const Clock &clock, Dialogs &dialogs, QString author);

    // Sets the room to `state` over `loaded`; returns the room as stored afterwards (this desk's
    // state, or the other desk's when the user keeps it). Throws VelmorError.
    RoomHousekeeping set(const RoomHousekeeping &loaded, Housekeeping::State state);

private:
    // The stored row after a write that found the room changed (nothing: no row).
    std::optional<RoomHousekeeping> update(const RoomHousekeeping &over, const RoomHousekeeping &mine, bool &written);
    bool insert(const RoomHousekeeping &mine);
    QString rowStatement(qlonglong roomId) const;

    Database &m_db;
    QString m_hid;
    const Clock &m_clock;
    Dialogs &m_dialogs;
    QString m_author;
};
