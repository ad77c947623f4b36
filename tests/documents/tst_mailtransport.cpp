/*
 * Tests mail from the composed message and the choice of account up to complete SMTP sessions on
 * loopback. Account choice, port rules and recipient parsing are called directly, without a
 * connection. The session tests start a MailServer with chosen accounts, certificates and login
 * methods, send through SmtpTransport and read back the events the server recorded, a log-in
 * attempt and a mail being separate events. Failures arrive as VelmorError, so a refusal is
 * checked twice: by the text of the error and by the absence of mail on the server. Certificate
 * authority, timeout and progress callback have to be set on the transport before send().
 */
#include "tests/documents/MailServer.h"

#include "documents/MailComposition.h"
#include "platform/Config.h"
#include "platform/SmtpTransport.h"
#include "platform/VelmorError.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Repeats the values 0 to 255, so 3 copies give 768 bytes. The data includes NUL, CR, LF and bytes
// above 127, which would be damaged if an attachment were handled as text.
QByteArray everyByte(int copies)
{
    QByteArray data;
    for (int i = 0; i < copies * 256; ++i)
        data.append(char(i % 256));
    return data;
}

// A missing or null value becomes an empty string, so a comparison fails with a readable
// difference.
QString str(const QJsonValue &v)
{
    return v.toString();
}

// [[display name, address], ...] of a parsed header.
QList<QStringList> mailboxes(const QJsonValue &v)
{
    // Stays empty when the header is absent, because a value that is not an array converts to an
    // empty one.
    QList<QStringList> out;
    for (const QJsonValue &m : v.toArray())
        out << QStringList{m.toArray().at(0).toString(), m.toArray().at(1).toString()};
    return out;
}

// Without user and password the account sends with no log-in, which suits a server started without
// accounts. The fields not listed keep their defaults, so a test that needs a plain log-in allows
// it itself.
SmtpAccount loopback(const MailServer &server, const QString &user = {}, const QString &password = {})
{
    return {QStringLiteral("127.0.0.1"), server.port, user, password};
}

// Composes an invoice mail to two recipients. The signature has letters outside ASCII and a line
// break, so even a plain ASCII text needs an encoded body.
MailMessage message(const QString &title, const QString &text, QList<MailAttachment> attachments = {})
{
    PropertyMailSettings own;
    own.invoiceText = text;
    own.signature = QStringLiteral("Rūta, reception\nTel. +370 600 00000");
    return MailComposition::compose(MailKind::Invoice, {title, QStringLiteral("desk@property.test")}, own,
                                    QStringLiteral("guest@mail.test, second@mail.test"), std::move(attachments));
}

}   // namespace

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
        // The baseline: a title that needs no encoding and a text of one line.
        QTest::newRow("plain") << QStringLiteral("Test Hotel") << QStringLiteral("Thank you for staying with us.");
        // Quotes and the backslash must be escaped in a quoted display name. The text mixes CRLF
        // with bare newlines and has an empty line, all of which must survive as line breaks.
        QTest::newRow("quotes and backslash") << QStringLiteral(R"(The "Old" Mill \ Inn)")
                                              << QStringLiteral("Line one\r\nLine two\n\nAfter an empty line");
        // The title is too long for one encoded word and ends in a character of four UTF-8 bytes,
        // which must not be cut in two. In the text, a sequence that looks like an encoded word
        // has to arrive literally.
        QTest::newRow("Lithuanian, long") << QStringLiteral("Svečių namai „Žydrūnė Čiurlionytė“ prie Nemuno, "
                                                            "kambariai ir apartamentai šeimoms su vaikais 🌲")
                                          << QStringLiteral("Ačiū, kad apsistojote! =?UTF-8?Q?not-a-word?= "
                                                            "A line that is longer than seventy-six characters, "
                                                            "so quoted-printable must break it softly.");
        // A comma separates mailboxes in an address header, so an unprotected one would split this
        // title into two senders.
        QTest::newRow("blanks and marks")
            << QStringLiteral("Vila „Rūta“, Co. Ltd. Nr. 7") << QStringLiteral("Žr. priedą");
    }
    // Sends one message with two attachments and compares what a parser finds in it with what went
    // in: display name, addresses, envelope, body and the bytes of the files.
    void layoutAsParsed()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        MailServer server;
        QVERIFY(server.port > 0);
        const QByteArray fr508 = everyByte(3);
        // 40 * 256 + 4 = 10244 bytes, enough for many base64 lines, with a length that is not a
        // multiple of three so that padding is needed.
        const QByteArray invoice = everyByte(40) + "%PDF";
        const MailMessage m =
            message(title, text, {{QStringLiteral("FR508.pdf"), fr508}, {QStringLiteral("Invoice.pdf"), invoice}});
        SmtpTransport transport(loopback(server));

        // While the mail goes out the pointer is the hourglass and the windows keep painting.
        QList<Qt::CursorShape> pointers;
        // The single-shot timer can fire only if events are processed while send() is running,
        // because nothing else between here and the check returns to the event loop.
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        // With no override cursor set the arrow is recorded, which fails the check below. The
        // callback writes to a local list by reference, so it must not be called after this test
        // ends.
        transport.setProgress([&](qint64, qint64) {
            pointers << (QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                           : Qt::ArrowCursor);
        });
        transport.send(m);
        // Checked first because all_of is true for an empty list: without a progress call the next
        // line would pass for nothing.
        QVERIFY(!pointers.isEmpty());
        QVERIFY(std::all_of(pointers.begin(), pointers.end(), [](Qt::CursorShape s) { return s == Qt::WaitCursor; }));
        QVERIFY(timerRan);
        // The hourglass has to be taken off again once the mail is out.
        QVERIFY(!QGuiApplication::overrideCursor());

        const QList<QJsonObject> mails = server.mails(5000);
        QCOMPARE(mails.size(), 1);
        const QJsonObject mail = mails.first();
        // The parser lists what it had to tolerate in the message; an empty list means that the
        // structure was well formed.
        QCOMPARE(mail.value(u"defects"_s).toArray().size(), 0);
        QCOMPARE(str(mail.value(u"content_type"_s)), QStringLiteral("multipart/mixed"));
        // The parser has already decoded the header, so the title must come back exactly as it was
        // given. Sender and Reply-To carry the bare address without a name.
        QCOMPARE(mailboxes(mail.value(u"from_"_s)),
                 (QList<QStringList>{{title, QStringLiteral("desk@property.test")}}));
        QCOMPARE(mailboxes(mail.value(u"sender"_s)),
                 (QList<QStringList>{{QString(), QStringLiteral("desk@property.test")}}));
        QCOMPARE(mailboxes(mail.value(u"reply_to"_s)),
                 (QList<QStringList>{{QString(), QStringLiteral("desk@property.test")}}));
        QCOMPARE(str(mail.value(u"mail_from"_s)), QStringLiteral("desk@property.test"));
        // The envelope decides who gets the mail and the To header is what readers see; both must
        // list the two addresses in the same order.
        QCOMPARE(mail.value(u"rcpt_tos"_s).toVariant().toStringList(),
                 (QStringList{u"guest@mail.test"_s, u"second@mail.test"_s}));
        QCOMPARE(mailboxes(mail.value(u"to"_s)),
                 (QList<QStringList>{{QString(), QStringLiteral("guest@mail.test")},
                                     {QString(), QStringLiteral("second@mail.test")}}));
        QCOMPARE(str(mail.value(u"subject"_s)), QStringLiteral("Invoice"));

        const QJsonArray parts = mail.value(u"parts"_s).toArray();
        QCOMPARE(parts.size(), 3);
        const QJsonObject body = parts.at(0).toObject();
        QCOMPARE(str(body.value(u"type"_s)), QStringLiteral("text/plain"));
        QCOMPARE(str(body.value(u"encoding"_s)), QStringLiteral("quoted-printable"));
        // The text part has no disposition at all, so that mail programs show it as the body and
        // not as a file.
        QVERIFY(body.value(u"disposition"_s).isNull());
        // Text and signature are joined by an empty line. Line ends are made equal on both sides,
        // because one data row contains CRLF and the mail uses it throughout.
        QString expected = text + QStringLiteral("\n\nRūta, reception\nTel. +370 600 00000");
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(str(body.value(u"text"_s)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), expected);
        const QList<QPair<QString, QByteArray>> files{{QStringLiteral("FR508.pdf"), fr508},
                                                      {QStringLiteral("Invoice.pdf"), invoice}};
        // File i is part i + 1, as the body comes first. Order, name and bytes are all compared.
        for (int i = 0; i < files.size(); ++i) {
            const QJsonObject part = parts.at(i + 1).toObject();
            QCOMPARE(str(part.value(u"filename"_s)), files.at(i).first);
            QCOMPARE(str(part.value(u"disposition"_s)), QStringLiteral("attachment"));
            QCOMPARE(str(part.value(u"encoding"_s)), QStringLiteral("base64"));
            QCOMPARE(str(part.value(u"type"_s)), QStringLiteral("application/pdf"));
            QCOMPARE(QByteArray::fromBase64(part.value(u"data"_s).toString().toLatin1()), files.at(i).second);
        }
        // Every header line of the raw message stays within the line limit.
        for (const QString &line : str(mail.value(u"raw"_s)).split(QStringLiteral("\r\n")))
            QVERIFY2(line.size() <= 998, qPrintable(line.left(80)));
    }

    // The two lists have different orders: the port is fourth in the property's settings but
    // second in the expected account. An empty string means that the property left the field
    // blank, and a blank port ends up as 25.
    void accountChoice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("own");        // host, username, password, port, plain login allowed
        QTest::addColumn<QStringList>("expected");   // host, port, user, password, plain login allowed
        // The kind travels through the data table as an int and is cast back in accountChoice().
        const int invoice = int(MailKind::Invoice), approval = int(MailKind::Approval);
        QTest::newRow("empty row, invoice")
            << invoice << QStringList{u""_s, u""_s, u""_s, u""_s, u"0"_s}
            << QStringList{u"mail.service.test"_s, u"25"_s, u"invoices"_s, u"inv-pass"_s, u"0"_s};
        // The same default server as for invoices, but with the log-in meant for approvals.
        QTest::newRow("empty row, approval")
            << approval << QStringList{u""_s, u""_s, u""_s, u""_s, u"0"_s}
            << QStringList{u"mail.service.test"_s, u"25"_s, u"approvals"_s, u"app-pass"_s, u"0"_s};
        // The default log-in never goes to a server the property chose.
        QTest::newRow("only a server") << invoice << QStringList{u"smtp.property.test"_s, u""_s, u""_s, u""_s, u"0"_s}
                                       << QStringList{u"smtp.property.test"_s, u"25"_s, u""_s, u""_s, u"0"_s};
        // The user name is kept but the password stays empty: it is not filled up from the
        // defaults, since the server is the property's own.
        QTest::newRow("a server and a user name")
            << approval << QStringList{u"smtp.property.test"_s, u"desk"_s, u""_s, u"587"_s, u"0"_s}
            << QStringList{u"smtp.property.test"_s, u"587"_s, u"desk"_s, u""_s, u"0"_s};
        // With a server of its own, the property's log-in, port and permission for a plain log-in
        // are all taken over.
        QTest::newRow("own log-in, plain allowed by the property")
            << invoice << QStringList{u"smtp.property.test"_s, u"desk"_s, u"own-pass"_s, u"2525"_s, u"1"_s}
            << QStringList{u"smtp.property.test"_s, u"2525"_s, u"desk"_s, u"own-pass"_s, u"1"_s};
        // The property's own setting does not loosen the default account.
        QTest::newRow("own user, default server and password")
            << invoice << QStringList{u""_s, u"desk"_s, u""_s, u""_s, u"1"_s}
            << QStringList{u"mail.service.test"_s, u"25"_s, u"desk"_s, u"inv-pass"_s, u"0"_s};
    }
    void accountChoice()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, own);
        QFETCH(QStringList, expected);
        // The port is left as MailSettings sets it, which is where the expected "25" comes from.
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
        settings.allowPlainLogin = own.at(4) == QLatin1String("1");
        const SmtpAccount a = MailComposition::chooseAccount(MailKind(kind), settings, defaults);
        // Flattening the account to strings compares all five fields at once, so one that was
        // mixed in from the other source cannot go unnoticed.
        QCOMPARE(
            (QStringList{a.host, QString::number(a.port), a.user, a.password, a.allowPlainLogin ? u"1"_s : u"0"_s}),
            expected);
        // [mail] allow_plain_login is the default account's.
        defaults.allowPlainLogin = true;
        // The default permission counts when the property names no host. "only a server" has its
        // own host and "0", so it stays false even now; "own user, default server and password"
        // turns true.
        QCOMPARE(MailComposition::chooseAccount(MailKind(kind), settings, defaults).allowPlainLogin,
                 own.at(0).isEmpty() || own.at(4) == QLatin1String("1"));
    }

    void implicitTlsOnPort465OrSmtps_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("implicit");
        QTest::newRow("465") << u"mail.test"_s << 465 << true;
        QTest::newRow("587") << u"mail.test"_s << 587 << false;
        QTest::newRow("25") << u"mail.test"_s << 25 << false;
        QTest::newRow("smtps:// host") << u"smtps://mail.test"_s << 25 << true;
        QTest::newRow("SMTPS:// host") << u"SMTPS://mail.test"_s << 2465 << true;
        QTest::newRow("smtp:// host") << u"smtp://mail.test"_s << 587 << false;
    }
    // The decision depends on host and port alone, so no server is needed here.
    void implicitTlsOnPort465OrSmtps()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, implicit);
        QCOMPARE(SmtpTransport::implicitTls({host, port}), implicit);
    }

    // Covers text that is no number, a value below the valid range and one above 65535. The error
    // is raised while the account is chosen, before any connection. A blank port is no error; it
    // falls back to the default.
    void badPortIsAnError()
    {
        for (const char *port : {"abc", "0", "70000"}) {
            PropertyMailSettings settings;
            settings.port = QLatin1String(port);
            QVERIFY_THROWS_EXCEPTION(VelmorError,
                                     MailComposition::chooseAccount(MailKind::Invoice, settings, MailSettings()));
        }
    }

    // The default log-in goes to the default server only: a property that names its own server
    // (and no log-in of its own) mails there without one, and the default password never gets there.
    void defaultLogInGoesOnlyToTheDefaultServer()
    {
        // This server knows an account and records the log-in, so it shows that the default
        // credentials are used where they belong.
        MailServer defaultServer({{{QStringLiteral("approvals"), QStringLiteral("app-pass")}}});
        MailServer ownServer;   // takes mail without a log-in
        MailSettings defaults;
        defaults.host = QStringLiteral("127.0.0.1");
        defaults.port = defaultServer.port;
        defaults.approvalUser = QStringLiteral("approvals");
        defaults.approvalPassword = QStringLiteral("app-pass");
        defaults.allowPlainLogin = true;   // the test server offers no TLS
        PropertyMailSettings own;
        // Captures the property's settings by reference and chooses the account anew at each call,
        // so the changes made between the two sends take effect.
        const auto send = [&] {
            SmtpTransport(MailComposition::chooseAccount(MailKind::Approval, own, defaults))
                .send(MailComposition::compose(MailKind::Approval,
                                               {QStringLiteral("Test Hotel"), QStringLiteral("desk@property.test")},
                                               own, QStringLiteral("guest@mail.test"), {}));
        };
        send();
        const QList<QJsonObject> mails = defaultServer.mails(5000);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().value(u"login"_s).toVariant().toStringList(), (QStringList{u"PLAIN"_s, u"approvals"_s}));
        QCOMPARE(str(mails.first().value(u"subject"_s)), QStringLiteral("Approval"));
        // An empty text and signature still give the text part its empty line.
        QCOMPARE(str(mails.first().value(u"parts"_s).toArray().at(0).toObject().value(u"text"_s)).trimmed(), QString());

        // Both servers have the same address and differ by port. The second send therefore shows
        // that naming a host is enough to drop the default log-in, even if it equals the default
        // host.
        own.host = QStringLiteral("127.0.0.1");
        own.port = QString::number(ownServer.port);
        send();
        // Log-in attempts are events too, so a single event that is a mail means that no log-in
        // was tried on this server.
        const QList<QJsonObject> events = ownServer.events(5000);
        QCOMPARE(events.size(), 1);
        QCOMPARE(str(events.first().value(u"event"_s)), QStringLiteral("mail"));
        QVERIFY(events.first().value(u"login"_s).isNull());
        QVERIFY(!str(events.first().value(u"raw"_s)).contains(u"app-pass"_s));
    }

    // Where a password would go in the clear (no STARTTLS, or its offer stripped on the way), or
    // no login method is shared, nothing is sent and the refusal says why; implicit TLS and
    // either login method over TLS work; a plain log-in goes only where the account allows it.
    void passwordOnlyOverTls_data()
    {
        // A non-empty refusal is a fragment the error must contain. The last two columns are
        // compared just for rows in which the mail goes out.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");     // empty: the mail goes out
        QTest::addColumn<QString>("mechanism");   // the login method used
        QTest::addColumn<bool>("tls");
        QTest::newRow("server without STARTTLS") << u"plain"_s << u"the server offers no TLS"_s << QString() << false;
        QTest::newRow("STARTTLS stripped by a proxy")
            << u"stripped"_s << u"the server offers no TLS"_s << QString() << false;
        QTest::newRow("implicit TLS (smtps)") << u"implicit"_s << QString() << u"PLAIN"_s << true;
        QTest::newRow("PLAIN only, over TLS") << u"plain only"_s << QString() << u"PLAIN"_s << true;
        QTest::newRow("LOGIN only, over TLS") << u"login only"_s << QString() << u"LOGIN"_s << true;
        // The fragment stops after the method's name, which leaves open what follows it in the
        // message. The connection is encrypted here, so the refusal is about the login method
        // alone.
        QTest::newRow("no login method in common")
            << u"own method"_s << u"no login method in common (the server offers XVELMOR"_s << QString() << true;
        // The one row that may succeed without encryption, because the account permits it
        // explicitly.
        QTest::newRow("server without TLS, plain log-in allowed")
            << u"plain allowed"_s << QString() << u"PLAIN"_s << false;
    }
    // Sets up server, proxy and account from the row's kind, sends once, then sorts the recorded
    // events into log-ins and mails. Rows that expect a refusal end at the return in the middle;
    // the rest is for successful sends.
    void passwordOnlyOverTls()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QFETCH(QString, mechanism);
        QFETCH(bool, tls);
        TestCertificates certificates;
        QVERIFY(certificates.ok);
        MailServer::Options options;
        options.accounts = {{QStringLiteral("desk"), QStringLiteral("s3cret-pass")}};
        // The server behind the proxy does get a certificate: it offers STARTTLS, and the offer is
        // lost on the way to the client.
        if (kind != QLatin1String("plain") && kind != QLatin1String("plain allowed")) {
            options.tlsCertificate = certificates.certificate;
            options.tlsKey = certificates.key;
        }
        options.implicitTls = kind == QLatin1String("implicit");
        if (kind == QLatin1String("plain only"))
            options.withoutMechanisms = QStringList{u"LOGIN"_s};
        if (kind == QLatin1String("login only"))
            options.withoutMechanisms = QStringList{u"PLAIN"_s};
        // Takes away both known methods and offers one the client does not know, so encryption
        // works but no log-in is possible.
        if (kind == QLatin1String("own method")) {
            options.withoutMechanisms = QStringList{u"LOGIN"_s, u"PLAIN"_s};
            options.ownMechanism = true;
        }
        MailServer server(options);
        QVERIFY(server.port > 0);
        // Declared outside the condition so that the proxy lives until the send is over and its
        // commands have been read.
        std::unique_ptr<StartTlsStripper> proxy;
        SmtpAccount account = loopback(server, QStringLiteral("desk"), QStringLiteral("s3cret-pass"));
        if (kind == QLatin1String("stripped")) {
            proxy = std::make_unique<StartTlsStripper>(server.port);
            QVERIFY(proxy->port > 0);
            account.port = proxy->port;
        }
        // The test server does not run on port 465, so the scheme has to ask for TLS from the
        // first byte.
        if (kind == QLatin1String("implicit"))
            account.host = QStringLiteral("smtps://127.0.0.1");
        account.allowPlainLogin = kind == QLatin1String("plain allowed");
        SmtpTransport transport(account);
        // The test's certificate authority is unknown to the system; without this file the
        // handshake would fail in the rows that expect success.
        transport.setCaFile(certificates.ca);
        transport.setTimeout(10);

        // Stays empty when nothing is thrown, which is how a successful send is recognised below.
        QString error;
        try {
            transport.send(message(QStringLiteral("Test Hotel"), QStringLiteral("Hello")));
        } catch (const VelmorError &e) {
            error = e.message();
        }
        // The log-in and the mail are separate events, so a second call gathers what the first did
        // not return. Refused rows use the smaller argument, as no mail is expected.
        const QList<QJsonObject> events = server.events(refusal.isEmpty() ? 5000 : 300) + server.events(300);
        QList<QJsonObject> auths, mails;
        // Whatever is not a log-in counts as a mail, so an unexpected kind of event would fail the
        // refusal checks and not be dropped.
        for (const QJsonObject &e : events)
            (str(e.value(u"event"_s)) == QLatin1String("auth") ? auths : mails) << e;
        if (!refusal.isEmpty()) {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY(error.contains(u"127.0.0.1"_s));
            QVERIFY(!error.contains(u"s3cret-pass"_s));
            QVERIFY(mails.isEmpty());
            // No login of a known method reached the server; through the proxy, no AUTH at all.
            for (const QJsonObject &a : std::as_const(auths))
                QCOMPARE(str(a.value(u"mechanism"_s)), QStringLiteral("XVELMOR"));
            // The proxy sees the client's side of the session, so this also covers commands that
            // never reached the server.
            if (proxy) {
                const QStringList commands = proxy->commands();
                QVERIFY2(!commands.contains(u"AUTH"_s) && !commands.contains(u"MAIL"_s),
                         qPrintable(commands.join(QLatin1Char(' '))));
            }
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(mails.size(), 1);
        // Exactly one attempt: the client picks a method from those offered and does not try
        // another one first.
        QCOMPARE(auths.size(), 1);
        QCOMPARE(str(auths.first().value(u"mechanism"_s)), mechanism);
        QVERIFY(auths.first().value(u"ok"_s).toBool());
        // Encryption is recorded separately for the log-in and for the mail, and both must agree
        // with the row.
        QCOMPARE(auths.first().value(u"tls"_s).toBool(), tls);
        QCOMPARE(mails.first().value(u"tls"_s).toBool(), tls);
    }

    // The same server and message are used twice, first without and then with the certificate
    // authority. The difference in outcome therefore comes from the verification alone.
    void startTlsWithVerifiedCertificate()
    {
        TestCertificates certificates;
        QVERIFY(certificates.ok);
        MailServer server(
            {{{QStringLiteral("desk"), QStringLiteral("s3cret-pass")}}, certificates.certificate, certificates.key});
        QVERIFY(server.port > 0);
        const MailMessage m = message(QStringLiteral("Test Hotel"), QStringLiteral("Hello"));

        // A certificate the client cannot verify stops the send before anything is sent.
        SmtpTransport unverified(loopback(server, QStringLiteral("desk"), QStringLiteral("s3cret-pass")));
        // No certificate authority is given to this transport, which is what makes the server's
        // certificate unverifiable.
        unverified.setTimeout(10);
        try {
            unverified.send(m);
            // Reached only if send() returns normally; QFAIL then marks the test failed and leaves
            // it.
            QFAIL("sent to a server whose certificate is not trusted");
        } catch (const VelmorError &e) {
            // The text must mention the certificate, so that a timeout or a refused connection
            // does not pass for the expected failure.
            QVERIFY2(e.message().contains(QStringLiteral("certificate"), Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QVERIFY(server.mails(300).isEmpty());

        SmtpTransport verified(loopback(server, QStringLiteral("desk"), QStringLiteral("s3cret-pass")));
        verified.setCaFile(certificates.ca);
        verified.send(m);
        const QList<QJsonObject> events = server.events(5000) + server.events(300);
        QJsonObject auth, mail;
        // Picks the object to fill by the kind of event; if a kind occurred twice, the later one
        // would be kept.
        for (const QJsonObject &e : events)
            (str(e.value(u"event"_s)) == QLatin1String("auth") ? auth : mail) = e;
        QVERIFY(auth.value(u"tls"_s).toBool());   // the password went only over TLS
        QVERIFY(auth.value(u"ok"_s).toBool());
        QVERIFY(mail.value(u"tls"_s).toBool());
        // One part, the text, as message() was called without attachments.
        QCOMPARE(mail.value(u"parts"_s).toArray().size(), 1);
    }

    void refusedLogInKeepsThePasswordOut()
    {
        MailServer server({{{QStringLiteral("desk"), QStringLiteral("right-pass")}}});
        // The letter outside ASCII makes the UTF-8 bytes, and with them the base64 form, differ
        // from a Latin-1 encoding, so the check below has to use UTF-8.
        const QString password = QStringLiteral("Wr0ng-Pässword");
        SmtpAccount account = loopback(server, QStringLiteral("desk"), password);
        account.allowPlainLogin = true;   // the server offers no TLS: the log-in itself is refused
        SmtpTransport transport(account);
        try {
            transport.send(message(QStringLiteral("Test Hotel"), QStringLiteral("Hello")));
            QFAIL("a refused log-in was taken for a sent mail");
        } catch (const VelmorError &e) {
            QVERIFY(e.message().contains(QStringLiteral("127.0.0.1")));
            QVERIFY(!e.message().contains(password));
            // SMTP log-ins carry credentials in base64, so an error that quoted the exchange could
            // show the password in this form as well.
            QVERIFY(!e.message().contains(QString::fromLatin1(password.toUtf8().toBase64())));
        }
        QVERIFY(server.mails(300).isEmpty());
    }

    void addressesThatWouldChangeTheMessageAreRefused()
    {
        // Blanks around an address are trimmed and empty entries between commas are dropped, so
        // stray separators are harmless.
        QCOMPARE(SmtpTransport::recipients(QStringLiteral(" a@x.test ,, b@y.test ,")),
                 (QStringList{u"a@x.test"_s, u"b@y.test"_s}));
        // A line break could add a header, a ">" could close the address early, and a blank or tab
        // inside makes it ambiguous. A display name with the address in brackets is refused too:
        // bare addresses are expected.
        for (const char *to :
             {"a@x.test\r\nBcc: other@y.test", "a@x.test>", "Guest <a@x.test>", "a b@x.test", "a@x.test\tb@y.test"})
            QVERIFY_THROWS_EXCEPTION(VelmorError, SmtpTransport::recipients(QLatin1String(to)));

        MailServer server;
        MailMessage m = message(QStringLiteral("Test Hotel"), QStringLiteral("Hello"));
        // Nothing remains of this after trimming, and a mail without a recipient is an error, not
        // a silent success.
        m.to = QStringLiteral(" , ");
        QVERIFY_THROWS_EXCEPTION(VelmorError, SmtpTransport(loopback(server)).send(m));
        m.to = QStringLiteral("guest@mail.test");
        // The sender is checked like the recipients, since it also goes into the headers and the
        // envelope.
        m.fromAddress = QStringLiteral("desk@property.test\r\nBcc: other@y.test");
        QVERIFY_THROWS_EXCEPTION(VelmorError, SmtpTransport(loopback(server)).send(m));
        // Looks at all events, not just mails: neither of the refused sends got as far as a log-in
        // or a message.
        QVERIFY(server.events(300).isEmpty());
    }
};

// The cursor checks use QGuiApplication, so the application object this macro creates has to be a
// GUI one. The moc output follows because the class is defined in this source file.
QTEST_MAIN(tst_MailTransport)
#include "tst_mailtransport.moc"
