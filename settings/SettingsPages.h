#pragma once

#include <QList>
#include <QWidget>

class CalendarSync;
class ChannelActions;
class ChannelManagerPage;
class ContactActions;
class FlatButton;
class GoogleContactsPage;
class GridPage;
class PhotosPage;
class QStackedWidget;
class RoomFeedStore;
class RoomsPage;
class SettingsPageBase;
class SyncAction;
struct AppContext;

// The Settings tab: a column of side buttons at the left and the stack of eleven pages. Built on
// the tab's page of the main window's page control, which shows "Property information" each
// time it selects the tab. The operator and demo gates of the login apply here.
class SettingsPages : public QWidget
{
    Q_OBJECT
public:
    enum Page {
        PropertyInformation = 0,
        RoomsAndPrices = 1,
        Photos = 2,
        AdditionalServices = 3,
        Facilities = 4,
        Smtp = 5,
        Managers = 6,
        Errors = 7,
        GoogleContacts = 8,
        ChannelManager = 9,
        Invoice = 10,
        PageCount = 11
    };

    SettingsPages(AppContext &ctx, QWidget *tabPage);

    SettingsPageBase *page(Page index) const;
    int currentPage() const;
    // The side button that shows a page.
    FlatButton *sideButton(Page index) const { return m_sideButtons.at(index); }
    // Shows a page; a page that was not showing loads (pages 0 and 1 read their rows again).
    // `reload` loads it even when it was already showing.
    void showPage(Page index, bool reload = false);

    PhotosPage *photos() const;
    ChannelManagerPage *channelManager() const;
    GoogleContactsPage *googleContacts() const;
    GridPage *managers() const;
    GridPage *errors() const;
    RoomsPage *rooms() const;

    void setChannelActions(ChannelActions *actions);
    void setContactActions(ContactActions *actions);
    void setRoomCalendars(RoomFeedStore &store, CalendarSync &calendars, SyncAction &sync);

    // The gates of the login: the channel-manager and error pages for the operator's property
    // only; no uploads and no removal of managers for the demo property.
    void applyLoginGates();

private:
    void sideButtonClicked(Page index);
    void markSideButton(Page index);

    AppContext &m_ctx;
    QStackedWidget *m_stack;
    QList<SettingsPageBase *> m_pages;
    QList<FlatButton *> m_sideButtons;
};
