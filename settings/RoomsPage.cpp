/*
 * Sets up the rooms grid over `UniQuery20` and ties a calendar panel to its current row. The page
 * can be built without calendars; setCalendars() supplies them later and creates the panel. From
 * then on the dataset's signals for a changed row, an opening and a post lead to
 * showCurrentRoom(), which hands the panel the room's id, or 0 when there is no saved room.
 */
#include "settings/RoomsPage.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "integrations/CalendarSync.h"
#include "platform/ErrorSink.h"
#include "settings/DatasetGrid.h"
#include "settings/RoomFeedsPanel.h"
#include "settings/SettingsStatements.h"

#include <QBoxLayout>

#include <iterator>

RoomsPage::RoomsPage(AppContext &ctx, QWidget *parent)
    : GridPage(
        ctx, tr("Room and Prices"), *ctx.data.UniQuery20,
        {{QStringLiteral("title"), tr("Room title")},
         {QStringLiteral("quantity")},
         {QStringLiteral("price_day")},
         {QStringLiteral("price_week")},
         {QStringLiteral("price_month")},
         {QStringLiteral("guests")},
         {QStringLiteral("channel_id"), tr("channel_id (optional)")},
         {QStringLiteral("description")},
         {QStringLiteral("room_id"), tr("Calendar address (for booking sites)"), true, GridColumn::Text,
          [this](const Dataset &rooms, int row) {
              // The pointer is looked up at each call because setCalendars() sets it only after
              // construction; until then the column is blank.
              return m_calendars ? m_calendars->address(rooms.value(row, QStringLiteral("room_id")).toLongLong())
                                 : QString();
          }}},
        SaveFailure::Report, [&ctx] { return SettingsStatements::rooms(ctx.data.db(), ctx.login.hid); }, parent)
{
    // The numbers take less room, so that the calendar address shows beside them.
    const int widths[] = {130, 70, 75, 80, 85, 60, 150, 130};
    // There are eight widths for nine columns: the last one, the calendar address, is not set
    // here.
    for (int column = 0; column < int(std::size(widths)); ++column)
        grid()->setColumnWidth(column, widths[column]);
}

// To be called once, as each call adds another panel and another set of connections.
void RoomsPage::setCalendars(RoomFeedStore &store, CalendarSync &calendars, SyncAction &sync)
{
    m_calendars = &calendars;
    m_feeds = new RoomFeedsPanel(store, calendars, sync, m_ctx.dialogs, m_ctx.errors, this);
    // The cast relies on the QVBoxLayout that SettingsPageBase installs. Adding at its end puts
    // the panel below the button row.
    static_cast<QBoxLayout *>(layout())->addWidget(m_feeds);
    Dataset &rooms = *dataset();
    connect(&rooms, &Dataset::currentRowChanged, this, &RoomsPage::showCurrentRoom);
    connect(&rooms, &Dataset::opened, this, &RoomsPage::showCurrentRoom);
    // A post counts as well, because it turns a new row into a saved room that can have calendars.
    connect(&rooms, &Dataset::posted, this, &RoomsPage::showCurrentRoom);
}

// The panel follows the grid's current room; a room not saved yet has no calendars.
void RoomsPage::showCurrentRoom()
{
    const Dataset &rooms = *dataset();
    const bool saved = rooms.isOpen() && rooms.currentRow() >= 0 && rooms.state() != Dataset::State::Insert;
    const qlonglong room = saved ? rooms.value(QStringLiteral("room_id")).toLongLong() : 0;
    // This runs from a signal and setRoom() reads the store, so a failure is handed to the error
    // sink here.
    guarded(m_ctx.errors, this,
            [&] { m_feeds->setRoom(room, saved ? rooms.text(QStringLiteral("title")) : QString()); });
}
