// Start-up and the data layer.
#include "bench/BenchHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "tests/support/LatencyProxy.h"

namespace {

BenchRegistration openOrders({
    QStringLiteral("open-orders-20000"),
    [](BenchContext &c) { c.enterProperty(); },
    [](BenchContext &c) {
        c.data->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 1"));
        if (c.data->UniQuery1->recordCount() != 20000)
            qFatal("open-orders-20000: %d rows", c.data->UniQuery1->recordCount());
    },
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
    p.start(program, {QStringLiteral("--config"), conf, QStringLiteral("--exit-when-shown"), QStringLiteral("--no-keyring")});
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

} // namespace
