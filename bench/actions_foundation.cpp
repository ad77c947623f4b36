// Start-up and the data layer.
#include "bench/BenchHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "data/Database.h"
#include "data/PropertyProvisioning.h"
#include "tests/support/LatencyProxy.h"

namespace {

const QLatin1String kAllOrders("SELECT * FROM orders WHERE hotel_id = 1");

// The whole order list of the property into the grid's dataset, with the memory it adds to the
// logged-in program (resident after the open, and at its peak).
BenchRegistration openOrders({
    QStringLiteral("open-orders-20000"),
    [](BenchContext &c) {
        c.enterProperty();
        resetPeakMemory();
    },
    [](BenchContext &c) {
        const qint64 before = statusKb("VmRSS");
        c.data->UniQuery1->openWith(kAllOrders);
        if (c.data->UniQuery1->recordCount() != 20000)
            qFatal("open-orders-20000: %d rows", c.data->UniQuery1->recordCount());
        c.extraMb = double(statusKb("VmRSS") - before) / 1024.0;
        c.peakExtraMb = double(statusKb("VmHWM") - before) / 1024.0;
    },
});

// The same list under the property's own account, through the views of its schema.
BenchCustomRegistration openOrdersProperty(QStringLiteral("open-orders-20000-property"), [](BenchEnv &env) {
    static PropertyProvisioning::Result account;
    if (account.user.isEmpty()) {
        Database admin(env.direct);
        admin.open();
        account = PropertyProvisioning::provision(admin, BenchEnv::kHotelId);
    }
    BenchEnv own = env;
    own.proxied.user = account.user;
    own.proxied.password = account.password;
    own.proxied.database = account.schema;
    BenchContext c(own);
    c.enterProperty();
    resetPeakMemory();
    c.data->db().resetCounters();
    env.proxy->resetRoundTrips();
    QElapsedTimer timer;
    timer.start();
    c.data->UniQuery1->openWith(kAllOrders);
    BenchSample s;
    s.ms = double(timer.nsecsElapsed()) / 1e6;
    if (c.data->UniQuery1->recordCount() != 20000)
        qFatal("open-orders-20000-property: %d rows", c.data->UniQuery1->recordCount());
    s.statements = c.data->db().counters().statements;
    s.roundTrips = env.proxy->roundTrips();
    return s;
});

// The floor of the same fetch: the mariadb command-line client running the statement through
// the same proxy, its rows written to /dev/null, process start included.
BenchCustomRegistration openOrdersFloor(QStringLiteral("open-orders-20000-floor"), [](BenchEnv &env) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    env.proxy->resetRoundTrips();
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--no-defaults"), QStringLiteral("--batch"), QStringLiteral("--host=127.0.0.1"),
             QStringLiteral("--port=%1").arg(env.proxied.port), QStringLiteral("--user=root"), env.proxied.database,
             QStringLiteral("--execute=%1").arg(kAllOrders)});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("open-orders-20000-floor: the mariadb client failed: %s", p.readAllStandardError().constData());
    BenchSample s;
    s.ms = double(timer.nsecsElapsed()) / 1e6;
    s.statements = 1;
    s.roundTrips = env.proxy->roundTrips();
    return s;
});

// From the start of the program's process to its login page, the server already running.
BenchCustomRegistration startup(QStringLiteral("startup"), [](BenchEnv &env) {
    const QString conf = env.workFolder + QStringLiteral("/startup.conf");
    QFile f(conf);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("[database]\nhost=127.0.0.1\nport=%1\nname=%2\nuser=root\n")
                .arg(env.proxied.port)
                .arg(env.proxied.database)
                .toUtf8());
    f.close();
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/velmor");
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(environment);
    env.proxy->resetRoundTrips();
    QElapsedTimer timer;
    timer.start();
    p.start(program,
            {QStringLiteral("--config"), conf, QStringLiteral("--exit-when-shown"), QStringLiteral("--no-keyring")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("startup: the program failed: %s", p.readAllStandardError().constData());
    BenchSample s;
    s.ms = double(timer.nsecsElapsed()) / 1e6;
    s.roundTrips = env.proxy->roundTrips();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("statements=(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    s.statements = m.hasMatch() ? m.captured(1).toLongLong() : -1;
    return s;
});

}   // namespace
