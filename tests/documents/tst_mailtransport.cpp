#include "tests/documents/MailServer.h"

#include "documents/MailComposition.h"
#include "platform/Config.h"
#include "platform/SmtpTransport.h"
#include "platform/VelmorError.h"

#include <QGuiApplication>
#include <QTimer>
#include <QtTest>

namespace {

QByteArray everyByte(int copies)
{
    QByteArray data;
    for (int i = 0; i < copies * 256; ++i)
        data.append(char(i % 256));
    return data;
}

QString str(const QJsonValue &v)
{
    return v.toString();
}

// [[display name, address], ...] of a parsed header.
QList<QStringList> mailboxes(const QJsonValue &v)
{
    QList<QStringList> out;
    for (const QJsonValue &m : v.toArray())
        out << QStringList{m.toArray().at(0).toString(), m.toArray().at(1).toString()};
    return out;
}

SmtpAccount loopback(const MailServer &server, const QString &user = {}, const QString &password = {})
{
    return {QStringLiteral("127.0.0.1"), server.port, user, password};
}

MailMessage message(const QString &title, const QString &text, QList<MailAttachment> attachments = {})
{
    PropertyMailSettings own;
    own.invoiceText = text;
    own.signature = QStringLiteral("Rūta, reception\nTel. +370 600 00000");
    return MailComposition::compose(MailKind::Invoice, {title, QStringLiteral("desk@property.test")}, own,
                                    QStringLiteral("guest@mail.test, second@mail.test"), std::move(attachments));
}

} // namespace

// The mail layer: the message as a standard parser reads it, the account each property gets,
// TLS with a verified certificate, and refusals that must not leak the password.
class tst_MailTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutAsParsed_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Test Hotel") << QStringLiteral("Thank you for staying with us.");
        QTest::newRow("quotes and backslash") << QStringLiteral(R"(The "Old" Mill \ Inn)")
                                              << QStringLiteral("Line one\r\nLine two\n\nAfter an empty line");
        QTest::newRow("Lithuanian, long") << QStringLiteral("Svečių namai „Žydrūnė Čiurlionytė“ prie Nemuno, "
                                                            "kambariai ir apartamentai šeimoms su vaikais 🌲")
                                          << QStringLiteral("Ačiū, kad apsistojote! =?UTF-8?Q?not-a-word?= "
                                                            "A line that is longer than seventy-six characters, "
                                                            "so quoted-printable must break it softly.");
        QTest::newRow("blanks and marks") << QStringLiteral("Vila „Rūta“, Co. Ltd. Nr. 7") << QStringLiteral("Žr. priedą");
    }
    void layoutAsParsed()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        MailServer server;
        QVERIFY(server.port > 0);
        const QByteArray fr508 = everyByte(3);
        const QByteArray invoice = everyByte(40) + "%PDF";
        const MailMessage m = message(title, text, {{QStringLiteral("FR508.pdf"), fr508}, {QStringLiteral("Invoice.pdf"), invoice}});
        SmtpTransport transport(loopback(server));

        // While the mail goes out the pointer is the hourglass and the windows keep painting.
        QList<Qt::CursorShape> pointers;
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        transport.setProgress([&](qint64, qint64) {
            pointers << (QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor);
        });
        transport.send(m);
        QVERIFY(!pointers.isEmpty());
        QVERIFY(std::all_of(pointers.begin(), pointers.end(), [](Qt::CursorShape s) { return s == Qt::WaitCursor; }));
        QVERIFY(timerRan);
        QVERIFY(!QGuiApplication::overrideCursor());

        const QList<QJsonObject> mails = server.mails(5000);
        QCOMPARE(mails.size(), 1);
        const QJsonObject mail = mails.first();
        QCOMPARE(mail.value("defects").toArray().size(), 0);
        QCOMPARE(str(mail.value("content_type")), QStringLiteral("multipart/mixed"));
        QCOMPARE(mailboxes(mail.value("from_")), (QList<QStringList>{{title, QStringLiteral("desk@property.test")}}));
        QCOMPARE(mailboxes(mail.value("sender")), (QList<QStringList>{{QString(), QStringLiteral("desk@property.test")}}));
        QCOMPARE(mailboxes(mail.value("reply_to")), (QList<QStringList>{{QString(), QStringLiteral("desk@property.test")}}));
        QCOMPARE(str(mail.value("mail_from")), QStringLiteral("desk@property.test"));
        QCOMPARE(mail.value("rcpt_tos").toVariant().toStringList(), (QStringList{"guest@mail.test", "second@mail.test"}));
        QCOMPARE(mailboxes(mail.value("to")),
                 (QList<QStringList>{{QString(), QStringLiteral("guest@mail.test")}, {QString(), QStringLiteral("second@mail.test")}}));
        QCOMPARE(str(mail.value("subject")), QStringLiteral("Invoice"));

        const QJsonArray parts = mail.value("parts").toArray();
        QCOMPARE(parts.size(), 3);
        const QJsonObject body = parts.at(0).toObject();
        QCOMPARE(str(body.value("type")), QStringLiteral("text/plain"));
        QCOMPARE(str(body.value("encoding")), QStringLiteral("quoted-printable"));
        QVERIFY(body.value("disposition").isNull());
        QString expected = text + QStringLiteral("\n\nRūta, reception\nTel. +370 600 00000");
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(str(body.value("text")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), expected);
        const QList<QPair<QString, QByteArray>> files{{QStringLiteral("FR508.pdf"), fr508}, {QStringLiteral("Invoice.pdf"), invoice}};
        for (int i = 0; i < files.size(); ++i) {
            const QJsonObject part = parts.at(i + 1).toObject();
            QCOMPARE(str(part.value("filename")), files.at(i).first);
            QCOMPARE(str(part.value("disposition")), QStringLiteral("attachment"));
            QCOMPARE(str(part.value("encoding")), QStringLiteral("base64"));
            QCOMPARE(str(part.value("type")), QStringLiteral("application/pdf"));
            QCOMPARE(QByteArray::fromBase64(part.value("data").toString().toLatin1()), files.at(i).second);
        }
        // Every header line of the raw message stays within the line limit.
        for (const QString &line : str(mail.value("raw")).split(QStringLiteral("\r\n")))
            QVERIFY2(line.size() <= 998, qPrintable(line.left(80)));
    }

    void accountChoice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("own");        // host, username, password, port
        QTest::addColumn<QStringList>("expected");   // host, port, user, password
        const int invoice = int(MailKind::Invoice), approval = int(MailKind::Approval);
        QTest::newRow("empty row, invoice") << invoice << QStringList{"", "", "", ""}
                                            << QStringList{"mail.service.test", "25", "invoices", "inv-pass"};
        QTest::newRow("empty row, approval") << approval << QStringList{"", "", "", ""}
                                             << QStringList{"mail.service.test", "25", "approvals", "app-pass"};
        QTest::newRow("only a server") << invoice << QStringList{"smtp.property.test", "", "", ""}
                                       << QStringList{"smtp.property.test", "25", "invoices", "inv-pass"};
        QTest::newRow("port 587") << approval << QStringList{"smtp.property.test", "", "", "587"}
                                  << QStringList{"smtp.property.test", "587", "approvals", "app-pass"};
        QTest::newRow("own log-in") << invoice << QStringList{"smtp.property.test", "desk", "own-pass", "2525"}
                                    << QStringList{"smtp.property.test", "2525", "desk", "own-pass"};
        QTest::newRow("own user, default password") << invoice << QStringList{"", "desk", "", ""}
                                                    << QStringList{"mail.service.test", "25", "desk", "inv-pass"};
    }
    void accountChoice()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, own);
        QFETCH(QStringList, expected);
        MailSettings defaults;
        defaults.host = QStringLiteral("mail.service.test");
        defaults.invoiceUser = QStringLiteral("invoices");
        defaults.invoicePassword = QStringLiteral("inv-pass");
        defaults.approvalUser = QStringLiteral("approvals");
        defaults.approvalPassword = QStringLiteral("app-pass");
        PropertyMailSettings settings;
        settings.host = own.at(0);
        settings.username = own.at(1);
        settings.password = own.at(2);
        settings.port = own.at(3);
        const SmtpAccount a = MailComposition::chooseAccount(MailKind(kind), settings, defaults);
        QCOMPARE((QStringList{a.host, QString::number(a.port), a.user, a.password}), expected);
    }

    void badPortIsAnError()
    {
        for (const char *port : {"abc", "0", "70000"}) {
            PropertyMailSettings settings;
            settings.port = QLatin1String(port);
            QVERIFY_THROWS_EXCEPTION(VelmorError, MailComposition::chooseAccount(MailKind::Invoice, settings, MailSettings()));
        }
    }

    // A property that gives only its server still logs in with the default log-in of the kind.
    void defaultLogInReachesTheServer()
    {
        MailServer server({{{QStringLiteral("approvals"), QStringLiteral("app-pass")}}});
        MailSettings defaults;
        defaults.approvalUser = QStringLiteral("approvals");
        defaults.approvalPassword = QStringLiteral("app-pass");
        PropertyMailSettings own;
        own.host = QStringLiteral("127.0.0.1");
        own.port = QString::number(server.port);
        SmtpTransport(MailComposition::chooseAccount(MailKind::Approval, own, defaults))
            .send(MailComposition::compose(MailKind::Approval, {QStringLiteral("Test Hotel"), QStringLiteral("desk@property.test")},
                                           own, QStringLiteral("guest@mail.test"), {}));
        const QList<QJsonObject> mails = server.mails(5000);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().value("login").toVariant().toStringList(), (QStringList{"LOGIN", "approvals"}));
        QCOMPARE(str(mails.first().value("subject")), QStringLiteral("Approval"));
        // An empty text and signature still give the text part its empty line.
        QCOMPARE(str(mails.first().value("parts").toArray().at(0).toObject().value("text")).trimmed(), QString());
    }

    void startTlsWithVerifiedCertificate()
    {
        TestCertificates certificates;
        QVERIFY(certificates.ok);
        MailServer server({{{QStringLiteral("desk"), QStringLiteral("s3cret-pass")}}, certificates.certificate, certificates.key});
        QVERIFY(server.port > 0);
        const MailMessage m = message(QStringLiteral("Test Hotel"), QStringLiteral("Hello"));

        // A certificate the client cannot verify stops the send before anything is sent.
        SmtpTransport unverified(loopback(server, QStringLiteral("desk"), QStringLiteral("s3cret-pass")));
        unverified.setTimeout(10);
        try {
            unverified.send(m);
            QFAIL("sent to a server whose certificate is not trusted");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("certificate"), Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QVERIFY(server.mails(300).isEmpty());

        SmtpTransport verified(loopback(server, QStringLiteral("desk"), QStringLiteral("s3cret-pass")));
        verified.setCaFile(certificates.ca);
        verified.send(m);
        const QList<QJsonObject> events = server.events(5000) + server.events(300);
        QJsonObject auth, mail;
        for (const QJsonObject &e : events)
            (str(e.value("event")) == QLatin1String("auth") ? auth : mail) = e;
        QVERIFY(auth.value("tls").toBool());   // the password went only over TLS
        QVERIFY(auth.value("ok").toBool());
        QVERIFY(mail.value("tls").toBool());
        QCOMPARE(mail.value("parts").toArray().size(), 1);
    }

    void refusedLogInKeepsThePasswordOut()
    {
        MailServer server({{{QStringLiteral("desk"), QStringLiteral("right-pass")}}});
        const QString password = QStringLiteral("Wr0ng-Pässword");
        SmtpTransport transport(loopback(server, QStringLiteral("desk"), password));
        try {
            transport.send(message(QStringLiteral("Test Hotel"), QStringLiteral("Hello")));
            QFAIL("a refused log-in was taken for a sent mail");
        } catch (const VelmorError &e) {
            QVERIFY(e.message().contains(QStringLiteral("127.0.0.1")));
            QVERIFY(!e.message().contains(password));
            QVERIFY(!e.message().contains(QString::fromLatin1(password.toUtf8().toBase64())));
        }
        QVERIFY(server.mails(300).isEmpty());
    }

    void addressesThatWouldChangeTheMessageAreRefused()
    {
        QCOMPARE(SmtpTransport::recipients(QStringLiteral(" a@x.test ,, b@y.test ,")), (QStringList{"a@x.test", "b@y.test"}));
        for (const char *to : {"a@x.test\r\nBcc: other@y.test", "a@x.test>", "Guest <a@x.test>", "a b@x.test", "a@x.test\tb@y.test"})
            QVERIFY_THROWS_EXCEPTION(VelmorError, SmtpTransport::recipients(QLatin1String(to)));

        MailServer server;
        MailMessage m = message(QStringLiteral("Test Hotel"), QStringLiteral("Hello"));
        m.to = QStringLiteral(" , ");
        QVERIFY_THROWS_EXCEPTION(VelmorError, SmtpTransport(loopback(server)).send(m));
        m.to = QStringLiteral("guest@mail.test");
        m.fromAddress = QStringLiteral("desk@property.test\r\nBcc: other@y.test");
        QVERIFY_THROWS_EXCEPTION(VelmorError, SmtpTransport(loopback(server)).send(m));
        QVERIFY(server.events(300).isEmpty());
    }
};

QTEST_MAIN(tst_MailTransport)
#include "tst_mailtransport.moc"
