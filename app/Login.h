#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class CredentialStore;
class ErrorCapture;
class PictureButton;
class SettingsKey;
struct AppContext;

// The login page's behaviour and LOGIN itself: the public address, the manager look-up, the
// login record, the remembered credentials, the property's settings rows and the gates, then
// the list of today's arrivals.
class Login : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QLineEdit *email;
        QLineEdit *password;
        QCheckBox *rememberMe;
        QAbstractButton *loginButton;
        PictureButton *joinUs;
    };
    struct Steps
    {
        std::function<void()> showLoggedInLook;
        std::function<void()> today;   // presses "TODAY"
    };

    Login(AppContext &ctx, SettingsKey &key, CredentialStore &credentials, ErrorCapture &errorLog, Controls controls,
          Steps steps, QObject *parent = nullptr);

    // LOGIN. Throws VelmorError at the step that failed; the steps before it stay done.
    void run();

    struct PublicAddress
    {
        QString ip;     // the second line of the answer, as it stands
        QString host;   // the third line
    };
    // Reads the IP-information answer; throws VelmorError when it has fewer than three lines.
    static PublicAddress readAddressAnswer(const QByteArray &answer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PublicAddress publicAddress();

    AppContext &m_ctx;
    SettingsKey &m_key;
    CredentialStore &m_credentials;
    ErrorCapture &m_errorLog;
    Controls m_controls;
    Steps m_steps;
};
