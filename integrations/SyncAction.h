#pragma once

#include <QObject>

class BookingImport;
class CalendarSync;
class Dialogs;

// SYNC: the room calendars first, then the channel manager's booking import, whose closing
// message ("Channel synchronization done") carries what the calendars have to say after its own
// lines. A property without channel manager settings that works with room calendars gets the
// calendars' own closing message instead of the import's refusal. While an import waits for its
// order, SYNC only offers to cancel that import.
class SyncAction : public QObject
{
    Q_OBJECT
public:
    SyncAction(CalendarSync &calendars, BookingImport &import, Dialogs &dialogs, QObject *parent = nullptr);

    // Throws VelmorError when the database fails or the import stops on an error (the calendars'
    // lines are shown first then).
    void run();
    // "Sync calendars now": the calendars alone, with their closing message.
    void runCalendars();

private:
    void showCalendarMessage(const QStringList &lines);

    CalendarSync &m_calendars;
    BookingImport &m_import;
    Dialogs &m_dialogs;
};
