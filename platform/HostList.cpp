/*
 * Turns a comma-separated list of database servers into host and port pairs, writes such pairs
 * back as one string, and reorders them. Parsing trims each entry, tells an IPv6 address from a
 * host with a port by its brackets and colons, and throws at the first malformed entry, so a
 * caller gets a complete list or none.
 */
#include "platform/HostList.h"

#include "platform/VelmorError.h"

namespace {

[[noreturn]] void refuse(const QString &entry, const QString &why)
{
    throw VelmorError(QStringLiteral("The database host \"%1\" %2.").arg(entry, why));
}

int portOf(const QString &entry, const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        refuse(entry, QStringLiteral("has no valid port (1 to 65535)"));
    return port;
}

HostAddress parseOne(const QString &entry, int defaultPort)
{
    if (entry.isEmpty())
        refuse(entry, QStringLiteral("is empty: the list has a comma too many"));
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        // There must be a character between the brackets: "[]:5000" gives 1 and a missing bracket
        // gives -1, and both are refused.
        if (close < 2)
            refuse(entry, QStringLiteral("opens an IPv6 address with [ but does not close it"));
        const QString rest = entry.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            refuse(entry, QStringLiteral("has text after the IPv6 address"));
        return {entry.mid(1, close - 1), rest.isEmpty() ? defaultPort : portOf(entry, rest.mid(1))};
    }
    const qsizetype colons = entry.count(QLatin1Char(':'));
    if (colons > 1)
        return {entry, defaultPort};   // an IPv6 address without a port
    if (colons == 1) {
        const qsizetype at = entry.indexOf(QLatin1Char(':'));
        if (at == 0)
            refuse(entry, QStringLiteral("has a port but no host"));
        return {entry.left(at), portOf(entry, entry.mid(at + 1))};
    }
    return {entry, defaultPort};
}

}   // namespace

namespace HostList {

QList<HostAddress> parse(const QString &value, int defaultPort)
{
    QList<HostAddress> hosts;
    // A blank value means no servers and is no error, whereas "a,,b" hands parseOne an empty entry
    // and throws.
    if (value.trimmed().isEmpty())
        return hosts;
    for (const QString &part : value.split(QLatin1Char(',')))
        hosts << parseOne(part.trimmed(), defaultPort);
    return hosts;
}

QString clientHost(const QList<HostAddress> &hosts)
{
    if (hosts.size() == 1)
        return hosts.first().host;
    QStringList parts;
    for (const HostAddress &h : hosts) {
        // Brackets keep the colons of an IPv6 address apart from the one before the port: ::1 with
        // port 5000 becomes [::1]:5000.
        const QString host = h.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + h.host + QLatin1Char(']') : h.host;
        parts << host + QLatin1Char(':') + QString::number(h.port);
    }
    return parts.join(QLatin1Char(','));
}

QList<HostAddress> tryLast(QList<HostAddress> hosts, const HostAddress &first)
{
    // Host and port must both match; an unknown server gives -1 and leaves the order alone. With
    // A, B, C and A as `first`, the result is B, C, A.
    const qsizetype at = hosts.indexOf(first);
    if (at >= 0 && hosts.size() > 1)
        hosts.append(hosts.takeAt(at));
    return hosts;
}

}   // namespace HostList
