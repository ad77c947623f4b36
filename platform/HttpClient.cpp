/*
 * Makes Qt's asynchronous HTTP look synchronous: the request methods build a request and hand it
 * to run, which waits in a local event loop until the reply finishes. Meanwhile slots enforce the
 * size limit and the deadline and move a streamed body to its sink; each stops the transfer by
 * aborting the reply and leaves a flag or text that run turns into an exception afterwards. Timers
 * and other events still run during the wait, so other code may execute before a call returns.
 */
#include "platform/HttpClient.h"

#include "platform/BusyPointer.h"
#include "platform/VelmorError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) { }

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::get(const QUrl &url, const Headers &headers)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return run("GET", request, {});
}

HttpResponse HttpClient::get(const QUrl &url, const Headers &headers, const HttpLimits &limits)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return run("GET", request, {}, limits);
}

HttpResponse HttpClient::download(const QUrl &url, QIODevice &sink, const HttpLimits &limits)
{
    return run("GET", QNetworkRequest(url), {}, limits, &sink);
}

HttpResponse HttpClient::head(const QUrl &url)
{
    return run("HEAD", QNetworkRequest(url), {});
}

HttpResponse HttpClient::post(const QUrl &url, const QByteArray &body, const Headers &headers)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return run("POST", request, body);
}

HttpResponse HttpClient::post(const QUrl &url, const QByteArray &body, const Headers &headers, const HttpLimits &limits)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return run("POST", request, body, limits);
}

HttpResponse HttpClient::run(const QByteArray &verb, QNetworkRequest request, const QByteArray &body,
                             const HttpLimits &limits, QIODevice *sink)
{
    // Checked before transferStarted, so a refused address emits neither of the two transfer
    // signals.
    if (!request.url().isValid() || request.url().scheme().isEmpty())
        throw VelmorError(QStringLiteral("Invalid address: %1").arg(request.url().toString()));
    // This time-out counts inactivity. A limit of 0 falls back to the client's value and does not
    // switch it off.
    request.setTransferTimeout(limits.timeoutMs > 0 ? limits.timeoutMs : m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    BusyPointer busy;
    Q_EMIT transferStarted();
    // A HEAD sent as a custom verb would wait for a body that a HEAD answer never carries.
    QNetworkReply *reply =
        verb == "HEAD" ? m_manager->head(request) : m_manager->sendCustomRequest(request, verb, body);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::progress);
    // An answer over the limit is cut off as soon as it shows: by its announced length or by
    // what has arrived, so that it is never held whole.
    bool tooLarge = false;
    if (limits.maxBodyBytes > 0) {
        // The flag lives in this stack frame and is captured by reference; once it is set, later
        // signals do not abort again.
        const auto check = [reply, &tooLarge, max = limits.maxBodyBytes](qint64 size) {
            if (size > max && !tooLarge) {
                tooLarge = true;
                reply->abort();
            }
        };
        // A missing length header converts to 0, which is never over the limit, so such an answer
        // is judged by the bytes received.
        connect(reply, &QNetworkReply::metaDataChanged, this,
                [reply, check] { check(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
        connect(reply, &QNetworkReply::downloadProgress, this, [check](qint64 received, qint64) { check(received); });
    }
    // A streamed body goes out of memory as it comes; a sink that cannot take it ends the transfer.
    QString sinkError;
    const auto drain = [reply, sink, &sinkError] {
        const QByteArray chunk = reply->readAll();
        // A short write counts as a failure, since the chunk has already left the reply. After a
        // failure, later chunks are read but no longer written.
        if (sinkError.isEmpty() && !chunk.isEmpty() && sink->write(chunk) != chunk.size()) {
            sinkError = sink->errorString();
            reply->abort();
        }
    };
    if (sink)
        connect(reply, &QNetworkReply::readyRead, this, drain);
    // A deadline for the whole transfer: the transfer time-out alone starts again with every byte,
    // so an answer that trickles in would hold the caller for as long as it trickles.
    bool pastDeadline = false;
    QTimer deadline;
    if (limits.timeoutMs > 0) {
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, reply, [reply, &pastDeadline] {
            pastDeadline = true;
            reply->abort();
        });
        deadline.start(limits.timeoutMs);
    }
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, and the loop would never
    // quit. Excluding user input keeps a click from starting another action during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // The reply outlives this call until deleteLater takes effect, so the slots that refer to
    // locals here must be cut off first.
    disconnect(reply, nullptr, this, nullptr);
    // Catches bytes that no signal has shown to the check. With a sink, this counts just what has
    // not been drained yet.
    if (limits.maxBodyBytes > 0 && !tooLarge && reply->bytesAvailable() > limits.maxBodyBytes)
        tooLarge = true;
    // Takes what arrived after the last readyRead. It must run before sinkError is examined, so
    // that a failure of this last write is reported too.
    if (sink && !tooLarge)
        drain();
    if (!sinkError.isEmpty()) {
        reply->deleteLater();
        Q_EMIT transferFinished();
        throw VelmorError(
            QStringLiteral("The answer of %1 could not be stored: %2").arg(request.url().host(), sinkError));
    }
    if (tooLarge) {
        reply->deleteLater();
        Q_EMIT transferFinished();
        throw VelmorError(QStringLiteral("The answer of %1 is larger than the limit of %2 bytes")
                              .arg(request.url().host())
                              .arg(limits.maxBodyBytes));
    }

    // The results are copied out before transferFinished, whose slots may run other code. With a
    // sink, the drain has already emptied the reply.
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        response.contentLength = length.toLongLong();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QString reason =
        QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    reply->deleteLater();
    Q_EMIT transferFinished();

    // The deadline is tested first: its abort also sets OperationCanceledError, and a status of
    // 500 may have come in before the cut, so either test below would hide this message. A limit
    // of 1500 ms reads as 1.5 seconds.
    if (pastDeadline)
        throw VelmorError(QStringLiteral("%1 did not answer within %2 seconds: its whole answer must arrive within "
                                         "that time, and nothing of it was used")
                              .arg(request.url().host())
                              .arg(limits.timeoutMs / 1000.0));
    // Qt reports an error of its own for such a status, so this test precedes the general one to
    // give the caller the code and reason phrase.
    if (response.status >= 400)
        throw VelmorError(QStringLiteral("HTTP/1.1 %1 %2").arg(response.status).arg(reason));
    // Nothing else here aborts a transfer but the limits above: a cancelled one ran out of time.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw VelmorError(QStringLiteral("%1 did not answer within %2 seconds")
                              .arg(request.url().host())
                              .arg(request.transferTimeout() / 1000.0));
    if (error != QNetworkReply::NoError)
        throw VelmorError(errorText);
    return response;
}
