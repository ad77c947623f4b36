#pragma once

#include "data/Database.h"

#include <QString>

#include <atomic>
#include <thread>

// Kills (KILL) every connection of one database user at random moments, from a thread of its
// own with a connection of its own, until it has killed `kills` connections or is stopped. The
// pause before each kill is drawn evenly from 0 to twice `meanIntervalMs`.
class ConnectionKiller
{
public:
    ConnectionKiller(ConnectionSettings server, QString user, int kills, int meanIntervalMs, unsigned seed);
    ~ConnectionKiller();
    ConnectionKiller(const ConnectionKiller &) = delete;
    ConnectionKiller &operator=(const ConnectionKiller &) = delete;

    int kills() const { return m_kills.load(); }
    bool done() const { return m_done.load(); }
    void stop();
    QString error() const;   // why the thread stopped early, if it did

private:
    void run(ConnectionSettings server, QString user, int kills, int meanIntervalMs, unsigned seed);

    std::atomic<int> m_kills{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    QString m_error;
    std::thread m_thread;
};
