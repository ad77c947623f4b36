#pragma once

#include <QList>
#include <QString>

// The `[database] host` value: one server or several, separated by commas, each written as
// host, host:port, [IPv6 address] or [IPv6 address]:port. A server without a port uses the
// configured port.
struct HostAddress
{
    QString host;   // an IPv6 address without its brackets
    int port = 0;

    bool operator==(const HostAddress &other) const = default;
};

namespace HostList {

// Throws VelmorError naming the entry for an empty entry or a port that is not 1 to 65535.
QList<HostAddress> parse(const QString &value, int defaultPort);

// What the client library takes as its host: one address alone (its port goes apart), or the
// comma-separated "host:port" list it tries in order, connecting to the first that answers.
QString clientHost(const QList<HostAddress> &hosts);

// The same servers with `first` moved to the end (after its node failed, the others go first).
QList<HostAddress> tryLast(QList<HostAddress> hosts, const HostAddress &first);

}   // namespace HostList
