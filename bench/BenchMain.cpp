/*
 * Loads a synthetic data set into a private database server, runs the registered actions against
 * it through a latency proxy and prints one line of medians per action. Actions enter registry()
 * from static objects before main() starts; main() then builds the server, the data, the proxy
 * and, when a script is given, a cluster with the same data, and hands each chosen action to
 * runAction. That makes or reuses a context, and measure() times only the action itself. An error
 * of type VelmorError ends the whole run with exit code 1.
 */
#include "bench/BenchCluster.h"
#include "bench/BenchHarness.h"
#include "bench/SyntheticData.h"
#include "tests/support/LatencyProxy.h"

#include "app/LoginSession.h"
#include "data/AppContext.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/EmbeddedServer.h"
#include "data/Schema.h"
#include "platform/VelmorError.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>

#include <QFile>

#include <algorithm>
#include <cstdio>

#include <malloc.h>

namespace {

// When custom is set it does the whole measurement, and action carries only the name and
// needsCluster.
struct Registered
{
    BenchAction action;
    std::function<BenchSample(BenchEnv &)> custom;
};

QList<Registered> &registry()
{
    // A local static is built on first use. Registrations run during static initialisation, whose
    // order across source files is not fixed, so a plain global list might not exist yet.
    static QList<Registered> actions;
    return actions;
}

template<class T>
T median(QList<T> values)
{
    // With 5 values this takes index 2, the middle; with 6 it takes index 3, the upper of the two
    // middle ones. The list must not be empty, which main() ensures by asking for at least 5 runs.
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

BenchSample measure(BenchEnv &env, BenchContext &context, const BenchAction &action)
{
    // Both counters are cleared here, after the setup, so that its statements and round trips are
    // left out.
    context.data->db().resetCounters();
    env.proxy->resetRoundTrips();
    QElapsedTimer timer;
    timer.start();
    action.run(context);
    BenchSample s;
    // The clock is read before the counters, so collecting them costs the action no time.
    s.ms = double(timer.nsecsElapsed()) / 1e6;
    s.statements = context.data->db().counters().statements;
    s.roundTrips = env.proxy->roundTrips();
    s.extraMb = context.extraMb;
    s.peakExtraMb = context.peakExtraMb;
    return s;
}

void runAction(const Registered &r, BenchEnv &env, int runs, const QString &label)
{
    const BenchAction &a = r.action;
    QList<double> ms, extraMb, peakExtraMb;
    QList<qint64> statements, trips;
    // Stays empty unless the action shares its context; it then lives until the last run is done.
    std::unique_ptr<BenchContext> shared;
    for (int i = 0; i < runs; ++i) {
        BenchSample s;
        if (r.custom) {
            s = r.custom(env);
        } else {
            std::unique_ptr<BenchContext> fresh;
            if (!a.shareContext || !shared) {
                fresh = std::make_unique<BenchContext>(env, a.configure);
                if (a.setup)
                    a.setup(*fresh);
            } else if (a.setup) {
                // A shared context is kept, but its setup is still repeated before every later
                // run.
                a.setup(*shared);
            }
            // The first run's context, already set up, becomes the shared one; fresh is empty from
            // here on, so c must refer to shared.
            if (a.shareContext && !shared)
                shared = std::move(fresh);
            BenchContext &c = a.shareContext ? *shared : *fresh;
            s = measure(env, c, a);
            // Runs after measure() has returned, so its statements count for nothing.
            if (a.restore)
                a.restore(c);
        }
        ms << s.ms;
        statements << s.statements;
        trips << s.roundTrips;
        extraMb << s.extraMb;
        peakExtraMb << s.peakExtraMb;
    }
    QString memory;
    // Samples hold -1 where no memory was measured; five of those give a median of -1 and the line
    // ends without the memory fields.
    if (median(extraMb) >= 0)
        memory = QStringLiteral(" extra_mb=%1 peak_extra_mb=%2")
                     .arg(median(extraMb), 0, 'f', 1)
                     .arg(median(peakExtraMb), 0, 'f', 1);
    std::printf("bench %s statements=%lld round_trips=%lld median_ms=%.1f%s\n", qPrintable(label),
                static_cast<long long>(median(statements)), static_cast<long long>(median(trips)), median(ms),
                qPrintable(memory));
    // Shows each result at once even through a pipe, and keeps it if a later action aborts the
    // process.
    std::fflush(stdout);
}

// A fresh benchmark database with the synthetic data set on a server, `env.direct` naming it.
void loadDatabase(BenchEnv &env)
{
    {
        // This connection names no database, as the one to use doesn't exist yet. CREATE DATABASE
        // fails if it is already there, so each server can be loaded only once.
        Database db(env.direct);
        db.open();
        db.execute(QStringLiteral("CREATE DATABASE velmor_bench CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
    }
    // Set on env itself: main() copies direct to proxied after the load, and the copy needs the
    // name.
    env.direct.database = QStringLiteral("velmor_bench");
    Database db(env.direct);
    db.open();
    Schema::create(db);
    std::fprintf(stderr, "bench: loading the data set\n");
    SyntheticData::load(db, env.today);
}

}   // namespace

qint64 statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a name from matching a longer one that begins the same way. In a line such
    // as "VmRSS: 5120 kB", the part after it is trimmed and cut at the blank, giving 5120.
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    // No such line gives -1, the same as a file that can't be opened.
    return -1;
}

void resetPeakMemory()
{
    // Must come before the write below: the peak is reset to the resident size of that moment, so
    // memory still held by the allocator would raise the new starting point.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes Linux reset VmHWM to the current resident size. If the file can't be opened,
    // the old peak stays.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

BenchRegistration::BenchRegistration(BenchAction action)
{
    // The empty second member marks an ordinary action for runAction.
    registry().append({std::move(action), {}});
}

BenchCustomRegistration::BenchCustomRegistration(QString name, std::function<BenchSample(BenchEnv &)> sample,
                                                 bool needsCluster)
{
    BenchAction a;
    a.name = std::move(name);
    a.needsCluster = needsCluster;
    // The action has no run function; runAction looks at custom first and so never calls it.
    registry().append({a, std::move(sample)});
}

BenchContext::BenchContext(BenchEnv &e, const std::function<void(Config &)> &configure)
    : ScriptedApp(e.proxied, QDateTime(e.today, QTime(10, 0)), configure), env(e)
{ }

void BenchContext::enterProperty(int hotelId)
{
    // Filled in before the steps below, so that whatever loggedIn() sets off finds the login in
    // place.
    LoginState &login = window->login();
    login.hid = QString::number(hotelId);
    login.external_ip = QStringLiteral("127.0.0.1");
    login.hostname = QStringLiteral("localhost");
    login.loggedIn = true;
    // LOGIN's part after the manager was found, with the window's own steps but TODAY.
    LoginSession(ctx(), *key, credentials)
        .enterProperty(hotelId,
                       {[this] { window->showLoggedInLook(); },
                        [](Dataset &list) { list.append(); },
                        [this] { Q_EMIT window->events().loggedIn(); },
                        {}});
}

int main(int argc, char *argv[])
{
    // Qt reads this when QApplication is made, so it has to be set before. A platform chosen by
    // the user is kept; an empty value counts as none.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmor"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures user actions of the program over a slow link."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("latency-ms"), QStringLiteral("Delay of every packet in each direction."),
                      QStringLiteral("ms"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs per action (at least 5)."), QStringLiteral("n"),
                      QStringLiteral("5")});
    parser.addOption(
        {QStringLiteral("only"), QStringLiteral("Comma-separated actions to run."), QStringLiteral("names")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the actions and stop.")});
    parser.addOption(
        {QStringLiteral("serve"),
         QStringLiteral("Load the data set, print the server's socket and wait for Enter (to look at plans).")});
    parser.addOption({QStringLiteral("cluster"),
                      QStringLiteral("Also measure on a three-node cluster that this script starts (the interface of "
                                     "scripts/galera-cluster.sh; default $VELMOR_BENCH_CLUSTER): the failover actions, "
                                     "and every other chosen action once more as NAME@cluster."),
                      QStringLiteral("script")});
    parser.process(app);
    const QString clusterScript = parser.isSet(QStringLiteral("cluster"))
        ? parser.value(QStringLiteral("cluster"))
        : qEnvironmentVariable("VELMOR_BENCH_CLUSTER");

    if (parser.isSet(QStringLiteral("list"))) {
        for (const Registered &r : registry())
            if (!r.action.needsCluster || !clusterScript.isEmpty())
                std::printf("%s\n", qPrintable(r.action.name));
        return 0;
    }
    // A value that is no number reads as 0, so it ends up as 5, just as 3 does.
    const int runs = std::max(5, parser.value(QStringLiteral("runs")).toInt());
    // Without the option the list is empty, which means every action; keeping empty parts would
    // give one blank name that matches none.
    const QStringList only = parser.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);

    // Declared outside the try block so that the folder outlives the servers that keep their files
    // in it.
    QTemporaryDir work;
    BenchEnv env;
    env.latencyMs = parser.value(QStringLiteral("latency-ms")).toInt();
    env.today = QDate::currentDate();
    env.workFolder = work.path();

    try {
        EmbeddedServer server(work.filePath(QStringLiteral("mariadb")));
        std::fprintf(stderr, "bench: starting the database server\n");
        server.start();
        env.direct.socket = server.socketPath();
        env.direct.user = QStringLiteral("root");
        // Goes over the direct socket, before the proxy exists, so loading isn't slowed by the
        // latency.
        loadDatabase(env);
        if (parser.isSet(QStringLiteral("serve"))) {
            std::printf("bench: database %s on socket %s, user root; Enter stops the server\n",
                        qPrintable(env.direct.database), qPrintable(server.socketPath()));
            std::fflush(stdout);
            std::getchar();
            return 0;
        }
        LatencyProxy proxy(server.socketPath(), env.latencyMs);
        env.proxy = &proxy;
        env.proxied = env.direct;
        // The proxied settings start as a copy of the direct ones; the socket is cleared so that
        // they lead to the proxy's port and not past it.
        env.proxied.socket.clear();
        env.proxied.host = QStringLiteral("127.0.0.1");
        env.proxied.port = proxy.port();

        // The same data on the cluster, reached through a proxy of its own to node 1.
        std::unique_ptr<BenchCluster> cluster;
        // Declared after the cluster, so it is destroyed before the node it forwards to is
        // stopped.
        std::unique_ptr<LatencyProxy> clusterProxy;
        BenchEnv clusterEnv = env;
        if (!clusterScript.isEmpty()) {
            std::fprintf(stderr, "bench: starting the cluster\n");
            cluster = std::make_unique<BenchCluster>(clusterScript, work.filePath(QStringLiteral("cluster")));
            clusterEnv.cluster = cluster.get();
            // The copy from env already names the benchmark database, which the cluster lacks
            // until loadDatabase has created it there.
            clusterEnv.direct = {};
            clusterEnv.direct.host = QStringLiteral("127.0.0.1");
            clusterEnv.direct.port = cluster->ports().first();
            clusterEnv.direct.user = QStringLiteral("root");
            loadDatabase(clusterEnv);
            clusterProxy = std::make_unique<LatencyProxy>(quint16(cluster->ports().first()), env.latencyMs);
            clusterEnv.proxy = clusterProxy.get();
            clusterEnv.proxied = clusterEnv.direct;
            clusterEnv.proxied.port = clusterProxy->port();
        }

        for (const Registered &r : registry()) {
            const BenchAction &a = r.action;
            if (!only.isEmpty() && !only.contains(a.name))
                continue;
            // Skipped without a word when there is no cluster, even if named in --only.
            if (a.needsCluster) {
                if (cluster)
                    runAction(r, clusterEnv, runs, a.name);
                continue;
            }
            runAction(r, env, runs, a.name);
            // --only is matched against the plain name, so choosing an action runs both variants;
            // NAME@cluster can't be chosen by itself.
            if (cluster && !r.custom)
                runAction(r, clusterEnv, runs, a.name + QStringLiteral("@cluster"));
        }
        clusterEnv.proxy = nullptr;
        // env outlives the proxy, which ends with this block.
        env.proxy = nullptr;
    } catch (const VelmorError &e) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
