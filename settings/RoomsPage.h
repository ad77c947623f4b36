#pragma once

#include "settings/GridPage.h"

class CalendarSync;
class RoomFeedStore;
class RoomFeedsPanel;
class SyncAction;

// Page 1, "Room and Prices": the property's rooms in a grid, whose last column shows the address
// of each room's own calendar, and below it the calendars of the current room.
class RoomsPage : public GridPage
{
    Q_OBJECT
public:
    RoomsPage(AppContext &ctx, QWidget *parent = nullptr);

    // The room calendars: the addresses come from `calendars`, the panel of the current room's
    // calendars is added.
    void setCalendars(RoomFeedStore &store, CalendarSync &calendars, SyncAction &sync);
    RoomFeedsPanel *feeds() const { return m_feeds; }

private:
    void showCurrentRoom();

    CalendarSync *m_calendars = nullptr;
    RoomFeedsPanel *m_feeds = nullptr;
};
