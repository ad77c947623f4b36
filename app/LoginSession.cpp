#include "app/LoginSession.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/ErrorLog.h"
#include "data/LoginState.h"
#include "data/OrderHistory.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/HttpClient.h"
#include "platform/SettingsKey.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QRegularExpression>
#include <QStringListModel>

#include <memory>

namespace {

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("Login", text, nullptr, n);
}

template<class F>
void call(const F &step)
{
    if (step)
        step();
}

QString referralStatement(const Database &db, const QVariant &hotelId)
{
    return db.format(QStringLiteral("SELECT referral from orders where hotel_id = ? group by referral"), {hotelId});
}

}   // namespace

LoginSession::LoginSession(AppContext &ctx, SettingsKey &key, CredentialStore &credentials)
    : m_ctx(ctx), m_key(key), m_credentials(credentials), m_cards(ctx.data.db(), ctx.clock, ctx.config.cards)
{ }

LoginSession::PublicAddress LoginSession::readAddressAnswer(const QByteArray &answer)
{
    QStringList lines = QString::fromUtf8(answer).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A line break at the very end closes the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 3)
        throw VelmorError(tr("The address service gave no address (its answer has %n line(s)).", int(lines.size())));
    return {lines.at(1), lines.at(2)};
}

std::function<LoginSession::PublicAddress()> LoginSession::askPublicAddress()
{
    QString base = m_ctx.config.ipInfoUrl;
    if (base.isEmpty())
        return [] { return PublicAddress{QStringLiteral("127.0.0.1"), QHostInfo::localHostName()}; };
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    auto pending = std::make_shared<HttpClient::PendingGet>(m_ctx.http.startGet(QUrl(base + QStringLiteral("/json"))));
    return [pending] { return readAddressAnswer(pending->wait().body); };
}

QStringList LoginSession::propertyStatements(const Database &db, const QVariant &hotelId)
{
    QStringList out;
    for (const char *shape :
         {"SELECT * FROM hotel where hotel_id = ?", "SELECT * FROM room where hotel_id = ?",
          "select * from additional_service where hotel_id = ?", "select * from hotel_smtp where hotel_id = ?",
          "select * from manager where hotel_id = ?"})
        out << db.format(QLatin1String(shape), {hotelId});
    return out;
}

bool LoginSession::run(const Credentials &credentials, const WindowSteps &steps)
{
    TDataModule &data = m_ctx.data;
    Database &db = data.db();
    LoginState &login = m_ctx.login;
    const QString &email = credentials.email;
    m_ctx.errors.addSecret(credentials.password);

    // 1. The public address, asked while the manager is looked up; nothing is written before
    // its answer is read, and a failure of the service is the one reported.
    const auto address = askPublicAddress();
    const auto takeAddress = [&] {
        const PublicAddress a = address();
        login.external_ip = a.ip;
        login.hostname = a.host;
    };

    // 2-3. The manager, both texts exactly as typed. The password is compared byte for byte: the
    // column's collation would take "Secret" for "sécret  ".
    Dataset &manager = *data.UniQuery10;
    try {
        manager.openWith(
            db.format(QStringLiteral("select * from manager where email = ? and CAST(password AS BINARY) = ?"),
                      {email, credentials.password}));
    } catch (const VelmorError &) {
        takeAddress();
        throw;
    }
    takeAddress();
    if (manager.isEmpty()) {
        login.hid = QStringLiteral("0");
        m_ctx.dialogs.message(tr("Entered email or password is not correct! If you are new partner please join us"));
        return false;
    }

    // 4. The property of the first row; the login is noted on the manager row. From here on the
    // history of every order change names this manager and desk.
    OrderHistory::setAuthor(db, email, login.external_ip);
    login.hid = manager.text(QStringLiteral("hotel_id"));
    const QVariant hotelId = manager.value(QStringLiteral("hotel_id"));
    manager.setValue(QStringLiteral("last_ip"), login.external_ip);
    manager.setValue(QStringLiteral("last_login"), m_ctx.clock.now());
    // The property's row, its settings lists and the referral choices are read in the round
    // trip of this update.
    db.readAlong(propertyStatements(db, hotelId) << referralStatement(db, hotelId));
    manager.post();
    login.loggedIn = true;
    login.operatorProperty =
        m_ctx.config.operatorHotelId && login.hid == QString::number(*m_ctx.config.operatorHotelId);
    login.demoProperty = login.hid == QLatin1String("0");

    // 5. The remembered credentials; the password goes to the credential store, never the key.
    if (credentials.remember) {
        m_key.write(QStringLiteral("user"), email);
        m_credentials.write(QStringLiteral("pasw"), credentials.password);
    }
    m_key.write(QStringLiteral("hid"), login.hid);
    m_key.write(QStringLiteral("eip"), login.external_ip);

    // 6-10.
    enterProperty(hotelId, steps);

    // 11. The referral choices of the order editor, in the order the server returns them.
    data.qTemp1->openWith(referralStatement(db, hotelId));
    QStringList referrals = m_ctx.referrals.stringList();
    for (int r = 0; r < data.qTemp1->recordCount(); ++r)
        referrals << data.qTemp1->text(r, QStringLiteral("referral"));
    m_ctx.referrals.setStringList(referrals);

    // 12. The login record, with the list TODAY loads read in its round trip.
    if (steps.todayStatement)
        db.readAlong({steps.todayStatement()});
    ErrorLog::append(*data.UniQuery2,
                     {hotelId, login.external_ip + QLatin1Char(' ') + login.hostname, email, m_ctx.clock.now(),
                      QStringLiteral("Login: ") + email});

    // 13.
    call(steps.today);
    return true;
}

void LoginSession::enterProperty(const QVariant &hotelId, const WindowSteps &steps)
{
    TDataModule &data = m_ctx.data;
    Database &db = data.db();

    // 6. Card data the property no longer needs goes with its next statement.
    m_cards.startFor(hotelId);
    call(steps.showLoggedInLook);

    // 7. The property row, with the settings lists in the same round trip.
    const QStringList statements = propertyStatements(db, hotelId);
    db.readAlong(statements.mid(1));
    data.uHotel->openWith(statements.at(0));
    m_ctx.login.htype = propertyTypeFolder(data.uHotel->text(QStringLiteral("type")));

    // 8. The settings lists; an empty one may offer a new row ready to be filled in.
    Dataset *const lists[] = {data.UniQuery20, data.UniQuery11, data.uSMTP, data.UniQuery16};
    for (int i = 0; i < 4; ++i) {
        lists[i]->openWith(statements.at(i + 1));
        if (lists[i]->isEmpty() && steps.offerNewRow)
            steps.offerNewRow(*lists[i]);
    }

    // 9-10. The operator and demo gates were decided with the property; the window applies them.
    call(steps.applyGates);
}
