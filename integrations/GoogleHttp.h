#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// One answer of a Google service, whatever its status: the callers decide what a status means
// (a refused token, a rate limit, a rejected contact).
struct GoogleReply
{
    int status = 0;   // 0 when no answer came
    QByteArray body;
    QString transportError;          // no answer: why
    QString reason;                  // the status line's text
    std::optional<int> retryAfter;   // seconds, from Retry-After

    bool ok() const { return transportError.isEmpty() && status >= 200 && status < 300; }
    // For the error log: the status line and the service's own message, or the transport error.
    // Never holds a request's token.
    QString describe() const;
};

namespace GoogleHttp {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Sends one request and waits for its answer on a local event loop that keeps the windows
// painting (user input waits).
GoogleReply send(QNetworkAccessManager &network, const QByteArray &verb, const QUrl &url, const Headers &headers,
                 const QByteArray &body = {}, int timeoutMs = 30000);

// The header that carries an access token.
QPair<QByteArray, QByteArray> bearer(const QString &accessToken);

// An application/x-www-form-urlencoded body.
QByteArray form(const QList<QPair<QString, QString>> &fields);

// A Retry-After value: seconds, or an HTTP date (seconds from `now`, never below 0).
std::optional<int> parseRetryAfter(const QByteArray &value, const QDateTime &now);

}   // namespace GoogleHttp
