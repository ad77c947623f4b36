/*
 * Runs a background thread that looks up one database user's connections in the server's process
 * list and kills them, one pass after each random pause. The caller polls or stops it through
 * atomic members. Destruction stops and joins the thread, so it cannot outlive the members it
 * uses.
 */
#include "ConnectionKiller.h"

#include "platform/VelmorError.h"

#include <chrono>
#include <random>

ConnectionKiller::ConnectionKiller(ConnectionSettings server, QString user, int kills, int meanIntervalMs,
                                   unsigned seed)
    : m_thread([=, this] { run(server, user, kills, meanIntervalMs, seed); })
{ }

ConnectionKiller::~ConnectionKiller()
{
    stop();
}

void ConnectionKiller::stop()
{
    // The flag is read between passes, so the join may first wait out a pause and one pass.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString ConnectionKiller::error() const
{
    // run() writes m_error before it sets m_done, so once done() is true the text can be read
    // without a lock.
    return done() ? m_error : QString();
}

void ConnectionKiller::run(ConnectionSettings server, QString user, int kills, int meanIntervalMs, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 2 * meanIntervalMs);
    try {
        Database db(server);
        db.open();
        const QString find =
            db.format(QStringLiteral("SELECT id FROM information_schema.processlist WHERE user = ?"), {user});
        while (!m_stop && m_kills < kills) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            for (const QVariantList &row : db.query(find).rows) {
                try {
                    db.execute(QStringLiteral("KILL %1").arg(row.value(0).toLongLong()));
                    ++m_kills;
                } catch (const VelmorError &) {
                    // The connection ended on its own meanwhile.
                }
            }
        }
    } catch (const VelmorError &e) {
        m_error = e.message();
    }
    m_done = true;
}
