// The rule tables of the documents and of the exchanges with the channel manager and Google,
// run without a window and without a database server: the request documents and the answers
// read back, the invoice's amounts and placeholders, the web links of a document.
#include "documents/DocumentValues.h"
#include "documents/InvoiceAmounts.h"
#include "documents/TemplateFiller.h"
#include "integrations/ChannelAnswers.h"
#include "integrations/ChannelDocuments.h"
#include "integrations/ChannelImportRules.h"
#include "integrations/GoogleHttp.h"
#include "platform/VelmorError.h"

#include <QScopeGuard>
#include <QtTest>

using namespace Qt::StringLiterals;

// Feeds fixed inputs to the rules for channel documents, Google headers, invoice amounts,
// placeholders and links, and compares the results with literal expectations. Most checks are
// table-driven: a slot ending in _data builds named rows, and the slot of the same name without
// that ending runs once for each row and fetches its columns. Inputs such as the account, the date
// range and the current time are passed in, so no result depends on the clock. The default locale
// is the one state the tests share: it is set before the first test, and the test that changes it
// puts it back.
Q_DECLARE_METATYPE(CardDetails)

namespace {

// The user id and the card password hold characters that XML must escape, and the user password
// holds both kinds of quote. The expected documents thereby fix the escaping in element text: "A&B
// <x>" becomes "A&amp;B &lt;x&gt;", while p"w' stays as it is. The initialiser is positional, so
// the order of the fields in ChannelCredentials matters here.
ChannelCredentials account()
{
    return {QStringLiteral("A&B <x>"), QStringLiteral("p\"w'"), QStringLiteral("77"),
            QStringLiteral("v"),       QStringLiteral("vp"),    QStringLiteral("c&c")};
}

}   // namespace

// QtTest finds the tests through the meta-object, so a test has to be a private slot; a plain
// private function would compile and silently never run.
class tst_ExchangeRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once, before the first test. Without it the dollar sign, the decimal point
    // and the thousands comma expected in the amounts table would depend on the machine's own
    // locale.
    void initTestCase()
    {
        // Money as the invoice prints it for a property in the United States.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // ---- the channel manager's documents and answers ----------------------------------------

    void documentsByteForByte_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("expected");
        // The texts are compared whole, so even the lower-case "utf-8" here, against "UTF-8" in
        // the two requests below, is part of what is expected.
        QTest::newRow("test")
            << ChannelDocuments::test()
            << u"<?xml version=\"1.0\" encoding=\"utf-8\"?><HelloWorld><Auth></Auth><hello>world</hello></HelloWorld>"_s;
        // The two spaces around the children of Auth belong to the expected text; the card request
        // below has none. Date and time are joined by a space, with seconds and without a zone, as
        // in "2015-08-01 12:00:00".
        QTest::newRow("booking list")
            << ChannelDocuments::bookingList(account(), QDateTime(QDate(2015, 8, 1), QTime(12, 0)),
                                             QDateTime(QDate(2015, 8, 4), QTime(18, 30)))
            << u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingList><Auth>  <UserId>A&amp;B &lt;x&gt;</UserId>  "_s
               u"<UserPassword>p\"w'</UserPassword>  <PropertyId>77</PropertyId>  <VendorId>v</VendorId>  "_s
               u"<VendorPassword>vp</VendorPassword></Auth><Options><NormalizeToCurrency>EUR</NormalizeToCurrency>"_s
               u"</Options><CreationStartDate>2015-08-01 12:00:00</CreationStartDate><CreationEndDate>2015-08-04 "_s
               u"18:30:00</CreationEndDate></BookingList>"_s;
        // The card password travels in its own element after Auth, and it is escaped like the user
        // id: "c&c" is sent as "c&amp;c".
        QTest::newRow("card request")
            << ChannelDocuments::cardRequest(account(), QStringLiteral("ORD-1"))
            << u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingPaymentDownload><Auth><UserId>A&amp;B &lt;x&gt;</UserId>"_s
               u"<UserPassword>p\"w'</UserPassword><PropertyId>77</PropertyId><VendorId>v</VendorId><VendorPassword>vp"_s
               u"</VendorPassword></Auth><CreditCardPassword>c&amp;c</CreditCardPassword><OrderId>ORD-1</OrderId>"_s
               u"</BookingPaymentDownload>"_s;
    }
    void documentsByteForByte()
    {
        QFETCH(QString, document);
        QFETCH(QString, expected);
        QCOMPARE(document, expected);
    }
    void bookingListAnswers()
    {
        // One answer packed with decoys. It starts with a byte order mark, and order ids also sit
        // in a foreign Other branch, in a Note between the bookings, in an Extra inside a booking
        // and in a second Bookings list; none of them may be picked up. Within a booking the first
        // of repeated elements counts: the first CustomerFName, the first Customer and the first
        // Room. CDATA and entities must come out as plain text.
        const QString answer =
            QChar(0xFEFF)
            + QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingListResponse><Other><Bookings><Booking>"
                "<OrderId>ignored</OrderId></Booking></Bookings></Other><Bookings>text<Note><OrderId>no</OrderId></"
                "Note>"
                "<Booking><Customers><Customer><CustomerFName><![CDATA[Ann <a>]]></CustomerFName><CustomerFName>Second"
                "</CustomerFName><CustomerLName>O&apos;Brien &amp; "
                "Co</CustomerLName></Customer><Customer><CustomerPhone>1"
                "</CustomerPhone></Customer></Customers><Customers><Customer><CustomerEmail>x</CustomerEmail></"
                "Customer>"
                "</Customers><OrderId>B1</OrderId><Extra><OrderId>nested</OrderId></"
                "Extra><Rooms><Room><ChannelRoomType>333"
                "</ChannelRoomType><Price>40.5</Price></Room><Room><ChannelRoomType>111</"
                "ChannelRoomType><RoomDesc>Double"
                "</RoomDesc></Room></Rooms></Booking><!-- a comment "
                "--><Booking><OrderId>B2</OrderId></Booking></Bookings>"
                "<Bookings><Booking><OrderId>third list</OrderId></Booking></Bookings></BookingListResponse>");
        const BookingListAnswer parsed = ChannelAnswers::parseBookingList(answer);
        QVERIFY(parsed.hasBookings);
        QCOMPARE(parsed.bookings.size(), 2);
        // Just the expected fields are filled and the rest keep their defaults, so a value that
        // leaked in from the second customer, the second Customers block or the second room would
        // make the comparison fail.
        ChannelBooking first;
        first.firstName = QStringLiteral("Ann <a>");
        first.lastName = QStringLiteral("O'Brien & Co");
        first.orderId = QStringLiteral("B1");
        first.roomType = QStringLiteral("333");
        first.roomPrice = QStringLiteral("40.5");
        QCOMPARE(parsed.bookings.at(0), first);
        ChannelBooking second;
        // A booking that has nothing but an order id is still returned, with its other fields left
        // at their defaults.
        second.orderId = QStringLiteral("B2");
        QCOMPARE(parsed.bookings.at(1), second);

        // The response must be the root element. The second text does contain a complete list with
        // a booking, but wrapped in Answer, and so it counts as having no bookings, just like the
        // empty response.
        for (const char *none : {"<BookingListResponse/>",
                                 "<Answer><BookingListResponse><Bookings><Booking/></Bookings>"
                                 "</BookingListResponse></Answer>"}) {
            const BookingListAnswer empty = ChannelAnswers::parseBookingList(QLatin1String(none));
            QVERIFY(!empty.hasBookings);
            QVERIFY(empty.bookings.isEmpty());
        }
    }
    void cardAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        // QFETCH can carry a CardDetails because the type is declared to the meta-type system at
        // the top of the file.
        QTest::addColumn<CardDetails>("card");
        // The card is read from the attributes of the first child element, whatever its name:
        // Payments here, P in the next row. Later is ignored, so its number 9 never appears. Month
        // and year are joined by a slash without padding: 7 and 2017 give "7/2017".
        QTest::newRow("joined as they come")
            << u"<BookingPaymentDownloadResponse><Payments CardNumber=\"4111\" CardHolderName=\"A &amp; B\" "_s
               u"CardExpiryMonth=\"7\" CardExpiryYear=\"2017\" CardCVV=\"012\"/><Later CardNumber=\"9\"/>"_s
               u"</BookingPaymentDownloadResponse>"_s
            << CardDetails{u"4111"_s, u"A & B"_s, u"7/2017"_s, u"012"_s};
        // Text before the child is skipped. The slash is written even when both expiry attributes
        // are missing, which sets this card apart from the wholly empty one of the rows below.
        QTest::newRow("missing attributes")
            << u"<BookingPaymentDownloadResponse>text<P CardNumber=\"1\"/></BookingPaymentDownloadResponse>"_s
            << CardDetails{u"1"_s, u""_s, u"/"_s, u""_s};
        QTest::newRow("no child") << u"<BookingPaymentDownloadResponse>denied</BookingPaymentDownloadResponse>"_s
                                  << CardDetails{};
        // The name of the root element is checked first: the child here would be readable, but the
        // answer is not a card response, so nothing is taken from it.
        QTest::newRow("other answer") << u"<Error><P CardNumber=\"1\"/></Error>"_s << CardDetails{};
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
        // Year, month and day are taken from fixed places in the first ten characters. What stands
        // between them does not matter and what follows is ignored, so a late time such as
        // 23:59:59 does not move the day.
        QTest::newRow("date") << u"2015-08-01"_s << QDate(2015, 8, 1);
        QTest::newRow("time after it") << u"2015-12-31T23:59:59"_s << QDate(2015, 12, 31);
        QTest::newRow("any separators") << u"2016/02/29"_s << QDate(2016, 2, 29);
        // 2015 is no leap year, so the well-formed text still gives an invalid date; 29 February
        // 2016 in the row above is accepted.
        QTest::newRow("no such day") << u"2015-02-29"_s << QDate();
        // Eight characters without zero padding do not fit the fixed places, so the text is
        // refused rather than guessed at.
        QTest::newRow("short") << u"2015-8-1"_s << QDate();
        QTest::newRow("letters") << u"20l5-08-01"_s << QDate();
        QTest::newRow("empty") << u""_s << QDate();
    }
    void channelDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // An invalid QDate equals another invalid one, so the rows expecting QDate() check that
        // the text was refused.
        QCOMPARE(ParseChannelDate(text), date);
    }

    // ---- Google -----------------------------------------------------------------------------

    void retryAfterIsReadAsSecondsOrDate_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("seconds");   // -1: not understood
        // Spaces around the number are tolerated.
        QTest::newRow("seconds") << QByteArray(" 7 ") << 7;
        QTest::newRow("date") << QByteArray("Mon, 10 Aug 2015 12:00:30 GMT") << 30;
        // A moment already past means no wait: the answer is 0, not the -3600 that plain
        // subtraction would give.
        QTest::newRow("date past") << QByteArray("Mon, 10 Aug 2015 11:00:00 GMT") << 0;
        QTest::newRow("garbage") << QByteArray("soon") << -1;
    }
    void retryAfterIsReadAsSecondsOrDate()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, seconds);
        // The fixed present the dates are measured from, in UTC because the header's dates are in
        // GMT: 12:00:30 less 12:00:00 gives the 30 seconds of the date row.
        const QDateTime now(QDate(2015, 8, 10), QTime(12, 0), QTimeZone::utc());
        // -1 stands in for an empty result, so an unreadable header stays distinct from a wait of
        // 0 seconds.
        QCOMPARE(GoogleHttp::parseRetryAfter(value, now).value_or(-1), seconds);
    }

    // ---- documents --------------------------------------------------------------------------

    // The VAT rule and the money format together, the way the invoice page prints them.
    void amounts_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QVariant>("services");
        QTest::addColumn<QVariant>("vat");
        QTest::addColumn<QString>("printed");   // services | VAT | grand total
        // VAT is charged on the room total and the services together: 21 % of 120.00 is 25.20, and
        // the grand total is 145.20.
        QTest::newRow("vat 21") << QVariant(100.0) << QVariant(20.0) << QVariant(21) << u"$20.00|$25.20|$145.20"_s;
        // Without VAT its place stays blank instead of showing $0.00; a missing rate, two rows
        // down, prints the same.
        QTest::newRow("vat 0") << QVariant(100.0) << QVariant(20.0) << QVariant(0) << u"$20.00||$120.00"_s;
        // Missing services, unlike missing VAT, are printed as $0.00.
        QTest::newRow("no services") << QVariant(100.0) << QVariant() << QVariant(21) << u"$0.00|$21.00|$121.00"_s;
        QTest::newRow("no vat value") << QVariant(100.0) << QVariant(20.0) << QVariant() << u"$20.00||$120.00"_s;
        // 5 % of 1,234.50 is 61.725, which rounds up to 61.73; added to 1,234.50 that makes
        // 1,296.23.
        QTest::newRow("thousands") << QVariant(1000.0) << QVariant(234.5) << QVariant(5)
                                   << u"$234.50|$61.73|$1,296.23"_s;
        // VAT is rounded once and the total adds it: the printed lines add up to the cent.
        QTest::newRow("125.50 at 21") << QVariant(125.5) << QVariant() << QVariant(21) << u"$0.00|$26.36|$151.86"_s;
        QTest::newRow("1.50 at 21") << QVariant(1.0) << QVariant(0.5) << QVariant(21) << u"$0.50|$0.32|$1.82"_s;
        // Kept as a float, 12345.67 is really about 12345.66992. The printed sums must not show
        // it: 9 % of 12,345.77 is 1,111.12, and together they make 13,456.89.
        QTest::newRow("float-stored total")
            << QVariant(double(float(12345.67))) << QVariant(0.1) << QVariant(9) << u"$0.10|$1,111.12|$13,456.89"_s;
        // 1 % of 0.50 is exactly half a cent and is rounded up to a whole one.
        QTest::newRow("half a cent of VAT") << QVariant(0.5) << QVariant() << QVariant(1) << u"$0.00|$0.01|$0.51"_s;
    }
    void amounts()
    {
        QFETCH(QVariant, total);
        QFETCH(QVariant, services);
        QFETCH(QVariant, vat);
        QFETCH(QString, printed);
        DocumentValues values;
        values.set(QStringLiteral("total"), total);
        values.set(QStringLiteral("sum(price)"), services);
        values.set(QStringLiteral("vat"), vat);
        // Derives services, vat_amount and grand_total from the three values set above, so it has
        // to come before expand, which refuses a column it does not know.
        InvoiceAmounts::addTo(values);
        QCOMPARE(values.expand(QStringLiteral("{services:money}|{vat_amount:money}|{grand_total:money}")), printed);
        // Computes the amounts again from the same inputs, to check that the parts add up in the
        // numbers themselves and not just in the printed text.
        const InvoiceAmounts a =
            InvoiceAmounts::compute(values.amount(QStringLiteral("total")), values.amount(QStringLiteral("sum(price)")),
                                    values.amount(QStringLiteral("vat")));
        QCOMPARE(a.room + a.services + a.vat, a.grandTotal);
    }
    // The channel manager writes amounts with a decimal point, whatever the desktop's locale.
    void channelAmountsIgnoreTheDesktop()
    {
        // A default-constructed QLocale holds the default in force at this moment, so it must be
        // taken before the next line replaces it.
        const QLocale before;
        QLocale::setDefault(QLocale(u"de_DE"_s));
        // QCOMPARE leaves the function when it fails. The guard restores the locale on that path
        // too; otherwise the tests that follow would run with German formats.
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        // In German the point groups thousands and the comma marks decimals, so reading by the
        // desktop's locale could not be relied on for these texts. A refused text would turn into
        // 0 and fail the comparison.
        QCOMPARE(ChannelImportRules::decimal(u"1500.25"_s).value_or(0), 1500.25);
        QCOMPARE(ChannelImportRules::decimal(u"12345.67"_s).value_or(0), 12345.67);
    }

    // What a booking becomes: the edges of what an order can hold, and values left to the
    // manager because they cannot be read.
    void bookingsBecomeOrdersOrAreSetAside_data()
    {
        QTest::addColumn<QStringList>("values");   // order id, start, end, total, room price
        QTest::addColumn<QString>("setAside");     // the reason; empty: an order
        QTest::addColumn<QString>("order");        // nights | check-out | total cents | price cents
        const QString id100(100, u'x');
        // The end date is the last night, not the departure: 1 to 3 August is 3 nights, with
        // check-out on the 4th. Prices become whole cents, 150.50 giving 15050.
        QTest::newRow("plain") << QStringList{u"A-1"_s, u"2015-08-01"_s, u"2015-08-03"_s, u"150.50"_s, u"75.25"_s}
                               << QString() << u"3 | 2015-08-04 | 15050 | 7525"_s;
        // All of leap year 2016 is 366 nights, the longest stay accepted here; the next row has
        // 367. Prices of 0 are valid too.
        QTest::newRow("a year") << QStringList{u"A-1"_s, u"2016-01-01"_s, u"2016-12-31"_s, u"0"_s, u"0"_s} << QString()
                                << u"366 | 2017-01-01 | 0 | 0"_s;
        QTest::newRow("over a year") << QStringList{u"A-1"_s, u"2015-01-01"_s, u"2016-01-02"_s, u"1"_s, u"1"_s}
                                     << u"its stay of 367 nights is longer than a year"_s << QString();
        // Start and end on the same day make one night, as in later rows; an end one day earlier
        // is refused.
        QTest::newRow("end before start") << QStringList{u"A-1"_s, u"2015-08-02"_s, u"2015-08-01"_s, u"1"_s, u"1"_s}
                                          << u"it ends on 2015-08-01, before it starts on 2015-08-02"_s << QString();
        // Check-out falls one day after the end, so a stay may end on 9999-12-30 at the latest. In
        // the next row the end date itself is valid, but the departure would fall in the year
        // 10000.
        QTest::newRow("last day a date holds")
            << QStringList{u"A-1"_s, u"9999-12-30"_s, u"9999-12-30"_s, u"1"_s, u"1"_s} << QString()
            << u"1 | 9999-12-31 | 100 | 100"_s;
        QTest::newRow("departure past it") << QStringList{u"A-1"_s, u"9999-12-31"_s, u"9999-12-31"_s, u"1"_s, u"1"_s}
                                           << u"its dates lie outside the days an order can hold"_s << QString();
        QTest::newRow("before the first day") << QStringList{u"A-1"_s, u"0999-12-31"_s, u"1000-01-01"_s, u"1"_s, u"1"_s}
                                              << u"its dates lie outside the days an order can hold"_s << QString();
        // The limit itself is allowed, with or without decimals; one cent more, in the next row,
        // is not.
        QTest::newRow("largest amount") << QStringList{u"A-1"_s, u"2015-08-01"_s, u"2015-08-01"_s, u"100000.00"_s,
                                                       u"100000"_s}
                                        << QString() << u"1 | 2015-08-02 | 10000000 | 10000000"_s;
        QTest::newRow("over it") << QStringList{u"A-1"_s, u"2015-08-01"_s, u"2015-08-01"_s, u"100000.01"_s, u"1"_s}
                                 << u"its total price 100000.01 is over 100000.00"_s << QString();
        // Far too large for a count of cents in 64 bits, so the limit has to be applied before any
        // conversion to cents. The reason quotes the price as it was received.
        QTest::newRow("no number fits") << QStringList{u"A-1"_s, u"2015-08-01"_s, u"2015-08-01"_s, u"1"_s, u"1e300"_s}
                                        << u"its room price 1e300 is over 100000.00"_s << QString();
        QTest::newRow("negative") << QStringList{u"A-1"_s, u"2015-08-01"_s, u"2015-08-01"_s, u"-0.01"_s, u"1"_s}
                                  << u"its total price -0.01 is negative"_s << QString();
        // Unreadable values do not set a booking aside; they are left without a value. The nights
        // need both dates, but the check-out comes from the end date alone and is still filled in.
        QTest::newRow("unreadable: left to the editor")
            << QStringList{u"A-1"_s, u"soon"_s, u"2015-08-01"_s, u"n/a"_s, u""_s} << QString()
            << u"- | 2015-08-02 | - | -"_s;
        QTest::newRow("order id of 100") << QStringList{id100, u"2015-08-01"_s, u"2015-08-01"_s, u"1"_s, u"1"_s}
                                         << QString() << u"1 | 2015-08-02 | 100 | 100"_s;
        // One character over the limit that the row above just reaches.
        QTest::newRow("order id of 101") << QStringList{id100 + u'y', u"2015-08-01"_s, u"2015-08-01"_s, u"1"_s, u"1"_s}
                                         << u"its order id is longer than 100 characters"_s << QString();
        QTest::newRow("no order id") << QStringList{QString(), u"2015-08-01"_s, u"2015-08-01"_s, u"1"_s, u"1"_s}
                                     << u"it has no order id"_s << QString();
    }
    void bookingsBecomeOrdersOrAreSetAside()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, setAside);
        QFETCH(QString, order);
        ChannelBooking b;
        b.orderId = values.at(0);
        b.startDate = values.at(1);
        b.endDate = values.at(2);
        b.totalPrice = values.at(3);
        b.roomPrice = values.at(4);
        const ChannelImportRules::Decision d = ChannelImportRules::decide(b);
        QCOMPARE(d.setAside, setAside);
        // A booking set aside is checked by its reason alone; the order and the fingerprint matter
        // just for accepted ones.
        if (!setAside.isEmpty())
            return;
        // Writes "-" for a missing amount, so that it cannot be mistaken for an amount of 0 cents.
        const auto cents = [](const std::optional<qint64> &c) { return c ? QString::number(*c) : u"-"_s; };
        QCOMPARE(
            QStringList({d.order.nights ? QString::number(*d.order.nights) : u"-"_s,
                         d.order.checkout.toString(Qt::ISODate), cents(d.order.totalCents), cents(d.order.priceCents)})
                .join(u" | "_s),
            order);
        QCOMPARE(d.order.orderId, b.orderId);
        // Another text anywhere in the booking is another booking for the set-aside memory.
        ChannelBooking changed = b;
        changed.note = u"x"_s;
        QVERIFY(ChannelImportRules::fingerprint(changed) != ChannelImportRules::fingerprint(b));
        // The length stays 40 however long the booking's texts are; the row with an order id of
        // 100 characters comes through here as well.
        QCOMPARE(ChannelImportRules::fingerprint(b).size(), 40);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");   // empty: refused
        // The value of name itself contains braces and comes out untouched: text that was inserted
        // is not expanded a second time.
        QTest::newRow("plain") << u"Dear {name},"_s << u"Dear {title} & {{co}},"_s;
        // Doubled braces stand for literal ones, so {{name}} prints {name} and not the value.
        QTest::newRow("braces") << u"{{name}} {nights} nights"_s << u"{name} 2 nights"_s;
        QTest::newRow("dates") << u"{checkin:longdate}|{checkin:receiptdate}"_s << u"01 August 2015|2015 August 01"_s;
        // A column that is known but has no value prints nothing, even with a format. The square
        // brackets keep the expected text from being empty, which in this table would mean
        // refused.
        QTest::newRow("empty prints nothing") << u"[{other_info}][{other_info:money}]"_s << u"[][]"_s;
        QTest::newRow("unknown column") << u"{nosuch}"_s << u""_s;
        QTest::newRow("unknown format") << u"{nights:roman}"_s << u""_s;
        QTest::newRow("unclosed") << u"{name"_s << u""_s;
    }
    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        DocumentValues values;
        values.set(QStringLiteral("name"),
                   QStringLiteral("{title} & {{co}}"));   // a value is never read as a placeholder
        values.set(QStringLiteral("nights"), 2);
        values.set(QStringLiteral("checkin"), QDate(2015, 8, 1));
        // Setting an empty value still makes the column known. Without this line other_info would
        // be refused like nosuch.
        values.set(QStringLiteral("other_info"), QVariant());
        // An unknown column, an unknown format or an unclosed brace must throw a VelmorError
        // instead of leaving a gap in the text.
        if (expanded.isEmpty())
            QVERIFY_THROWS_EXCEPTION(VelmorError, values.expand(text));
        else
            QCOMPARE(values.expand(text), expanded);
    }
    void webLinks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("link");
        QTest::newRow("https") << u"https://reviews.test/a?b=1"_s << u"https://reviews.test/a?b=1"_s;
        QTest::newRow("bare host") << u"www.amber.test/direct"_s << u"http://www.amber.test/direct"_s;
        QTest::newRow("empty") << u""_s << u""_s;
        // Neither a script nor a local file is a web address, so both give an empty link, the same
        // answer as for no target at all.
        QTest::newRow("script") << u"javascript:alert(1)"_s << u""_s;
        QTest::newRow("local file") << u"file:///etc/passwd"_s << u""_s;
    }
    void webLinks()
    {
        QFETCH(QString, target);
        QFETCH(QString, link);
        QCOMPARE(TemplateFiller::webLink(target), link);
    }
};

// The class is declared in this source file, so its moc output has to be included here, after the
// class; without it the Q_OBJECT members would be undefined at link time.
QTEST_GUILESS_MAIN(tst_ExchangeRules)
#include "tst_exchange_rules.moc"
