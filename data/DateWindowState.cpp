/*
 * Moves the window before signalling, so slots read new dates.
 */
#include "data/DateWindowState.h"

void DateWindowState::set(const DateRange &range)
{
    if (range == m_range)
        return;
    m_range = range;
    Q_EMIT changed();
}
