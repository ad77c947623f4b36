#pragma once

class Config;
class Clock;
class Dialogs;
class Desktop;
class HttpClient;
class ErrorSink;
class TDataModule;
class QStringListModel;
class SessionEvents;
class DateWindowState;
struct LoginState;

// What a feature folder receives from the main window: the outside world's seams, the data
// module and the login state. Everything referenced lives for the whole run.
struct AppContext
{
    const Config &config;
    Clock &clock;
    Dialogs &dialogs;
    Desktop &desktop;
    HttpClient &http;
    ErrorSink &errors;
    TDataModule &data;
    LoginState &login;
    QStringListModel &referrals;   // the order editor's referral choices, filled at login
    SessionEvents &events;
    DateWindowState &dateWindow;   // "From:" and "To:" of the toolbar
};
