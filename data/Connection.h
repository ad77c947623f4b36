#pragma once

#include "data/NativeQuery.h"
#include "data/StatementKind.h"
#include "platform/HostList.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct st_mysql;

struct ConnectionSettings
{
    QString host;   // empty: connect through `socket`; may list several (HostList)
    int port = 3306;
    QString socket;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 30;
    // How long a statement may wait for the server's answer (and the server for a statement's
    // text) before the connection counts as lost; 0: no limit.
    int timeoutSeconds = 30;
    // TLS on a TCP connection (a unix socket never uses it). Required: a server without TLS, or
    // whose certificate does not verify against `caFile` (empty: the system's CAs) for the host
    // connected to, is refused before the log-in. Preferred: TLS when the server offers it.
    enum class Tls { Off, Preferred, Required };
    Tls tls = Tls::Off;
    QString caFile;
};

// The one connection of a program to its server: the host list, opening and reopening, the
// time-outs, and what a statement does when the connection is lost or a conflict refuses it.
// A statement that finds the connection lost reconnects with the same settings (a few times at
// most) and, when that is safe for its kind, runs again: a read, an update that assigns plain
// values and a delete always; any other write reports the loss instead of guessing. A write
// refused for a conflict with another writer (1213: deadlock, or a cluster's certification)
// was not applied and runs once more. A server that does not answer within the time-out is
// not asked again for the same statement (the next server of a host list is, once).
class Connection
{
public:
    explicit Connection(ConnectionSettings settings);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void open();   // throws VelmorError with the server's text
    void close();
    bool isOpen() const;
    void reopen();   // after a lost connection; tries a few times, within the time-out
    const ConnectionSettings &settings() const { return m_settings; }
    QSqlDatabase qt() const;
    st_mysql *native() const;   // null while closed
    bool isMariaDb() const;     // from the server's greeting
    bool hasSeveralHosts() const { return m_hosts.size() > 1; }

    // The text once, on the open connection (opened first when it is closed). A connection found
    // lost after waiting out the time-out is closed and timedOut() tells it.
    NativeQuery attempt(const QByteArray &text);
    bool timedOut() const { return m_timedOut; }
    // After a statement that waited out the time-out: returns when another server may be asked
    // (once), else throws the time-out's error.
    void afterTimeOut(bool &retried);
    void rollback();   // of an open transaction, after a statement of it failed

    // The statement's whole answer, repeated after a lost connection or a conflict when that is
    // safe for its kind; `followUp`, a read sent with it. `doneBeforeLoss` tells a delete that
    // found nothing when repeated: the first run did it. `along` (only without a follow-up):
    // reads that ride in the same round trip, statements 1, 2, ... of the answer; one that fails
    // fails nobody (the statement's own answer stands).
    NativeQuery run(const QString &sql, StatementKind kind, const QString &followUp = {},
                    bool *doneBeforeLoss = nullptr, const QStringList &along = {});
    static StatementKind kindOf(const QString &sql);

    static bool isConnectionLost(const QSqlError &error);
    static QString describe(const QSqlError &error);

    struct Counters
    {
        qint64 statements = 0;
        qint64 roundTrips = 0;
        qint64 reconnects = 0;
    };
    const Counters &counters() const { return m_counters; }
    void resetCounters() { m_counters = {}; }
    void countStatement() { ++m_counters.statements; }

    // Old insert tokens go with the first token write after each (re)connect.
    bool cleanupDue() const { return m_cleanupDue; }
    void cleanupDone() { m_cleanupDue = false; }

    // Called after every statement that succeeded (the error log writes held rows from here).
    void setSucceededListener(std::function<void()> listener) { m_succeeded = std::move(listener); }
    void succeeded();

    // A user variable of the session (@name), set again after every connect. It costs no round
    // trip of its own: the assignment goes in front of the next statement's text.
    void setSessionVariable(const QString &name, const QVariant &value);
    QVariant sessionVariable(const QString &name) const { return m_session.value(name); }
    // A statement that goes in front of the next one's text, once (after the session's variables).
    // One that fails is dropped, and the statement it went with runs as if sent alone.
    void sendWithNext(const QString &statement);

private:
    QStringList takePreamble();   // what goes in front of the next text

    ConnectionSettings m_settings;
    QList<HostAddress> m_hosts;   // in the order they are tried
    QString m_name;
    Counters m_counters;
    std::function<void()> m_succeeded;
    bool m_inListener = false;
    bool m_cleanupDue = true;
    bool m_timedOut = false;             // the last attempt waited out the time-out
    QMap<QString, QVariant> m_session;   // user variables of the session, by name
    bool m_sessionPending = false;       // not yet set on the open connection
    QStringList m_withNext;
};
