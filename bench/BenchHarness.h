#pragma once

#include "tests/support/ScriptedApp.h"

#include <QDate>

#include <functional>
#include <memory>

class BenchCluster;
class LatencyProxy;

// What every action runs in: the benchmark's server with the synthetic data set, reached
// through the latency proxy.
struct BenchEnv
{
    ConnectionSettings direct;    // straight to the server's socket (setting up, checking)
    ConnectionSettings proxied;   // through the latency proxy (what actions measure)
    LatencyProxy *proxy = nullptr;
    int latencyMs = 20;
    QDate today;
    QString workFolder;
    BenchCluster *cluster = nullptr;     // set for the run on the cluster
    static constexpr int kHotelId = 1;   // 200 rooms, 20,000 orders over two years
    static constexpr const char *kEmail = "bench@velmor.test";
    static constexpr const char *kPassword = "bench";
};

// A main window and data module on the proxied connection, every other seam scripted.
class BenchContext : public ScriptedApp
{
public:
    explicit BenchContext(BenchEnv &env, const std::function<void(Config &)> &configure = {});

    // The login state and settings lists of the benchmark property, without the login page.
    void enterProperty(int hotelId = BenchEnv::kHotelId);

    BenchEnv &env;
    // Set by an action that measures memory: megabytes it added, and the peak above the start.
    double extraMb = -1;
    double peakExtraMb = -1;
};

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKb(const char *name);
// Hands freed memory back and starts a new peak of the resident memory from what the process
// holds now (what earlier runs freed would otherwise hide what this run uses).
void resetPeakMemory();

// One measured user action. `setup` makes a context and brings it to the state before the
// action (not measured); `run` is the action itself (measured: wall time, statements, round
// trips). A fresh context is made for every run unless `shareContext` is set. An action that
// `needsCluster` runs (and is listed) only when the benchmark has a cluster.
struct BenchAction
{
    QString name;
    std::function<void(BenchContext &)> setup;
    std::function<void(BenchContext &)> run;
    std::function<void(Config &)> configure;
    bool shareContext = false;
    // Undoes what the run wrote, so that later actions meet the data set as loaded (not measured).
    std::function<void(BenchContext &)> restore;
    bool needsCluster = false;
};

// A local photo server handing out a 250 x 141 JPEG for every picture of every property; its
// base address for the `[photos] http_base` setting.
QString photoServerBase();

// Adds an action; call from a static object in an actions file.
struct BenchRegistration
{
    explicit BenchRegistration(BenchAction action);
};

// Actions that measure something outside a context (a whole process) report their own sample.
struct BenchSample
{
    qint64 statements = 0;
    qint64 roundTrips = 0;
    double ms = 0;
    double extraMb = -1;   // memory, where the action measures it
    double peakExtraMb = -1;
};
struct BenchCustomRegistration
{
    using Sample = std::function<BenchSample(BenchEnv &)>;
    BenchCustomRegistration(QString name, Sample sample, bool needsCluster = false);
};
