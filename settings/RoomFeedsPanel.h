#pragma once

#include "integrations/RoomFeedStore.h"

#include <QList>
#include <QWidget>

class CalendarSync;
class Dialogs;
class ErrorSink;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class SyncAction;

// The calendars of one room on the Rooms page: the address of the room's own calendar, to paste
// into a booking site, and the booking sites' calendars read into the room (five at most), each
// with a name, its address and how its last fetches went. "Save calendars" writes the names and
// addresses typed; "Remove calendar" removes one at once; "Sync calendars now" reads them all.
class RoomFeedsPanel : public QWidget
{
    Q_OBJECT
public:
    enum Column { NameColumn, AddressColumn, LastFetchColumn, EventsColumn, ErrorColumn, ColumnCount };

    RoomFeedsPanel(RoomFeedStore &store, CalendarSync &calendars, SyncAction &sync, Dialogs &dialogs, ErrorSink &errors,
                   QWidget *parent = nullptr);

    // Shows the calendars of a room (none for a room that is not saved yet: `room` 0), read anew.
    void setRoom(qlonglong room, const QString &title);
    qlonglong room() const { return m_room; }

    // The buttons' actions; each throws VelmorError on a failure.
    void addFeed();
    void saveFeeds();
    void removeFeed();
    void syncNow();
    void reload();

    QLabel *title;
    QLineEdit *CalendarAddress;
    QTableWidget *FeedsGrid;
    QPushButton *AddFeedButton, *RemoveFeedButton, *SaveFeedsButton, *SyncCalendarsButton;

private:
    void fill();
    void updateButtons();
    void commitOpenEditor();
    QString cellText(int row, Column column) const;

    RoomFeedStore &m_store;
    CalendarSync &m_calendars;
    SyncAction &m_sync;
    Dialogs &m_dialogs;
    ErrorSink &m_errors;
    qlonglong m_room = 0;
    QString m_title;
    QList<RoomFeed> m_loaded;   // per row of the grid; id 0 for a row not saved yet
};
