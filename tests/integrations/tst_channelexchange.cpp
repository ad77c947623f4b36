/*
 * Drives the channel manager page and the booking import through a fixture whose fake server
 * records requests and returns prepared answers. One test compares the recorded paths, headers and
 * documents literally, then the page, the dialogs and the database. The other is data-driven: a
 * row's failure value selects an endpoint, an HTTP status or an answer body, and the same checks
 * follow for each row. The fake's answer has to be set before the click or sync that fetches it,
 * since the results are checked straight after that call.
 */
#include "ChannelFixture.h"

#include "integrations/ChannelExchange.h"
#include "platform/VelmorError.h"
#include "settings/ChannelManagerPage.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// The text of the first element of that name in a document.
QString elementText(const QString &document, const QString &name)
{
    // Reading through a parser undoes the escaping, so a UserId written as A&amp;B &lt;x&gt; comes
    // back as A&B <x>.
    QXmlStreamReader r(document);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == name)
            return r.readElementText();
    }
    // Reached when no element matches, and also for a malformed document, because atEnd() turns
    // true on a parse error.
    return {};
}

}   // namespace

// The exchange with the channel manager's interface: the form POST as the service receives it, and
// every way an exchange can fail. The documents and the answers' readers are in tst_exchange_rules.
class tst_ChannelExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // "Test" with empty credentials, then "Import new orders" with a user id typed on the page
    // and not saved: what the fake receives, what the page shows, what the import stores.
    void exchangeAsTheServiceReceivesIt()
    {
        ChannelFixture f;
        // R-1 is stored beforehand, so the import meets a known booking and ends without waiting
        // for a SAVE in the order editor.
        Fixtures::addOrder(
            f.app.db.admin(),
            {.hotelId = 42, .roomId = f.double1, .invoice = 7, .referralOrderId = QStringLiteral("R-1")});
        // With both columns NULL the test request carries an empty Auth element, and the check of
        // ch_user_id at the end can pass only if the import wrote the typed value.
        f.app.db.exec(QStringLiteral("UPDATE hotel SET ch_user_id = NULL, ch_user_pasw = NULL WHERE hotel_id = 42"));
        f.login();
        ChannelManagerPage *page = f.settings->channelManager();
        f.fake.listAnswer = "<HelloWorldResponse><hello>world</hello></HelloWorldResponse>";
        page->Button2->click();
        QCOMPARE(f.fake.requests().size(), 1);
        const FakeChannelManager::Request &test = f.fake.requests().at(0);
        QCOMPARE(test.path, QStringLiteral("/pms/v201408/xml/HelloWorld"));
        // Decoded, this is the XML declaration and a HelloWorld element with an empty Auth. Spaces
        // are sent as %20, not as plus signs, and the equals signs inside the document as %3D, so
        // only the first one separates the field name from its value.
        QCOMPARE(test.body,
                 QByteArray("xmlRequestString=%3C%3Fxml%20version%3D%221.0%22%20encoding%3D%22utf-8%22%3F%3E"
                            "%3CHelloWorld%3E%3CAuth%3E%3C%2FAuth%3E%3Chello%3Eworld%3C%2Fhello%3E%3C%2F"
                            "HelloWorld%3E"));
        QCOMPARE(test.header("Accept"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(test.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(test.header("Content-Encoding"), QByteArray("UTF-8"));
        QCOMPARE(page->Memo1->toPlainText(), QString::fromUtf8(f.fake.listAnswer));

        auto *userId = page->findChild<QLineEdit *>(QStringLiteral("ch_user_id"));
        userId->setFocus();
        // The ampersand and angle brackets make the value one that breaks the XML unless it is
        // escaped.
        QTest::keyClicks(userId, QStringLiteral("A&B <x>"));
        f.fake.listAnswer = bookingList({bookingXml(QStringLiteral("R-1"))});
        page->Button1->click();
        // The test request, the booking list and one card request: card details are fetched for
        // R-1 although its order exists already.
        QCOMPARE(f.fake.requests().size(), 3);
        const FakeChannelManager::Request &list = f.fake.requests().at(1);
        QCOMPARE(list.path, QStringLiteral("/pms/v201408/xml/HelloWorld"));
        QCOMPARE(list.header("Content-Encoding"), QByteArray("UTF-8"));
        QCOMPARE(list.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The comparison is exact, including the two spaces before each credential, which the card
        // document below does not have.
        QCOMPARE(
            list.document,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingList><Auth>  <UserId>A&amp;B &lt;x&gt;"
                           "</UserId>  <UserPassword></UserPassword>  <PropertyId>property</PropertyId>  <VendorId>"
                           "vendor</VendorId>  <VendorPassword>vendor-pw</VendorPassword></Auth><Options>"
                           "<NormalizeToCurrency>EUR</NormalizeToCurrency></Options><CreationStartDate>2015-08-01 "
                           "12:00:00</CreationStartDate><CreationEndDate>2015-08-04 18:30:00</CreationEndDate>"
                           "</BookingList>"));
        // Compares the raw body with the encoder's own output; the literal body of the first
        // request is what pins the encoding itself.
        QCOMPARE(list.body, ChannelExchange::formBody(list.document));
        QCOMPARE(elementText(list.document, QStringLiteral("UserId")), QStringLiteral("A&B <x>"));
        const FakeChannelManager::Request &card = f.fake.requests().at(2);
        QCOMPARE(card.path, QStringLiteral("/pms/v201408/xml/"));
        QCOMPARE(card.header("Accept"), QByteArray("application/x-www-form-urlencoded"));
        // Lower case here and upper case for the list request; the comparison is case-sensitive,
        // so the two cannot share one constant.
        QCOMPARE(card.header("Content-Encoding"), QByteArray("utf-8"));
        QCOMPARE(
            card.document,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingPaymentDownload><Auth><UserId>A&amp;B "
                           "&lt;x&gt;</UserId><UserPassword></UserPassword><PropertyId>property</PropertyId><VendorId>"
                           "vendor</VendorId><VendorPassword>vendor-pw</VendorPassword></Auth><CreditCardPassword>"
                           "card-pw</CreditCardPassword><OrderId>R-1</OrderId></BookingPaymentDownload>"));
        // The card exchange leaves the list answer in Memo1 untouched.
        QCOMPARE(page->Memo1->toPlainText(), QString::fromUtf8(f.fake.listAnswer));
        // The card box shows the answer with the card's number and code masked.
        QCOMPARE(page->Memo2->toPlainText(),
                 QStringLiteral("<BookingPaymentDownloadResponse><Payments CardNumber=\"**** 1111\" "
                                "CardHolderName=\"A Holder\" CardExpiryMonth=\"7\" CardExpiryYear=\"2017\" "
                                "CardCVV=\"***\"/></BookingPaymentDownloadResponse>"));
        // R-1 is an order of the property already.
        QCOMPARE(f.app.dialogs.messages, QStringList{doneMessage(0, 1)});
        // An import that stores no new order still writes its mark.
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:20:00"));
        QCOMPARE(f.app.db.scalar(QStringLiteral("SELECT ch_user_id FROM hotel WHERE hotel_id = 42")).toString(),
                 QStringLiteral("A&B <x>"));
        QCOMPARE(f.orderCount(), 1);
    }

    void errorsStopTheImport_data()
    {
        // Either one of the keywords unreachable, silent, 500 and large, or the literal body the
        // fake returns. A new body needs only a row; a new keyword also needs a branch in the
        // test.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");    // part of the error shown and recorded
        QTest::addColumn<bool>("answerShown");   // Memo1 holds the answer
        QTest::newRow("unreachable") << u"unreachable"_s << u"refused"_s << false;
        QTest::newRow("time-out") << u"silent"_s << u"did not answer within 1 seconds"_s << false;
        QTest::newRow("HTTP 500") << u"500"_s << u"HTTP/1.1 500"_s << false;
        QTest::newRow("over the size limit") << u"large"_s << u"larger than the limit of 1048576 bytes"_s << false;
        QTest::newRow("truncated") << u"<BookingListResponse><Bookings><Booking>"_s << u"not well-formed"_s << true;
        QTest::newRow("garbage") << u"HTTP is not XML"_s << u"not well-formed"_s << true;
        // Entity c would expand to just 8 * 8 * 10 = 640 characters, so the declaration itself is
        // refused, not the size of its expansion.
        QTest::newRow("DOCTYPE with entities")
            << u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"_s
               u"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><BookingListResponse><Bookings>&c;</Bookings></BookingListResponse>"_s
            << u"document type declaration"_s << true;
        // 100000 tags of three bytes make 300000 bytes, well below the size limit, so the depth
        // limit is what stops this answer.
        QTest::newRow("deep nesting") << QStringLiteral("<a>").repeated(100000) << u"deeper than 256 levels"_s << true;
    }
    // The error goes through the application-wide handler, `ch_lastimport` keeps its value,
    // no order is made, and the program goes on.
    void errorsStopTheImport()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, answerShown);
        // Listens but never replies, so a client connects and then runs into its time-out.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        quint16 closedPort = 0;
        {
            // Borrows a free port and releases it at the end of the block, which leaves a port
            // number where a connection is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        ChannelFixture f([&](Config &c) {
            c.channel.maxAnswerMegabytes = 1;
            c.channel.timeoutSeconds = 1;
            if (failure == QLatin1String("unreachable"))
                c.channel.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
            if (failure == QLatin1String("silent"))
                c.channel.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        });
        if (failure == QLatin1String("500")) {
            f.fake.listStatus = QHttpServerResponder::StatusCode::InternalServerError;
        } else if (failure == QLatin1String("large")) {
            // 1100000 characters in one note exceed the configured megabyte of 1048576 bytes.
            f.fake.listAnswer = bookingList(
                {bookingXml(QStringLiteral("L-1"), {{u"CustomerNote"_s, QString(1100000, QLatin1Char('x'))}})});
        } else if (failure != QLatin1String("unreachable") && failure != QLatin1String("silent")) {
            f.fake.listAnswer = failure.toUtf8();
        }
        f.login();
        const QString memoBefore = f.settings->channelManager()->Memo1->toPlainText();

        f.sync();
        QVERIFY(!f.channel().importWaiting());
        QVERIFY2(!f.app.dialogs.messages.isEmpty() && f.app.dialogs.messages.last().contains(message),
                 qPrintable(f.app.dialogs.messages.join(QLatin1String(" | "))));
        const QStringList errors = f.errorRows();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(message), qPrintable(errors.first()));
        // The error record must hold neither the card number nor the card password.
        QVERIFY(!errors.first().contains(QLatin1String("4111111111111111")));
        QVERIFY(!errors.first().contains(QLatin1String("card-pw")));
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
        QCOMPARE(f.orderCount(), 0);
        QCOMPARE(f.orders().state(), Dataset::State::Browse);
        const QString memo = f.settings->channelManager()->Memo1->toPlainText();
        // Where no answer is shown the memo must end up empty and still differ from before, so a
        // failed exchange has to clear the old text.
        QVERIFY(memo != memoBefore);
        QCOMPARE(memo.isEmpty(), !answerShown);

        // Nothing is left half done: the next import runs from the start.
        f.fake.listStatus = QHttpServerResponder::StatusCode::Ok;
        f.fake.listAnswer = bookingList({});
        // These two rows keep an endpoint that leads away from the fake, so a second import could
        // not succeed there.
        if (failure != QLatin1String("unreachable") && failure != QLatin1String("silent")) {
            f.app.dialogs.messages.clear();
            f.sync();
            QCOMPARE(f.app.dialogs.messages, QStringList{doneMessage(0)});
        }
    }
};

QTEST_MAIN(tst_ChannelExchange)
#include "tst_channelexchange.moc"
