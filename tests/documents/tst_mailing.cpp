/*
 * Runs the approval and invoice mailings from their buttons and from the order editor's save, then
 * compares what a loopback SMTP server received with the stored order, the messages shown and the
 * files written. Each test builds its own MailingFixture. Where an order is needed, it is inserted
 * first and the list or editor is opened afterwards, so that the dataset holds it before the
 * click. The server reports a mail as JSON, from which small helpers take the body text and the
 * attachments. Order status is checked by a separate query, so a value that merely sits in the
 * open dataset does not pass for a saved one.
 */
#include "tests/documents/MailServer.h"
#include "tests/orders_edit/OrderEditFixture.h"

#include "documents/DocumentButtons.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace {

// Recipient that order() uses by default. Where a test adds a second order it gives the two
// different addresses, so a mail sent for the wrong order shows up in the recipient check.
const QString kGuest = QStringLiteral("guest@mail.test");

// The order editor's fixture (property 42, its rooms and extras) with the real mailing, a mail
// server on loopback as the default mail server and a working folder of the test's own.
struct MailingFixture
{
    // The argument changes only the password the client uses for approvals. The server always
    // expects "app-pass" for that user, so passing anything else produces a refused log-in.
    explicit MailingFixture(const QString &approvalPassword = QStringLiteral("app-pass"))
        : server({{{QStringLiteral("invoices"), QStringLiteral("inv-pass")},
                   {QStringLiteral("approvals"), QStringLiteral("app-pass")}}})
    {
        // A reference into the application's own configuration, so the assignments below take
        // effect in place. They need server.port, which exists because the server member is
        // constructed before this body runs.
        MailSettings &mail = f.app.config.mail;
        mail.host = QStringLiteral("127.0.0.1");
        mail.port = server.port;
        mail.invoiceUser = QStringLiteral("invoices");
        mail.invoicePassword = QStringLiteral("inv-pass");
        mail.approvalUser = QStringLiteral("approvals");
        mail.approvalPassword = approvalPassword;
        mail.allowPlainLogin = true;   // the server on loopback offers no TLS; the TLS rules are tst_mailtransport's
        // This address is what the tests later expect as the envelope sender of the mail.
        f.db().execute(QStringLiteral("update hotel set email = 'desk@property.test' where hotel_id = 42"));
        // The two texts differ by kind of mail while the signature is shared. The mail body joins
        // them with an empty line: "Your booking is confirmed.", a blank line, "Reception".
        f.db().execute(
            QStringLiteral("insert into hotel_smtp (hotel_id, signature, approval_text, invoice_text) values "
                           "(42, 'Reception', 'Your booking is confirmed.', 'Thank you for your stay.')"));
        // Both datasets are opened after the statements above, so their rows include the address
        // and the texts just written.
        f.data().uHotel->openWith(QStringLiteral("select * from hotel where hotel_id = 42"));
        f.data().uSMTP->openWith(QStringLiteral("select * from hotel_smtp where hotel_id = 42"));
        buttons = f.app.window->findChild<DocumentButtons *>();
        // Documents are written to and looked up in the temporary folder, which QTemporaryDir
        // removes with the fixture.
        buttons->setFolder(folder.path());
        // The editor gets a pointer to the mailing that belongs to the buttons, so a save in the
        // editor and a click on a button go through the same object and the same folder.
        f.editor->setMailing(&buttons->mailing());
    }

    // Adds a one-night order with a total of 200 and returns its id. The paid amount decides the
    // balance: 150 leaves 50 open, 200 leaves none, 300 gives -100. All orders take the same room,
    // so tests that add two give them different check-in dates, which also decides their place in
    // a list sorted by check-in.
    qlonglong order(const QString &status, const QString &email = kGuest, const QDate &checkin = {2015, 8, 1},
                    double paid = 0)
    {
        return Fixtures::addOrder(f.db(),
                                  {.roomId = f.double1,
                                   .checkin = checkin,
                                   .checkout = checkin.addDays(1),
                                   .status = status,
                                   .total = 200,
                                   .prepay = paid,
                                   .email = email});
    }
    // Needs a list that is already open and contains the order, because findRow gives -1 for an id
    // that is not there.
    void current(qlonglong id) { f.orders().setCurrentRow(f.orders().findRow(QStringLiteral("order_id"), id)); }
    QString file(const char *name) const { return folder.filePath(QLatin1String(name)); }
    // Reads the value straight from the database, past the open dataset. The column name is pasted
    // into the SQL text, so it has to be a literal column of the orders table.
    QString stored(const char *column, qlonglong id)
    {
        return f.app.db
            .scalar(QStringLiteral("select %1 from orders where order_id = %2").arg(QLatin1String(column)).arg(id))
            .toString();
    }
    // Puts a prepared approval where the mailing looks for it. QVERIFY returns from this helper
    // alone, so after a failure here the calling test is marked failed but still runs on.
    void writeApproval(const QByteArray &data)
    {
        // The file is closed when it goes out of scope, so the bytes are on disk before the caller
        // clicks.
        QFile file(folder.filePath(QStringLiteral("Approval.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Declared before the application fixture, so it is constructed first and destroyed last: the
    // port is known during setup, and the server is still there while the application shuts down.
    MailServer server;
    OrderEditFixture f;
    QTemporaryDir folder;
    // Found among the window's children and owned there; the fixture must not delete it.
    DocumentButtons *buttons = nullptr;
};

// Gives name and decoded bytes of the attachments in the order they have in the mail, which
// matters where the receipt must precede the invoice.
QList<QPair<QString, QByteArray>> attachments(const QJsonObject &mail)
{
    QList<QPair<QString, QByteArray>> out;
    const QJsonArray parts = mail.value(u"parts"_s).toArray();
    // Part 0 is the text body, so the attachments start at 1. A mail without further parts gives
    // an empty list.
    for (qsizetype i = 1; i < parts.size(); ++i)
        out << qMakePair(parts.at(i).toObject().value(u"filename"_s).toString(),
                         QByteArray::fromBase64(parts.at(i).toObject().value(u"data"_s).toString().toLatin1()));
    return out;
}

// A file that cannot be opened gives the same empty result as an empty file, so a caller that
// needs the file to exist must check for that as well.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Line ends are reduced to a plain newline, since a mail travels with CRLF while the expected
// texts are written with "\n". An index past the last part gives an undefined JSON value and so an
// empty string.
QString text(const QJsonObject &mail, int part)
{
    return mail.value(u"parts"_s)
        .toArray()
        .at(part)
        .toObject()
        .value(u"text"_s)
        .toString()
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}   // namespace

// The invoice and approval mailings through a real SMTP server: what goes out, to whom, and
// what happens to the order.
class tst_Mailing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An approval sends the prepared file as it is, logs in with the approval account and leaves
    // the order's status alone, unlike an invoice, which can complete the order.
    void approvalFromTheButton()
    {
        MailingFixture m;
        const qlonglong id = m.order(QStringLiteral("New"));
        m.f.openList();
        m.writeApproval("%PDF-1.4 approval");

        m.buttons->approvalButton()->click();
        // A successful approval shows no message at all. On failure the messages are printed,
        // because they say why the mailing stopped.
        QVERIFY2(m.f.app.dialogs.messages.isEmpty(), qPrintable(m.f.app.dialogs.messages.join(QLatin1Char('\n'))));
        const QList<QJsonObject> mails = m.server.mails(5000);
        QCOMPARE(mails.size(), 1);
        const QJsonObject mail = mails.first();
        QCOMPARE(mail.value(u"rcpt_tos"_s).toVariant().toStringList(), QStringList{kGuest});
        QCOMPARE(mail.value(u"subject"_s).toString(), QStringLiteral("Approval"));
        // The recorded log-in is the method followed by the user name, which shows that the
        // approval account was chosen and not the invoice one.
        QCOMPARE(mail.value(u"login"_s).toVariant().toStringList(), (QStringList{u"PLAIN"_s, u"approvals"_s}));
        QCOMPARE(mail.value(u"from_"_s).toArray().at(0).toArray().at(0).toString(), QStringLiteral("Test Hotel"));
        // The envelope sender is the property's own address, although the log-in belongs to the
        // default mail account.
        QCOMPARE(mail.value(u"mail_from"_s).toString(), QStringLiteral("desk@property.test"));
        QCOMPARE(text(mail, 0), QStringLiteral("Your booking is confirmed.\n\nReception"));
        const QJsonArray parts = mail.value(u"parts"_s).toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(1).toObject().value(u"filename"_s).toString(), QStringLiteral("Approval.pdf"));
        QCOMPARE(QByteArray::fromBase64(parts.at(1).toObject().value(u"data"_s).toString().toLatin1()),
                 QByteArray("%PDF-1.4 approval"));
        QCOMPARE(m.stored("status", id), QStringLiteral("New"));

        // Without the prepared file nothing is sent.
        QVERIFY(QFile::remove(m.folder.filePath(QStringLiteral("Approval.pdf"))));
        m.buttons->approvalButton()->click();
        // The list holds both clicks' messages, so a single entry also confirms that the first,
        // successful click added none.
        QCOMPARE(m.f.app.dialogs.messages, QStringList{QStringLiteral("Can`t find approval file: Approval.pdf")});
        // The mail read above is not reported a second time, so an empty list means that the
        // second click sent nothing.
        QVERIFY(m.server.mails().isEmpty());
    }

    // Each row gives the status before, whether the order stands last in the list, and the status
    // afterwards. "New" and "Approved" become "Completed"; "Canceled" and "Complete" are kept.
    void invoiceFromTheButton_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QString>("statusAfter");
        QTest::newRow("approved: completed, the list moves on") << u"Approved"_s << false << u"Completed"_s;
        QTest::newRow("new: completed") << u"New"_s << false << u"Completed"_s;
        QTest::newRow("approved, last of the list: completed") << u"Approved"_s << true << u"Completed"_s;
        QTest::newRow("canceled stays") << u"Canceled"_s << false << u"Canceled"_s;
        // "Complete" and "Completed" are two different statuses: the first is kept as it is, the
        // second is what the mailing sets.
        QTest::newRow("complete stays") << u"Complete"_s << false << u"Complete"_s;
    }
    void invoiceFromTheButton()
    {
        QFETCH(QString, status);
        QFETCH(bool, last);
        QFETCH(QString, statusAfter);
        MailingFixture m;
        // The mailed order arrives on 3 August. The other one arrives on 5 August and follows it
        // in the list, or on 1 August when the mailed order is to be the last row.
        const qlonglong other =
            m.order(QStringLiteral("New"), QStringLiteral("other@mail.test"), {2015, 8, last ? 1 : 5});
        const qlonglong id = m.order(status, kGuest, {2015, 8, 3});
        // Gives the order a card number to look for, without which the checks for its absence
        // below would prove nothing.
        m.f.db().execute(u"update orders set cc = '4111111111111111', cv = '123' where order_id = %1"_s.arg(id));
        m.f.openList();
        m.current(id);

        m.buttons->invoiceButton()->click();
        QCOMPARE(m.f.app.dialogs.messages, QStringList{QStringLiteral("Invoice successfully sent !")});
        const QList<QJsonObject> mails = m.server.mails(5000);
        QCOMPARE(mails.size(), 1);
        const QJsonObject mail = mails.first();
        QCOMPARE(mail.value(u"rcpt_tos"_s).toVariant().toStringList(), QStringList{kGuest});
        QCOMPARE(mail.value(u"subject"_s).toString(), QStringLiteral("Invoice"));
        QCOMPARE(mail.value(u"login"_s).toVariant().toStringList(), (QStringList{u"PLAIN"_s, u"invoices"_s}));
        QCOMPARE(text(mail, 0), QStringLiteral("Thank you for your stay.\n\nReception"));
        const auto files = attachments(mail);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().first, QStringLiteral("Invoice.pdf"));
        QVERIFY(files.first().second.startsWith("%PDF"));
        // The guest receives the same bytes as the document kept on disk.
        QCOMPARE(files.first().second, contents(m.file("Invoice.pdf")));
        QCOMPARE(m.f.app.desktop.opened, QStringList{m.file("Invoice.pdf")});
        // The order's card number goes into no mail, nor into its document.
        QVERIFY(!QJsonDocument(mail).toJson().contains("4111111111111111"));
        // Text inside a PDF is usually compressed, and the attachment is base64 in the JSON, so a
        // search of the raw bytes could miss the number. The tool extracts the printed text to
        // standard output; if it is not installed the wait fails and so does the test.
        QProcess pdfText;
        pdfText.start(u"pdftotext"_s, {m.file("Invoice.pdf"), u"-"_s});
        QVERIFY(pdfText.waitForFinished(30000));
        const QByteArray printed = pdfText.readAllStandardOutput();
        // Finding the total of 200 shows that the extraction produced text, which gives the next
        // check its meaning.
        QVERIFY(printed.contains("200"));
        // The second pattern catches the number printed in groups of four digits.
        QVERIFY(!printed.contains("4111111111111111") && !printed.contains("4111 1111"));

        QCOMPARE(m.stored("status", id), statusAfter);
        // The mailing's change of status is named by it in the order's history.
        QCOMPARE(m.f.app.db
                     .scalar(u"select count(*) from order_history where order_id = %1 and field = 'status' "
                             "and source = 'mailing'"_s.arg(id))
                     .toInt(),
                 statusAfter != status ? 1 : 0);
        QCOMPARE(m.stored("status", other), QStringLiteral("New"));
        // The list moves on only after a change of status and only if a row follows. "New" with
        // the other order on 5 August ends on that order; "Canceled", or an order that is last,
        // stays where it is.
        const bool movesOn = statusAfter != status && !last;
        QCOMPARE(m.f.orders().value(QStringLiteral("order_id")).toLongLong(), movesOn ? other : id);
        // No edit may be left pending on the current row, whichever row that is.
        QCOMPARE(m.f.orders().state(), Dataset::State::Browse);
    }

    // For an operator property the mail carries a second document, FR508.pdf, placed before the
    // invoice. Both are also opened on the desktop in that order.
    void operatorGetsTheReceiptFirst()
    {
        MailingFixture m;
        m.f.login().operatorProperty = true;
        const qlonglong id = m.order(QStringLiteral("Complete"));
        m.f.openList();
        m.current(id);
        m.buttons->invoiceButton()->click();
        const QList<QJsonObject> mails = m.server.mails(5000);
        QCOMPARE(mails.size(), 1);
        const auto files = attachments(mails.first());
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).first, QStringLiteral("FR508.pdf"));
        QCOMPARE(files.at(0).second, contents(m.file("FR508.pdf")));
        QCOMPARE(files.at(1).first, QStringLiteral("Invoice.pdf"));
        QCOMPARE(m.f.app.desktop.opened, (QStringList{m.file("FR508.pdf"), m.file("Invoice.pdf")}));
    }

    void photoServerDownStillMails()
    {
        MailingFixture m;
        // Listening and closing again yields a port that was free a moment ago and has no listener
        // now, so the connection is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        m.f.app.config.photos.httpBase = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const qlonglong id = m.order(QStringLiteral("Approved"));
        m.f.openList();
        m.current(id);
        m.buttons->invoiceButton()->click();
        // The order of the messages shows the flow: the photo step fails and reports first, then
        // the invoice is still sent and confirmed.
        QCOMPARE(m.f.app.dialogs.messages,
                 (QStringList{QStringLiteral("Please upload your photos !"),
                              QStringLiteral("Invoice successfully sent !")}));
        QCOMPARE(m.server.mails(5000).size(), 1);
        QCOMPARE(m.stored("status", id), QStringLiteral("Completed"));
    }

    // The editor sets "Complete" before it mails; the mailing keeps it and says nothing.
    void invoiceFromTheEditor()
    {
        MailingFixture m;
        // Paid 200 of 200, so nothing is open and the save asks about an invoice.
        const qlonglong id = m.order(QStringLiteral("Approved"), kGuest, {2015, 8, 1}, 200);
        m.order(QStringLiteral("New"), QStringLiteral("other@mail.test"), {2015, 8, 2});
        m.f.openOrder(id);
        // An edit gives the save something to store; the new name is checked in the database at
        // the end.
        m.f.type("NameBox", QStringLiteral("Paid Guest"));
        // The answer has to be in place before the click, because the question is asked while the
        // click is handled.
        m.f.app.dialogs.answers = {true};

        m.f.box<FlatButton>("SaveTile")->click();
        QCOMPARE(m.f.app.dialogs.questions, QStringList{QStringLiteral("Do you want to send INVOICE?")});
        // The button would report success here; from the editor a sent invoice stays silent.
        QVERIFY2(m.f.app.dialogs.messages.isEmpty(), qPrintable(m.f.app.dialogs.messages.join(QLatin1Char('\n'))));
        const QList<QJsonObject> mails = m.server.mails(5000);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().value(u"rcpt_tos"_s).toVariant().toStringList(), QStringList{kGuest});
        QCOMPARE(m.stored("status", id), QStringLiteral("Complete"));
        QCOMPARE(m.stored("name", id), QStringLiteral("Paid Guest"));
    }

    // Paid in full, the order leaves a list of orders with a balance when it is saved: its
    // invoice still goes to its own guest, never to whichever order is current then.
    void invoiceOfAnOrderThatLeftTheList()
    {
        MailingFixture m;
        // A balance of 50 keeps the order in the list until 200 is typed below. The other order
        // has 200 - 300 = -100, which is not zero either, so it remains listed after the save.
        const qlonglong id = m.order(QStringLiteral("Approved"), kGuest, {2015, 8, 1}, 150);
        m.order(QStringLiteral("New"), QStringLiteral("other@mail.test"), {2015, 8, 2}, 300);
        m.f.openOrder(id);
        // Replaces the list under the open editor, which is why the order has to be made current
        // again afterwards.
        m.f.orders().openWith(
            QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 and (total-prepay <> 0) order by checkin"));
        m.current(id);
        m.f.type("PayedBox", QStringLiteral("200"));
        m.f.app.dialogs.answers = {true};

        m.f.box<FlatButton>("SaveTile")->click();
        QCOMPARE(m.f.app.dialogs.questions, QStringList{QStringLiteral("Do you want to send INVOICE?")});
        QVERIFY2(m.f.app.dialogs.messages.isEmpty(), qPrintable(m.f.app.dialogs.messages.join(QLatin1Char('\n'))));
        // Confirms that the order did leave the list; without that the recipient check would not
        // exercise this case.
        QCOMPARE(m.f.orders().findRow(QStringLiteral("order_id"), id), -1);
        const QList<QJsonObject> mails = m.server.mails(5000);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().value(u"rcpt_tos"_s).toVariant().toStringList(), QStringList{kGuest});
        QVERIFY(QFile::exists(m.file("Invoice.pdf")));
        QCOMPARE(m.stored("status", id), QStringLiteral("Complete"));
        // The order that is current now was neither mailed nor changed.
        QCOMPARE(m.stored("status", m.f.orders().value(QStringLiteral("order_id")).toLongLong()),
                 QStringLiteral("New"));
    }

    void failedSendChangesNothing()
    {
        MailingFixture m;
        // Changes the client's side alone: the server still expects the earlier password and
        // refuses the log-in.
        m.f.app.config.mail.invoicePassword = QStringLiteral("Wrong-Pass-456");
        const qlonglong id = m.order(QStringLiteral("Approved"));
        m.order(QStringLiteral("New"), QStringLiteral("other@mail.test"), {2015, 8, 2});
        m.f.openList();
        m.current(id);
        // Created after the list is open and positioned, so it counts just the reads caused by the
        // click.
        QSignalSpy reads(&m.f.orders(), &Dataset::opened);

        m.buttons->invoiceButton()->click();
        QCOMPARE(m.f.app.dialogs.messages.size(), 1);
        QVERIFY(!m.f.app.dialogs.messages.contains(QStringLiteral("Invoice successfully sent !")));
        QVERIFY(!m.f.app.dialogs.messages.first().contains(QStringLiteral("Wrong-Pass")));
        // The failure is recorded once in the errors table under the server's address, and the
        // query after it checks that the password stayed out of that record.
        QCOMPARE(
            m.f.app.db.scalar(QStringLiteral("select count(*) from errors where exception like '%127.0.0.1%'")).toInt(),
            1);
        QCOMPARE(m.f.app.db.scalar(QStringLiteral("select count(*) from errors where exception like '%Wrong-Pass%'"))
                     .toInt(),
                 0);
        QVERIFY(m.server.mails(500).isEmpty());
        QCOMPARE(m.stored("status", id), QStringLiteral("Approved"));
        QCOMPARE(m.f.orders().value(QStringLiteral("order_id")).toLongLong(), id);
        QCOMPARE(reads.size(), 1);                                     // the first SAVE only
        QVERIFY(contents(m.file("Invoice.pdf")).startsWith("%PDF"));   // the written document stays
    }

    // Property "0" is turned away before anything else is needed: no order exists and no list is
    // open, yet the sole message is the demo one. The approval file is written so that its absence
    // cannot be what stops the mail.
    void demoPropertyMailsNothing()
    {
        MailingFixture m;
        m.f.login().hid = QStringLiteral("0");
        m.writeApproval("%PDF");
        m.buttons->approvalButton()->click();
        m.buttons->invoiceButton()->click();
        QCOMPARE(
            m.f.app.dialogs.messages,
            (QStringList{QStringLiteral("DEMO MODE - please join us"), QStringLiteral("DEMO MODE - please join us")}));
        QVERIFY(m.server.mails().isEmpty());
    }

    // The editor sets "Approved" and the mailing's SAVE stores it; the list (new orders only)
    // then no longer holds the order, and the mail still goes to that order's guest.
    void confirmationFromTheEditorReachesItsGuest()
    {
        MailingFixture m;
        const qlonglong id = m.order(QStringLiteral("New"), QStringLiteral("first@mail.test"));
        m.order(QStringLiteral("New"), QStringLiteral("second@mail.test"), {2015, 8, 2});
        m.writeApproval("%PDF");
        m.f.openOrder(id);
        // The order of 1 August comes first in this list, ahead of the one of 2 August. Once it is
        // stored as "Approved" the filter drops it.
        m.f.orders().openWith(
            QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 and status = 'New' order by checkin"));
        // 50 of 200 is a part payment, so the editor offers a confirmation; full payment leads to
        // the invoice question instead.
        m.f.type("PayedBox", QStringLiteral("50"));
        m.f.app.dialogs.answers = {true};

        m.f.box<FlatButton>("SaveTile")->click();
        QCOMPARE(m.f.app.dialogs.questions, QStringList{QStringLiteral("Do you want to send CONFIRMATION?")});
        QVERIFY2(m.f.app.dialogs.messages.isEmpty(), qPrintable(m.f.app.dialogs.messages.join(QLatin1Char('\n'))));
        const QList<QJsonObject> mails = m.server.mails(5000);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().value(u"rcpt_tos"_s).toVariant().toStringList(),
                 QStringList{QStringLiteral("first@mail.test")});
        QCOMPARE(m.stored("status", id), QStringLiteral("Approved"));
        QCOMPARE(m.f.orders().findRow(QStringLiteral("order_id"), id), -1);
    }

    // A save refused at the mailing's first step ends it: no mail goes out, and the error is
    // reported once (here another desk removed the order meanwhile).
    void refusedSaveSendsNoConfirmation()
    {
        MailingFixture m;
        const qlonglong id = m.order(QStringLiteral("New"));
        m.writeApproval("%PDF");
        m.f.openOrder(id);
        m.f.type("PayedBox", QStringLiteral("50"));
        // Deleted behind the open dataset, so the editor still shows the order but its update
        // matches no row.
        m.f.app.db.exec(QStringLiteral("delete from orders where order_id = %1").arg(id));
        m.f.app.dialogs.answers = {true};

        m.f.box<FlatButton>("SaveTile")->click();
        QCOMPARE(m.f.app.dialogs.questions, QStringList{QStringLiteral("Do you want to send CONFIRMATION?")});
        QCOMPARE(m.f.app.dialogs.messages, QStringList{QStringLiteral("Update failed. Found 0 records")});
        QVERIFY(m.server.mails(500).isEmpty());
    }

    void refusedLogInIsRecordedWithoutThePassword()
    {
        // The constructor hands this password to the client, while the server keeps "app-pass".
        MailingFixture m(QStringLiteral("Wrong-Pass-123"));
        const qlonglong id = m.order(QStringLiteral("New"));
        m.f.openList();
        m.writeApproval("%PDF");
        m.buttons->approvalButton()->click();
        QVERIFY(m.server.mails(500).isEmpty());
        QCOMPARE(m.f.app.dialogs.messages.size(), 1);
        // The message has to name the server, so that the user can tell which connection failed,
        // but not the password that was tried.
        QVERIFY2(m.f.app.dialogs.messages.first().contains(QStringLiteral("127.0.0.1")),
                 qPrintable(m.f.app.dialogs.messages.first()));
        QVERIFY(!m.f.app.dialogs.messages.first().contains(QStringLiteral("Wrong-Pass-123")));
        QCOMPARE(
            m.f.app.db.scalar(QStringLiteral("select count(*) from errors where exception like '%127.0.0.1%'")).toInt(),
            1);
        QCOMPARE(m.f.app.db.scalar(QStringLiteral("select count(*) from errors where exception like '%Wrong-Pass%'"))
                     .toInt(),
                 0);
        QCOMPARE(m.stored("status", id), QStringLiteral("New"));
    }
};

// The test class is defined in this source file, so the moc output has to be included after it for
// its signals and slots to link.
QTEST_MAIN(tst_Mailing)
#include "tst_mailing.moc"
