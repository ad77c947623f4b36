/*
 * Handles the command line that sets up one property on a shared server. run recognises the
 * option, connects with the administrator's configuration, lets PropertyProvisioning create the
 * account and schema, and writes a desk configuration from the result. The administrator's
 * settings supply the server's address, while the schema, user and password in the desk's file
 * come from the provisioning result.
 */
#include "app/ProvisionCommand.h"

#include "data/Database.h"
#include "data/PropertyProvisioning.h"
#include "platform/Config.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

namespace {

ConnectionSettings adminConnection(const DatabaseSettings &d)
{
    // An embedded configuration has no shared server on which to create an account, so it is
    // refused before connecting.
    if (d.embedded())
        throw VelmorError(QStringLiteral("The administrator's configuration names no database server ([database] "
                                         "host or socket)."));
    ConnectionSettings s;
    s.host = d.host;
    s.port = d.port;
    s.socket = d.socket;
    s.database = d.name;
    s.user = d.user;
    s.password = d.password;
    s.timeoutSeconds = d.timeoutSeconds;
    // TLS settings are filled in for a host only; a socket connection keeps the defaults of
    // ConnectionSettings.
    if (!s.host.isEmpty()) {
        const DatabaseTls tls = d.effectiveTls();
        s.tls = tls == DatabaseTls::Off     ? ConnectionSettings::Tls::Off
            : tls == DatabaseTls::Preferred ? ConnectionSettings::Tls::Preferred
                                            : ConnectionSettings::Tls::Required;
        s.caFile = d.caFile;
    }
    return s;
}

// The desk's [database] section: the admin file's server, the property's account and schema.
QByteArray deskSection(const DatabaseSettings &d, const PropertyProvisioning::Result &r)
{
    QStringList lines = {QStringLiteral("[database]")};
    // A host takes precedence over a socket, and only the chosen one is written, so the desk
    // reaches the server by the same route as the administrator.
    if (!d.host.isEmpty())
        lines << QStringLiteral("host=") + d.host << QStringLiteral("port=%1").arg(d.port);
    else
        lines << QStringLiteral("socket=") + d.socket;
    lines << QStringLiteral("name=") + r.schema << QStringLiteral("user=") + r.user
          << QStringLiteral("password=") + r.password;
    if (!d.caFile.isEmpty())
        lines << QStringLiteral("ca_file=") + d.caFile;
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

}   // namespace

std::optional<int> ProvisionCommand::run(const QStringList &arguments)
{
    // Both spellings count: "--provision-property 7" matches as a whole argument,
    // "--provision-property=7" through the filter. nullopt is distinct from exit code 0, which
    // means the command ran and succeeded.
    if (!arguments.contains(QLatin1String("--provision-property"))
        && arguments.filter(QStringLiteral("--provision-property=")).isEmpty())
        return std::nullopt;
    QCommandLineParser parser;
    const QCommandLineOption property(QStringLiteral("provision-property"), QString(), QStringLiteral("id"));
    const QCommandLineOption admin(QStringLiteral("admin-config"), QString(), QStringLiteral("file"));
    // "%" is MySQL's wildcard for an account that may connect from any host; --account-host
    // narrows it.
    const QCommandLineOption host(QStringLiteral("account-host"), QString(), QStringLiteral("host"),
                                  QStringLiteral("%"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("file"));
    parser.addOptions({property, admin, host, output});
    bool ok = false;
    // ok stays false when parsing fails, and toInt clears it for a missing or non-numeric id such
    // as "7x", so one test covers these cases.
    const int hotelId = parser.parse(arguments) ? parser.value(property).toInt(&ok) : 0;
    if (!ok || !parser.isSet(admin)) {
        std::fprintf(stderr,
                     "velmor: usage: velmor --provision-property ID --admin-config FILE "
                     "[--account-host HOST] [--output FILE]\n");
        // 2 marks wrong usage, 1 a step that threw, 0 success.
        return 2;
    }
    try {
        const Config config = Config::load({parser.value(admin), true});
        Database db(adminConnection(config.database));
        db.open();
        const PropertyProvisioning::Result r = PropertyProvisioning::provision(db, hotelId, parser.value(host));
        std::printf("Property %d: schema %s, account %s.\n", hotelId, qPrintable(r.schema), qPrintable(r.user));
        // An empty password means the account was there before. Returning here leaves an existing
        // desk file untouched, since there is no password to put in a new one.
        if (r.password.isEmpty()) {
            std::printf("The account existed already and keeps its password; its views are up to date.\n");
            return 0;
        }
        const QString path = parser.isSet(output)
            ? parser.value(output)
            : QDir::current().filePath(QStringLiteral("velmor-%1.conf").arg(r.schema));
        // The password goes into this file only; the console output names the schema, the account
        // and the path.
        PrivateFile::write(path, deskSection(config.database, r));
        std::printf("The desk's [database] section, with the account's password, is in %s (readable by you "
                    "alone).\n",
                    qPrintable(QDir::toNativeSeparators(path)));
        return 0;
    } catch (const VelmorError &e) {
        std::fprintf(stderr, "velmor: %s\n", qPrintable(e.message()));
        return 1;
    }
}
