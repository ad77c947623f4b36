#include "app/ErrorCapture.h"
#include "data/AppContext.h"
#include "data/Database.h"
#include "data/EmbeddedServer.h"
#include "data/Schema.h"
#include "data/TDataModule.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"

#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

// The application-wide error handler: the `errors` row it writes, the message it shows, the
// secrets it keeps out of both, and the rows it holds while the database is down.
class tst_ErrorCapture : public QObject
{
    Q_OBJECT

    // A button whose click fails with `message`, reported the way every handler is.
    static FlatButton *failingButton(TestApp &app, const QString &message)
    {
        auto *button = new FlatButton(QStringLiteral("Fail"), app.window.get());
        connectGuarded(app.ctx().errors, button, &QPushButton::clicked, button,
                       [message] { throw VelmorError(message); });
        return button;
    }

private Q_SLOTS:
    void errorBeforeAnyLogin()
    {
        TestApp app;
        failingButton(app, QStringLiteral("Disk full"))->click();
        QCOMPARE(app.dialogs.messages, QStringList{u"Disk full"_s});
        QCOMPARE(app.dialogs.icons, QList<Dialogs::Icon>{Dialogs::Icon::None});
        const ResultSet row = app.db.admin().query(QStringLiteral("select * from errors"));
        QCOMPARE(row.size(), 1);
        QVERIFY(row.value(0, QStringLiteral("hotel_id")).isNull());
        QCOMPARE(row.value(0, QStringLiteral("user")).toString(), QStringLiteral("DEMO"));
        QCOMPARE(row.value(0, QStringLiteral("ip")).toString(), QString());
        QCOMPARE(row.value(0, QStringLiteral("created")).toDateTime(), app.clock.now());
        QCOMPARE(row.value(0, QStringLiteral("exception")).toString(), QStringLiteral(": FlatButton Disk full"));
    }

    // A card number in a message (a value the server quotes back, a conflict on the card's
    // field) shows and is logged by its last four digits only.
    void cardNumbersNeverReachTheLog()
    {
        TestApp app;
        failingButton(app, QStringLiteral("Data too long for column 'cc' near '4111 1111 1111 1111 2'"))->click();
        const QString masked = u"Data too long for column 'cc' near '**** 1111 2'"_s;
        QCOMPARE(app.dialogs.messages, QStringList{masked});
        QCOMPARE(app.db.scalar(QStringLiteral("select exception from errors")).toString(), u": FlatButton "_s + masked);
    }

    void errorAfterAFailedLogin()
    {
        TestApp app;
        app.window->emailEdit()->setText(QStringLiteral("nobody@test"));
        app.window->passwordEdit()->setText(QStringLiteral("wrong"));
        app.window->findChild<FlatButton *>(QStringLiteral("LoginButton"))->click();
        QCOMPARE(app.window->login().hid, QStringLiteral("0"));
        failingButton(app, QStringLiteral("Boom"))->click();
        const ResultSet row = app.db.admin().query(QStringLiteral("select * from errors"));
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.value(0, QStringLiteral("hotel_id")).toInt(), 0);
        QVERIFY(!row.value(0, QStringLiteral("hotel_id")).isNull());
        QCOMPARE(row.value(0, QStringLiteral("user")).toString(), QStringLiteral("nobody@test"));
        QCOMPARE(row.value(0, QStringLiteral("ip")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(row.value(0, QStringLiteral("exception")).toString(), QStringLiteral(": FlatButton Boom"));
        QCOMPARE(app.dialogs.messages.last(), QStringLiteral("Boom"));
    }

    // A secret reaches a message only when the server quotes it back from a statement; there it is
    // blotted out, and nothing else in the message changes, even where a secret is short or
    // equals another word of the message.
    void secretsAreBlottedOutOnlyWhereTheyStand_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("typed");        // the password of a failed login attempt
        QTest::addColumn<QString>("configured");   // the database password of velmor.conf
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one-character password")
            << u"anna@hotel.test"_s << u"1"_s << u""_s << u"Update failed. Found 1 records"_s
            << u"Update failed. Found 1 records"_s;
        QTest::newRow("database password equal to its name")
            << u"anna@hotel.test"_s << u"x"_s << u"velmor"_s << u"Table 'velmor.orders' doesn't exist"_s
            << u"Table 'velmor.orders' doesn't exist"_s;
        QTest::newRow("password equal to the e-mail")
            << u"anna@hotel.test"_s << u"anna@hotel.test"_s << u""_s << u"No mail account for anna@hotel.test"_s
            << u"No mail account for anna@hotel.test"_s;
        QTest::newRow("quoted back from a statement") << u"anna@hotel.test"_s << u"typed-pass"_s << u"db-pass"_s
                                                      << u"syntax to use near 'and password = 'typed-pass'' at line 1"_s
                                                      << u"syntax to use near 'and password = '*****'' at line 1"_s;
        QTest::newRow("escaped as the statement wrote it")
            << u"anna@hotel.test"_s << u"it's"_s << u""_s << u"near '= 'it\\'s' limit' at line 1"_s
            << u"near '= '*****' limit' at line 1"_s;
        QTest::newRow("configured secret as a value")
            << u"anna@hotel.test"_s << u"x"_s << u"db-pass"_s << u"Duplicate entry 'db-pass' for key 'email'"_s
            << u"Duplicate entry '*****' for key 'email'"_s;
    }
    void secretsAreBlottedOutOnlyWhereTheyStand()
    {
        QFETCH(QString, email);
        QFETCH(QString, typed);
        QFETCH(QString, configured);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TestApp app(QDate(2015, 8, 10), [&](Config &c) { c.database.password = configured; });
        app.window->emailEdit()->setText(email);
        app.window->passwordEdit()->setText(typed);
        app.window->findChild<FlatButton *>(QStringLiteral("LoginButton"))->click();   // a failed attempt
        app.window->passwordEdit()->clear();
        failingButton(app, message)->click();
        QCOMPARE(app.dialogs.messages.last(), shown);
        const ResultSet row = app.db.admin().query(QStringLiteral("select user, exception from errors"));
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.value(0, QStringLiteral("exception")).toString(), QStringLiteral(": FlatButton ") + shown);
        QCOMPARE(row.value(0, QStringLiteral("user")).toString(), email);
    }

    // The server's own words for a failing statement that carries the typed password.
    void aStatementQuotedBackByTheServerKeepsThePasswordHidden()
    {
        TestApp app;
        const QString password = QStringLiteral("it's \\ \"me\"");
        app.window->passwordEdit()->setText(password);
        Database &db = app.data->db();
        auto *button = new FlatButton(QStringLiteral("Fail"), app.window.get());
        connectGuarded(app.ctx().errors, button, &QPushButton::clicked, button, [&] {
            db.query(db.format(QStringLiteral("selec * from manager where password = ?"), {password}));
        });
        button->click();
        const QString shown = app.dialogs.messages.last();
        const QString logged = app.db.scalar(QStringLiteral("select exception from errors")).toString();
        for (const QString &text : {shown, logged})
            QVERIFY2(text.endsWith(QLatin1String("near 'selec * from manager where password = '*****'' at line 1")),
                     qPrintable(text));
    }

    // Rows wait while the database is down, in memory and in an owner-only file of the user's,
    // and reach `errors` once it is back: in the same run right after the next statement that
    // succeeds, or in the next run when this one ended first. A file that outlived its write (the
    // program ended between the two) stores nothing twice.
    void rowsWaitWhileTheDatabaseIsDown()
    {
        QTemporaryDir dir;
        EmbeddedServer server(dir.path());
        server.start();
        ConnectionSettings settings;
        settings.socket = server.socketPath();
        settings.user = QStringLiteral("root");
        {
            Database setup(settings);
            setup.open();
            setup.execute(QStringLiteral("CREATE DATABASE velmor CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
        }
        settings.database = QStringLiteral("velmor");
        {
            Database setup(settings);
            setup.open();
            Schema::create(setup);
        }
        const QString heldFile = ErrorCapture::heldFileFor(settings);
        QFile::remove(heldFile);

        Config config;
        FixedClock clock(QDate(2015, 8, 10));
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        QSettingsKey key(dir.filePath(QStringLiteral("key.ini")));
        MemoryCredentialStore credentials;
        struct Run
        {
            std::unique_ptr<TDataModule> data;
            std::unique_ptr<TMainForm> window;   // goes first: its error capture uses the data module
        };
        const auto start = [&] {
            Run run;
            run.window =
                std::make_unique<TMainForm>(TMainForm::Services{config, clock, dialogs, desktop, key, credentials});
            run.data = std::make_unique<TDataModule>(settings, run.window->login(), std::nullopt, clock);
            run.window->attachDataModule(*run.data);
            return run;
        };
        const auto exceptions = [&](Database &db) {
            QStringList texts;
            const ResultSet rows = db.query(QStringLiteral("select exception from errors order by id"));
            for (int r = 0; r < rows.size(); ++r)
                texts << rows.value(r, QStringLiteral("exception")).toString();
            return texts;
        };

        // Back in the same run.
        {
            Run run = start();
            ErrorSink &errors = run.window->context().errors;
            server.stop();
            errors.report(QStringLiteral("FlatButton"), QStringLiteral("first"));
            errors.report(QStringLiteral("QLineEdit"), QStringLiteral("first"));
            QCOMPARE(dialogs.messages, (QStringList{u"first"_s, u"first"_s}));
            QCOMPARE(run.window->errorCapture().heldRows(), 2);
            QCOMPARE(QFile::permissions(heldFile) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);

            server.start();
            run.data->qTemp1->openWith(QStringLiteral("select 1"));   // the next statement that succeeds
            QCOMPARE(run.window->errorCapture().heldRows(), 0);
            QVERIFY(!QFile::exists(heldFile));
            errors.report(QStringLiteral("TMainForm"), QStringLiteral("third"));
            QCOMPARE(exceptions(run.data->db()),
                     (QStringList{u": FlatButton first"_s, u": QLineEdit first"_s, u": TMainForm third"_s}));
        }

        // The program ends while the server is away; the next run writes the rows.
        {
            Run run = start();
            server.stop();
            run.window->context().errors.report(QStringLiteral("FlatButton"), QStringLiteral("while away"));
            QCOMPARE(run.window->errorCapture().heldRows(), 1);
        }
        QVERIFY(QFile::exists(heldFile));
        QFile file(heldFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray leftOver = file.readAll();
        file.close();
        server.start();
        {
            Run run = start();
            QCOMPARE(run.window->errorCapture().heldRows(), 0);
            QVERIFY(!QFile::exists(heldFile));
        }
        // The same file once more, as if the program had ended right after the write.
        PrivateFile::write(heldFile, leftOver);
        Run run = start();
        QCOMPARE(run.window->errorCapture().heldRows(), 0);
        QCOMPARE(exceptions(run.data->db()).mid(3), QStringList{u": FlatButton while away"_s});
        // A planted file that other users may write is not taken.
        PrivateFile::write(heldFile, leftOver.replace("while away", "planted"));
        QFile::setPermissions(heldFile, QFile::permissions(heldFile) | QFileDevice::WriteOther);
        Run another = start();
        QCOMPARE(exceptions(another.data->db()).size(), 4);
        QFile::remove(heldFile);
    }
};

QTEST_MAIN(tst_ErrorCapture)
#include "tst_errorcapture.moc"
