#include "platform/HttpClient.h"

#include "platform/BusyPointer.h"
#include "platform/VelmorError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::get(const QUrl &url, const Headers &headers)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return run("GET", request, {});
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

HttpResponse HttpClient::run(const QByteArray &verb, QNetworkRequest request, const QByteArray &body)
{
    if (!request.url().isValid() || request.url().scheme().isEmpty())
        throw VelmorError(QStringLiteral("Invalid address: %1").arg(request.url().toString()));
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    BusyPointer busy;
    Q_EMIT transferStarted();
    QNetworkReply *reply = m_manager->sendCustomRequest(request, verb, body);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::progress);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QString reason = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    reply->deleteLater();
    Q_EMIT transferFinished();

    if (response.status >= 400)
        throw VelmorError(QStringLiteral("HTTP/1.1 %1 %2").arg(response.status).arg(reason));
    if (error != QNetworkReply::NoError)
        throw VelmorError(errorText);
    return response;
}
