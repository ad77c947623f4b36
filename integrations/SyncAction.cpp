/*
 * Runs the calendar sync, then the booking import, and picks which side reports the result. The
 * calendars' lines travel to the import through setClosingLines(), or straight to a dialog when no
 * import follows or it throws.
 */
#include "integrations/SyncAction.h"

#include "integrations/BookingImport.h"
#include "integrations/CalendarSync.h"
#include "platform/Dialogs.h"

SyncAction::SyncAction(CalendarSync &calendars, BookingImport &import, Dialogs &dialogs, QObject *parent)
    : QObject(parent), m_calendars(calendars), m_import(import), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("SyncAction"));
}

void SyncAction::run()
{
    // Outside Idle the click belongs to the import alone, so this returns before the calendars are
    // synchronized.
    if (m_import.state() != BookingImport::State::Idle) {
        m_import.start();
        return;
    }
    const CalendarSync::Report report = m_calendars.sync();
    const QStringList lines = report.lines();
    if (!m_import.channelEnabled() && report.usesCalendars()) {
        showCalendarMessage(lines);
        return;
    }
    m_import.setClosingLines(lines);
    try {
        m_import.start();
    } catch (...) {
        // The failed import may never show its closing lines, so they appear here before the error
        // goes on.
        if (!lines.isEmpty())
            showCalendarMessage(lines);
        throw;
    }
}

void SyncAction::runCalendars()
{
    showCalendarMessage(m_calendars.sync().lines());
}

void SyncAction::showCalendarMessage(const QStringList &lines)
{
    QString text = tr("Calendar synchronization done");
    if (!lines.isEmpty())
        text += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    m_dialogs.message(text, Dialogs::Icon::None);
}
