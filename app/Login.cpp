#include "app/Login.h"

#include "app/ErrorCapture.h"
#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/SessionEvents.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/HttpClient.h"
#include "ui/PictureButton.h"
#include "platform/SettingsKey.h"
#include "platform/VelmorError.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QHostInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringListModel>

Login::Login(AppContext &ctx, SettingsKey &key, CredentialStore &credentials, ErrorCapture &errorLog, Controls controls,
             Steps steps, QObject *parent)
    : QObject(parent),
      m_ctx(ctx),
      m_key(key),
      m_credentials(credentials),
      m_errorLog(errorLog),
      m_controls(controls),
      m_steps(std::move(steps))
{
    setObjectName(QStringLiteral("Login"));
    m_controls.email->installEventFilter(this);
    m_controls.password->installEventFilter(this);
    connectGuarded(ctx.errors, m_controls.loginButton, &QAbstractButton::clicked, this, [this] { run(); });
    // Enter in the password edit logs in; Enter in the e-mail edit does nothing.
    connectGuarded(ctx.errors, m_controls.password, &QLineEdit::returnPressed, this, [this] { run(); });
    connectGuarded(ctx.errors, m_controls.joinUs, &PictureButton::clicked, this, [this] {
        if (!m_ctx.config.webSite.isEmpty())
            m_ctx.desktop.open(m_ctx.config.webSite + QStringLiteral("/join-us/"));
    });
}

bool Login::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere in either edit empties it.
    if (event->type() == QEvent::MouseButtonPress && (watched == m_controls.email || watched == m_controls.password))
        static_cast<QLineEdit *>(watched)->clear();
    return QObject::eventFilter(watched, event);
}

Login::PublicAddress Login::readAddressAnswer(const QByteArray &answer)
{
    QStringList lines = QString::fromUtf8(answer).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A line break at the very end closes the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 3)
        throw VelmorError(tr("The address service gave no address (its answer has %n line(s)).", nullptr,
                             int(lines.size())));
    return {lines.at(1), lines.at(2)};
}

Login::PublicAddress Login::publicAddress()
{
    QString base = m_ctx.config.ipInfoUrl;
    if (base.isEmpty())
        return {QStringLiteral("127.0.0.1"), QHostInfo::localHostName()};
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return readAddressAnswer(m_ctx.http.get(QUrl(base + QStringLiteral("/json"))).body);
}

void Login::run()
{
    TDataModule &data = m_ctx.data;
    Database &db = data.db();
    LoginState &login = m_ctx.login;
    const QString email = m_controls.email->text();
    const QString password = m_controls.password->text();
    m_errorLog.addSecret(password);

    // 1. The public address.
    const PublicAddress address = publicAddress();
    login.external_ip = address.ip;
    login.hostname = address.host;

    // 2-3. The manager, both texts exactly as typed.
    Dataset &manager = *data.UniQuery10;
    manager.openWith(db.format(QStringLiteral("select * from manager where email = ? and password = ?"), {email, password}));
    if (manager.isEmpty()) {
        login.hid = QStringLiteral("0");
        m_ctx.dialogs.message(tr("Entered email or password is not correct! If you are new partner please join us"));
        return;
    }

    // 4. The property of the first row; the login is noted on the manager row.
    login.hid = manager.text(QStringLiteral("hotel_id"));
    const QVariant hotelId = manager.value(QStringLiteral("hotel_id"));
    manager.setValue(QStringLiteral("last_ip"), login.external_ip);
    manager.setValue(QStringLiteral("last_login"), m_ctx.clock.now());
    manager.post();
    login.loggedIn = true;
    login.operatorProperty = m_ctx.config.operatorHotelId && login.hid == QString::number(*m_ctx.config.operatorHotelId);
    login.demoProperty = login.hid == QLatin1String("0");

    // 5. The remembered credentials; the password goes to the credential store, never the key.
    if (m_controls.rememberMe->isChecked()) {
        m_key.write(QStringLiteral("user"), email);
        m_credentials.write(QStringLiteral("pasw"), password);
    }
    m_key.write(QStringLiteral("hid"), login.hid);
    m_key.write(QStringLiteral("eip"), login.external_ip);

    // 6.
    if (m_steps.showLoggedInLook)
        m_steps.showLoggedInLook();

    // 7. The property row.
    data.uHotel->openWith(db.format(QStringLiteral("SELECT * FROM hotel where hotel_id = ?"), {hotelId}));
    const QString type = data.uHotel->text(QStringLiteral("type"));
    login.htype = type == QLatin1String("Guest house") ? QStringLiteral("Guest_house") : type;

    // 8. The settings lists; an empty one offers a new row ready to be filled in.
    const struct { Dataset *dataset; const char *shape; } lists[] = {
        {data.UniQuery20, "SELECT * FROM room where hotel_id = ?"},
        {data.UniQuery11, "select * from additional_service where hotel_id = ?"},
        {data.uSMTP, "select * from hotel_smtp where hotel_id = ?"},
        {data.UniQuery16, "select * from manager where hotel_id = ?"},
    };
    for (const auto &list : lists) {
        list.dataset->openWith(db.format(QLatin1String(list.shape), {hotelId}));
        if (list.dataset->isEmpty())
            list.dataset->append();
    }

    // 9-10. The operator and demo gates were decided with the property; the pages apply them.
    Q_EMIT m_ctx.events.loggedIn();

    // 11. The referral choices of the order editor, in the order the server returns them.
    data.qTemp1->openWith(db.format(QStringLiteral("SELECT referral from orders where hotel_id = ? group by referral"),
                                    {hotelId}));
    QStringList referrals = m_ctx.referrals.stringList();
    for (int r = 0; r < data.qTemp1->recordCount(); ++r)
        referrals << data.qTemp1->text(r, QStringLiteral("referral"));
    m_ctx.referrals.setStringList(referrals);

    // 12. The login record.
    ErrorCapture::append(*data.UniQuery2, {hotelId, login.external_ip + QLatin1Char(' ') + login.hostname, email,
                                           m_ctx.clock.now(), QStringLiteral("Login: ") + email});

    // 13.
    if (m_steps.today)
        m_steps.today();
}
