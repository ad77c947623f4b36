#pragma once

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
class Clock;
class Config;
class ChannelActions;
class CredentialStore;
class Desktop;
class Dialogs;
class ErrorCapture;
class Login;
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
    void attachDataModule(TDataModule &data);

    LoginState &login() { return m_login; }
    AppContext &context();
    ErrorCapture &errorCapture() { return *m_errors; }
    HttpClient &http() { return *m_http; }
    QStringListModel &referrals() { return m_referrals; }
    SessionEvents &events() { return m_events; }
    OrderList *orderList() const { return m_orderList; }
    OrderGridView *orderGrid() const { return m_orderGrid; }
    // What SYNC and the Channel manager page run.
    ChannelActions *channelActions() const { return m_channel; }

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

    QLineEdit *emailEdit() const { return m_email; }
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *rememberMe() const { return m_remember; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildTopBand();
    void buildToolbarBand();
    void buildLoginPage();
    void readRememberedCredentials();
    void pageButtonClicked(FlatButton *button, Page page);
    void clickByName(const QString &objectName);
    void openWebSite();
    void setChromeLook(int look);
    void showImportWaiting(bool waiting);

    Services m_services;
    LoginState m_login;
    QStringListModel m_referrals;
    SessionEvents m_events;
    std::function<void()> m_calendarFill;
    std::unique_ptr<ErrorCapture> m_errors;
    HttpClient *m_http;
    std::unique_ptr<AppContext> m_context;
    Login *m_loginFlow = nullptr;
    OrderList *m_orderList = nullptr;
    OrderGridView *m_orderGrid = nullptr;
    ChannelActions *m_channel = nullptr;

    QLabel *m_header = nullptr;
    QWidget *m_topBand = nullptr;
    QWidget *m_toolbar = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_toolbarPicture = nullptr;
    QList<QLabel *> m_chrome;   // web site, minimise, close
    QList<FlatButton *> m_navigation;
    QList<FlatButton *> m_pageButtons;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;

};
