#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/VelmorError.h"

#include <QApplication>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTemporaryDir>
#include <QtTest>

// Configuration file rules and the desktop's credential store.
class tst_Platform : public QObject
{
    Q_OBJECT

    static QString write(const QTemporaryDir &dir, const QByteArray &text, QFileDevice::Permissions permissions)
    {
        const QString path = dir.filePath(QStringLiteral("velmor.conf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        f.close();
        f.setPermissions(permissions);
        return path;
    }

private Q_SLOTS:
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
        if (othersMayRead)
            p |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const QString path = write(dir, text, p);
        try {
            const Config c = Config::load(path);
            QVERIFY(!refused);
            QCOMPARE(c.database.port, 3306);
        } catch (const VelmorError &e) {
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY(e.message().contains(path));
            QVERIFY(e.message().contains(QLatin1String("chmod 600")));
        }
    }

    void readsEveryKeyWithDefaults()
    {
        QTemporaryDir dir;
        const QString path = write(dir,
                                   "[database]\nsocket=/run/db.sock\nname=shared\n[service]\noperator_hotel_id=100001\n"
                                   "web_site=velmor.example\n[photos]\nhttp_base=http://127.0.0.1:8080\n[mail]\nport=\n",
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const Config c = Config::load(path);
        QCOMPARE(c.database.socket, QStringLiteral("/run/db.sock"));
        QCOMPARE(c.database.name, QStringLiteral("shared"));
        QVERIFY(!c.database.embedded());
        QCOMPARE(c.operatorHotelId, std::optional<int>(100001));
        QCOMPARE(c.webSite, QStringLiteral("velmor.example"));
        QCOMPARE(c.photos.ftpPort, 21);
        QCOMPARE(c.mail.port, 25);
        QCOMPARE(c.channel.maxAnswerMegabytes, 10);
        QCOMPARE(c.channel.timeoutSeconds, 60);
        QVERIFY(Config::load(dir.filePath(QStringLiteral("missing.conf"))).database.embedded());
        QCOMPARE(Config::resolvePath({QStringLiteral("velmor"), QStringLiteral("--config"), path}), path);
    }

    void httpClientShowsTheHourglassAndRaisesErrors()
    {
        QHttpServer server;
        Qt::CursorShape during = Qt::ArrowCursor;
        server.route(QStringLiteral("/json"), [&] {
            if (const QCursor *c = QApplication::overrideCursor())
                during = c->shape();
            return QStringLiteral("{\n10.0.0.7\nhost.example\n}");
        });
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
            http.get(QUrl(base + QStringLiteral("/missing")));
            QFAIL("a missing page was taken for an answer");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(QLatin1String("404")), qPrintable(e.message()));
        }
        QVERIFY(!QApplication::overrideCursor());
        server.disconnect();
    }

    void keychainKeepsAPassword()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no D-Bus session: run through scripts/test.sh");
        KeychainStore store(QStringLiteral("velmor-test-%1").arg(QCoreApplication::applicationPid()));
        const QString secret = QStringLiteral("pa'ss\\wörd");
        QVERIFY(store.write(QStringLiteral("pasw"), secret));
        QCOMPARE(store.read(QStringLiteral("pasw")), std::optional<QString>(secret));
        store.remove(QStringLiteral("pasw"));
        QCOMPARE(store.read(QStringLiteral("pasw")), std::nullopt);
    }
};

QTEST_MAIN(tst_Platform)
#include "tst_platform.moc"
