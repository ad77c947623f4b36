/*
 * Runs a TCP server on an event loop in its own thread, which sends each client the same fixed
 * bytes and hangs up. The constructor returns only once the port is known, so port() can be used
 * at once. Destruction closes the server in that thread and then waits for it.
 */
#include "GarbagePeer.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

class GarbagePeer::Worker : public QObject
{
public:
    explicit Worker(QByteArray reply) : m_reply(std::move(reply))
    {
        // With the worker living in m_thread, the lambdas that have it as context run there, and
        // so the server and its sockets are created there.
        moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, this, [this] {
            m_server = new QTcpServer;
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket *s = m_server->nextPendingConnection()) {
                    ++connections;
                    s->write(m_reply);
                    s->disconnectFromHost();
                    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                }
            });
            m_ready.release();
        });
        m_thread.start();
        m_ready.acquire();
    }
    ~Worker() override
    {
        // The server is deleted in the thread that made it, before quit() ends the event loop that
        // runs this call.
        QMetaObject::invokeMethod(this, [this] {
            delete m_server;
            m_thread.quit();
        });
        m_thread.wait();
    }

    quint16 m_port = 0;
    std::atomic<int> connections{0};

private:
    QThread m_thread;
    QSemaphore m_ready;
    QByteArray m_reply;
    QTcpServer *m_server = nullptr;
};

GarbagePeer::GarbagePeer(QByteArray reply) : m_worker(std::make_unique<Worker>(std::move(reply))) { }

GarbagePeer::~GarbagePeer() = default;

quint16 GarbagePeer::port() const
{
    return m_worker->m_port;
}

int GarbagePeer::connections() const
{
    return m_worker->connections.load();
}

quint16 GarbagePeer::closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
