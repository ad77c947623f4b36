/*
 * Runs the application from the first check to the exit code. It takes the instance lock, loads
 * the configuration and lets the splash screen handle an update before opening a database, then
 * builds the window and the data module and enters the event loop. Services passed in the options
 * replace the built-in ones. Lifetimes matter throughout: the window goes first, then the data
 * module, then the private server, and the instance lock is held until the function returns.
 */
#include "app/Startup.h"

#include "app/CommandLine.h"
#include "app/InstanceLock.h"
#include "app/TMainForm.h"
#include "app/TSplashform.h"
#include "app/UpdateInstaller.h"
#include "data/Database.h"
#include "data/EmbeddedServer.h"
#include "data/Schema.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/SettingsKey.h"
#include "platform/VelmorError.h"
#include "ui/WidgetDialogs.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Writes to stderr as well as the dialog, so a start from a terminal or script leaves the reason
// there too.
void tell(Dialogs &dialogs, const QString &message)
{
    std::fprintf(stderr, "velmor: %s\n", qPrintable(message));
    dialogs.message(message, Dialogs::Icon::Critical);
}

// Required and Default both end in Required; encryption is relaxed only when the effective setting
// says so.
ConnectionSettings::Tls tlsFor(const DatabaseSettings &database)
{
    switch (database.effectiveTls()) {
    case DatabaseTls::Preferred: return ConnectionSettings::Tls::Preferred;
    case DatabaseTls::Off: return ConnectionSettings::Tls::Off;
    case DatabaseTls::Required:
    case DatabaseTls::Default: break;
    }
    return ConnectionSettings::Tls::Required;
}

// The connection settings of the configured server, or of the private server (started here).
ConnectionSettings connectionFor(const Config &config, std::unique_ptr<EmbeddedServer> &server,
                                 const QString &embeddedFolder, const Clock &clock)
{
    ConnectionSettings s;
    s.database = config.database.name;
    s.timeoutSeconds = config.database.timeoutSeconds;
    if (!config.database.embedded()) {
        s.host = config.database.host;
        s.port = config.database.port;
        s.socket = config.database.socket;
        s.user = config.database.user;
        s.password = config.database.password;
        // As TLS applies to network connections, a socket connection keeps the default TLS fields.
        if (!s.host.isEmpty()) {
            s.tls = tlsFor(config.database);
            s.caFile = config.database.caFile;
        }
        return s;
    }
    // The caller owns the server because it has to keep running after this function returns; the
    // settings only carry its socket path.
    server =
        std::make_unique<EmbeddedServer>(embeddedFolder.isEmpty() ? EmbeddedServer::defaultFolder() : embeddedFolder);
    server->start();
    s.socket = server->socketPath();
    s.user = QStringLiteral("root");

    // The first start creates the database, its tables and the demo property.
    ConnectionSettings bootstrap = s;
    // On the first start the database does not exist yet, so this connection must not name one.
    bootstrap.database.clear();
    {
        Database db(bootstrap);
        db.open();
        db.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                       .arg(QString(s.database).remove(QLatin1Char('`'))));
    }
    Database db(s);
    db.open();
    // Runs at every start with the private server, not just the first, and needs the second
    // connection because that one has the database selected.
    Schema::provision(db, clock.today());
    return s;
}

}   // namespace

int runVelmor(const StartupOptions &options)
{
    // Set first, since Qt derives default settings and data locations from the application name.
    QCoreApplication::setApplicationName(QStringLiteral("Velmor"));

    WidgetDialogs widgetDialogs;
    SystemClock systemClock;
    QtDesktop qtDesktop;
    // The built-in services are locals of this function, so the references chosen here stay valid
    // for everything created below.
    Dialogs &dialogs = options.dialogs ? *options.dialogs : widgetDialogs;
    Clock &clock = options.clock ? *options.clock : systemClock;
    Desktop &desktop = options.desktop ? *options.desktop : qtDesktop;

    // Declared outside the try block so that the lock outlives it and is held for the whole run.
    std::unique_ptr<InstanceLock> instance;
    Config config;
    try {
        const Config::Source source = Config::source(options.arguments);
        // One copy per user and configuration file, refused before anything else happens.
        instance = std::make_unique<InstanceLock>(InstanceLock::keyForFile(source.path));
        if (!instance->isLocked())
            return tell(dialogs, QCoreApplication::translate("TSplashform", "Application is already running!")), 1;
        config = Config::load(source);
    } catch (const VelmorError &e) {
        tell(dialogs, e.message());
        return 1;
    }
    // This is a warning only; start-up goes on with the rest of the configuration.
    if (!config.updateSettingsIgnored.isEmpty()) {
        std::fprintf(stderr, "velmor: %s\n", qPrintable(config.updateSettingsIgnored));
        dialogs.message(config.updateSettingsIgnored, Dialogs::Icon::Warning);
    }
    UpdateInstaller(QCoreApplication::applicationFilePath()).removeLeftover();

    auto splash = std::make_unique<TSplashform>();
    splash->start();
    UpdateCheck::Settings update;
    update.baseUrl = config.updateUrl;
    update.publicKey = config.updatePublicKey;
    update.executablePath = QCoreApplication::applicationFilePath();
    update.currentVersion = CommandLine::version();
    // Drops the program name, which executablePath already covers.
    update.arguments = options.arguments.mid(1);
    // The check comes before any database is opened, so a restart into an update has no server or
    // connection to close. End reports failure, while Restarted counts as a normal exit.
    switch (splash->CheckAndUpdate(dialogs, update)) {
    case UpdateCheck::Result::End: return 1;
    case UpdateCheck::Result::Restarted: return 0;
    case UpdateCheck::Result::Continue: break;
    }
    splash->advance(100);

    std::unique_ptr<SettingsKey> ownKey;
    std::unique_ptr<CredentialStore> ownStore;
    // The QSettingsKey is created only when none was passed in, and ownKey keeps it alive for as
    // long as the window uses the reference.
    SettingsKey &key = options.settingsKey ? *options.settingsKey : *(ownKey = std::make_unique<QSettingsKey>());
    // --no-keyring: nothing is remembered across runs (machines without a credential store).
    if (!options.credentials) {
        if (options.arguments.contains(QStringLiteral("--no-keyring")))
            ownStore = std::make_unique<MemoryCredentialStore>();
        else
            ownStore = std::make_unique<KeychainStore>();
    }
    CredentialStore &store = options.credentials ? *options.credentials : *ownStore;

    // Declared before the window and the data module, so it stops after both are gone.
    std::unique_ptr<EmbeddedServer> server;
    // Built before the data module, which takes the window's login state in its constructor.
    auto window = std::make_unique<TMainForm>(TMainForm::Services{config, clock, dialogs, desktop, key, store});

    std::unique_ptr<TDataModule> data;
    try {
        const ConnectionSettings settings = connectionFor(config, server, options.embeddedFolder, clock);
        data = std::make_unique<TDataModule>(settings, window->login(), config.operatorHotelId, clock);
    } catch (const VelmorError &e) {
        tell(dialogs, e.message());
        return 1;
    }
    // Joins the two once both exist, and before the window can be shown and used.
    window->attachDataModule(*data);
    splash.reset();

    window->show();
    int code = 0;
    // Processes the pending events once instead of entering the event loop, then prints how many
    // statements and round trips start-up took.
    if (options.arguments.contains(QStringLiteral("--exit-when-shown"))) {
        // For measuring start-up: stop as soon as the login page has been painted.
        QCoreApplication::processEvents();
        std::printf("velmor ready statements=%lld round_trips=%lld\n",
                    static_cast<long long>(data->db().counters().statements),
                    static_cast<long long>(data->db().counters().roundTrips));
    } else if (!options.onShown || options.onShown(*window)) {
        // Reached when there is no onShown callback or it returns true; a callback returning false
        // skips the loop and leaves the exit code at 0.
        code = QApplication::exec();
    }
    // Explicit because locals are destroyed in reverse order, which would remove the data module
    // while the window attached to it still exists. The private server follows at the return.
    window.reset();
    data.reset();
    return code;
}
