/*
 * Start-up is exercised here in two ways: inside the test process through runVelmor, and as real
 * copies of the program started with QProcess. The in-process tests fill a StartupOptions with
 * scripted dialogs and files from a temporary folder, call runVelmor, and judge it by its return
 * value and the recorded messages. Where onShown is set, it is the only point at which a test can
 * look at the running program, and its return value of false goes with a runVelmor that comes back
 * by itself. The two-copy test sees only process output, files and the private server's socket.
 */
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "data/Database.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsKey.h"
#include "platform/VelmorError.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The start-up sequence: remembered credentials, the configuration file, an unreachable database,
// the first start, and two copies of the program on the private server.
class tst_Startup : public QObject
{
    Q_OBJECT

    QString writeConfig(const QTemporaryDir &dir, const QString &text)
    {
        // The file lies in the caller's temporary folder and is removed with it, so no two tests
        // share a configuration.
        const QString path = dir.filePath(QStringLiteral("velmor.conf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        f.close();
        // Owner-only access (0600) is the starting point for every caller, so file permissions
        // cannot be the reason for a refusal unless a test widens them afterwards.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

private Q_SLOTS:
    void readsTheRememberedCredentials_data()
    {
        // The first three columns describe what is stored before the window opens, the last three
        // what the window must then show.
        QTest::addColumn<QString>("user");       // "-": no value in the key
        QTest::addColumn<QString>("password");   // "-": nothing in the credential store
        QTest::addColumn<bool>("keyExists");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shownPassword");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("first start") << u"-"_s << u"-"_s << false << u"DEMO"_s << u"DEMO"_s << false;
        QTest::newRow("user without password")
            << u"anna@guest.test"_s << u"-"_s << true << u"anna@guest.test"_s << u"DEMO"_s << false;
        // The check mark follows the password, not the user: without a stored user the e-mail
        // falls back to DEMO, yet s3cret is shown and the box is ticked.
        QTest::newRow("password without user") << u"-"_s << u"s3cret"_s << true << u"DEMO"_s << u"s3cret"_s << true;
        QTest::newRow("both") << u"anna@guest.test"_s << u"s3cret"_s << true << u"anna@guest.test"_s << u"s3cret"_s
                              << true;
        // A stored password counts only together with an existing key. Here s3cret is in the store
        // but there is no key, so both fields must show DEMO and the box stays clear.
        QTest::newRow("no key, stored password") << u"-"_s << u"s3cret"_s << false << u"DEMO"_s << u"DEMO"_s << false;
    }
    void readsTheRememberedCredentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, keyExists);
        QFETCH(QString, email);
        QFETCH(QString, shownPassword);
        QFETCH(bool, remembered);

        QTemporaryDir dir;
        QSettingsKey key(dir.filePath(QStringLiteral("key.ini")));
        // This value only makes the key exist. In the row "password without user" it is the only
        // write to the key; in the rows without a key neither this write nor the next one happens.
        if (keyExists)
            key.write(QStringLiteral("hid"), QStringLiteral("0"));
        if (user != QLatin1String("-"))
            key.write(QStringLiteral("user"), user);
        MemoryCredentialStore store;
        if (password != QLatin1String("-"))
            store.write(QStringLiteral("pasw"), password);

        Config config;
        FixedClock clock(QDate(2015, 8, 10));
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        // The key and the store must be filled by now, because nothing but the constructor runs
        // before the fields are compared. Being declared last, the window is also destroyed first,
        // while the objects given to it still exist.
        TMainForm window({config, clock, dialogs, desktop, key, store});
        QCOMPARE(window.emailEdit()->text(), email);
        QCOMPARE(window.passwordEdit()->text(), shownPassword);
        QCOMPARE(window.rememberMe()->isChecked(), remembered);
    }

    void unreachableDatabaseEndsStartUp()
    {
        QTemporaryDir dir;
        // The socket path points into a fresh folder where nothing creates it, so the connection
        // fails whatever database servers the machine runs.
        const QString conf = writeConfig(
            dir, QStringLiteral("[database]\nsocket=%1\nuser=root\n").arg(dir.filePath(QStringLiteral("nobody.sock"))));
        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        QSettingsKey key(dir.filePath(QStringLiteral("key.ini")));
        bool shown = false;
        StartupOptions options;
        options.arguments = {QStringLiteral("velmor"), QStringLiteral("--config"), conf};
        options.dialogs = &dialogs;
        options.settingsKey = &key;
        options.credentials = &store;
        // The comma expression sets the flag and then returns false. Should the window appear
        // after all, the test notices it through the flag.
        options.onShown = [&](TMainForm &) { return shown = true, false; };
        QCOMPARE_NE(runVelmor(options), 0);
        QVERIFY(!shown);
        // Exactly one message is allowed, and it must name the socket, so that the user learns
        // which database was tried and is not told twice.
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains(QLatin1String("nobody.sock")), qPrintable(dialogs.messages.first()));
    }

    void looseConfigurationWithASecretEndsStartUp()
    {
        QTemporaryDir dir;
        const QString conf = writeConfig(dir, QStringLiteral("[photos]\nftp_password=hunter2\n"));
        // writeConfig left the file at 0600; adding read access for others makes it 0604. The
        // password in the file is what turns this into a reason to refuse.
        QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        ScriptedDialogs dialogs;
        StartupOptions options;
        options.arguments = {QStringLiteral("velmor"), QStringLiteral("--config"), conf};
        options.dialogs = &dialogs;
        QCOMPARE_NE(runVelmor(options), 0);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages.first().contains(conf));
        QVERIFY(dialogs.messages.first().contains(QLatin1String("chmod 600")));
        // The message has to name the file and the command that cures it, but must not repeat the
        // password: messages can be seen by others or copied elsewhere.
        QVERIFY(!dialogs.messages.first().contains(QLatin1String("hunter2")));
    }

    // A file named by --config must be there: a typo must not start the private demo database.
    void missingNamedConfigurationEndsStartUp()
    {
        QTemporaryDir dir;
        // The misspelt file is never created, unlike the empty but existing file of the
        // first-start test, which is accepted.
        const QString conf = dir.filePath(QStringLiteral("velmor.cnof"));
        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        QSettingsKey key(dir.filePath(QStringLiteral("key.ini")));
        bool shown = false;
        StartupOptions options;
        options.arguments = {QStringLiteral("velmor"), QStringLiteral("--config"), conf};
        options.dialogs = &dialogs;
        options.settingsKey = &key;
        options.credentials = &store;
        // The folder does not exist yet. It is named here so that its absence at the end proves
        // that no private database was set up.
        options.embeddedFolder = dir.filePath(QStringLiteral("db"));
        options.onShown = [&](TMainForm &) { return shown = true, false; };
        QCOMPARE_NE(runVelmor(options), 0);
        QVERIFY(!shown);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains(conf), qPrintable(dialogs.messages.first()));
        QVERIFY(!QFile::exists(options.embeddedFolder));
    }

    void firstStartCreatesTheDemoProperty()
    {
        QTemporaryDir dir;
        // An empty file names no database, which leads the program to create its private one in
        // embeddedFolder.
        const QString conf = writeConfig(dir, QString());
        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        QSettingsKey key(dir.filePath(QStringLiteral("key.ini")));
        QString socket;
        StartupOptions options;
        options.arguments = {QStringLiteral("velmor"), QStringLiteral("--config"), conf};
        options.dialogs = &dialogs;
        options.settingsKey = &key;
        options.credentials = &store;
        options.embeddedFolder = dir.filePath(QStringLiteral("db"));
        // The database has to be examined inside this callback, since the private server stops
        // when the program ends.
        options.onShown = [&](TMainForm &window) -> bool {
            // The socket is filled in only here, so the check for a non-empty value after
            // runVelmor proves that the callback ran at all.
            socket = dir.filePath(QStringLiteral("db/mysqld.sock"));
            ConnectionSettings s;
            s.socket = socket;
            s.user = QStringLiteral("root");
            s.database = QStringLiteral("velmor");
            // This is a second connection beside the program's own. It is a local of the callback
            // and is gone before runVelmor goes on to shut the server down.
            Database db(s);
            db.open();
            // Takes the first column of the first row, so each statement passed to it must yield
            // at least one row. The counts do so even when nothing matches; the query for the
            // hotel type relies on the demo hotel being there.
            auto one = [&](const char *sql) { return db.query(QLatin1String(sql)).rows.first().first(); };
            // The test macros leave the enclosing function with a plain return, which a callback
            // returning bool does not allow. Inside this void lambda a failed check skips the
            // remaining ones, and the callback still returns false.
            [&] {
                QCOMPARE(one("select type from hotel where hotel_id = 0").toString(), QStringLiteral("Guest house"));
                QCOMPARE(one("select count(*) from manager where email = 'DEMO' and password = 'DEMO' and hotel_id = 0")
                             .toInt(),
                         1);
                QCOMPARE(one("select count(*) from room where hotel_id = 0").toInt(), 6);
                QCOMPARE(
                    one("select count(*) from room where hotel_id = 0 and channel_id <> '' and price_day > 0").toInt(),
                    6);
                QCOMPARE(one("select count(*) from additional_service where hotel_id = 0").toInt(), 3);
                QCOMPARE(one("select count(*) from hotel_smtp where hotel_id = 0").toInt(), 1);
                // The number of demo orders is not fixed, so a range is accepted; the checks that
                // follow look for variety in the orders rather than for particular ones.
                const int orders = one("select count(*) from orders where hotel_id = 0").toInt();
                QVERIFY2(orders >= 120 && orders <= 180, qPrintable(QString::number(orders)));
                QCOMPARE(one("select count(distinct status) from orders").toInt(), 7);
                QVERIFY(one("select count(distinct referral) from orders").toInt() >= 3);
                QVERIFY(one("select count(*) from orders where prepay < total").toInt() > 0);
                QVERIFY(one("select count(*) from orders where rating is not null").toInt() > 0);
                QVERIFY(one("select count(*) from orders where staff <> ''").toInt() > 0);
                // Looks for guests who came back. With the addresses a, a and b the inner query
                // keeps only a, and the outer count is 1; empty addresses are left out because
                // they would form one large group of their own.
                QVERIFY(one("select count(*) from (select email from orders where email <> '' group by email having "
                            "count(*) > 1) g")
                            .toInt()
                        > 0);
                // The limits move with today's date, so demo orders with fixed dates would pass
                // for a while and then fail.
                QVERIFY(one("select min(checkin) from orders").toDate() >= QDate::currentDate().addDays(-62));
                QVERIFY(one("select max(checkin) from orders").toDate() <= QDate::currentDate().addDays(62));
                // Temporary tables stay in the private folder, never in the machine's shared /tmp.
                QCOMPARE(one("select @@tmpdir").toString(), dir.filePath(QStringLiteral("db/tmp")));
                QCOMPARE(window.windowTitle(), QStringLiteral("VELMORDESK"));
            }();
            return false;
        };
        QCOMPARE(runVelmor(options), 0);
        QVERIFY(!socket.isEmpty());
        // A normal first start must not bother the user; the joined texts show what was said if it
        // did.
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join(QLatin1Char('\n'))));
        // The private server stops with the program.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(dir.filePath(QStringLiteral("db/mysqld.pid"))), 20000);
    }

    // Two real copies of the program without a configured database: the second is refused before
    // it touches the first one's private server, which goes on serving the first. Once the first
    // copy has ended, even by a signal, the next copy starts normally.
    void secondCopyIsRefusedThePrivateServer()
    {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both folders are redirected into the temporary home. This protects the data of whoever
        // runs the test, and since every copy gets the same environment, all of them meet at the
        // same private server.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        // An inherited value could point the copies to a configuration of the machine, while this
        // test needs them to have none.
        environment.remove(QStringLiteral("VELMOR_CONFIG"));
        // VELMOR_BINARY_DIR must be set by whoever runs the test; the program is looked for below
        // it.
        const QString program = qEnvironmentVariable("VELMOR_BINARY_DIR") + QStringLiteral("/app/velmor");
        // Returns as soon as the process exists, which is well before the program is ready.
        // Callers have to wait for the state they need.
        auto copy = [&](QProcess &process, const QStringList &extra) {
            process.setProcessEnvironment(environment);
            process.start(program, QStringList{QStringLiteral("--no-keyring")} + extra);
            return process.waitForStarted(10000);
        };
        ConnectionSettings s;
        s.socket = home.filePath(QStringLiteral("data/velmor/mariadb/mysqld.sock"));
        s.user = QStringLiteral("root");
        s.database = QStringLiteral("velmor");
        // Opens a new connection on each call so that it can be polled. While the server is not up
        // yet the error becomes -1, which cannot be mistaken for the expected count of 1.
        auto demoProperties = [&]() -> int {
            try {
                Database db(s);
                db.open();
                return db.query(QStringLiteral("select count(*) from hotel where hotel_id = 0"))
                    .rows.first()
                    .first()
                    .toInt();
            } catch (const VelmorError &) {
                return -1;
            }
        };

        QProcess first;
        QVERIFY(copy(first, {}));
        // The wait also ends when the process dies, so a failed start is reported at once instead
        // of after two minutes. The next check tells the two outcomes apart and prints the error
        // output.
        QTRY_VERIFY2_WITH_TIMEOUT(demoProperties() == 1 || first.state() != QProcess::Running,
                                  "the first copy did not start", 120000);
        QVERIFY2(first.state() == QProcess::Running, first.readAllStandardError().constData());

        // The same user with the same configuration: the single-instance lock refuses the copy.
        // The refusal is shown in a message box, which waits for the user; its text also goes to
        // the error output, where the test reads it.
        QProcess second;
        // With this option a copy that was wrongly let in would print "velmor ready" and end,
        // which the checks below would catch.
        QVERIFY(copy(second, {QStringLiteral("--exit-when-shown")}));
        QString said;
        QDeadlineTimer deadline(120000);
        while (!said.contains(QLatin1String("Application is already running!")) && !deadline.hasExpired()
               && second.state() == QProcess::Running) {
            // The wait watches standard output, the default read channel, while the refusal
            // arrives on the error output. The short timeout makes the loop come round and read
            // both, and the pieces are collected because the text may arrive in parts.
            second.waitForReadyRead(200);
            said += QString::fromLocal8Bit(second.readAllStandardError() + second.readAllStandardOutput());
        }
        QVERIFY2(said.contains(QLatin1String("Application is already running!")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("velmor ready")), qPrintable(said));
        // The message box would keep the refused copy alive for ever, so it is killed. Only then
        // is the first copy checked, to show that neither the refusal nor the kill disturbed it.
        second.kill();
        second.waitForFinished();
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(demoProperties(), 1);

        first.terminate();
        QVERIFY(first.waitForFinished(30000));
        // The server may outlive the program for a moment. Waiting for its pid file to vanish
        // keeps the next copy from meeting a server that is still stopping.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(home.filePath(QStringLiteral("data/velmor/mariadb/mysqld.pid"))),
                                 30000);
        QProcess next;
        // This copy uses the same data folder, so it must find the lock free and start again with
        // the database that the first copy left behind.
        QVERIFY(copy(next, {QStringLiteral("--exit-when-shown")}));
        QVERIFY(next.waitForFinished(120000));
        const QString nextSaid = QString::fromLocal8Bit(next.readAllStandardOutput() + next.readAllStandardError());
        QVERIFY2(next.exitCode() == 0 && nextSaid.contains(QLatin1String("velmor ready")), qPrintable(nextSaid));
    }
};

// The generated main creates the application object that the windows need. The moc file has to be
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
