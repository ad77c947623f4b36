#include "integrations/GoogleAuth.h"

#include "integrations/GoogleHttp.h"
#include "platform/Desktop.h"
#include "platform/VelmorError.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// The user's profile, e-mail address, and read and write access to the contacts.
const QLatin1String kScopes("profile email https://www.googleapis.com/auth/contacts");

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The account's primary e-mail address in a People API person (else its first one).
QString primaryEmail(const QByteArray &person)
{
    const QJsonArray addresses =
        QJsonDocument::fromJson(person).object().value(QStringLiteral("emailAddresses")).toArray();
    QString first;
    for (const QJsonValue &a : addresses) {
        const QJsonObject address = a.toObject();
        const QString value = address.value(QStringLiteral("value")).toString();
        if (address.value(QStringLiteral("metadata")).toObject().value(QStringLiteral("primary")).toBool())
            return value;
        if (first.isEmpty())
            first = value;
    }
    return first;
}

// A PKCE code verifier: 32 random bytes, 43 characters.
QByteArray newVerifier()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return base64Url(bytes);
}

}   // namespace

GoogleAuth::GoogleAuth(const GoogleSettings &settings, GoogleTokenStore store, Desktop &desktop, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_store(std::move(store)),
      m_desktop(desktop),
      m_network(new QNetworkAccessManager(this))
{ }

GoogleAuth::~GoogleAuth() = default;

GoogleAuth::Outcome GoogleAuth::connectAccount()
{
    stopSignIn();
    m_tokens = {};
    m_accountEmail.clear();
    m_tokens = m_store.load();
    if (!m_tokens.accessToken.isEmpty() && tokenWorks(m_tokens.accessToken))
        return Outcome::Connected;
    if (!m_tokens.refreshToken.isEmpty() && refreshed()) {
        m_store.save(m_tokens);
        tokenWorks(m_tokens.accessToken);   // whose account it is
        return Outcome::Connected;
    }
    m_tokens = {};
    startSignIn();
    return Outcome::SigningIn;
}

GoogleReply GoogleAuth::askWhoseAccount(const QString &accessToken)
{
    const QUrl me(m_settings.apiUrl + QStringLiteral("/v1/people/me?personFields=emailAddresses"));
    GoogleReply reply = GoogleHttp::send(*m_network, "GET", me, {GoogleHttp::bearer(accessToken)});
    if (reply.ok())
        m_accountEmail = primaryEmail(reply.body);
    return reply;
}

bool GoogleAuth::tokenWorks(const QString &accessToken)
{
    const GoogleReply reply = askWhoseAccount(accessToken);
    if (reply.ok())
        return true;
    // A refused token (expired, revoked, too narrow) calls for new tokens; no answer at all, or
    // a failing service, is an error of its own.
    if (reply.status >= 400 && reply.status < 500)
        return false;
    throw VelmorError(reply.describe());
}

bool GoogleAuth::refreshed()
{
    const QByteArray body = GoogleHttp::form({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                              {QStringLiteral("refresh_token"), m_tokens.refreshToken},
                                              {QStringLiteral("client_id"), m_settings.clientId},
                                              {QStringLiteral("client_secret"), m_settings.clientSecret}});
    const GoogleReply reply =
        GoogleHttp::send(*m_network, "POST", QUrl(m_settings.tokenUrl),
                         {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}}, body);
    if (reply.status >= 400 && reply.status < 500)
        return false;   // the refresh token was refused: a new sign-in is needed
    if (!reply.ok())
        throw VelmorError(reply.describe());
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    const QString access = answer.value(QStringLiteral("access_token")).toString();
    if (access.isEmpty())
        return false;
    m_tokens.accessToken = access;
    // Google may hand out a new refresh token; otherwise the old one stays valid.
    const QString refresh = answer.value(QStringLiteral("refresh_token")).toString();
    if (!refresh.isEmpty())
        m_tokens.refreshToken = refresh;
    return true;
}

void GoogleAuth::startSignIn()
{
    auto *flow = new QOAuth2AuthorizationCodeFlow(this);
    auto *network = new QNetworkAccessManager(flow);
    flow->setNetworkAccessManager(network);
    flow->setAuthorizationUrl(QUrl(m_settings.authUrl));
    flow->setAccessTokenUrl(QUrl(m_settings.tokenUrl));
    flow->setClientIdentifier(m_settings.clientId);
    flow->setClientIdentifierSharedKey(m_settings.clientSecret);
    flow->setScope(kScopes);

    // The redirect is received on the loopback interface only, never from the network.
    auto *handler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, quint16(m_settings.callbackPort), flow);
    if (!handler->isListening()) {
        delete flow;
        throw VelmorError(tr("The Google sign-in cannot receive its answer: port %1 of 127.0.0.1 is in use.")
                              .arg(m_settings.callbackPort));
    }
    handler->setCallbackText(tr("Google's answer has reached the program. You may close this page."));
    flow->setReplyHandler(handler);

    // Qt 6.4's flow has no PKCE of its own: the challenge goes with the authorization request and
    // the verifier with the code exchange.
    m_verifier = newVerifier();
    flow->setModifyParametersFunction([this](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"),
                               base64Url(QCryptographicHash::hash(m_verifier, QCryptographicHash::Sha256)));
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            parameters->insert(QStringLiteral("code_verifier"), m_verifier);
            // The flow hands the code over percent-encoded and encodes the form once more; a code
            // with a "/" in it (Google's have one) would reach the server changed.
            const QString code = QStringLiteral("code");
            parameters->replace(code, QUrl::fromPercentEncoding(parameters->value(code).toByteArray()));
        }
    });

    connect(flow, &QAbstractOAuth::authorizeWithBrowser, this,
            [this](const QUrl &url) { m_desktop.open(url.toString(QUrl::FullyEncoded)); });
    connect(flow, &QAbstractOAuth::granted, this, &GoogleAuth::signInGranted);
    connect(flow, &QAbstractOAuth2::error, this, [this](const QString &error, const QString &description) {
        signInFailed(description.isEmpty() ? error : description);
    });
    // The flow of this Qt version stays silent when the token endpoint refuses the code.
    connect(network, &QNetworkAccessManager::finished, this, &GoogleAuth::tokenReplyFinished);
    m_flow = flow;
    flow->grant();
}

void GoogleAuth::tokenReplyFinished(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) {
        // The flow reads the answer right after this; one it cannot read leaves it waiting.
        QTimer::singleShot(0, this, [this, flow = m_flow] {
            if (flow && flow == m_flow && flow->status() != QAbstractOAuth::Status::Granted)
                signInFailed(tr("Google's answer to the sign-in could not be read."));
        });
        return;
    }
    GoogleReply failed;
    failed.status = status;
    failed.reason = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    failed.body = reply->peek(reply->bytesAvailable());
    if (status == 0)
        failed.transportError = reply->errorString();
    signInFailed(failed.describe());
}

void GoogleAuth::signInGranted()
{
    if (!m_flow)
        return;
    GoogleTokens tokens{m_flow->token(), m_flow->refreshToken()};
    stopSignIn();
    try {
        m_store.save(tokens);
    } catch (const VelmorError &e) {
        Q_EMIT signInEnded(e.message());
        return;
    }
    m_tokens = tokens;
    // The page shows whose account the contacts go to; an answer that does not say leaves it empty.
    askWhoseAccount(tokens.accessToken);
    Q_EMIT signInEnded({});
}

void GoogleAuth::signInFailed(const QString &error)
{
    if (!m_flow)
        return;
    stopSignIn();
    Q_EMIT signInEnded(error);
}

void GoogleAuth::stopSignIn()
{
    // Stops listening for the redirect at once; the objects go once their signals have returned.
    if (!m_flow)
        return;
    if (auto *handler = qobject_cast<QOAuthHttpServerReplyHandler *>(m_flow->replyHandler()))
        handler->close();
    m_flow->disconnect(this);
    m_flow->networkAccessManager()->disconnect(this);
    m_flow->deleteLater();
    m_flow = nullptr;
}
