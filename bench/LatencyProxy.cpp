/*
 * Runs a TCP listener in a thread of its own and ties each accepted client to a new connection to
 * the server's local socket. A chunk read on one side is copied into a single-shot timer and
 * written to the other side when it fires, so several chunks can be on their way at once. The
 * public class only forwards to the worker; callers share the port and the atomic round-trip
 * counter with its thread.
 */
#include "bench/LatencyProxy.h"

#include <QLocalSocket>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

class LatencyProxy::Worker : public QObject
{
public:
    Worker(QString serverSocket, int latencyMs) : m_serverSocket(std::move(serverSocket)), m_latencyMs(latencyMs)
    {
        moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, this, [this] { listen(); });
        m_thread.start();
        // Blocks until listen() has stored the port, so port() can read the plain field without a
        // lock.
        m_ready.acquire();
    }

    ~Worker() override
    {
        // Queued to the worker's thread, where the server lives and has to be deleted. quit()
        // follows in the same call, and wait() keeps the members alive until the thread has ended.
        QMetaObject::invokeMethod(this, [this] {
            delete m_server;
            m_server = nullptr;
            m_thread.quit();
        });
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    std::atomic<qint64> roundTrips{0};

private:
    void listen()
    {
        m_server = new QTcpServer;
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server->nextPendingConnection())
                pair(client);
        });
        m_ready.release();
    }

    void pair(QTcpSocket *client)
    {
        // An accepted socket is a child of the server; once detached, it is freed by closeBoth.
        client->setParent(nullptr);
        // As the database server does: no Nagle delay on its answers, which would otherwise wait
        // for the client's delayed acknowledgement (40 ms) whenever an answer takes two writes.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *server = new QLocalSocket;
        auto lastFromClient = std::make_shared<bool>(false);
        QPointer<QTcpSocket> c(client);
        QPointer<QLocalSocket> s(server);
        auto later = [this](auto deliver) {
            QTimer::singleShot(m_latencyMs, Qt::PreciseTimer, this, deliver);
        };
        QObject::connect(client, &QTcpSocket::readyRead, this, [=, this] {
            const QByteArray data = c->readAll();
            // Only the first chunk of a client's turn counts: client, client, server, client makes
            // 2 round trips.
            if (!*lastFromClient) {
                ++roundTrips;
                *lastFromClient = true;
            }
            later([s, data] {
                if (s)
                    s->write(data);
            });
        });
        QObject::connect(server, &QLocalSocket::readyRead, this, [=] {
            const QByteArray data = s->readAll();
            *lastFromClient = false;
            later([c, data] {
                if (c)
                    c->write(data);
            });
        });
        // Runs one latency after a disconnect, so that chunks already held fall due first. Closing
        // one side makes the other report its disconnect too; the QPointers let that second call
        // find deleted sockets as null.
        auto closeBoth = [c, s] {
            if (c) {
                c->disconnectFromHost();
                c->deleteLater();
            }
            if (s) {
                s->disconnectFromServer();
                s->deleteLater();
            }
        };
        QObject::connect(client, &QTcpSocket::disconnected, this, [=, this] { QTimer::singleShot(m_latencyMs, this, closeBoth); });
        QObject::connect(server, &QLocalSocket::disconnected, this, [=, this] { QTimer::singleShot(m_latencyMs, this, closeBoth); });
        server->connectToServer(m_serverSocket);
    }

    QThread m_thread;
    QSemaphore m_ready;
    QString m_serverSocket;
    int m_latencyMs;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
};

LatencyProxy::LatencyProxy(const QString &serverSocket, int latencyMs)
    : m_worker(std::make_unique<Worker>(serverSocket, latencyMs))
{
}

LatencyProxy::~LatencyProxy() = default;

quint16 LatencyProxy::port() const
{
    return m_worker->port();
}

qint64 LatencyProxy::roundTrips() const
{
    return m_worker->roundTrips.load();
}

void LatencyProxy::resetRoundTrips()
{
    m_worker->roundTrips = 0;
}
