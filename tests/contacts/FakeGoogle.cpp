/*
 * Plays Google's sign-in, token and contacts services on the local host, so that contacts code can
 * be tested over real HTTP. A sign-in runs in order: authorize records the query and redirects
 * back with a code, token checks that code against the last recorded query and issues an access
 * token, and the people addresses answer 401 unless the request carries an issued token. Tests
 * steer the refusals through the object's fields and read there what arrived. BrowserDesktop
 * stands for the user's browser and fetches the addresses it is given.
 */
#include "FakeGoogle.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>

namespace {

using Status = QHttpServerResponder::StatusCode;

QHttpServerResponse json(const QJsonObject &body, int status)
{
    return QHttpServerResponse("application/json; charset=utf-8", QJsonDocument(body).toJson(QJsonDocument::Compact),
                               Status(status));
}

// Token errors are a flat object with status 400, unlike the nested form of apiError.
QHttpServerResponse tokenError(const char *error)
{
    return json({{QStringLiteral("error"), QLatin1String(error)}}, 400);
}

// The status appears twice, as the HTTP status and as "code" in the body.
QHttpServerResponse apiError(int status, const char *message)
{
    return json({{QStringLiteral("error"),
                  QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("message"), QLatin1String(message)}}}},
                status);
}

// Values come back fully decoded, so "4%2Fx" compares equal to "4/x".
QString field(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// A form body as the server reads it: '+' is a blank.
QUrlQuery formOf(const QByteArray &body)
{
    // QUrlQuery leaves '+' alone, so it is replaced before parsing. A real plus sign arrives as
    // %2B and is not touched.
    QByteArray text = body;
    text.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(text));
}

}   // namespace

FakeGoogle::FakeGoogle()
{
    m_server.route(QStringLiteral("/auth"), [this](const QHttpServerRequest &r) { return authorize(r); });
    m_server.route(QStringLiteral("/token"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest &r) { return token(r); });
    m_server.route(QStringLiteral("/v1/people/me"), [this](const QHttpServerRequest &r) {
        ++meRequests;
        if (!authorized(r))
            return apiError(401, "Request had invalid authentication credentials.");
        // The addresses only when asked for, the primary one listed second as Google may.
        QJsonArray addresses;
        // Index 0 is the primary address; counting down puts it last in the list.
        if (r.query()
                .queryItemValue(QStringLiteral("personFields"))
                .split(QLatin1Char(','))
                .contains(QStringLiteral("emailAddresses")))
            for (qsizetype i = accountEmails.size() - 1; i >= 0; --i)
                addresses << QJsonObject{{QStringLiteral("metadata"), QJsonObject{{QStringLiteral("primary"), i == 0}}},
                                         {QStringLiteral("value"), accountEmails.at(i)}};
        return json({{QStringLiteral("resourceName"), QStringLiteral("people/me")},
                     {QStringLiteral("emailAddresses"), addresses}},
                    200);
    });
    m_server.route(QStringLiteral("/v1/people:createContact"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest &r) { return createContact(r); });
    // Port 0 lets the system choose a free one, so several tests can run side by side.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
}

std::function<void(Config &)> FakeGoogle::configure() const
{
    // The base address is worked out now and carried by value, so the returned function does not
    // refer to this object.
    return [base = base()](Config &c) {
        c.google.clientId = clientId;
        c.google.clientSecret = clientSecret;
        c.google.authUrl = base + QStringLiteral("/auth");
        c.google.tokenUrl = base + QStringLiteral("/token");
        c.google.apiUrl = base;
        c.google.contactsPage = QStringLiteral("https://contacts.example/");
        c.google.callbackPort = 0;
    };
}

QHttpServerResponse FakeGoogle::authorize(const QHttpServerRequest &request)
{
    const QUrlQuery query = request.query();
    authRequests << query;
    QUrlQuery answer;
    if (!denial.isEmpty()) {
        answer.addQueryItem(QStringLiteral("error"), denial);
    } else {
        // addQueryItem expects encoded text: "4/forged" goes in as "4%2Fforged", and a '%' in a
        // code would otherwise be misread.
        answer.addQueryItem(
            QStringLiteral("code"),
            QString::fromLatin1(QUrl::toPercentEncoding(forgeNextState ? QStringLiteral("4/forged") : code)));
    }
    answer.addQueryItem(QStringLiteral("state"), forgeNextState ? QStringLiteral("forged") : field(query, "state"));
    // The forgery holds for one request; the next one gets its true code and state back.
    forgeNextState = false;
    QUrl back(field(query, "redirect_uri"));
    back.setQuery(answer);
    QHttpServerResponse response(Status::Found);
    response.addHeader("Location", back.toEncoded());
    return response;
}

QHttpServerResponse FakeGoogle::token(const QHttpServerRequest &request)
{
    const QUrlQuery form = formOf(request.body());
    tokenRequests << form;
    // Checked before the grant type, so wrong client data fails a refresh and a code exchange
    // alike.
    if (field(form, "client_id") != clientId || field(form, "client_secret") != clientSecret)
        return tokenError("invalid_client");

    if (field(form, "grant_type") == QLatin1String("refresh_token")) {
        if (!validRefresh.contains(field(form, "refresh_token")))
            return tokenError("invalid_grant");
        // The answer has no refresh token, so the client has to go on with the one it sent.
        validAccess << QStringLiteral("access-refreshed");
        return json({{QStringLiteral("access_token"), QStringLiteral("access-refreshed")},
                     {QStringLiteral("expires_in"), 3599},
                     {QStringLiteral("token_type"), QStringLiteral("Bearer")}},
                    200);
    }

    // The empty check also protects last() below, which must not be called on an empty list.
    if (field(form, "grant_type") != QLatin1String("authorization_code") || authRequests.isEmpty())
        return tokenError("unsupported_grant_type");
    const QUrlQuery asked = authRequests.last();
    // The PKCE check: the SHA-256 of the verifier in URL-safe base64 without padding, 43
    // characters, must equal the challenge sent with the sign-in.
    const QByteArray challenge =
        QCryptographicHash::hash(field(form, "code_verifier").toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (refuseCode || field(form, "code") != code || field(form, "redirect_uri") != field(asked, "redirect_uri")
        || field(asked, "code_challenge_method") != QLatin1String("S256")
        || QString::fromLatin1(challenge) != field(asked, "code_challenge"))
        return tokenError("invalid_grant");
    // Status 200 with a body that is not JSON, for a client that trusts the status alone. No token
    // becomes valid.
    if (garbleTokens)
        return QHttpServerResponse("text/plain", "Service moved");
    validAccess << QStringLiteral("access-new");
    return json({{QStringLiteral("access_token"), QStringLiteral("access-new")},
                 {QStringLiteral("refresh_token"), QStringLiteral("1//refresh-new")},
                 {QStringLiteral("expires_in"), 3599},
                 {QStringLiteral("token_type"), QStringLiteral("Bearer")}},
                200);
}

QHttpServerResponse FakeGoogle::createContact(const QHttpServerRequest &request)
{
    if (!authorized(request))
        return apiError(401, "Request had invalid authentication credentials.");
    // Recorded before the answer is chosen, so contacts refused with 403 or 429 count as well:
    // when a first attempt gets 429, its retry is named people/c2.
    contacts << QJsonDocument::fromJson(request.body()).object();
    contactTokens << QString::fromLatin1(request.value("Authorization"));
    // Queued answers are used up in order; with none left the default Answer applies.
    const Answer answer = contactAnswers.isEmpty() ? Answer{} : contactAnswers.takeFirst();
    if (answer.status == 403)
        return apiError(403, "The caller does not have permission");
    if (answer.status == 429) {
        QHttpServerResponse response = apiError(429, "Quota exceeded");
        response.addHeader("Retry-After", answer.retryAfter);
        return response;
    }
    return json({{QStringLiteral("resourceName"), QStringLiteral("people/c%1").arg(contacts.size())}}, answer.status);
}

bool FakeGoogle::authorized(const QHttpServerRequest &request) const
{
    const QByteArray header = request.value("Authorization");
    // 7 is the length of "Bearer ". Tokens do not expire here, whatever expires_in said.
    return header.startsWith("Bearer ") && validAccess.contains(QString::fromLatin1(header.mid(7)));
}

void BrowserDesktop::open(const QString &address)
{
    opened << address;
    // Without follow the address is only recorded, and a test can call visit itself later.
    if (follow)
        visit(address);
}

void BrowserDesktop::visit(const QString &address)
{
    QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(address)));
    // Qt 6 follows the redirect from /auth by itself, so one get also delivers the code to the
    // waiting client. Failed visits are counted too, and the reply is deleted later because it is
    // still emitting this signal.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        ++visitsDone;
        reply->deleteLater();
    });
}
