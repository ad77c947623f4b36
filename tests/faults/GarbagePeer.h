#pragma once

#include <QByteArray>

#include <memory>

// A peer that answers nonsense: a TCP server on 127.0.0.1, in a thread of its own (so that it
// answers while the program's thread waits in a transfer), that writes `reply` to every
// connection and closes it.
class GarbagePeer
{
public:
    explicit GarbagePeer(QByteArray reply);
    ~GarbagePeer();

    quint16 port() const;
    int connections() const;

    // A port on 127.0.0.1 where nothing listens (it was free a moment ago).
    static quint16 closedPort();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
