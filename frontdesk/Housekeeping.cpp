/*
 * Turns rooms dirty after check-outs and stores the states staff choose, both in
 * room_housekeeping. The column checked_out ties the two together: markDirty() acts only on a
 * check-out later than it, and set() moves it to today or beyond, so a state set by hand is not
 * undone by the same day's check-outs at the next load. set() locks nothing: it inserts a missing
 * row or updates one that still has the state this desk saw, and asks the user when another desk
 * was quicker.
 */
#include "frontdesk/Housekeeping.h"

#include "data/Database.h"
#include "data/OrderStatus.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/VelmorError.h"

#include <QVariant>

namespace Housekeeping {

// These words are what the table stores as well as what staff see, so they are not translated.
// Changing one would make fromWord() miss the rows already stored, and markDirty() has 'dirty'
// written into its statement.
QString word(State state)
{
    switch (state) {
    case State::Clean: return QStringLiteral("clean");
    case State::Dirty: return QStringLiteral("dirty");
    case State::Inspected: return QStringLiteral("inspected");
    }
    return {};
}

// The match is exact, including case; an empty or unknown text gives no state and leaves the
// default to the caller.
std::optional<State> fromWord(const QString &text)
{
    for (State s : {State::Clean, State::Dirty, State::Inspected})
        if (text == word(s))
            return s;
    return std::nullopt;
}

CheckOutSpan checkOutSpan(const QDate &lastDayShown, const QDate &today)
{
    if (!lastDayShown.isValid() || !today.isValid())
        return {};
    // Today counts as one of the days: if kCatchUpDays were 3 and today the 10th, the span would
    // start on the 8th. It ends no later than today, so looking at tomorrow's sheet does not make
    // rooms dirty in advance. A day shown before the start gives a span that no check-out fits.
    return {today.addDays(1 - kCatchUpDays), qMin(lastDayShown, today)};
}

QString markDirty(const Database &db, const QString &hid, const CheckOutSpan &span, const QDateTime &now)
{
    if (span.isEmpty())
        return {};
    // One row per room with a check-out in the span, its last one; a room whose row has already
    // applied that day (or a later one, or had its state set by hand that day) keeps its state.
    // The assignments read the stored `checked_out`, so it is assigned last.
    const QString newer =
        QStringLiteral("VALUES(checked_out) > COALESCE(room_housekeeping.checked_out, DATE '1000-01-01')");
    // Take a room stored clean with checked_out the 3rd and a guest leaving on the 5th: the 5th is
    // newer, so it turns dirty and the mark moves to the 5th. At the next load the 5th is no
    // longer newer and the state stays. COALESCE is needed because a comparison with NULL is not
    // true, and a row without a mark would never turn dirty. A NULL changed_by is how changeText()
    // recognizes a check-out.
    const QString shape =
        QStringLiteral("INSERT INTO room_housekeeping (room_id, hotel_id, state, checked_out, changed_by, changed_at) "
                       "SELECT orders.room_id, room.hotel_id, 'dirty', MAX(orders.checkout), NULL, ? "
                       "FROM orders JOIN room ON room.room_id = orders.room_id AND room.hotel_id = orders.hotel_id "
                       "WHERE orders.hotel_id = ? AND orders.checkout >= ? AND orders.checkout <= ? AND ")
        + OrderStatuses::holdsRoomCondition()
        + QStringLiteral(" GROUP BY orders.room_id, room.hotel_id ON DUPLICATE KEY UPDATE "
                         "state = IF(%1, 'dirty', room_housekeeping.state), "
                         "changed_by = IF(%1, NULL, room_housekeeping.changed_by), "
                         "changed_at = IF(%1, VALUES(changed_at), room_housekeeping.changed_at), "
                         "checked_out = GREATEST(COALESCE(room_housekeeping.checked_out, DATE '1000-01-01'), "
                         "VALUES(checked_out))")
              .arg(newer);
    return db.format(shape, {now, Database::idValue(hid), span.first, span.last});
}

}   // namespace Housekeeping

RoomHousekeeping RoomHousekeeping::read(const ResultSet &rs, int row)
{
    RoomHousekeeping r;
    // rowStatement() selects neither the id nor the title, so these are read only where the result
    // has them; update() fills them in itself.
    if (rs.columnIndex(QStringLiteral("room_id")) >= 0)
        r.roomId = rs.value(row, QStringLiteral("room_id")).toLongLong();
    if (rs.columnIndex(QStringLiteral("title")) >= 0)
        r.title = rs.value(row, QStringLiteral("title")).toString();
    const QVariant state = rs.value(row, QStringLiteral("state"));
    // A room without a row reaches here with a NULL state from the sheet's outer join. It counts
    // as clean but not stored, which tells set() to insert rather than update.
    r.stored = !state.isNull();
    r.state = Housekeeping::fromWord(state.toString()).value_or(Housekeeping::State::Clean);
    r.checkedOut = rs.value(row, QStringLiteral("checked_out")).toDate();
    r.changedBy = rs.value(row, QStringLiteral("changed_by")).toString();
    r.changedAt = rs.value(row, QStringLiteral("changed_at")).toDateTime();
    return r;
}

namespace {

// Limits how often one call of set() can try, and so how often it can ask the user.
constexpr int kMaxRounds = 5;

QString changeText(const RoomHousekeeping &room)
{
    const QString at =
        room.changedAt.isValid() ? room.changedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
    // Tested before the name, since a room never stored has no name either and would pass for a
    // check-out.
    if (!room.stored)
        return HousekeepingStore::tr("%1, never set").arg(Housekeeping::word(room.state));
    if (room.changedBy.isEmpty())
        return HousekeepingStore::tr("%1 by a check-out, %2").arg(Housekeeping::word(room.state), at);
    return HousekeepingStore::tr("%1 by %2, %3").arg(Housekeeping::word(room.state), room.changedBy, at);
}

}   // namespace

HousekeepingStore::HousekeepingStore(Database &db, QString hid, const Clock &clock, Dialogs &dialogs, QString author)
    : m_db(db), m_hid(std::move(hid)), m_clock(clock), m_dialogs(dialogs), m_author(std::move(author))
{ }

QString HousekeepingStore::rowStatement(qlonglong roomId) const
{
    return m_db.format(QStringLiteral("SELECT state, checked_out, changed_by, changed_at FROM room_housekeeping "
                                      "WHERE room_id = ? AND hotel_id = ?"),
                       {roomId, Database::idValue(m_hid)});
}

bool HousekeepingStore::insert(const RoomHousekeeping &mine)
{
    // Nothing is inserted when another desk stored the room's row first (or the room is gone).
    const ExecResult r = m_db.execute(m_db.format(
        QStringLiteral("INSERT IGNORE INTO room_housekeeping (room_id, hotel_id, state, checked_out, changed_by, "
                       "changed_at) VALUES (?, ?, ?, ?, ?, ?)"),
        {mine.roomId, Database::idValue(m_hid), Housekeeping::word(mine.state), mine.checkedOut, mine.changedBy,
         mine.changedAt}));
    // IGNORE turns a duplicate key into 0 affected rows instead of an error, and set() then goes
    // on to update().
    return r.affectedRows == 1;
}

std::optional<RoomHousekeeping> HousekeepingStore::update(const RoomHousekeeping &over, const RoomHousekeeping &mine,
                                                          bool &written)
{
    // The condition on the old state makes the check and the write one step: if another desk has
    // changed the state since, no row matches, and the follow-up select brings back what is there
    // now.
    const ExecResult r = m_db.execute(
        m_db.format(QStringLiteral("UPDATE room_housekeeping SET state = ?, checked_out = ?, changed_by = ?, "
                                   "changed_at = ? WHERE room_id = ? AND hotel_id = ? AND state = ?"),
                    {Housekeeping::word(mine.state), mine.checkedOut, mine.changedBy, mine.changedAt, mine.roomId,
                     Database::idValue(m_hid), Housekeeping::word(over.state)}),
        [this, &mine](const QString &) { return rowStatement(mine.roomId); });
    // Reported separately because an empty result has two meanings: the write succeeded, or the
    // room has no row.
    written = r.affectedRows >= 1;
    if (written || r.followUp.size() == 0)
        return std::nullopt;
    RoomHousekeeping stored = RoomHousekeeping::read(r.followUp, 0);
    stored.roomId = mine.roomId;
    stored.title = mine.title;
    return stored;
}

RoomHousekeeping HousekeepingStore::set(const RoomHousekeeping &loaded, Housekeeping::State state)
{
    const QDateTime now = m_clock.now();
    RoomHousekeeping over = loaded;
    for (int round = 0; round < kMaxRounds; ++round) {
        // Starts from the row being replaced, so the id and title carry over and its checked_out
        // is at hand for the comparison below.
        RoomHousekeeping mine = over;
        mine.state = state;
        mine.stored = true;
        mine.changedBy = m_author;
        // Whole seconds only: 14:05:09.730 becomes 14:05:09, in the row and in the record
        // returned.
        mine.changedAt = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
        // The day's check-outs count as seen: staff set the state after them.
        mine.checkedOut = over.checkedOut.isValid() ? qMax(over.checkedOut, now.date()) : now.date();

        // Remembered here because the flag in over is changed just below, and a missing row after
        // update() means something different in each case.
        const bool triedInsert = !over.stored;
        if (triedInsert) {
            if (insert(mine))
                return mine;
            over.stored = true;   // another desk stored the room first: this desk had it clean
            over.state = Housekeeping::State::Clean;
        }
        bool written = false;
        const std::optional<RoomHousekeeping> theirs = update(over, mine, written);
        if (written)
            return mine;
        // No row after a refused insert means the room itself is gone, so trying again is
        // pointless. Without an insert before it, only the row has gone, and the next round
        // inserts it.
        if (!theirs) {
            if (triedInsert)
                throw VelmorError(tr("Room %1 is no longer among the property's rooms.").arg(loaded.title));
            over.stored = false;   // its row went meanwhile: start from the clean default again
            over.state = Housekeeping::State::Clean;
            continue;
        }
        // The same state from the other desk, or this desk's own write found again after a lost
        // answer: nothing to choose.
        if (theirs->state == state)
            return *theirs;
        // Say this desk had the room dirty and sets inspected while the other desk stored clean.
        // The update looking for dirty finds nothing and the user is asked: keeping returns clean,
        // writing goes round again.
        const bool keepTheirs = m_dialogs.choose(
            tr("Room %1 was changed at another desk while you had it as %2:\n\nthere: %3\nyours: "
               "%4\n\nKeep the other desk's state, or write yours over it?")
                .arg(loaded.title, Housekeeping::word(over.state), changeText(*theirs), Housekeeping::word(state)),
            tr("Keep theirs"), tr("Write mine"), Dialogs::Icon::Warning);
        if (keepTheirs)
            return *theirs;
        // The next update now expects their state, so yet another change in between is noticed
        // too. Their checked_out comes along, so a later day is not moved back.
        over = *theirs;
    }
    // Reached when no round managed to write or was settled by the user; nothing of this desk's
    // choice has been stored.
    throw VelmorError(tr("Room %1 keeps changing at another desk; its state was not set.").arg(loaded.title));
}
