#pragma once

#include <QString>

#include <memory>

// A TCP proxy on 127.0.0.1 in front of a database server (its unix socket, or a TCP port on
// 127.0.0.1) that holds every chunk for a fixed time in each direction, so that each round trip
// costs twice the latency. It counts round trips: each time the client speaks after the server
// did. For fault tests it can also lose answers: what the server sent and the proxy still holds
// is dropped when the server's side closes (dropsAnswersOnClose) or when cutAll() is called.
class LatencyProxy
{
public:
    LatencyProxy(const QString &serverSocket, int latencyMs);
    LatencyProxy(quint16 serverTcpPort, int latencyMs);   // the server on 127.0.0.1
    ~LatencyProxy();

    quint16 port() const;
    qint64 roundTrips() const;
    void resetRoundTrips();

    void setDropsAnswersOnClose(bool drop);
    // Ends every connection at once; answers on their way are lost. Callable from any thread.
    void cutAll();
    // A server that stops answering: while silent, what the server sends is dropped, and a new
    // connection is accepted but never reaches the server (the client waits for its greeting).
    // What clients send still reaches the server on connections made before.
    void setSilent(bool silent);
    // Connections the client opened so far.
    qint64 connections() const;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
