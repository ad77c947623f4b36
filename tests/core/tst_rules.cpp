// The rule tables of the core libraries, run without a window and without a database server:
// statements are only built (their literals made the way an unconnected client makes them).
#include "availability/CalendarContent.h"
#include "availability/CalendarRules.h"
#include "data/Database.h"
#include "data/DateWindowState.h"
#include "data/FieldValue.h"
#include "data/InvoiceNumbering.h"
#include "data/LoginState.h"
#include "data/WriteStatements.h"
#include "orders/DateWindow.h"
#include "orders/OrderListStatements.h"
#include "orders/Pricing.h"
#include "orders/TOrderInfoRules.h"
#include "platform/Rounding.h"
#include "platform/VelmorError.h"
#include "settings/PhotoStorage.h"
#include "settings/ScalePicture.h"
#include "stats/ChartDefinitions.h"
#include "stats/ChartPoints.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Paints a non-uniform picture of any size for the scaling test. Only the size of the scaled
// result is compared there, so the colours just give the scaler real content to work on.
QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // Columns 0, 7, 14 and so on are overwritten, so a picture 3000 wide and 1 high gets 429
    // changed pixels. The modulo keeps each channel within a byte for any width or height.
    for (int x = 0; x < w; x += 7)
        for (int y = 0; y < h; ++y)
            image.setPixel(x, y, qRgb(200, x % 255, y % 255));
    return image;
}

}   // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, so the two names must change together. The tests share nothing but m_db and the
// process-wide default locale, and a test that changes the locale has to put it back.
class tst_Rules : public QObject
{
    Q_OBJECT

    // Never opened: literals are made by the client's own escaping.
    std::unique_ptr<Database> m_db;

private Q_SLOTS:
    // Runs once before the first test. The statement tests dereference m_db without checking it,
    // so it has to be made here.
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());   // numbers and days shown the same on every machine
        // Default settings are enough, because no test calls open() on this object.
        m_db = std::make_unique<Database>(ConnectionSettings{});
    }
    void cleanupTestCase() { m_db.reset(); }

    // ---- orders -----------------------------------------------------------------------------

    void checkInShortcuts_data()
    {
        // The current day is a column and not read from the clock, so the expected ranges hold on
        // whatever day the tests run.
        QTest::addColumn<DateWindow::CheckIn>("shortcut");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        using C = DateWindow::CheckIn;
        // Weeks run from Monday to Sunday. Sunday the 16th closes the week that began on the 10th;
        // a week starting on Sunday would give the 16th to the 22nd here.
        QTest::newRow("this week on a Sunday")
            << C::ThisWeek << QDate(2015, 8, 16) << QDate(2015, 8, 10) << QDate(2015, 8, 16);
        // The first day of the week gives the same range as its last day above.
        QTest::newRow("this week on a Monday")
            << C::ThisWeek << QDate(2015, 8, 10) << QDate(2015, 8, 10) << QDate(2015, 8, 16);
        // Seven days are subtracted and today stays in, so the range holds eight days, the 3rd to
        // the 10th.
        QTest::newRow("week back") << C::WeekBack << QDate(2015, 8, 10) << QDate(2015, 8, 3) << QDate(2015, 8, 10);
        // The mirror of the row above: today plus seven days, both ends included, with 28 December
        // reaching 4 January of the next year.
        QTest::newRow("week ahead over the year end")
            << C::WeekAhead << QDate(2015, 12, 28) << QDate(2015, 12, 28) << QDate(2016, 1, 4);
        // A single day is a range with equal ends. 2015 is no leap year, so the day before 1 March
        // is 28 February.
        QTest::newRow("yesterday of the 1st of March")
            << C::Yesterday << QDate(2015, 3, 1) << QDate(2015, 2, 28) << QDate(2015, 2, 28);
        QTest::newRow("today") << C::Today << QDate(2015, 8, 10) << QDate(2015, 8, 10) << QDate(2015, 8, 10);
        QTest::newRow("tomorrow of New Year's Eve")
            << C::Tomorrow << QDate(2015, 12, 31) << QDate(2016, 1, 1) << QDate(2016, 1, 1);
        // The range is the whole previous calendar month, not the days since the same date a month
        // ago: 31 January 2015 gives 1 to 31 December 2014.
        QTest::newRow("month back in January")
            << C::MonthBack << QDate(2015, 1, 31) << QDate(2014, 12, 1) << QDate(2014, 12, 31);
        // The end comes from the real length of the month, 29 days in February 2016, and days
        // still ahead of today are included.
        QTest::newRow("this month, leap February")
            << C::ThisMonth << QDate(2016, 2, 10) << QDate(2016, 2, 1) << QDate(2016, 2, 29);
        // From the 31st, the next month is taken as a whole, and the year moves on with it.
        QTest::newRow("month ahead in December")
            << C::MonthAhead << QDate(2015, 12, 31) << QDate(2016, 1, 1) << QDate(2016, 1, 31);
    }
    void checkInShortcuts()
    {
        QFETCH(DateWindow::CheckIn, shortcut);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The extra parentheses keep the comma inside the braces from being read by the
        // preprocessor as a further macro argument.
        QCOMPARE(DateWindow::checkIn(shortcut, today), (DateRange{from, to}));
    }

    // Listeners reload on the signal's word alone, so setting the range it already has must stay
    // silent, while moving one end must be told.
    void dateWindowSignalsOnlyAMove()
    {
        DateWindowState window;
        // The spy is attached before the first set(), so the move from the initial range to August
        // is the one signal counted below; the repeated set() adds none.
        QSignalSpy changed(&window, &DateWindowState::changed);
        window.set({QDate(2015, 8, 1), QDate(2015, 8, 31)});
        window.set({QDate(2015, 8, 1), QDate(2015, 8, 31)});
        QCOMPARE(changed.size(), 1);
        // Moving the end leaves the start at 1 August, and the count goes from 1 to 2.
        window.setTo(QDate(2015, 9, 30));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(window.range(), (DateRange{QDate(2015, 8, 1), QDate(2015, 9, 30)}));
    }

    void listStatementsTakeTextLiterally()
    {
        const QString sql = OrderListStatements::refresh(*m_db, u"42"_s, {2015, 8, 1}, {2015, 8, 31}, u"50%_o'x\\"_s);
        // %, _ and \ are searched for as themselves; the quote stays inside the literal.
        QVERIFY2(sql.contains(u"orders.name like '%50\\\\%\\\\_o\\'x\\\\\\\\%'"_s), qPrintable(sql));
        // Both ends of the check-in range are inclusive, and the property id stands in the
        // statement as a bare number.
        QVERIFY(sql.contains(
            u"(orders.hotel_id = 42) and (orders.checkin >= '2015-08-01' and orders.checkin <= '2015-08-31')"_s));
        // A property id that is no number matches nothing.
        QVERIFY(OrderListStatements::status(*m_db, OrderListStatements::StatusFilter::New, u"1 or 1=1"_s, {2015, 8, 1},
                                            {2015, 8, 31})
                    .contains(u"(hotel_id = NULL)"_s));
    }

    void pricing_data()
    {
        // The nights column is optional so that an unknown stay can be told from one of zero
        // nights.
        QTest::addColumn<double>("priceDay");
        QTest::addColumn<QDate>("checkin");
        QTest::addColumn<QDate>("checkout");
        QTest::addColumn<std::optional<int>>("nights");
        QTest::addColumn<double>("total");
        // Nights are the days between the two dates, so the day of departure is not counted: the
        // 1st to the 3rd is 2 nights, and 2 times 40 is 80.
        QTest::newRow("two nights") << 40.0 << QDate(2015, 8, 1) << QDate(2015, 8, 3) << std::optional<int>(2) << 80.0;
        // The price is rounded before it is multiplied: 45.5 becomes 46, and 46 times 2 is 92.
        // Rounding the product instead would give 91.
        QTest::newRow("a half rounds to even, up")
            << 45.5 << QDate(2015, 8, 1) << QDate(2015, 8, 3) << std::optional<int>(2) << 92.0;
        // The tie goes to the even neighbour, so 44.5 becomes 44 and not 45.
        QTest::newRow("a half rounds to even, down")
            << 44.5 << QDate(2015, 8, 1) << QDate(2015, 8, 2) << std::optional<int>(1) << 44.0;
        // The nights are those of 30 January, 31 January and 1 February, so the count must come
        // from the dates and not from the day numbers.
        QTest::newRow("over a month end")
            << 10.0 << QDate(2015, 1, 30) << QDate(2015, 2, 2) << std::optional<int>(3) << 30.0;
        // A null check-out leaves the nights empty and the total at zero, not a guessed single
        // night.
        QTest::newRow("no check-out yet") << 40.0 << QDate(2015, 8, 1) << QDate() << std::optional<int>() << 0.0;
    }
    void pricing()
    {
        QFETCH(double, priceDay);
        QFETCH(QDate, checkin);
        QFETCH(QDate, checkout);
        QFETCH(std::optional<int>, nights);
        QFETCH(double, total);
        const Pricing::Quote q = Pricing::quote(priceDay, checkin, checkout);
        // The quoted day price comes back unrounded: with 45.5 the price stays 45.5 although the
        // total was worked out from 46.
        QCOMPARE(q.price, priceDay);
        QCOMPARE(q.nights, nights);
        QCOMPARE(q.total, total);
    }

    void checkoutAndInvoiceNumbers()
    {
        // Without a check-out the default is the day after check-in, here over the year end. An
        // empty optional means there is nothing to fill in.
        QCOMPARE(Pricing::defaultCheckout({2015, 12, 31}, {}), std::optional<QDate>(QDate(2016, 1, 1)));
        QCOMPARE(Pricing::defaultCheckout({2015, 8, 1}, {2015, 8, 5}), std::nullopt);   // a check-out stays
        // Without a check-in there is no day to count from.
        QCOMPARE(Pricing::defaultCheckout({}, {}), std::nullopt);
        // The SQL max() over no rows is NULL, which reaches this function as a null value, so the
        // first invoice gets number 1.
        QCOMPARE(InvoiceNumbering::nextAfter(QVariant()), 1);
        QCOMPARE(InvoiceNumbering::nextAfter(QVariant(qlonglong(41))), 42);
        // The maximum is taken within one property, so numbering runs separately for each
        // hotel_id.
        QCOMPARE(InvoiceNumbering::largestStatement(*m_db, u"42"_s),
                 u"select max(invoice) from orders where hotel_id = 42"_s);
    }

    // Two stays overlap unless one ends before the other begins. The comparisons are strict, so a
    // stay whose checkout is 1 August still counts as a conflict with one that begins that day.
    // Feed events come back with a negated id, feed 5 as -5, which tells them from orders in the
    // one result column. With a missing date the comparison with NULL is unknown, or the other
    // half is true; negated, neither gives true, so no row passes.
    void roomConflictStatement()
    {
        // The booking sites' nights of the room count by the same condition.
        QCOMPARE(Pricing::roomConflictStatement(*m_db, {2015, 8, 1}, {2015, 8, 3}, u"42"_s, 7, qlonglong(9)),
                 u"SELECT order_id FROM orders WHERE NOT (checkout < '2015-08-01' OR checkin > '2015-08-03') and "
                 "`hotel_id` LIKE 42 and room_id = 7 and status <> 'Canceled' and order_id <> 9 UNION ALL SELECT "
                 "-CAST(feed_id AS SIGNED) FROM room_feed_event WHERE NOT (checkout < '2015-08-01' OR checkin > "
                 "'2015-08-03') and hotel_id = 42 and room_id = 7"_s);
        // A new order has no id to leave out; a day not given matches no stay.
        QCOMPARE(Pricing::roomConflictStatement(*m_db, {2015, 8, 1}, {}, u"42"_s, 7, QVariant()),
                 u"SELECT order_id FROM orders WHERE NOT (checkout < '2015-08-01' OR checkin > NULL) and `hotel_id` "
                 "LIKE 42 and room_id = 7 and status <> 'Canceled' UNION ALL SELECT -CAST(feed_id AS SIGNED) FROM "
                 "room_feed_event WHERE NOT (checkout < '2015-08-01' OR checkin > NULL) and hotel_id = 42 and "
                 "room_id = 7"_s);
    }

    void editorOffers_data()
    {
        // The amounts are texts, as the rule takes them, and the two expected flags show that no
        // row here offers both mails at once.
        QTest::addColumn<QString>("rowEmail");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("payed");
        QTest::addColumn<bool>("confirmation");
        QTest::addColumn<bool>("invoice");
        const QString mail = u"guest@example.test"_s;
        QTest::newRow("new, part paid") << mail << u"New"_s << u"100"_s << u"30"_s << true << false;
        QTest::newRow("new, paid in full") << mail << u"New"_s << u"100"_s << u"100"_s << false << true;
        // 100 and 100.0 are equal as numbers but differ as texts, so the order counts as part
        // paid: the confirmation is offered and the invoice is not.
        QTest::newRow("amounts compared as texts") << mail << u"New"_s << u"100"_s << u"100.0"_s << true << false;
        // Approved is the status a confirmation leads to, so it is not offered again, and the
        // invoice waits until the paid text equals the total.
        QTest::newRow("approved, part paid") << mail << u"Approved"_s << u"100"_s << u"30"_s << false << false;
        QTest::newRow("completed is settled") << mail << u"Completed"_s << u"100"_s << u"30"_s << false << false;
        // The amounts are equal, so it is the status that withholds the invoice. Complete and
        // Completed are two distinct texts, and both end the offers.
        QTest::newRow("complete offers nothing") << mail << u"Complete"_s << u"100"_s << u"100"_s << false << false;
        // The same status and amounts earn an invoice when an address is given; the empty address
        // alone takes it away.
        QTest::newRow("no address") << QString() << u"New"_s << u"100"_s << u"100"_s << false << false;
    }
    void editorOffers()
    {
        QFETCH(QString, rowEmail);
        QFETCH(QString, status);
        QFETCH(QString, total);
        QFETCH(QString, payed);
        QFETCH(bool, confirmation);
        QFETCH(bool, invoice);
        using namespace OrderEditorRules;
        QCOMPARE(offersConfirmation({rowEmail, status, total, payed}), confirmation);
        QCOMPARE(offersInvoice({rowEmail, status, total, payed}), invoice);
    }

    void editorStatusRules()
    {
        using namespace OrderEditorRules;
        QCOMPARE(statusAfterConfirmation(u"0"_s), std::nullopt);   // nothing paid: stays as it was
        // Approved in turn switches the confirmation offer off, so the two rules have to agree on
        // the spelling of the status.
        QCOMPARE(statusAfterConfirmation(u"30"_s), std::optional<QString>(u"Approved"_s));
        // An invoice completes the order when the two texts match; with 30 paid of 100 the status
        // is left alone.
        QCOMPARE(statusAfterInvoice(u"100"_s, u"100"_s), std::optional<QString>(u"Complete"_s));
        QCOMPARE(statusAfterInvoice(u"100"_s, u"30"_s), std::nullopt);
        // Running over statusChoices() holds a status added later to the same rule: saving hides
        // the order unless it is No_show.
        for (const QString &status : statusChoices())
            QCOMPARE(hidesAfterSave(status), status != QLatin1String("No_show"));
        // The status is spelled with one l, just as the conflict and chart statements compare it.
        QVERIFY(showsCancelled(u"Canceled"_s) && !showsCancelled(u"No_show"_s));
        QVERIFY(asksToSaveOnClose(true, true));
        QVERIFY(!asksToSaveOnClose(false, true));   // a new order is never offered
        QVERIFY(!asksToSaveOnClose(true, false));
    }

    void roundsHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        // Values ending in .5 are exact in binary, so these rows are true ties and not near
        // misses. 45.5 goes up to 46 and 44.5 down to 44, the even neighbour in both cases.
        QTest::newRow("45.5") << 45.5 << qint64(46);
        QTest::newRow("44.5") << 44.5 << qint64(44);
        QTest::newRow("0.5") << 0.5 << qint64(0);
        // Only an exact half looks at evenness; 44.51 is past the half and goes to the nearer 45.
        QTest::newRow("44.51") << 44.51 << qint64(45);
        // The rule is the same below zero: -2 is even, while rounding away from zero would give
        // -3.
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("7.49") << 7.49 << qint64(7);
    }
    void roundsHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        QCOMPARE(roundHalfEven(value), rounded);
    }

    // ---- availability -----------------------------------------------------------------------

    void calendarRules_data()
    {
        // Screen width and cell text are unrelated rules that share a row to save a second table;
        // neither result depends on the other's inputs.
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("prepay");
        QTest::addColumn<QString>("text");
        // The number in the cell is the balance, total less prepayment, followed by the name: 300
        // - 300 gives 0.
        QTest::newRow("1366, paid") << 1366 << 41 << 300.0 << 300.0 << u"0 Ann"_s;
        // An overpayment is shown with its minus sign and not cut off at zero.
        QTest::newRow("1920, overpaid") << 1920 << 59 << 300.0 << 320.0 << u"-20 Ann"_s;
        // Rounding each amount first gives 2 - 0, and rounding the difference gives 2.0, so this
        // row holds for either order. The same is true of the next one, with 4 - 2.
        QTest::newRow("1024, halves to even") << 1024 << 30 << 2.5 << 0.5 << u"2 Ann"_s;
        QTest::newRow("1280, odd halves up") << 1280 << 38 << 3.5 << 1.5 << u"2 Ann"_s;
        // A tie below zero goes to the even -2; away from zero it would read -3.
        QTest::newRow("2560, negative halves") << 2560 << 79 << -2.5 << 0.0 << u"-2 Ann"_s;
    }
    void calendarRules()
    {
        QFETCH(int, screen);
        QFETCH(int, width);
        QFETCH(double, total);
        QFETCH(double, prepay);
        QFETCH(QString, text);
        QCOMPARE(Calendar::dayColumnWidth(screen), width);
        QCOMPARE(Calendar::cellText(total, prepay, u"Ann"_s), text);
    }

    void calendarContentSharesTitles()
    {
        // Both end days are counted, so 1 to 31 August is 31 days and not 30.
        QCOMPARE(Calendar::dayCount({2015, 8, 31}, {2015, 8, 1}), 31);   // either order of the ends
        // The grid has the days across and the rooms down. Row 0 holds the day headings and column
        // 0 the room titles, so day offset 0 is column 1 and the first room is row 1. Two of the
        // three titles differ in case alone.
        CalendarContent content({2015, 8, 30}, 3, {u"Double"_s, u"Suite"_s, u"double"_s});
        // Of two stays on one night the greater rank shows, whichever is placed first.
        const int bob = content.addStay(u"Double"_s, u"0 Bob"_s, {2, 1});
        // The two numbers are the first and last night as offsets from 30 August, both included.
        // The index from addStay() is what ties the night to its text and rank.
        content.place(bob, 0, 0);
        // Offsets -4 to 1 leave nights 0 and 1 in the window. On night 0 Bob keeps the cell,
        // because ranks compare by their first number: 2 beats 1, and the 9 in second place does
        // not count.
        content.place(content.addStay(u"DOUBLE"_s, u"50 Ann"_s, {1, 9}), -4, 1);   // begins before the window
        content.place(content.addStay(u"Suite"_s, u"10 Cy"_s, {3, 1}), 2, 40);     // cut at the window's end
        // This rank is above Cy's, so pulling the stay back to the last day instead of dropping it
        // would overwrite Cy and show up in cell(3, 2).
        content.place(content.addStay(u"Suite"_s, u"10 Out"_s, {4, 1}), 3, 5);     // wholly past the window
        QCOMPARE(content.addStay(u"Single"_s, u"10 Dee"_s, {5, 1}), -1);           // no such room
        // The -1 of an unknown room may be handed straight to place(), which ignores it; the cells
        // expected to be empty below would show otherwise.
        content.place(-1, 0, 2);
        QCOMPARE(content.cell(1, 0), u"08-30"_s);
        QCOMPARE(content.cell(3, 0), u"09-01"_s);
        QCOMPARE(content.cell(1, 1), u"0 Bob"_s);
        // Titles match without regard to case, so one stay appears in both rows, Double and
        // double.
        QCOMPARE(content.cell(1, 3), u"0 Bob"_s);
        QCOMPARE(content.cell(2, 3), u"50 Ann"_s);
        QCOMPARE(content.cell(3, 1), QString());
        // The title column still shows the room's own spelling, not that of the row it shares
        // stays with.
        QCOMPARE(content.cell(0, 3), u"double"_s);
        QCOMPARE(content.cell(3, 2), u"10 Cy"_s);
        QCOMPARE(content.cell(2, 2), QString());
        QCOMPARE(Calendar::dayCellFill(QString()), Calendar::freeNight);
        // The fill is worked out from the cell text alone: a settled balance of 0 must look
        // different from one of 50.
        QVERIFY(Calendar::dayCellFill(u"0 Bob"_s) != Calendar::dayCellFill(u"50 Ann"_s));
        // A booking site's night, whatever its calendar is called; a negative balance is an order's.
        QCOMPARE(Calendar::dayCellFill(Calendar::blockedText(u"0 Site"_s)), Calendar::blockedNight);
        // Overpaid and still owing share one fill, so what counts is that the balance is not zero.
        QCOMPARE(Calendar::dayCellFill(u"-20 Ann"_s), Calendar::dayCellFill(u"50 Ann"_s));
    }

    // ---- charts -----------------------------------------------------------------------------

    void chartsByName()
    {
        // The names stand in the order of the Chart values, since the loop turns the index into a
        // Chart. Inserting or moving a chart means changing this list at the same place.
        const char *const buttons[] = {"ChartWeekOcup",  "ChartMonthOcup", "ChartGant",        "ChartBusiness",
                                       "ChartReferral",  "ChartStatus",    "ChartAddress",     "ChartRoomRank",
                                       "ChartStaffRank", "ChartRoomTotal", "ChartMonthOrders", "ChartMonthTotal"};
        // The sizes are compared first, as a mismatch ends the test before the loop asks for a
        // chart that has no definition.
        QCOMPARE(chartDefinitions().size(), qsizetype(std::size(buttons)));
        for (int i = 0; i < int(std::size(buttons)); ++i)
            QCOMPARE(chartDefinition(Chart(i)).buttonName, buttons[i]);
    }

    void chartStatementsKeepTheirShape()
    {
        // The last argument is the number of rooms. Three rooms offer 7 * 3 = 21 room nights a
        // week, so orders with 14 nights in all give about 0.67. A stay counts wholly in the week
        // of its check-in, even when it runs into the next.
        const QString statement =
            chartStatement(*m_db, chartDefinition(Chart::WeekOcup), u"42"_s, {2015, 8, 1}, {2015, 8, 31}, 3);
        // The whole text is compared, spacing and the alias acupancy included, so even a harmless
        // rewording of the statement fails here.
        QCOMPARE(statement,
                 QStringLiteral("SELECT DATE_FORMAT(checkin, '%Y-%u') as week, ((sum(nights) / (7 * 3))) as acupancy  "
                                " FROM orders WHERE hotel_id = 42 and orders.status <> 'Declined' and orders.status <> "
                                "'No_show' and orders.status <> 'Canceled' and checkin >= '2015-08-01'  and checkin <= "
                                "'2015-08-31' group by week order by checkin asc"));
        // A property id that is no number matches nothing rather than reaching the statement.
        QVERIFY(chartStatement(*m_db, chartDefinitions().first(), u"1 or 1=1"_s, {2015, 8, 1}, {2015, 8, 31})
                    .contains(QLatin1String("hotel_id = NULL")));
    }

    void chartPointRules()
    {
        // No points gives -1, so the result has to be checked before it is used as an index.
        QCOMPARE(largestPoint({}), -1);
        QCOMPARE(largestPoint({{u"a"_s, 2}, {u"b"_s, 5}, {u"c"_s, 5}}), 1);   // the first of equals
        QCOMPARE((ChartPoint{QString(), 0.125}).markText(), u"0.125"_s);      // an empty label shows the value
        QCOMPARE((ChartPoint{u"Double"_s, 3}).markText(), u"Double"_s);
        // A set keeps one copy of equal values, so 500 entries after 500 insertions mean that no
        // colour repeated.
        QSet<QRgb> colours;
        for (int i = 0; i < 500; ++i)
            colours.insert(pointColor(i).rgb());
        QCOMPARE(colours.size(), 500);
    }

    // ---- photos -----------------------------------------------------------------------------

    void scaleRule_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("stored");
        // The width is the tighter limit: 250 * 1080 / 1920 is 140.625, and the fraction is
        // dropped, giving 140.
        QTest::newRow("landscape, remainder dropped") << QSize(1920, 1080) << QSize(250, 140);
        QTest::newRow("two to one") << QSize(1000, 500) << QSize(250, 125);
        // An upright picture is bound by the height instead: 141 * 600 / 800 is 105.75, so the
        // width is 105.
        QTest::newRow("upright") << QSize(600, 800) << QSize(105, 141);
        // Equal sides fill the whole 250 by 141 box, so the proportions are not kept in this case.
        QTest::newRow("square stretched") << QSize(500, 500) << QSize(250, 141);
        // 250 * 1 / 3000 is below one and would drop to 0, an empty picture, so a side is held at
        // 1 or more.
        QTest::newRow("a line keeps one pixel") << QSize(3000, 1) << QSize(250, 1);
    }
    void scaleRule()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, stored);
        QCOMPARE(scaledPictureSize(source, 250, 141), stored);
        // Scaling a real picture has to give the same size as the rule, so the two cannot drift
        // apart.
        QCOMPARE(ScalePicture(pattern(source.width(), source.height()), 250, 141).size(), stored);
    }

    void storageLayout()
    {
        // Here the blank becomes an underscore, but in the next type it stays. Folder names are
        // thus no general replacement of blanks, and making them one would move the folder of Swap
        // house.
        QCOMPARE(propertyTypeFolder(u"Guest house"_s), u"Guest_house"_s);
        QCOMPARE(propertyTypeFolder(u"Swap house"_s), u"Swap house"_s);
        // The blank in the folder name has to reach the address as %20; the fully encoded form is
        // asked for because the default text form of QUrl may show it as a plain blank.
        QCOMPARE(PhotoStorage::webUrl(u"http://photos.test/"_s, u"Swap house"_s, u"42"_s, u"photo3.jpg"_s)
                     .toString(QUrl::FullyEncoded),
                 u"http://photos.test/Swap%20house/42/photo3.jpg"_s);
        // The folders come as a list from the outermost inwards, one step each, ending in the
        // property's own folder.
        QCOMPARE(PhotoStorage::ftpFolders(u"Guest_house"_s, u"42"_s),
                 (QStringList{u"public_html"_s, u"Guest_house"_s, u"42"_s}));
        // A type typed as a path never leaves the property's folder.
        for (const char *type : {"..", "a/b", "..\\x", "", "x\ny"})
            QVERIFY_THROWS_EXCEPTION(VelmorError, PhotoStorage::ftpFolders(QLatin1String(type), u"42"_s));
    }

    // ---- dataset values and write statements ------------------------------------------------

    void fieldValues_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");   // invalid: refused
        // Blanks around the digits are trimmed, and the stored value is a 64-bit integer whatever
        // type came in.
        QTest::newRow("integer text, blanks around")
            << FieldType::Integer << QVariant(u" 7 "_s) << QVariant(qlonglong(7));
        QTest::newRow("integer from a whole double") << FieldType::Integer << QVariant(4.0) << QVariant(qlonglong(4));
        // A fraction is refused and not rounded, so no part of a value is lost unnoticed; 4.0
        // above passes because it is whole.
        QTest::newRow("integer from a fraction") << FieldType::Integer << QVariant(4.5) << QVariant();
        QTest::newRow("integer from words") << FieldType::Integer << QVariant(u"seven"_s) << QVariant();
        QTest::newRow("float text") << FieldType::Float << QVariant(u"2.25"_s) << QVariant(2.25);
        QTest::newRow("float infinity") << FieldType::Float << QVariant(qInf()) << QVariant();
        QTest::newRow("ISO day") << FieldType::Date << QVariant(u"2015-08-01"_s) << QVariant(QDate(2015, 8, 1));
        // The text has the right shape, but February has no 30th day, so the calendar is checked
        // too.
        QTest::newRow("no such day") << FieldType::Date << QVariant(u"2015-02-30"_s) << QVariant();
        // The time is cut off, not rounded: a minute before midnight still gives 1 August.
        QTest::newRow("day of a time") << FieldType::Date << QVariant(QDateTime(QDate(2015, 8, 1), QTime(23, 59)))
                                       << QVariant(QDate(2015, 8, 1));
        QTest::newRow("ISO time with T") << FieldType::DateTime << QVariant(u"2015-08-01T10:20:30"_s)
                                         << QVariant(QDateTime(QDate(2015, 8, 1), QTime(10, 20, 30)));
        // Case and surrounding blanks do not matter. In contrast to the numbers, a text that is
        // not recognised is stored as false and not refused.
        QTest::newRow("yes is true") << FieldType::Boolean << QVariant(u" Yes "_s) << QVariant(true);
        QTest::newRow("anything else is false") << FieldType::Boolean << QVariant(u"2"_s) << QVariant(false);
        QTest::newRow("text cut to the field") << FieldType::String << QVariant(u"abcdef"_s) << QVariant(u"abc"_s);
        // The null pointer value is a third kind of expectation: the input is accepted and stored
        // as null. An invalid QVariant could not say this, as it already stands for refused.
        QTest::newRow("empty text of a day is no day")
            << FieldType::Date << QVariant(u""_s) << QVariant::fromValue(nullptr);
    }
    void fieldValues()
    {
        QFETCH(FieldType, type);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        // The size of 3 matters for the text row, where abcdef becomes abc; the ten characters of
        // a day are not cut by it.
        const FieldDef def{u"field"_s, type, 3};
        if (!stored.isValid()) {
            QVERIFY_THROWS_EXCEPTION(VelmorError, FieldValue::converted(def, input));
            return;
        }
        const QVariant value = FieldValue::converted(def, input);
        // A converted null is an invalid QVariant, so it is tested for that and not compared with
        // the marker.
        if (stored.metaType().id() == QMetaType::Nullptr)
            QVERIFY(!value.isValid());
        else
            QCOMPARE(value, stored);
    }

    // An amount typed in the editor is read the way the desktop writes numbers (group separators
    // allowed) and kept in whole cents; a text that is no amount there is refused naming the field.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");   // invalid: refused
        QTest::newRow("en: grouped") << u"en_US"_s << u"1,500.00"_s << QVariant(1500.0);
        // The same text is 1.5 here and 1500 in German below, which is why the locale has to
        // decide and not a fixed format.
        QTest::newRow("en: point") << u"en_US"_s << u"1.500"_s << QVariant(1.5);
        // The comma separates thousands here and one digit is no full group, so the text is
        // refused instead of being read as 15.
        QTest::newRow("en: comma as point") << u"en_US"_s << u"1,5"_s << QVariant();
        // 0.125 is exact in binary and so a true tie. It goes up to 0.13, whereas half to even, as
        // used for prices, would give 0.12.
        QTest::newRow("en: to the cent") << u"en_US"_s << u"0.125"_s << QVariant(0.13);
        QTest::newRow("de: grouped thousands") << u"de_DE"_s << u"1.500"_s << QVariant(1500.0);
        QTest::newRow("de: grouped with cents") << u"de_DE"_s << u"1.500,00"_s << QVariant(1500.0);
        QTest::newRow("de: comma") << u"de_DE"_s << u"1,5"_s << QVariant(1.5);
        QTest::newRow("de: point as comma") << u"de_DE"_s << u"1.5"_s << QVariant();
        QTest::newRow("lt: blank grouped") << u"lt_LT"_s << u"1 500,00"_s << QVariant(1500.0);
        QTest::newRow("lt: comma") << u"lt_LT"_s << u"12345,67"_s << QVariant(12345.67);
        QTest::newRow("lt: point") << u"lt_LT"_s << u"1.5"_s << QVariant();
        QTest::newRow("lt: words") << u"lt_LT"_s << u"abc"_s << QVariant();
    }
    void typedAmounts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        // A default-constructed QLocale takes the current default, so this keeps the C locale set
        // in initTestCase().
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // The guard restores the locale on each way out, the early return and a failed check
        // included. Otherwise later tests would format and read numbers by the last row's locale.
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        const FieldDef paid{u"prepay"_s, FieldType::Money};
        if (!stored.isValid()) {
            try {
                FieldValue::converted(paid, typed);
                QFAIL("an amount that is none was taken");
            } catch (const VelmorError &e) {
                // The message has to carry the field's name in quotes, so the user can tell which
                // input was refused.
                QVERIFY2(e.message().contains(u"'prepay'"_s), qPrintable(e.message()));
            }
            return;
        }
        QCOMPARE(FieldValue::converted(paid, typed), stored);
    }

    void fieldRangesAndTexts()
    {
        // The limits are set after construction and are both optional extras of a field; they are
        // inclusive, so 10 passes and 11 is refused.
        FieldDef rating{u"rating"_s, FieldType::Integer};
        rating.minimum = 0;
        rating.maximum = 10;
        QCOMPARE(FieldValue::converted(rating, u"10"_s), QVariant(qlonglong(10)));
        try {
            FieldValue::converted(rating, u"11"_s);
            QFAIL("11 was taken");
        } catch (const VelmorError &e) {
            QCOMPARE(e.message(), u"11 is not a valid value for field 'rating'. The allowed range is 0 to 10"_s);
        }
        // The sum is 0.30000000000000004 as a double; the text drops the digits that are mere
        // binary noise.
        QCOMPARE(FieldValue::displayText(0.1 + 0.2), u"0.3"_s);
        QCOMPARE(FieldValue::displayText(QDateTime(QDate(2015, 8, 1), QTime(9, 5))), u"2015-08-01 09:05:00"_s);
        QCOMPARE(FieldValue::displayText(false), u"False"_s);
        // A null shows as empty text, which tells it from False and from 0.
        QCOMPARE(FieldValue::displayText(QVariant()), QString());
    }

    void writeStatements()
    {
        // Columns and values keep the order of the list, which has to match on both sides. The
        // quote and the backslash are escaped, the day becomes a quoted literal, and a null value
        // becomes the bare word NULL and not an empty text.
        QCOMPARE(
            WriteStatements::insert(
                *m_db, u"orders"_s,
                {{u"name"_s, u"O'Brien \\ Sons"_s}, {u"checkin"_s, QDate(2015, 8, 1)}, {u"room_id"_s, QVariant()}}),
            u"INSERT INTO orders (name, checkin, room_id) VALUES ('O\\'Brien \\\\ Sons', '2015-08-01', NULL)"_s);
        QCOMPARE(
            WriteStatements::update(*m_db, u"manager"_s, {{u"last_ip"_s, u"1.2.3.4"_s}}, u"manager_id"_s, qlonglong(5)),
            u"UPDATE manager SET last_ip = '1.2.3.4' WHERE manager_id = 5"_s);
        // With no changed columns there is nothing to set, and an UPDATE without assignments is no
        // valid SQL, so the result is an empty text that callers must not send.
        QCOMPARE(WriteStatements::update(*m_db, u"manager"_s, {}, u"manager_id"_s, qlonglong(5)), QString());
        QCOMPARE(WriteStatements::remove(*m_db, u"orders_service"_s, u"id"_s, qlonglong(12)),
                 u"DELETE FROM orders_service WHERE id = 12"_s);
        // The changed-only rule: a column keeps its place when it changed null-ness or value.
        QVERIFY(WriteStatements::unchanged(QVariant(), QVariant()));
        QVERIFY(WriteStatements::unchanged(u"a"_s, u"a"_s));
        // Null and 0 differ, or an edit that fills in a zero for a missing value would be left out
        // of the update.
        QVERIFY(!WriteStatements::unchanged(QVariant(), QVariant(0)));
        QVERIFY(!WriteStatements::unchanged(u"a"_s, u"b"_s));
    }
};

// The guiless main creates just a QCoreApplication, so no display is needed; QImage and QColor
// work without a window system. The moc file is included because the Q_OBJECT class lives in a
// .cpp file.
QTEST_GUILESS_MAIN(tst_Rules)
#include "tst_rules.moc"
