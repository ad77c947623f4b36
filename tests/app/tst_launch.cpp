/*
 * Starts the built program as child processes and judges it by its output, exit codes and the
 * files it leaves, to show that a user gets one running copy per configuration file. Copy starts a
 * process, gathers its output and ends it by closing its input; a test waits for the word "shown"
 * before it relies on a copy being up. environment() points the program's folders into a given
 * directory, so copies that share the directory compete for the same lock files and private
 * server. The lock, the file key and the argument parser are also called directly, without a
 * process.
 */
#include "app/CommandLine.h"
#include "app/InstanceLock.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The program run as a real process (the probe: message boxes on standard output).
class Copy
{
public:
    // With runAs the program becomes an argument of another command, such as setpriv --reuid=65534
    // -- program --config file --no-keyring; the "--" keeps that command from reading the
    // program's options as its own.
    Copy(const QString &config, const QProcessEnvironment &env, const QStringList &runAs = {},
         const QString &program = QStringLiteral(VELMOR_PROBE))
    {
        m_process.setProcessEnvironment(env);
        const QStringList args{QStringLiteral("--config"), config, QStringLiteral("--no-keyring")};
        if (runAs.isEmpty())
            m_process.start(program, args);
        else
            m_process.start(runAs.first(), runAs.mid(1) + QStringList{QStringLiteral("--"), program} + args);
    }
    // Ends a copy that a failed check left running, since QVERIFY and QCOMPARE return from the
    // test before finish(). It gets 30 seconds to end by itself after its input closes and is
    // killed only then.
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(30000))
                m_process.kill(), m_process.waitForFinished();
        }
    }

    // Waits until the output holds `text`; false when the process ended or the time ran out.
    bool waitFor(const QByteArray &text, int ms = 60000)
    {
        // Reads in steps of 100 ms so that the deadline and the state of the process are looked at
        // between reads. The output is appended to m_output, so a word split over two reads is
        // found, and so is one that came before the call.
        QDeadlineTimer deadline(ms);
        while (!m_output.contains(text) && !deadline.hasExpired()) {
            // Output written just before the end may still be unread, so it is fetched once more
            // before the answer is given.
            if (m_process.state() == QProcess::NotRunning) {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains(text);
            }
            m_process.waitForReadyRead(100);
            m_output += m_process.readAllStandardOutput();
        }
        return m_output.contains(text);
    }
    void send(const QByteArray &line) { m_process.write(line + '\n'); }
    // Closes the input, which tells the copy to end, and returns its exit code. A crash gives -1,
    // because the exit code means nothing then.
    int finish()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(60000);
        m_output += m_process.readAllStandardOutput();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // SIGKILL cannot be caught, so the copy gets no chance to tidy up. Waiting afterwards collects
    // the dead process before the next copy starts.
    void crash()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
    QByteArray output() const { return m_output; }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

}   // namespace

// One copy per user and configuration file, seen from outside: real processes, a crash, another
// user; and the command line of an installed program.
class tst_Launch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Starts from the system environment and replaces only the folders. Two copies given the same
    // home share them; two homes keep the copies apart.
    QProcessEnvironment environment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        QDir().mkpath(home + QStringLiteral("/run"));
        QFile::setPermissions(home + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return env;
    }
    // A copy with this file works on the server of db and not on a private one, so db has to
    // outlive the copy; the tests declare it first, as locals are destroyed in reverse order.
    QString configOn(const TestDatabase &db, const QString &name)
    {
        const QString path = m_home.filePath(name);
        const ConnectionSettings s = db.settings();
        writeFile(
            path,
            QStringLiteral("[database]\nsocket=%1\nuser=%2\nname=%3\n").arg(s.socket, s.user, s.database).toUtf8());
        return path;
    }

private Q_SLOTS:
    void lockCountsOneUserAndOneKey()
    {
        QTemporaryDir mine, othersRuntime;
        // Held by pointer so that the lock can be given up in the middle of the test. The other
        // locks are temporaries and end with their statement; the refused one must not release
        // what first holds.
        auto first = std::make_unique<InstanceLock>(QStringLiteral("/etc/velmor/a.conf"), mine.path());
        QVERIFY(first->isLocked());
        QVERIFY(!InstanceLock(QStringLiteral("/etc/velmor/a.conf"), mine.path()).isLocked());
        QVERIFY(InstanceLock(QStringLiteral("/etc/velmor/b.conf"), mine.path()).isLocked());
        // Another user's copy locks in that user's own runtime folder.
        QVERIFY(InstanceLock(QStringLiteral("/etc/velmor/a.conf"), othersRuntime.path()).isLocked());
        first.reset();
        QVERIFY(InstanceLock(QStringLiteral("/etc/velmor/a.conf"), mine.path()).isLocked());
    }

    void keyIsTheFileItself()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("velmor.conf"));
        writeFile(file, "");
        QVERIFY(QFile::link(file, dir.filePath(QStringLiteral("link.conf"))));
        QDir::setCurrent(dir.path());
        const QString key = InstanceLock::keyForFile(file);
        QCOMPARE(InstanceLock::keyForFile(dir.filePath(QStringLiteral("link.conf"))), key);
        // No folder "sub" exists, so the ".." must be worked out on the text: ./sub/../velmor.conf
        // becomes velmor.conf.
        QCOMPARE(InstanceLock::keyForFile(QStringLiteral("./sub/../velmor.conf")), key);
        // A file that does not exist yet is still one file.
        QCOMPARE(InstanceLock::keyForFile(QStringLiteral("sub/../new.conf")),
                 QFileInfo(dir.filePath(QStringLiteral("new.conf"))).absoluteFilePath());
    }

    // The second copy ends at once with the message; the first keeps its private server and
    // goes on working. A copy with another configuration file is another instance: refused the
    // private server the first one uses, free to work on another database.
    void secondCopyEndsAndTheFirstKeepsWorking()
    {
        QTemporaryDir home;
        const QProcessEnvironment env = environment(home.path());
        const QString conf = home.filePath(QStringLiteral("velmor.conf"));
        const QString alsoPrivate = home.filePath(QStringLiteral("other.conf"));
        writeFile(conf, "");
        writeFile(alsoPrivate, "[service]\nweb_site=example.org\n");

        Copy first(conf, env);
        QVERIFY2(first.waitFor("shown"), first.output() + first.errors());
        // The path lies under the XDG_DATA_HOME that environment() set. The empty configuration
        // names no database, so the copy runs its private server, and the pid file shows that it
        // is up.
        const QString pidFile = home.filePath(QStringLiteral("data/velmor/mariadb/mysqld.pid"));
        QVERIFY(QFile::exists(pidFile));

        // The same file fails on the instance lock. The other file has a lock of its own and fails
        // on the private server in the data folder both share.
        const QList<QPair<QString, QByteArray>> refused{
            {conf, "message: Application is already running!"},
            {alsoPrivate, "message: Another copy of Velmor is using the private database"}};
        for (const auto &[config, message] : refused) {
            Copy second(config, env);
            QCOMPARE(second.finish(), 1);
            QVERIFY2(second.output().contains(message), second.output());
            QVERIFY(!second.output().contains("shown"));
        }

        TestDatabase db;
        Copy elsewhere(configOn(db, QStringLiteral("elsewhere.conf")), env);
        QVERIFY2(elsewhere.waitFor("shown"), elsewhere.output() + elsewhere.errors());
        QCOMPARE(elsewhere.finish(), 0);

        first.send("statement");
        QVERIFY2(first.waitFor("statement ok 1"), first.output());
        QCOMPARE(first.finish(), 0);
        // finish() waits for the program alone, and the pid file may go a little later, so it is
        // polled.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(pidFile), 20000);
    }

    void crashedCopyDoesNotBlockTheNext()
    {
        // A database of its own keeps the private server out of this test, so what is tried is the
        // lock left by the crash.
        TestDatabase db;
        QTemporaryDir home;
        const QProcessEnvironment env = environment(home.path());
        const QString conf = configOn(db, QStringLiteral("crash.conf"));
        {
            Copy crashing(conf, env);
            QVERIFY2(crashing.waitFor("shown"), crashing.output() + crashing.errors());
            crashing.crash();
        }
        // The lock file has to be left behind here; in a clean folder the next start would prove
        // nothing about a crash.
        QCOMPARE(QDir(home.filePath(QStringLiteral("run"))).entryList({QStringLiteral("velmor-*.lock")}).size(), 1);
        Copy next(conf, env);
        QVERIFY2(next.waitFor("shown"), next.output() + next.errors());
        QCOMPARE(next.finish(), 0);
    }

    // Both users start with the same configuration file; each gets a private server of their own.
    void anotherUsersCopyIsNotCounted()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to start a copy as another user; lockCountsOneUserAndOneKey covers the rule");
        QTemporaryDir shared, theirs;
        // QTemporaryDir makes its folder accessible to the owner alone. Mode 0755 lets the other
        // user enter it and run the program.
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QFile::setPermissions(shared.path(), open);
        const QString conf = shared.filePath(QStringLiteral("velmor.conf"));
        writeFile(conf, "");
        QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        // A copy of the program the other user can reach wherever the build tree lies.
        const QString program = shared.filePath(QStringLiteral("velmor"));
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_PROBE), program));
        QFile::setPermissions(program, open);

        QTemporaryDir home;
        Copy mine(conf, environment(home.path()), {}, program);
        QVERIFY2(mine.waitFor("shown"), mine.output() + mine.errors());

        // environment() has to come before chown: it creates the run folder, which -R then hands
        // to user 65534 with the rest.
        const QProcessEnvironment env = environment(theirs.path());
        QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                   {QStringLiteral("-R"), QStringLiteral("65534:65534"), theirs.path()}),
                 0);
        Copy theirCopy(conf, env,
                       {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups")},
                       program);
        QVERIFY2(theirCopy.waitFor("shown"), theirCopy.output() + theirCopy.errors());
        QCOMPARE(theirCopy.finish(), 0);
        QCOMPARE(mine.finish(), 0);
    }

    void commandLineOfAnInstalledProgram()
    {
        // No display at all: --help and --version still answer.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        // Takes env by reference, so the platform inserted further down counts for the last run
        // only.
        auto run = [&](const QStringList &args, QByteArray *out, QByteArray *err) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(VELMOR_EXECUTABLE), args);
            p.waitForFinished(30000);
            *out = p.readAllStandardOutput();
            *err = p.readAllStandardError();
            return p.exitCode();
        };
        QByteArray out, err;
        QCOMPARE(run({QStringLiteral("--help")}, &out, &err), 0);
        QVERIFY2(out.contains("--config <file>") && out.contains("--no-keyring") && out.contains("--version"), out);
        QVERIFY(!out.contains("exit-when-shown"));
        QCOMPARE(run({QStringLiteral("--version")}, &out, &err), 0);
        QCOMPARE(out, QByteArray("velmor " VELMOR_VERSION "\n"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QCOMPARE(run({QStringLiteral("--no-such-option")}, &out, &err), 2);
        QVERIFY2(err.contains("Unknown option 'no-such-option'"), err);
    }

    // Arguments come back in one fixed form: "--config=/a/v.conf" is split into two words, and the
    // order is config, keyring, exit-when-shown whatever was typed.
    void commandLineReadsEverySpelling_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("read");   // empty: refused
        QTest::newRow("nothing") << QStringList{u"velmor"_s} << QStringList{u"velmor"_s};
        QTest::newRow("config as two words") << QStringList{u"velmor"_s, u"--config"_s, u"/a b/v.conf"_s}
                                             << QStringList{u"velmor"_s, u"--config"_s, u"/a b/v.conf"_s};
        QTest::newRow("config with =") << QStringList{u"velmor"_s, u"--config=/a/v.conf"_s, u"--no-keyring"_s}
                                       << QStringList{u"velmor"_s, u"--config"_s, u"/a/v.conf"_s, u"--no-keyring"_s};
        QTest::newRow("measuring") << QStringList{
            u"velmor"_s, u"--exit-when-shown"_s, u"--no-keyring"_s, u"--config"_s,
            u"c"_s} << QStringList{u"velmor"_s, u"--config"_s, u"c"_s, u"--no-keyring"_s, u"--exit-when-shown"_s};
        QTest::newRow("config without its file") << QStringList{u"velmor"_s, u"--config"_s} << QStringList{};
        QTest::newRow("a stray word") << QStringList{u"velmor"_s, u"velmor.conf"_s} << QStringList{};
    }
    void commandLineReadsEverySpelling()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, read);
        const CommandLine::Parsed parsed = CommandLine::parse(given);
        // An empty list cannot be a real result, since accepted lines keep the program name, so it
        // can stand for refusal.
        if (read.isEmpty()) {
            QCOMPARE(parsed.exitCode, std::optional<int>(2));
        } else {
            QVERIFY(!parsed.exitCode);
            QCOMPARE(parsed.arguments, read);
        }
    }
};

QTEST_MAIN(tst_Launch)
#include "tst_launch.moc"
