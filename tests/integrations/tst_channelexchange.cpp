#include "ChannelFixture.h"

#include "integrations/ChannelAnswers.h"
#include "integrations/ChannelDocuments.h"
#include "integrations/ChannelExchange.h"
#include "platform/VelmorError.h"
#include "settings/ChannelManagerPage.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QXmlStreamReader>

Q_DECLARE_METATYPE(CardDetails)

namespace {

ChannelCredentials account()
{
    return {QStringLiteral("A&B <x>"), QStringLiteral("p\"w'"), QStringLiteral("77"), QStringLiteral("v"),
            QStringLiteral("vp"), QStringLiteral("c&c")};
}

// The text of the first element of that name in a document.
QString elementText(const QString &document, const QString &name)
{
    QXmlStreamReader r(document);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == name)
            return r.readElementText();
    }
    return {};
}

} // namespace

// The wire format of the channel manager's interface: the request documents, the form POST as
// the service receives it, the answers read back, and every way an exchange can fail.
class tst_ChannelExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentsByteForByte_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("expected");
        QTest::newRow("test") << ChannelDocuments::test()
                              << "<?xml version=\"1.0\" encoding=\"utf-8\"?><HelloWorld><Auth></Auth><hello>world</hello></HelloWorld>";
        QTest::newRow("booking list")
            << ChannelDocuments::bookingList(account(), QDateTime(QDate(2015, 8, 1), QTime(12, 0)),
                                             QDateTime(QDate(2015, 8, 4), QTime(18, 30)))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingList><Auth>  <UserId>A&amp;B &lt;x&gt;</UserId>  "
               "<UserPassword>p\"w'</UserPassword>  <PropertyId>77</PropertyId>  <VendorId>v</VendorId>  "
               "<VendorPassword>vp</VendorPassword></Auth><Options><NormalizeToCurrency>EUR</NormalizeToCurrency>"
               "</Options><CreationStartDate>2015-08-01 12:00:00</CreationStartDate><CreationEndDate>2015-08-04 "
               "18:30:00</CreationEndDate></BookingList>";
        QTest::newRow("card request")
            << ChannelDocuments::cardRequest(account(), QStringLiteral("ORD-1"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingPaymentDownload><Auth><UserId>A&amp;B &lt;x&gt;</UserId>"
               "<UserPassword>p\"w'</UserPassword><PropertyId>77</PropertyId><VendorId>v</VendorId><VendorPassword>vp"
               "</VendorPassword></Auth><CreditCardPassword>c&amp;c</CreditCardPassword><OrderId>ORD-1</OrderId>"
               "</BookingPaymentDownload>";
    }
    void documentsByteForByte()
    {
        QFETCH(QString, document);
        QFETCH(QString, expected);
        QCOMPARE(document, expected);
    }

    // "Test" with empty credentials, then "Import new orders" with a user id typed on the page
    // and not saved: what the fake receives, what the page shows, what the import stores.
    void exchangeAsTheServiceReceivesIt()
    {
        ChannelFixture f;
        Fixtures::addOrder(f.app.db.admin(), {.hotelId = 42, .roomId = f.double1, .invoice = 7, .referralOrderId = QStringLiteral("R-1")});
        f.app.db.exec(QStringLiteral("UPDATE hotel SET ch_user_id = NULL, ch_user_pasw = NULL WHERE hotel_id = 42"));
        f.login();
        ChannelManagerPage *page = f.settings->channelManager();
        f.fake.listAnswer = "<HelloWorldResponse><hello>world</hello></HelloWorldResponse>";
        page->Button2->click();
        QCOMPARE(f.fake.requests().size(), 1);
        const FakeChannelManager::Request &test = f.fake.requests().at(0);
        QCOMPARE(test.path, QStringLiteral("/pms/v201408/xml/HelloWorld"));
        QCOMPARE(test.body, QByteArray("xmlRequestString=%3C%3Fxml%20version%3D%221.0%22%20encoding%3D%22utf-8%22%3F%3E"
                                       "%3CHelloWorld%3E%3CAuth%3E%3C%2FAuth%3E%3Chello%3Eworld%3C%2Fhello%3E%3C%2F"
                                       "HelloWorld%3E"));
        QCOMPARE(test.header("Accept"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(test.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(test.header("Content-Encoding"), QByteArray("UTF-8"));
        QCOMPARE(page->Memo1->toPlainText(), QString::fromUtf8(f.fake.listAnswer));

        auto *userId = page->findChild<QLineEdit *>(QStringLiteral("ch_user_id"));
        userId->setFocus();
        QTest::keyClicks(userId, QStringLiteral("A&B <x>"));
        f.fake.listAnswer = bookingList({bookingXml(QStringLiteral("R-1"))});
        page->Button1->click();
        QCOMPARE(f.fake.requests().size(), 3);
        const FakeChannelManager::Request &list = f.fake.requests().at(1);
        QCOMPARE(list.path, QStringLiteral("/pms/v201408/xml/HelloWorld"));
        QCOMPARE(list.header("Content-Encoding"), QByteArray("UTF-8"));
        QCOMPARE(list.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(list.document,
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingList><Auth>  <UserId>A&amp;B &lt;x&gt;"
                                "</UserId>  <UserPassword></UserPassword>  <PropertyId>property</PropertyId>  <VendorId>"
                                "vendor</VendorId>  <VendorPassword>vendor-pw</VendorPassword></Auth><Options>"
                                "<NormalizeToCurrency>EUR</NormalizeToCurrency></Options><CreationStartDate>2015-08-01 "
                                "12:00:00</CreationStartDate><CreationEndDate>2015-08-04 18:30:00</CreationEndDate>"
                                "</BookingList>"));
        QCOMPARE(list.body, ChannelExchange::formBody(list.document));
        QCOMPARE(elementText(list.document, QStringLiteral("UserId")), QStringLiteral("A&B <x>"));
        const FakeChannelManager::Request &card = f.fake.requests().at(2);
        QCOMPARE(card.path, QStringLiteral("/pms/v201408/xml/"));
        QCOMPARE(card.header("Accept"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(card.header("Content-Encoding"), QByteArray("utf-8"));
        QCOMPARE(card.document,
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingPaymentDownload><Auth><UserId>A&amp;B "
                                "&lt;x&gt;</UserId><UserPassword></UserPassword><PropertyId>property</PropertyId><VendorId>"
                                "vendor</VendorId><VendorPassword>vendor-pw</VendorPassword></Auth><CreditCardPassword>"
                                "card-pw</CreditCardPassword><OrderId>R-1</OrderId></BookingPaymentDownload>"));
        QCOMPARE(page->Memo1->toPlainText(), QString::fromUtf8(f.fake.listAnswer));
        QCOMPARE(page->Memo2->toPlainText(), f.fake.defaultCard);
        QCOMPARE(f.app.dialogs.messages, QStringList{QStringLiteral("Channel synchronization done")});
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:30:00"));
        QCOMPARE(f.app.db.scalar(QStringLiteral("SELECT ch_user_id FROM hotel WHERE hotel_id = 42")).toString(),
                 QStringLiteral("A&B <x>"));
        QCOMPARE(f.orderCount(), 1);
        // The card details were held for the import only.
        QVERIFY(f.state().CC_CODE.isEmpty() && f.state().CC_CVV.isEmpty());
    }

    void errorsStopTheImport_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");      // part of the error shown and recorded
        QTest::addColumn<bool>("answerShown");     // Memo1 holds the answer
        QTest::newRow("unreachable") << "unreachable" << "refused" << false;
        QTest::newRow("time-out") << "silent" << "did not answer within 1 seconds" << false;
        QTest::newRow("HTTP 500") << "500" << "HTTP/1.1 500" << false;
        QTest::newRow("over the size limit") << "large" << "larger than the limit of 1048576 bytes" << false;
        QTest::newRow("truncated") << "<BookingListResponse><Bookings><Booking>" << "not well-formed" << true;
        QTest::newRow("garbage") << "HTTP is not XML" << "not well-formed" << true;
        QTest::newRow("DOCTYPE with entities")
            << "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><BookingListResponse><Bookings>&c;</Bookings></BookingListResponse>"
            << "document type declaration" << true;
        QTest::newRow("deep nesting") << QStringLiteral("<a>").repeated(100000) << "deeper than 256 levels" << true;
        QTest::newRow("malformed card answer") << "card" << "not well-formed" << true;
        QTest::newRow("stay too long for an order") << "nights" << "nights" << true;
    }
    // The error goes through the application-wide handler, `ch_lastimport` keeps its value,
    // no order is made, and the program goes on.
    void errorsStopTheImport()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, answerShown);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        quint16 closedPort = 0;
        {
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
            f.fake.listAnswer = bookingList({bookingXml(QStringLiteral("L-1"), {{"CustomerNote", QString(1100000, QLatin1Char('x'))}})});
        } else if (failure == QLatin1String("card")) {
            f.fake.listAnswer = bookingList({bookingXml(QStringLiteral("C-1"))});
            f.fake.cards.insert(QStringLiteral("C-1"), QStringLiteral("<BookingPaymentDownloadResponse><Payments"));
        } else if (failure == QLatin1String("nights")) {
            f.fake.listAnswer = bookingList({bookingXml(QStringLiteral("C-1"), {{"EndDate", "2199-01-01"}})});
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
        QVERIFY(!errors.first().contains(QLatin1String("4111111111111111")));
        QVERIFY(!errors.first().contains(QLatin1String("card-pw")));
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
        QCOMPARE(f.orderCount(), 0);
        QCOMPARE(f.orders().state(), Dataset::State::Browse);
        QVERIFY(f.state().CC_CODE.isEmpty());
        const QString memo = f.settings->channelManager()->Memo1->toPlainText();
        QVERIFY(memo != memoBefore);
        QCOMPARE(memo.isEmpty(), !answerShown);

        // Nothing is left half done: the next import runs from the start.
        f.fake.listStatus = QHttpServerResponder::StatusCode::Ok;
        f.fake.listAnswer = bookingList({});
        if (failure != QLatin1String("unreachable") && failure != QLatin1String("silent")) {
            f.app.dialogs.messages.clear();
            f.sync();
            QCOMPARE(f.app.dialogs.messages, QStringList{QStringLiteral("Channel synchronization done")});
        }
    }

    void bookingListAnswers()
    {
        const QString answer = QChar(0xFEFF) + QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingListResponse><Other><Bookings><Booking>"
            "<OrderId>ignored</OrderId></Booking></Bookings></Other><Bookings>text<Note><OrderId>no</OrderId></Note>"
            "<Booking><Customers><Customer><CustomerFName><![CDATA[Ann <a>]]></CustomerFName><CustomerFName>Second"
            "</CustomerFName><CustomerLName>O&apos;Brien &amp; Co</CustomerLName></Customer><Customer><CustomerPhone>1"
            "</CustomerPhone></Customer></Customers><Customers><Customer><CustomerEmail>x</CustomerEmail></Customer>"
            "</Customers><OrderId>B1</OrderId><Extra><OrderId>nested</OrderId></Extra><Rooms><Room><ChannelRoomType>333"
            "</ChannelRoomType><Price>40.5</Price></Room><Room><ChannelRoomType>111</ChannelRoomType><RoomDesc>Double"
            "</RoomDesc></Room></Rooms></Booking><!-- a comment --><Booking><OrderId>B2</OrderId></Booking></Bookings>"
            "<Bookings><Booking><OrderId>third list</OrderId></Booking></Bookings></BookingListResponse>");
        const BookingListAnswer parsed = ChannelAnswers::parseBookingList(answer);
        QVERIFY(parsed.hasBookings);
        QCOMPARE(parsed.bookings.size(), 2);
        ChannelBooking first;
        first.firstName = QStringLiteral("Ann <a>");
        first.lastName = QStringLiteral("O'Brien & Co");
        first.orderId = QStringLiteral("B1");
        first.roomType = QStringLiteral("333");
        first.roomPrice = QStringLiteral("40.5");
        QCOMPARE(parsed.bookings.at(0), first);
        ChannelBooking second;
        second.orderId = QStringLiteral("B2");
        QCOMPARE(parsed.bookings.at(1), second);

        for (const char *none : {"<BookingListResponse/>", "<Answer><BookingListResponse><Bookings><Booking/></Bookings>"
                                                           "</BookingListResponse></Answer>"}) {
            const BookingListAnswer empty = ChannelAnswers::parseBookingList(QLatin1String(none));
            QVERIFY(!empty.hasBookings);
            QVERIFY(empty.bookings.isEmpty());
        }
    }

    void cardAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<CardDetails>("card");
        QTest::newRow("joined as they come")
            << "<BookingPaymentDownloadResponse><Payments CardNumber=\"4111\" CardHolderName=\"A &amp; B\" "
               "CardExpiryMonth=\"7\" CardExpiryYear=\"2017\" CardCVV=\"012\"/><Later CardNumber=\"9\"/>"
               "</BookingPaymentDownloadResponse>"
            << CardDetails{"4111", "A & B", "7/2017", "012"};
        QTest::newRow("missing attributes") << "<BookingPaymentDownloadResponse>text<P CardNumber=\"1\"/></BookingPaymentDownloadResponse>"
                                            << CardDetails{"1", "", "/", ""};
        QTest::newRow("no child") << "<BookingPaymentDownloadResponse>denied</BookingPaymentDownloadResponse>" << CardDetails{};
        QTest::newRow("other answer") << "<Error><P CardNumber=\"1\"/></Error>" << CardDetails{};
    }
    void cardAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(CardDetails, card);
        QCOMPARE(ChannelAnswers::parseCardDetails(answer), card);
    }

    void channelDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("date") << "2015-08-01" << QDate(2015, 8, 1);
        QTest::newRow("time after it") << "2015-12-31T23:59:59" << QDate(2015, 12, 31);
        QTest::newRow("any separators") << "2016/02/29" << QDate(2016, 2, 29);
        QTest::newRow("no such day") << "2015-02-29" << QDate();
        QTest::newRow("short") << "2015-8-1" << QDate();
        QTest::newRow("letters") << "20l5-08-01" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void channelDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(ParseChannelDate(text), date);
    }
};

QTEST_MAIN(tst_ChannelExchange)
#include "tst_channelexchange.moc"
