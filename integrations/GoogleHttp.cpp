/*
 * Sends a request to a Google service and blocks until it ends, returning a GoogleReply instead of
 * throwing. Failures without an HTTP status go into transportError; a refusal keeps its status and
 * body, so callers can tell the two apart. The helpers build the token header and form body that
 * callers pass to send(), and read the delay a service asks for.
 */
#include "integrations/GoogleHttp.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimeZone>

QString GoogleReply::describe() const
{
    if (!transportError.isEmpty())
        return transportError;
    QString text = QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason).trimmed();
    // Google's errors: {"error": {"message": ...}}; the token endpoint: {"error": "invalid_grant",
    // "error_description": ...}.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QJsonValue error = answer.value(QStringLiteral("error"));
    // For status 400, reason "Bad Request" and {"error": "invalid_grant"}, the text is "HTTP/1.1
    // 400 Bad Request: invalid_grant"; an error_description would take the place of the code.
    QString detail = error.isObject() ? error.toObject().value(QStringLiteral("message")).toString()
                                      : answer.value(QStringLiteral("error_description")).toString();
    if (detail.isEmpty() && error.isString())
        detail = error.toString();
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

namespace GoogleHttp {

GoogleReply send(QNetworkAccessManager &network, const QByteArray &verb, const QUrl &url, const Headers &headers,
                 const QByteArray &body, int timeoutMs)
{
    GoogleReply answer;
    if (!url.isValid() || url.scheme().isEmpty()) {
        answer.transportError = QStringLiteral("Invalid address: %1").arg(url.toString());
        return answer;
    }
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // The timeout aborts a stalled transfer, which also emits finished() and so ends the wait
    // below.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit the signal again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.reason = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    answer.body = reply->readAll();
    if (reply->hasRawHeader("Retry-After"))
        answer.retryAfter = parseRetryAfter(reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc());
    // Qt reports an error for 4xx and 5xx answers too. Those keep transportError empty, so that
    // describe() reads the service's own message from the body.
    if (answer.status == 0 && reply->error() != QNetworkReply::NoError)
        answer.transportError = reply->errorString();
    reply->deleteLater();
    return answer;
}

QPair<QByteArray, QByteArray> bearer(const QString &accessToken)
{
    return {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + accessToken.toUtf8()};
}

QByteArray form(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Encoding both parts keeps separators inside a value intact: "a/b+c" is sent as
        // "a%2Fb%2Bc".
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<int> parseRetryAfter(const QByteArray &value, const QDateTime &now)
{
    const QByteArray text = value.trimmed();
    bool ok = false;
    // A plain number has no upper limit here, while a negative one becomes 0.
    const int seconds = text.toInt(&ok);
    if (ok)
        return qMax(0, seconds);
    // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT".
    const QDateTime at =
        QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!at.isValid())
        return std::nullopt;
    // The quoted GMT is matched as mere text, so the parsed time is in the local zone. Setting the
    // zone keeps the clock reading: 07:28 stays 07:28, now in UTC.
    QDateTime utc = at;
    utc.setTimeZone(QTimeZone::utc());
    // A date in the past gives 0, and one more than a day ahead gives 86400, which also keeps the
    // value within an int.
    return int(qBound(qint64(0), now.secsTo(utc), qint64(24 * 3600)));
}

}   // namespace GoogleHttp
