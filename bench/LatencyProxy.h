#pragma once

#include <QString>

#include <memory>

// A TCP proxy on 127.0.0.1 in front of a database server's unix socket that holds every chunk
// for a fixed time in each direction, so that each round trip costs twice the latency. It
// counts round trips: each time the client speaks after the server did.
class LatencyProxy
{
public:
    LatencyProxy(const QString &serverSocket, int latencyMs);
    ~LatencyProxy();

    quint16 port() const;
    qint64 roundTrips() const;
    void resetRoundTrips();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
