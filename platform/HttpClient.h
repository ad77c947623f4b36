#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkRequest;

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    qint64 contentLength = -1;   // the Content-Length header; -1 when the answer has none
};

// Limits of one transfer.
struct HttpLimits
{
    // The whole transfer, from sending to the last byte of the answer, however steadily bytes
    // arrive; 0: the client's time-out, which counts from the last byte that came.
    int timeoutMs = 0;
    qint64 maxBodyBytes = 0;   // 0: any size; a longer answer is cut off and raises VelmorError
};

// The program's HTTP client. Calls wait for the answer on a local event loop that keeps the
// windows painting, and show the hourglass pointer for the whole application meanwhile.
// A transport failure or an HTTP error status throws VelmorError.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    HttpResponse get(const QUrl &url, const Headers &headers = {});
    HttpResponse get(const QUrl &url, const Headers &headers, const HttpLimits &limits);
    // A GET whose body goes into `sink` as it arrives (the response's body stays empty); a body
    // over the limit is cut off and raises VelmorError, as does a sink that cannot take it.
    HttpResponse download(const QUrl &url, QIODevice &sink, const HttpLimits &limits = {});
    HttpResponse head(const QUrl &url);
    HttpResponse post(const QUrl &url, const QByteArray &body, const Headers &headers = {});
    HttpResponse post(const QUrl &url, const QByteArray &body, const Headers &headers, const HttpLimits &limits);

    // Time-out of one transfer in milliseconds (default 30 s).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    QNetworkAccessManager &manager() { return *m_manager; }

Q_SIGNALS:
    void progress(qint64 done, qint64 total);
    void transferStarted();
    void transferFinished();

private:
    HttpResponse run(const QByteArray &verb, QNetworkRequest request, const QByteArray &body,
                     const HttpLimits &limits = {}, QIODevice *sink = nullptr);

    QNetworkAccessManager *m_manager;
    int m_timeoutMs = 30000;
};
