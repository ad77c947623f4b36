#pragma once

#include "app/LoginSession.h"
#include "app/LoginThrottle.h"

#include <QObject>

#include <memory>

class CredentialStore;
class FlatButton;
class PictureButton;
class QCheckBox;
class QLineEdit;
class QTimer;
class QWidget;
class SettingsKey;
struct AppContext;

// The login page's controls (page 0 of the main window): the e-mail and password edits,
// "Remember me", LOGIN and "Join us !". LOGIN itself is the LoginSession's; the page runs it
// with the window's steps.
class LoginPanel : public QObject
{
    Q_OBJECT
public:
    // Builds the controls on `page` and fills them from the remembered credentials.
    LoginPanel(SettingsKey &key, CredentialStore &credentials, QWidget *page);
    ~LoginPanel() override;

    // From here on LOGIN, Enter in the password edit and "Join us !" work; `steps` are the
    // window's part of LOGIN.
    void attach(AppContext &ctx, LoginSession::WindowSteps steps);

    // LOGIN with the edits' texts. Throws VelmorError at the step that failed. After wrong
    // credentials LOGIN (button and Enter) waits as LoginThrottle says; the window stays usable.
    void login();
    // Whether LOGIN is waiting after failed attempts.
    bool waiting() const;

    QLineEdit *emailEdit() const { return m_email; }
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *rememberMe() const { return m_remember; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readRememberedCredentials();

    SettingsKey &m_key;
    CredentialStore &m_credentials;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QCheckBox *m_remember;
    FlatButton *m_loginButton;
    PictureButton *m_joinUs;
    AppContext *m_ctx = nullptr;
    std::unique_ptr<LoginSession> m_session;
    LoginSession::WindowSteps m_steps;
    LoginThrottle m_throttle;
    QTimer *m_wait;
};
