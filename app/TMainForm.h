#pragma once

#include "data/DateWindowState.h"
#include "data/LoginState.h"
#include "data/SessionEvents.h"

#include <QPointer>
#include <QStringListModel>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStackedWidget;
class CalendarSync;
class Clock;
class Config;
class ChannelActions;
class CredentialStore;
class Desktop;
class Dialogs;
class ErrorCapture;
class RoomFeedStore;
class SyncAction;
class LoginPanel;
class SettingsPages;
class StatisticsPage;
class OrderGridView;
class OrderList;
class FlatButton;
class HttpClient;
class SettingsKey;
class TDataModule;
struct AppContext;

// The main window: a borderless frame with a top band (logo, navigation, window icons), the
// toolbar band of the order list and the page area. Holds the login state.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        const Config &config;
        Clock &clock;
        Dialogs &dialogs;
        Desktop &desktop;
        SettingsKey &settingsKey;
        CredentialStore &credentials;
    };

    enum Page { LoginPage = 0, OrdersPage = 1, AvailabilityPage = 2, ChartsPage = 3, SettingsPage = 4 };

    explicit TMainForm(Services services, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Builds the pages that work on the data module (start-up step 9 follows it).
    void attachDataModule(TDataModule &module);

    LoginState &login() { return m_login; }
    AppContext &context();
    ErrorCapture &errorCapture() { return *m_errors; }
    HttpClient &http() { return *m_http; }
    QStringListModel &referrals() { return m_referrals; }
    SessionEvents &events() { return m_events; }
    DateWindowState &dateWindow() { return m_dateWindow; }
    OrderList *orderList() const { return m_orderList; }
    OrderGridView *orderGrid() const { return m_orderGrid; }
    // What SYNC and the Channel manager page run.
    ChannelActions *channelActions() const { return m_channel; }
    // The room calendars that SYNC and the Rooms page run.
    CalendarSync *calendars() const { return m_calendars; }

    // The end of every order-list refresh: fills the availability calendar while its page is
    // the active one.
    void setCalendarFill(std::function<void()> fill) { m_calendarFill = std::move(fill); }
    void runCalendarFillIfActive();

    QStackedWidget *pages() const { return m_pages; }
    int activePage() const;
    QWidget *page(Page index) const;
    QWidget *toolbarBand() const { return m_toolbar; }

    // Switches to the logged-in look: page 1, toolbar band shown, navigation and logo visible.
    void showLoggedInLook();
    // Marks a page button as current (dark teal) and the other three as idle (orange).
    void markPageButton(FlatButton *current);

    QLineEdit *emailEdit() const;
    QLineEdit *passwordEdit() const;
    QCheckBox *rememberMe() const;
    // "From:" and "To:", following the date window.
    QDateEdit *fromPicker() const { return m_from; }
    QDateEdit *toPicker() const { return m_to; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildTopBand();
    void buildToolbarBand();
    void pageButtonClicked(FlatButton *button, Page page);
    void showAvailability();
    void showCharts();
    void openWebSite();
    void setChromeLook(int look);
    void showImportProgress(const QString &text);

    Services m_services;
    LoginState m_login;
    QStringListModel m_referrals;
    SessionEvents m_events;
    DateWindowState m_dateWindow;
    std::function<void()> m_calendarFill;
    std::unique_ptr<ErrorCapture> m_errors;
    HttpClient *m_http;
    std::unique_ptr<AppContext> m_context;
    LoginPanel *m_loginPanel = nullptr;
    OrderList *m_orderList = nullptr;
    OrderGridView *m_orderGrid = nullptr;
    ChannelActions *m_channel = nullptr;
    std::unique_ptr<RoomFeedStore> m_feedStore;
    CalendarSync *m_calendars = nullptr;
    SyncAction *m_sync = nullptr;
    StatisticsPage *m_statistics = nullptr;
    SettingsPages *m_settings = nullptr;

    QLabel *m_header = nullptr;
    QWidget *m_topBand = nullptr;
    QWidget *m_toolbar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_toolbarPicture = nullptr;
    QList<QLabel *> m_chrome;   // web site, minimise, close
    QList<FlatButton *> m_navigation;
    QList<FlatButton *> m_pageButtons;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};
