/*
 * Forwards bytes between clients on a loopback port and a server behind a local socket or TCP
 * port, holding each chunk back for a set time in both directions. All sockets live on the
 * Worker's own thread, where listen() accepts clients and pair() wires each to a server connection
 * of its own. Data passes from readyRead through later() to a write on the other side. The outer
 * class steers this from the test's thread through atomics, plus a blocking call for cutAll().
 * With a latency of 5 ms, a question and its answer take about 10 ms longer.
 */
#include "tests/support/LatencyProxy.h"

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
    // Starts the thread and waits until listen() has run there, so port() is valid as soon as the
    // constructor returns and m_port needs no lock.
    Worker(QString serverSocket, quint16 serverPort, int latencyMs)
        : m_serverSocket(std::move(serverSocket)), m_serverPort(serverPort), m_latencyMs(latencyMs)
    {
        moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, this, [this] { listen(); });
        m_thread.start();
        m_ready.acquire();
    }

    // Sockets and the listening server must be taken down on the thread they live on, so that work
    // is queued there and this thread waits for it to end.
    ~Worker() override
    {
        QMetaObject::invokeMethod(this, [this] {
            cut();
            delete m_server;
            m_server = nullptr;
            m_thread.quit();
        });
        m_thread.wait();
    }

    // Blocks until the connections are closed, so it must not be called from the worker's own
    // thread, where it would deadlock. Clients accepted while silent are in no pair and stay open.
    void cutAll()
    {
        QMetaObject::invokeMethod(
            this, [this] { cut(); }, Qt::BlockingQueuedConnection);
    }

    quint16 port() const { return m_port; }
    std::atomic<qint64> roundTrips{0};
    std::atomic<qint64> connections{0};
    std::atomic<bool> dropsAnswersOnClose{false};
    std::atomic<bool> silent{false};

private:
    // One client's connection and its way to the server. `open` turns false when either side
    // went: chunks still held then are dropped (for answers) or not sent on.
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QIODevice> server;
        bool open = true;
        bool lastFromClient = false;
    };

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

    // Everything gets the same delay, closing included, which is what keeps chunks in order and
    // lets a close come after the data before it. The precise timer avoids the few percent of
    // slack a coarse one may have.
    void later(std::function<void()> deliver)
    {
        QTimer::singleShot(m_latencyMs, Qt::PreciseTimer, this, std::move(deliver));
    }

    static void close(const std::shared_ptr<Pair> &p, bool abort)
    {
        // Set before touching the sockets: abort() can emit disconnected at once, and the handlers
        // then find the pair closed instead of closing it again.
        p->open = false;
        if (p->client) {
            if (abort)
                p->client->abort();
            else
                p->client->disconnectFromHost();
            p->client->deleteLater();
        }
        if (p->server) {
            if (auto *local = qobject_cast<QLocalSocket *>(p->server.data()))
                local->abort();
            else if (auto *tcp = qobject_cast<QTcpSocket *>(p->server.data()))
                tcp->abort();
            p->server->deleteLater();
        }
    }

    void cut()
    {
        for (const std::weak_ptr<Pair> &w : std::as_const(m_pairs))
            if (const auto p = w.lock(); p && p->open)
                close(p, true);
        m_pairs.clear();
    }

    void pair(QTcpSocket *client)
    {
        ++connections;
        if (silent) {
            // Accepted, and left waiting: it is closed with the proxy.
            client->setParent(this);
            return;
        }
        // Takes the socket from the listening server, which would otherwise delete it; from here
        // close() disposes of it.
        client->setParent(nullptr);
        // As the database server does: no Nagle delay on its answers, which would otherwise wait
        // for the client's delayed acknowledgement (40 ms) whenever an answer takes two writes.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto p = std::make_shared<Pair>();
        p->client = client;
        // The list holds weak pointers, as a pair is kept alive by the handlers on its sockets and
        // by pending timers. Pairs that ended are swept out here.
        m_pairs.removeIf([](const std::weak_ptr<Pair> &w) { return w.expired(); });
        m_pairs << p;

        QIODevice *server = nullptr;
        if (m_serverSocket.isEmpty())
            server = new QTcpSocket;
        else
            server = new QLocalSocket;
        p->server = server;

        QObject::connect(client, &QTcpSocket::readyRead, this, [this, p] {
            const QByteArray data = p->client->readAll();
            // Counts changes of direction, not chunks: a query arriving in three pieces adds 1,
            // and the next piece counts again only after the server has answered.
            if (!p->lastFromClient) {
                ++roundTrips;
                p->lastFromClient = true;
            }
            later([p, data] {
                if (p->open && p->server)
                    p->server->write(data);
            });
        });
        QObject::connect(server, &QIODevice::readyRead, this, [this, p] {
            const QByteArray data = p->server->readAll();
            // The answer has been read and is thrown away. Since lastFromClient stays true,
            // further data from this client adds no round trips.
            if (silent)
                return;
            p->lastFromClient = false;
            later([p, data] {
                if (p->open && p->client)
                    p->client->write(data);
            });
        });
        // The client going: what it sent before reaches the server first.
        QObject::connect(client, &QTcpSocket::disconnected, this, [this, p] {
            later([p] {
                if (p->open)
                    close(p, false);
            });
        });
        // Runs on a disconnect and on an error, so a failed connection attempt ends the client
        // too. Both signals may come for one loss; the checks of open make the second harmless.
        const auto serverGone = [this, p] {
            if (!p->open)
                return;
            // Cutting at once loses answers still being held back; the other branch waits one
            // latency so they are delivered first.
            if (dropsAnswersOnClose)
                close(p, true);
            else
                later([p] {
                    if (p->open)
                        close(p, false);
                });
        };
        if (auto *local = qobject_cast<QLocalSocket *>(server)) {
            QObject::connect(local, &QLocalSocket::disconnected, this, serverGone);
            QObject::connect(local, &QLocalSocket::errorOccurred, this, serverGone);
            local->connectToServer(m_serverSocket);
        } else {
            auto *tcp = qobject_cast<QTcpSocket *>(server);
            QObject::connect(tcp, &QTcpSocket::disconnected, this, serverGone);
            QObject::connect(tcp, &QTcpSocket::errorOccurred, this, serverGone);
            tcp->connectToHost(QHostAddress::LocalHost, m_serverPort);
        }
    }

    QThread m_thread;
    QSemaphore m_ready;
    QString m_serverSocket;
    quint16 m_serverPort = 0;
    int m_latencyMs;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QList<std::weak_ptr<Pair>> m_pairs;
};

LatencyProxy::LatencyProxy(const QString &serverSocket, int latencyMs)
    : m_worker(std::make_unique<Worker>(serverSocket, 0, latencyMs))
{ }

// The empty socket name is what makes pair() connect over TCP.
LatencyProxy::LatencyProxy(quint16 serverTcpPort, int latencyMs)
    : m_worker(std::make_unique<Worker>(QString(), serverTcpPort, latencyMs))
{ }

LatencyProxy::~LatencyProxy() = default;

// Applies to open connections from their next answer on. New clients are accepted without a server
// connection, and stay that way even after silence is turned off.
void LatencyProxy::setSilent(bool silent)
{
    m_worker->silent = silent;
}

quint16 LatencyProxy::port() const
{
    return m_worker->port();
}

qint64 LatencyProxy::roundTrips() const
{
    return m_worker->roundTrips.load();
}

// Clears only the count: a connection still awaiting its answer doesn't count again until that
// answer has come.
void LatencyProxy::resetRoundTrips()
{
    m_worker->roundTrips = 0;
}

void LatencyProxy::setDropsAnswersOnClose(bool drop)
{
    m_worker->dropsAnswersOnClose = drop;
}

void LatencyProxy::cutAll()
{
    m_worker->cutAll();
}

// Includes clients accepted while silent.
qint64 LatencyProxy::connections() const
{
    return m_worker->connections.load();
}
