#pragma once

#include "platform/Config.h"
#include "platform/Desktop.h"

#include <QHttpServer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSet>
#include <QUrlQuery>

#include <functional>

// Google's sign-in, token endpoint and People API on loopback, checking what Google checks:
// the client, the code it issued, the redirect address of the authorization request, and the
// PKCE verifier against its challenge.
class FakeGoogle
{
public:
    FakeGoogle();

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Points the program's Google settings here; the sign-in listens on any free port.
    std::function<void(Config &)> configure() const;

    static inline const QString clientId = QStringLiteral("client-7.apps");
    static inline const QString clientSecret = QStringLiteral("GOCSPX-fake-secret-24chr");
    static inline const QString code = QStringLiteral("4/0AbCd-issued+code");

    // What the test decides.
    QSet<QString> validAccess;     // access tokens the API accepts
    QSet<QString> validRefresh;    // refresh tokens the token endpoint accepts
    QString denial;                // the user's answer at the sign-in page: empty grants access
    bool forgeNextState = false;   // the next redirect carries a state of someone else's
    bool refuseCode = false;       // the token endpoint refuses the code exchange
    bool garbleTokens = false;     // it answers the exchange with something that is no token
    struct Answer
    {
        int status = 200;
        QByteArray retryAfter;
    };
    QList<Answer> contactAnswers;   // createContact answers in turn; then 200
    // The signed-in account's addresses as the People API's "me" gives them, primary first.
    QStringList accountEmails{QStringLiteral("desk@guesthouse.test"), QStringLiteral("old@guesthouse.test")};

    // What the program sent.
    QList<QUrlQuery> authRequests;
    QList<QUrlQuery> tokenRequests;
    QList<QJsonObject> contacts;   // createContact bodies that were accepted or refused
    QStringList contactTokens;     // their bearer tokens
    int meRequests = 0;

private:
    QHttpServerResponse authorize(const QHttpServerRequest &request);
    QHttpServerResponse token(const QHttpServerRequest &request);
    QHttpServerResponse createContact(const QHttpServerRequest &request);
    bool authorized(const QHttpServerRequest &request) const;

    QHttpServer m_server;
    quint16 m_port = 0;
};

// The user's browser: records what the program opened and, when asked, visits it, following
// redirects back to the program's loopback callback.
class BrowserDesktop final : public Desktop
{
public:
    void open(const QString &address) override;
    void visit(const QString &address);

    bool follow = true;
    QStringList opened;
    int visitsDone = 0;

private:
    QNetworkAccessManager m_network;
};
