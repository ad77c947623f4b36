/*
 * Exercises the configuration loader, the host list parser, the HTTP client, the message boxes and
 * the credential store through their public calls. The configuration tests share one path: a
 * static helper writes text with chosen permissions into a temporary folder, Config reads it back,
 * and the test compares the resulting fields or the text of the VelmorError. A slot ending in
 * _data fills a table, and QtTest runs the slot of the same name once for each row. Folders,
 * servers and changed environment variables last for one run of a slot, so rows do not depend on
 * each other.
 */
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/HostList.h"
#include "platform/HttpClient.h"
#include "platform/VelmorError.h"
#include "ui/WidgetDialogs.h"

#include <QApplication>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Configuration file rules and the desktop's credential store.
class tst_Platform : public QObject
{
    Q_OBJECT

    static QString write(const QTemporaryDir &dir, const QByteArray &text, QFileDevice::Permissions permissions)
    {
        // The name is fixed, so a second call with the same folder would overwrite the first file.
        // One row of onlyTheDefaultFileMayBeMissing also relies on this exact name.
        const QString path = dir.filePath(QStringLiteral("velmor.conf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        f.close();
        // A new file gets its mode from the process umask, so the permissions are set explicitly
        // once the content is written. Without this, an owner-only row could fail just because of
        // the shell the tests run in.
        f.setPermissions(permissions);
        return path;
    }

private Q_SLOTS:
    // Refusal takes two conditions together: a key that holds a secret and a file others can read.
    // The first and last rows meet one condition each and must load; the middle two meet both,
    // once for each section.
    void secretsNeedAnOwnerOnlyFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("othersMayRead");
        QTest::addColumn<bool>("refused");
        const QFileDevice::Permissions x{};
        Q_UNUSED(x);
        QTest::newRow("secret, owner only") << QByteArray("[database]\nhost=db\npassword=pw\n") << false << false;
        QTest::newRow("secret, readable by others") << QByteArray("[database]\nhost=db\npassword=pw\n") << true << true;
        QTest::newRow("google secret, readable by others") << QByteArray("[google]\nclient_secret=s\n") << true << true;
        QTest::newRow("no secret, readable by others") << QByteArray("[database]\nhost=db\n") << true << false;
    }
    void secretsNeedAnOwnerOnlyFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, othersMayRead);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The base mode is 0600; adding the two read bits makes it 0644, which is what "readable
        // by others" means in the table.
        if (othersMayRead)
            p |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QString path = write(dir, text, p);
        // Both outcomes go through this block. A load that returns although the row expects a
        // refusal fails on the first check, and a load that throws although the row expects
        // success fails in the catch.
        try {
            const Config c = Config::load({path, true});
            QVERIFY(!refused);
            // No row sets a port, so this shows that the default survives reading a file that has
            // a [database] section.
            QCOMPARE(c.database.port, 3306);
        } catch (const VelmorError &e) {
            QVERIFY2(refused, qPrintable(e.message()));
            // The message has to be enough to act on: which file is meant and the command that
            // mends its mode.
            QVERIFY(e.message().contains(path));
            QVERIFY(e.message().contains(QLatin1String("chmod 600")));
        }
    }

    void readsEveryKeyWithDefaults()
    {
        QTemporaryDir dir;
        const QString path =
            write(dir,
                  "[database]\nsocket=/run/db.sock\nname=shared\n[service]\noperator_hotel_id=100001\n"
                  "web_site=velmor.example\n[photos]\nhttp_base=http://127.0.0.1:8080\n[mail]\nport=\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const Config c = Config::load({path, true});
        QCOMPARE(c.database.socket, QStringLiteral("/run/db.sock"));
        QCOMPARE(c.database.name, QStringLiteral("shared"));
        // A socket without a host is enough for the database to count as a server rather than the
        // embedded one.
        QVERIFY(!c.database.embedded());
        QCOMPARE(c.operatorHotelId, std::optional<int>(100001));
        QCOMPARE(c.webSite, QStringLiteral("velmor.example"));
        QCOMPARE(c.photos.ftpPort, 21);
        // The file has "port=" with nothing after the sign. An empty number counts as not given,
        // so the result is 25, not 0 and not an error.
        QCOMPARE(c.mail.port, 25);
        QCOMPARE(c.channel.maxAnswerMegabytes, 10);
        QCOMPARE(c.channel.timeoutSeconds, 60);
    }

    // The example shipped beside the program follows the file's own rules and changes nothing.
    void theExampleFileGivesTheDefaults()
    {
        // VELMOR_SOURCE_DIR has to be set by whatever starts the test. When it is unset the
        // variable reads as empty and the path points into the root folder.
        const Config c =
            Config::load({qEnvironmentVariable("VELMOR_SOURCE_DIR") + QStringLiteral("/velmor.conf.example"), true});
        QVERIFY(c.database.embedded());
        QCOMPARE(c.database.name, QStringLiteral("velmor"));
        QCOMPARE(c.database.port, 3306);
        QCOMPARE(c.photos.ftpPort, 21);
        QVERIFY(c.photos.caFile.isEmpty());
        // Compared with a default-constructed Config instead of a literal, so the address is kept
        // in one place.
        QCOMPARE(c.google.tokenUrl, Config().google.tokenUrl);
    }

    // Every value is read as written: an unquoted ',' or ';' is part of the value, and a quoted
    // value keeps its blanks, with \" and \\ for a quote and a backslash.
    void valuesAreReadExactlyAsWritten_data()
    {
        QTest::addColumn<QByteArray>("line");   // under [database]
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::newRow("comma") << QByteArray("password=a,b") << u""_s << u"a,b"_s;
        QTest::newRow("semicolon") << QByteArray("password=p;ss") << u""_s << u"p;ss"_s;
        // The file holds x#y\z" here. A '#' inside a value starts no comment, a backslash outside
        // quotes stands for itself, and a quote that is not the first character opens nothing.
        QTest::newRow("hash, backslash, inner quote") << QByteArray("password=x#y\\z\"") << u""_s << u"x#y\\z\""_s;
        QTest::newRow("blanks around dropped") << QByteArray("password =  pw  ") << u""_s << u"pw"_s;
        QTest::newRow("quoted, blanks kept") << QByteArray("password=\" a;b \"") << u""_s << u" a;b "_s;
        // The file holds "q\"u\\o" with its outer quotes. Dropping those and undoing the two
        // escapes leaves q"u\o, five characters.
        QTest::newRow("quoted escapes") << QByteArray("password=\"q\\\"u\\\\o\"") << u""_s << u"q\"u\\o"_s;
        QTest::newRow("quoted empty") << QByteArray("password=\"\"") << u""_s << u""_s;
        // This row and the next must give the same host: quotes around a list are allowed but
        // change nothing.
        QTest::newRow("host list") << QByteArray("host=\"db1:3306,db2:3306\"") << u"db1:3306,db2:3306"_s << u""_s;
        QTest::newRow("unquoted host list") << QByteArray("host=db1:3306,db2:3306") << u"db1:3306,db2:3306"_s << u""_s;
    }
    void valuesAreReadExactlyAsWritten()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, host);
        QFETCH(QString, password);
        QTemporaryDir dir;
        // The line under test sits between a ';' comment and another key, all with CRLF ends. A
        // '\r' left on the value would break the comparison, and name=shared arriving intact shows
        // that reading goes on correctly after an odd value.
        const QString path = write(dir, "; comment\r\n[database]\r\n" + line + "\r\nname=shared\r\n",
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const Config c = Config::load({path, true});
        QCOMPARE(c.database.host, host);
        QCOMPARE(c.database.password, password);
        QCOMPARE(c.database.name, QStringLiteral("shared"));
    }

    // The host value as the client library is given it: one server alone with its port apart
    // (the library would look "db:3307" up as a name), a list whole, each server with a port.
    void hostListsReachTheClientLibraryWithTheirPorts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("clientHost");   // "!": refused
        QTest::addColumn<int>("firstPort");
        // A port missing from the value comes from the second argument of parse, 3310 here. It
        // differs from 3306 so that a default taken from elsewhere would show.
        QTest::newRow("one host") << u"db"_s << u"db"_s << 3310;
        QTest::newRow("one host:port") << u"db:3307"_s << u"db"_s << 3307;
        // db2 has no port and becomes db2:3310, the blank before db3 is dropped, and the first
        // port is db1's own 3306.
        QTest::newRow("list, ports mixed") << u"db1:3306,db2, db3:3308"_s << u"db1:3306,db2:3310,db3:3308"_s << 3306;
        QTest::newRow("IPv6 alone") << u"::1"_s << u"::1"_s << 3310;
        QTest::newRow("IPv6 in brackets with port") << u"[::1]:3307"_s << u"::1"_s << 3307;
        // In a list the brackets are required, because the colons of a bare address could not be
        // told from the one before the port. So ::2 goes in bare and comes out as [::2]:3310,
        // while an address alone comes out without brackets.
        QTest::newRow("IPv6 in a list") << u"[::1]:3307,::2"_s << u"[::1]:3307,[::2]:3310"_s << 3307;
        QTest::newRow("comma too many") << u"db1,,db2"_s << u"!"_s << 0;
        QTest::newRow("port not a number") << u"db1:x"_s << u"!"_s << 0;
        QTest::newRow("port out of range") << u"db1:70000"_s << u"!"_s << 0;
        QTest::newRow("port without host") << u":3306"_s << u"!"_s << 0;
        QTest::newRow("bracket left open") << u"[::1:3306"_s << u"!"_s << 0;
    }
    void hostListsReachTheClientLibraryWithTheirPorts()
    {
        QFETCH(QString, value);
        QFETCH(QString, clientHost);
        QFETCH(int, firstPort);
        if (clientHost == u"!"_s) {
            // A bad value has to be caught in two places: by the parser itself and, below, by
            // loading a file that contains it.
            QVERIFY_THROWS_EXCEPTION(VelmorError, HostList::parse(value, 3310));
            // The configuration refuses it at start, naming the key.
            QTemporaryDir dir;
            const QString path = write(dir, "[database]\nhost=" + value.toUtf8() + "\n",
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            try {
                Config::load({path, true});
                QFAIL("the host value was taken");
            } catch (const VelmorError &e) {
                QVERIFY2(e.message().contains(u"[database] host"_s), qPrintable(e.message()));
            }
            return;
        }
        const QList<HostAddress> hosts = HostList::parse(value, 3310);
        // For a single server the client host leaves the port out: db:3307 gives just "db". The
        // port therefore has to be checked on the parsed list, where it is still 3307.
        QCOMPARE(HostList::clientHost(hosts), clientHost);
        QCOMPARE(hosts.first().port, firstPort);
    }

    // The failed server moves to the end and the others keep their order, so a,b,c with b failed
    // gives a,c,b. An address that is not in the list leaves it unchanged, neither adding nor
    // dropping an entry.
    void aFailedHostIsTriedLast()
    {
        const QList<HostAddress> hosts = HostList::parse(u"a:1,b:2,c:3"_s, 3306);
        QCOMPARE(HostList::clientHost(HostList::tryLast(hosts, {u"a"_s, 1})), u"b:2,c:3,a:1"_s);
        QCOMPARE(HostList::clientHost(HostList::tryLast(hosts, {u"b"_s, 2})), u"a:1,c:3,b:2"_s);
        QCOMPARE(HostList::clientHost(HostList::tryLast(hosts, {u"x"_s, 9})), u"a:1,b:2,c:3"_s);
    }

    // A value that cannot be read as written stops with the file, line, section and key, and
    // never shows the value.
    void unreadableValuesStopNamingTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("place");
        QTest::newRow("quote left open") << QByteArray("[database]\npassword=\"s3cret\n")
                                         << u"line 2, [database] password"_s;
        // A ';' comment is not accepted behind a quoted value; whatever follows the closing quote
        // is an error.
        QTest::newRow("text after the quote")
            << QByteArray("[database]\npassword=\"s3cret\" ; old\n") << u"line 2, [database] password"_s;
        QTest::newRow("unknown escape") << QByteArray("[mail]\nhost=h\ninvoice_password=\"s3\\cret\"\n")
                                        << u"line 3, [mail] invoice_password"_s;
        QTest::newRow("key given twice") << QByteArray("[database]\npassword=s3cret\npassword=other\n")
                                         << u"line 3, [database] password"_s;
        // Without an '=' there is no key to name, so the place ends at the line number. The same
        // holds for the unclosed section in the next row.
        QTest::newRow("not a key line") << QByteArray("[database]\npassword s3cret\n") << u"line 2:"_s;
        QTest::newRow("section not closed") << QByteArray("[database\npassword=s3cret\n") << u"line 1:"_s;
    }
    void unreadableValuesStopNamingTheirPlace()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, place);
        QTemporaryDir dir;
        const QString path = write(dir, text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        try {
            Config::load({path, true});
            QFAIL("a value was read that is not what the file says");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(path + QStringLiteral(", ") + place), qPrintable(e.message()));
            // Searching for the first two characters of the secret, not the whole word, also
            // catches a message that quotes only part of the line. That matters for s3\cret, where
            // the full word never occurs.
            QVERIFY2(!e.message().contains(QLatin1String("s3")), qPrintable(e.message()));
        }
    }

    // The file named by --config or VELMOR_CONFIG must be there and readable; only the default
    // file may be missing, and then the defaults hold.
    void onlyTheDefaultFileMayBeMissing_data()
    {
        QTest::addColumn<QString>("argument");      // after --config; "-": none
        QTest::addColumn<QString>("environment");   // VELMOR_CONFIG; "-": unset
        QTest::addColumn<QString>("refusedFile");   // named in the message; "-": the defaults hold
        QTest::newRow("--config, missing") << u"missing.conf"_s << u"-"_s << u"missing.conf"_s;
        QTest::newRow("--config, a folder") << u"folder"_s << u"-"_s << u"folder"_s;
        // An empty argument differs from "-": --config is then the last word on the command line,
        // with nothing behind it. The message can name no file, so it names the option.
        QTest::newRow("--config without a file") << u""_s << u"-"_s << u"--config"_s;
        QTest::newRow("VELMOR_CONFIG, missing") << u"-"_s << u"gone.conf"_s << u"gone.conf"_s;
        // Here VELMOR_CONFIG names a valid file, the one written at the start of the test. An
        // error about missing.conf therefore proves that the option wins and that there is no
        // fallback to the variable.
        QTest::newRow("--config before VELMOR_CONFIG") << u"missing.conf"_s << u"velmor.conf"_s << u"missing.conf"_s;
        QTest::newRow("default file missing") << u"-"_s << u"-"_s << u"-"_s;
    }
    void onlyTheDefaultFileMayBeMissing()
    {
        QFETCH(QString, argument);
        QFETCH(QString, environment);
        QFETCH(QString, refusedFile);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("folder"));
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        write(dir, "[database]\nname=shared\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldConfig = qgetenv("VELMOR_CONFIG");
        // Points the user's configuration folder at an empty one, so that settings of the account
        // running the tests do not stand in for the default file.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        if (environment == QLatin1String("-"))
            qunsetenv("VELMOR_CONFIG");
        else
            qputenv("VELMOR_CONFIG", QFile::encodeName(dir.filePath(environment)));
        // The environment belongs to the whole process, so it is put back even when a failed check
        // returns early. A null array means the variable was unset before, and it is then removed
        // again instead of being set to an empty text.
        const auto restore = qScopeGuard([&] {
            for (const auto &[name, value] :
                 {std::pair("XDG_CONFIG_HOME", oldHome), std::pair("VELMOR_CONFIG", oldConfig)})
                value.isNull() ? qunsetenv(name) : qputenv(name, value);
        });

        QStringList arguments{QStringLiteral("velmor")};
        if (argument != QLatin1String("-"))
            arguments << QStringLiteral("--config");
        if (argument != QLatin1String("-") && !argument.isEmpty())
            arguments << dir.filePath(argument);
        try {
            const Config c = Config::fromArguments(arguments);
            // Getting here without an exception is right only for the row in which no file is
            // named.
            QCOMPARE(refusedFile, QStringLiteral("-"));
            QVERIFY(c.database.embedded());
            QCOMPARE(c.database.name, QStringLiteral("velmor"));
            // An empty path is how Config tells that its values came from no file.
            QVERIFY(c.filePath.isEmpty());
        } catch (const VelmorError &e) {
            QVERIFY2(refusedFile != QLatin1String("-"), qPrintable(e.message()));
            QVERIFY2(e.message().contains(refusedFile), qPrintable(e.message()));
        }
    }

    void httpClientShowsTheHourglassAndRaisesErrors()
    {
        QHttpServer server;
        // Starts as a shape other than the expected one, so a request handled without an override
        // cursor fails the comparison below.
        Qt::CursorShape during = Qt::ArrowCursor;
        // The server lives in the same thread as the client, so this handler runs while get() is
        // still waiting for its answer. That makes it the place to see which cursor the user has
        // during a request.
        server.route(QStringLiteral("/json"), [&] {
            if (const QCursor *c = QApplication::overrideCursor())
                during = c->shape();
            return QStringLiteral("{\n10.0.0.7\nhost.example\n}");
        });
        // Port 0 lets the system choose a free port; listen returns the chosen one, or 0 on
        // failure.
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        HttpClient http;
        const HttpResponse r = http.get(QUrl(base + QStringLiteral("/json")));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.split('\n').at(1), QByteArray("10.0.0.7"));
        QCOMPARE(during, Qt::WaitCursor);
        QVERIFY(!QApplication::overrideCursor());
        try {
            // No route exists for this path, so the server answers 404 by itself, and the client
            // has to turn that status into an exception.
            http.get(QUrl(base + QStringLiteral("/missing")));
            QFAIL("a missing page was taken for an answer");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(QLatin1String("404")), qPrintable(e.message()));
        }
        // The override cursor must also be taken back when get() leaves by an exception; otherwise
        // the hourglass would stay for good.
        QVERIFY(!QApplication::overrideCursor());
        server.disconnect();
    }

    // A message or question shows outside text as it came: markup in it is no markup.
    void messageBoxesShowPlainText()
    {
        WidgetDialogs widgetDialogs;
        Dialogs &dialogs = widgetDialogs;
        QList<Qt::TextFormat> formats;
        // Presses the button of whichever box is open. The box may not be up when the timer fires,
        // so the function plans itself again every 10 ms until it is; it is a std::function
        // because it has to refer to itself.
        std::function<void()> answer = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, answer);
                return;
            }
            formats << box->textFormat();
            // A message has an Ok button, a question does not and gets No. That is why ask() is
            // expected to return false below.
            box->button(box->standardButtons().testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No)->click();
        };
        // The timer has to be started before the call, because message() does not return until the
        // box is closed.
        QTimer::singleShot(0, answer);
        dialogs.message(QStringLiteral("HTTP/1.1 502 <img src=\"x\"><b>Bad gateway</b>"));
        QTimer::singleShot(0, answer);
        QVERIFY(!dialogs.ask(QStringLiteral("<i>Site</i> changed?")));
        // Two entries also prove that both boxes really appeared and were answered.
        QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    }

    void keychainKeepsAPassword()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session: run through scripts/test.sh");
        // The process id in the name keeps test runs at the same time from touching each other's
        // entry.
        KeychainStore store(QStringLiteral("velmor-test-%1").arg(QCoreApplication::applicationPid()));
        // An apostrophe, a backslash and a letter outside ASCII would each expose a quoting or
        // encoding mistake on the way to the store and back.
        const QString secret = QStringLiteral("pa'ss\\wörd");
        QVERIFY(store.write(QStringLiteral("pasw"), secret));
        QCOMPARE(store.read(QStringLiteral("pasw")), std::optional<QString>(secret));
        store.remove(QStringLiteral("pasw"));
        // After removal the answer is "no value", which is different from an empty password.
        QCOMPARE(store.read(QStringLiteral("pasw")), std::nullopt);
    }
};

QTEST_MAIN(tst_Platform)
#include "tst_platform.moc"
