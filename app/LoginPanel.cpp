/*
 * Builds the login page's widgets at fixed positions and drives a login from them. The constructor
 * fills the edits, first with defaults and then with remembered credentials, but nothing can log
 * in until attach() has created the session and connected the signals. From then on LOGIN and
 * Enter both lead to login(), which hands the texts to the session and starts a timed wait when
 * they are refused.
 */
#include "app/LoginPanel.h"

#include "data/AppContext.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/Desktop.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "platform/SettingsKey.h"
#include "ui/FlatButton.h"
#include "ui/PasswordLook.h"
#include "ui/PictureButton.h"
#include "ui/PlacedLabel.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// Left edge of the labels; the edits and buttons start 100 pixels further right, at 583.
constexpr int kLeft = 483;

}   // namespace

LoginPanel::LoginPanel(SettingsKey &key, CredentialStore &credentials, QWidget *page)
    : QObject(page), m_key(key), m_credentials(credentials)
{
    setObjectName(QStringLiteral("Login"));
    const QFont font = openSans(15);

    auto *emailLabel = placedLabel(tr("Email:"), page, QRect(kLeft, 70, 100, 32), font);
    m_email = new QLineEdit(QStringLiteral("DEMO"), page);
    m_email->setObjectName(QStringLiteral("EmailEdit"));
    m_email->setGeometry(kLeft + 100, 70, 300, 32);
    m_email->setFont(font);
    m_email->setAccessibleName(tr("Email:"));
    emailLabel->setBuddy(m_email);

    auto *passwordLabel = placedLabel(tr("Password:"), page, QRect(kLeft, 115, 100, 32), font);
    m_password = new QLineEdit(QStringLiteral("DEMO"), page);
    m_password->setObjectName(QStringLiteral("PasswordEdit"));
    m_password->setGeometry(kLeft + 100, 115, 300, 32);
    m_password->setFont(font);
    showAsPassword(*m_password);
    m_password->setAccessibleName(tr("Password:"));
    passwordLabel->setBuddy(m_password);

    m_remember = new QCheckBox(tr("Remember me"), page);
    m_remember->setObjectName(QStringLiteral("RememberMe"));
    m_remember->setGeometry(kLeft + 100, 158, 200, 28);
    m_remember->setFont(font);

    m_loginButton = new FlatButton(tr("LOGIN"), page);
    m_loginButton->setObjectName(QStringLiteral("LoginButton"));
    m_loginButton->setGeometry(kLeft + 100, 200, 300, 48);
    m_loginButton->setFont(openSans(19, true));

    m_joinUs = new PictureButton(tr("Join us !"), page);
    m_joinUs->setObjectName(QStringLiteral("JoinUsLink"));
    m_joinUs->setText(tr("Join us !"));
    m_joinUs->setFont(openSans(15, false, false));
    m_joinUs->setStyleSheet(QStringLiteral("color: rgb(246, 141, 31); text-decoration: underline;"));
    m_joinUs->setGeometry(kLeft + 100, 262, 300, 28);
    m_joinUs->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    // The wait after wrong credentials: LOGIN is off until it ends.
    m_wait = new QTimer(this);
    m_wait->setObjectName(QStringLiteral("LoginWait"));
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, m_loginButton, [this] { m_loginButton->setEnabled(true); });

    m_email->installEventFilter(this);
    m_password->installEventFilter(this);
    // Has to come after the widgets exist and hold their defaults, since it overwrites only the
    // texts it finds stored.
    readRememberedCredentials();
}

LoginPanel::~LoginPanel() = default;

void LoginPanel::readRememberedCredentials()
{
    // Without a settings key the credential store is not asked at all, and both edits keep their
    // defaults.
    if (!m_key.exists())
        return;
    if (const auto user = m_key.read(QStringLiteral("user")))
        m_email->setText(*user);
    // The box is ticked only when a stored password was found; a stored user name alone leaves it
    // clear.
    if (const auto password = m_credentials.read(QStringLiteral("pasw"))) {
        m_password->setText(*password);
        m_remember->setChecked(true);
    }
}

// Call once: a second call would connect the signals again and run login() twice per click. The
// context is kept by pointer, so it must outlive the panel's use of it.
void LoginPanel::attach(AppContext &ctx, LoginSession::WindowSteps steps)
{
    m_ctx = &ctx;
    m_session = std::make_unique<LoginSession>(ctx, m_key, m_credentials);
    m_steps = std::move(steps);
    connectGuarded(ctx.errors, m_loginButton, &QAbstractButton::clicked, this, [this] { login(); });
    // Enter in the password edit logs in; Enter in the e-mail edit does nothing.
    connectGuarded(ctx.errors, m_password, &QLineEdit::returnPressed, this, [this] { login(); });
    connectGuarded(ctx.errors, m_joinUs, &PictureButton::clicked, this, [this] {
        if (!m_ctx->config.webSite.isEmpty())
            m_ctx->desktop.open(m_ctx->config.webSite + QStringLiteral("/join-us/"));
    });
}

void LoginPanel::login()
{
    // Disabling the button does not stop Enter in the password edit, so the wait is tested here as
    // well.
    if (!m_session || waiting())
        return;
    // If run() throws, neither the success nor the failure branch is reached: the throttle keeps
    // its state and no wait begins.
    if (m_session->run({m_email->text(), m_password->text(), m_remember->isChecked()}, m_steps)) {
        m_throttle.succeeded();
        return;
    }
    m_loginButton->setEnabled(false);
    // The timer counts in milliseconds, so the throttle's result is taken as seconds: a result of
    // 2 keeps LOGIN off for 2000 ms.
    m_wait->start(m_throttle.failed() * 1000);
}

bool LoginPanel::waiting() const
{
    return m_wait->isActive();
}

bool LoginPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere in either edit empties it.
    if (event->type() == QEvent::MouseButtonPress && (watched == m_email || watched == m_password))
        static_cast<QLineEdit *>(watched)->clear();
    // The press is passed on after the clearing, so the edit still takes the focus and the cursor
    // as usual.
    return QObject::eventFilter(watched, event);
}
