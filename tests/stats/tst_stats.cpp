/*
 * Presses the chart buttons of the Charts page over a small set of orders and compares the
 * resulting points, the visible series and the drawn colours with values worked out by hand.
 * init() builds a fresh application before each test, sets the property id directly instead of
 * logging in, and chooses August 2015 as the date window. A press runs the chart's query for that
 * property and window and swaps the visible series; shown() and visibleSeries() turn the outcome
 * into text lists. The last test paints Gantt bars in a view of its own and reads back the pixels.
 */
#include "data/AppContext.h"
#include "stats/ChartDefinitions.h"
#include "stats/ChartLook.h"
#include "stats/GanttSeries.h"
#include "stats/StatisticsPage.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using Fixtures::Order;
using Fixtures::Room;

// The twelve charts of the Charts page on a small property, August 2015.
class tst_Stats : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> m_app;
    // Belongs to the window inside m_app and dies with it, so init() has to look it up anew for
    // each test.
    StatisticsPage *m_page = nullptr;

    // The admin connection, used to prepare and break tables behind the application's back.
    Database &db() { return m_app->db.admin(); }
    void setWindow(const QDate &from, const QDate &to) { m_app->setDateWindow(from, to); }
    void press(const char *button)
    {
        // A missing button is reported by name. The QVERIFY2 returns from this helper only, so the
        // test goes on without the click and its later checks may fail as well.
        auto *b = m_page->findChild<QAbstractButton *>(QLatin1String(button));
        QVERIFY2(b, button);
        b->click();
    }
    // A chart's points as "label=value" (a Gantt bar as "label from..to").
    QStringList shown(const QString &series)
    {
        QStringList out;
        // A valid start date marks a Gantt point, which is shown by its dates; its value is left
        // out. Order matters in the comparison, so the lists also test the sorting of the queries.
        for (const ChartPoint &p : m_page->points(series))
            out << (p.start.isValid() ? QStringLiteral("%1 %2..%3")
                                            .arg(p.label, p.start.toString(Qt::ISODate), p.end.toString(Qt::ISODate))
                                      : QStringLiteral("%1=%2").arg(p.label).arg(p.value));
        return out;
    }
    QStringList visibleSeries()
    {
        QStringList out;
        // The series are numbered 1 to 12, and that numbering is not the order of the buttons. The
        // list comes out by number, whichever button was pressed.
        for (int i = 1; i <= 12; ++i)
            if (m_page->isSeriesVisible(QStringLiteral("Series%1").arg(i)))
                out << QStringLiteral("Series%1").arg(i);
        return out;
    }
    // Adds one order; hotel comes last, so that calls for property 42 can leave it out.
    void order(qlonglong room, QDate in, QDate out, int nights, double total, double prepay, const char *status,
               const char *referral, const char *address, const char *staff, int rating, int hotel = 42)
    {
        Fixtures::addOrder(db(),
                           Order{.hotelId = hotel,
                                 .roomId = room,
                                 .checkin = in,
                                 .checkout = out,
                                 .status = QLatin1String(status),
                                 .nights = nights,
                                 .total = total,
                                 .prepay = prepay,
                                 .referral = QLatin1String(referral),
                                 .address = QLatin1String(address),
                                 .staff = QLatin1String(staff),
                                 .rating = rating});
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<TestApp>(QDate(2015, 8, 10));
        Fixtures::addHotel(db(), {42});
        // Sets the property id directly instead of going through the login form. The charts query
        // by this value, so a test can switch property by changing it.
        m_app->window->login().hid = QStringLiteral("42");
        m_page = m_app->window->findChild<StatisticsPage *>();
        QVERIFY(m_page);
        setWindow({2015, 8, 1}, {2015, 8, 31});

        // Property 42 has two rooms, so a full week offers 2 x 7 = 14 room nights and August 2 x
        // 31 = 62. The occupancy figures rest on these numbers.
        const qlonglong dbl = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Double")});
        const qlonglong suite = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Suite")});
        const qlonglong other = Fixtures::addRoom(db(), Room{.hotelId = 43, .title = QStringLiteral("Other")});
        // This order and the next two are the ones that count on most charts: 3 + 2 + 2 = 7
        // nights. Totals and prepayments differ between the later two, so a chart that summed the
        // wrong one would show it.
        order(dbl, {2015, 8, 1}, {2015, 8, 4}, 3, 300, 300, "New", "Booking", "Vilnius", "Ann", 8);
        order(suite, {2015, 8, 5}, {2015, 8, 7}, 2, 200, 100, "Complete", "Airbnb", "Riga", "Bob", 6);
        // Check-in on the last day of the window still counts, and with both its nights, although
        // one of them falls in September.
        order(dbl, {2015, 8, 31}, {2015, 9, 2}, 2, 150, 50, "Approved", "Booking", "Vilnius", "Ann", 10);   // on To
        // Left out because its check-in is a day too early, although two of its three nights lie
        // in the window: the charts go by check-in and not by stay.
        order(suite, {2015, 7, 31}, {2015, 8, 3}, 3, 90, 90, "New", "Direct", "Kaunas", "Cy", 1);           // From - 1
        // The three excluded statuses follow, and then another property's order. Their amounts of
        // 999 and ratings of 1 would visibly shift the sums and averages if one of them slipped
        // in.
        order(dbl, {2015, 8, 10}, {2015, 8, 12}, 2, 999, 999, "Canceled", "Direct", "Vilnius", "Cy", 1);
        order(suite, {2015, 8, 12}, {2015, 8, 13}, 1, 999, 999, "No_show", "Direct", "", "Cy", 1);
        order(dbl, {2015, 8, 20}, {2015, 8, 21}, 1, 999, 999, "Declined", "Direct", "Riga", "Cy", 1);
        order(other, {2015, 8, 15}, {2015, 8, 16}, 1, 999, 999, "New", "Direct", "Oslo", "Cy", 1, 43);
    }
    void cleanup() { m_app.reset(); }

    void buttonsInTheirOrder()
    {
        QStringList captions;
        for (const ChartDefinition &c : chartDefinitions())
            captions << m_page->findChild<QAbstractButton *>(QLatin1String(c.buttonName))->text();
        QCOMPARE(captions,
                 QStringList({u"Week Ocup."_s, u"Month Ocup."_s, u"Gant"_s, u"Business"_s, u"Referral"_s, u"Status"_s,
                              u"Address"_s, u"Room rank"_s, u"Staff rank"_s, u"Room Total"_s, u"Month Orders"_s,
                              u"Month Total"_s}));
        // No chart is visible until a button is pressed.
        QCOMPARE(visibleSeries(), QStringList());
    }

    void chartsOnTheFixture_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QString>("exploded");   // the slice pulled out of a pie
        // Nights booked, divided by rooms times days, to four decimals: 3 / 14 = 0.2143 in week 31
        // and 2 / 14 = 0.1429 in weeks 32 and 36. An order's nights all go to the week of its
        // check-in, although the stay from 1 to 4 August runs into week 32.
        QTest::newRow("Week Ocup.") << u"ChartWeekOcup"_s << u"Series11"_s
                                    << QStringList{u"2015-31=0.2143"_s, u"2015-32=0.1429"_s, u"2015-36=0.1429"_s}
                                    << u""_s;
        // 7 nights out of 62 make 0.1129.
        QTest::newRow("Month Ocup.") << u"ChartMonthOcup"_s << u"Series12"_s << QStringList{u"2015-08=0.1129"_s}
                                     << u""_s;
        QTest::newRow("Gant") << u"ChartGant"_s << u"Series1"_s
                              << QStringList{u"Double 2015-08-01..2015-08-04"_s, u"Suite 2015-08-05..2015-08-07"_s,
                                             u"Double 2015-08-31..2015-09-02"_s}
                              << u""_s;
        // Nights per room: 3 + 2 for Double and 2 for Suite. The largest slice is the one pulled
        // out.
        QTest::newRow("Business") << u"ChartBusiness"_s << u"Series2"_s << QStringList{u"Double=5"_s, u"Suite=2"_s}
                                  << u"Double"_s;
        // Order totals per referral: Booking has 300 + 150 = 450.
        QTest::newRow("Referral") << u"ChartReferral"_s << u"Series4"_s
                                  << QStringList{u"Airbnb=200"_s, u"Booking=450"_s} << u"Booking"_s;
        // The excluded statuses count here and in Address only.
        QTest::newRow("Status") << u"ChartStatus"_s << u"Series6"_s
                                << QStringList{u"Approved=1"_s, u"Canceled=1"_s, u"Complete=1"_s,
                                               u"Declined=1"_s, u"New=1"_s,      u"No_show=1"_s}
                                << u""_s;
        // Vilnius gets its third order from the canceled one and Riga its second from the declined
        // one. The No_show order has an empty address and gives no point.
        QTest::newRow("Address") << u"ChartAddress"_s << u"Series10"_s << QStringList{u"Vilnius=3"_s, u"Riga=2"_s}
                                 << u""_s;
        // Average rating: (8 + 10) / 2 = 9 for Double. The staff chart below reaches the same
        // figures, because Ann took both Double orders and Bob the Suite one.
        QTest::newRow("Room rank") << u"ChartRoomRank"_s << u"Series3"_s << QStringList{u"Double=9"_s, u"Suite=6"_s}
                                   << u""_s;
        QTest::newRow("Staff rank") << u"ChartStaffRank"_s << u"Series8"_s << QStringList{u"Ann=9"_s, u"Bob=6"_s}
                                    << u""_s;
        // Prepayments and not totals: 300 + 50 = 350 for Double. Suite with 100 comes first here,
        // whereas the other room charts start with Double.
        QTest::newRow("Room Total") << u"ChartRoomTotal"_s << u"Series5"_s
                                    << QStringList{u"Suite=100"_s, u"Double=350"_s} << u""_s;
        QTest::newRow("Month Orders") << u"ChartMonthOrders"_s << u"Series7"_s << QStringList{u"2015-08=3"_s} << u""_s;
        // Prepayments again: 300 + 100 + 50 = 450. The order totals would give 650.
        QTest::newRow("Month Total") << u"ChartMonthTotal"_s << u"Series9"_s << QStringList{u"2015-08=450"_s} << u""_s;
    }
    void chartsOnTheFixture()
    {
        QFETCH(QString, button);
        QFETCH(QString, series);
        QFETCH(QStringList, points);
        QFETCH(QString, exploded);
        press("ChartGant");   // some other chart first: the press must hide it
        press(button.toLatin1());
        QCOMPARE(shown(series), points);
        // Exactly one series may be visible, so this fails both when the Gantt chart stays on and
        // when the new chart does not appear.
        QCOMPARE(visibleSeries(), QStringList{series});
        QVERIFY(m_app->dialogs.messages.isEmpty());

        // What the series itself shows.
        const ChartDefinition &chart = *chartByButton(button);
        QObject *s = m_page->series(series);
        if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            QCOMPARE(pie->count(), points.size());
            QStringList pulledOut, colours;
            for (QPieSlice *slice : pie->slices()) {
                if (slice->isExploded())
                    pulledOut << slice->label();
                QVERIFY(slice->isLabelVisible());
                // The distance is set on every slice, pulled out or not; only the exploded flag
                // makes the difference.
                QCOMPARE(slice->explodeDistanceFactor(), 0.1);
                colours << slice->color().name();
            }
            // removeDuplicates() returns how many entries it removed, so 0 means that no two
            // slices share a colour.
            QCOMPARE(colours.removeDuplicates(), 0);
            // Joined with commas, so a second slice pulled out by mistake also fails. An empty
            // text means that none may be.
            QCOMPARE(pulledOut.join(u','), exploded);
        } else if (auto *bars = qobject_cast<QStackedBarSeries *>(s)) {
            QCOMPARE(bars->barSets().size(), points.size());   // one colour per bar
            // Marks are counted only on charts whose definition asks for them; the others must
            // have none.
            QCOMPARE(m_page->markCount(), chart.marks ? points.size() : 0);
        } else {
            // The Gantt chart is the only kind left here. Three orders give three bars but only
            // two lanes, because both Double orders share one.
            QCOMPARE(qobject_cast<GanttSeries *>(s)->barCount(), points.size());
            QCOMPARE(qobject_cast<GanttSeries *>(s)->lanes(), QStringList({u"Double"_s, u"Suite"_s}));
        }
    }

    void emptyWindowsGiveEmptyCharts()
    {
        // One window runs backwards and the other is valid but holds no orders. Either way a press
        // must still switch to the chart, show it without points and raise no message.
        for (const auto &[from, to] : {std::pair(QDate(2015, 8, 31), QDate(2015, 8, 1)),        // From after To
                                       std::pair(QDate(2015, 10, 1), QDate(2015, 10, 31))}) {   // no check-in
            setWindow(from, to);
            for (const ChartDefinition &c : chartDefinitions()) {
                press(c.buttonName);
                QVERIFY2(m_page->points(QLatin1String(c.series)).isEmpty(), c.buttonName);
                QCOMPARE(visibleSeries(), QStringList{QLatin1String(c.series)});
            }
        }
        QCOMPARE(m_app->dialogs.messages, QStringList());
    }

    void occupancyCountsTheRoomsAtThePress()
    {
        m_app->window->login().hid = QStringLiteral("43");   // one room
        press("ChartMonthOcup");
        // Property 43 has one order of one night: 1 / (1 x 31) = 0.0323.
        QCOMPARE(shown(u"Series12"_s), QStringList{u"2015-08=0.0323"_s});
        Fixtures::addRoom(db(), Room{.hotelId = 43, .title = QStringLiteral("New")});
        press("ChartMonthOcup");
        // The new room doubles the room nights on offer: 1 / (2 x 31) = 0.0161. It counts at the
        // next press, so the number of rooms must not be kept from the one before.
        QCOMPARE(shown(u"Series12"_s), QStringList{u"2015-08=0.0161"_s});

        // No rooms: the server divides by zero and yields no value, so no bars and no error.
        db().execute(QStringLiteral("DELETE FROM room WHERE hotel_id = 43"));
        for (const char *button : {"ChartWeekOcup", "ChartMonthOcup"}) {
            press(button);
            QCOMPARE(m_page->points(QLatin1String(chartByButton(QLatin1String(button))->series)).size(), 0);
        }
        QCOMPARE(m_app->ctx().data.wOcupancy->recordCount(), 1);   // the row is there, its value is not
        QCOMPARE(m_app->dialogs.messages, QStringList());
    }

    // An average of no ratings is a zero bar on the two rank charts, one point per row.
    void ranksShowUnratedRoomsAndStaffAtZero()
    {
        // Neither of the two orders below is given a rating, and the second has no staff name
        // either. They test an average over nothing and an empty label.
        const qlonglong single = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Single")});
        Fixtures::addOrder(
            db(),
            Order{.roomId = single, .checkin = {2015, 8, 2}, .checkout = {2015, 8, 3}, .staff = QStringLiteral("Dee")});
        Fixtures::addOrder(db(), Order{.roomId = single, .checkin = {2015, 8, 2}, .checkout = {2015, 8, 3}});
        press("ChartRoomRank");
        // Single stands between Double and Suite, so the rooms are sorted by name and not by rank.
        QCOMPARE(shown(u"Series3"_s), QStringList({u"Double=9"_s, u"Single=0"_s, u"Suite=6"_s}));
        // The zero bar gets its mark like the others.
        QCOMPARE(m_page->markCount(), 3);
        press("ChartStaffRank");
        // The first entry, "=0", is the order without a staff name: an empty label and a zero
        // average.
        QCOMPARE(shown(u"Series8"_s), QStringList({u"=0"_s, u"Ann=9"_s, u"Bob=6"_s, u"Dee=0"_s}));
        QCOMPARE(qobject_cast<QStackedBarSeries *>(m_page->series(QStringLiteral("Series8")))->barSets().size(), 4);
        // Each bar over its own label, the one without a staff name included.
        const auto axes = m_page->chartView()->chart()->axes(Qt::Horizontal);
        QCOMPARE(axes.size(), 1);
        // The first category belongs to the nameless staff member and its text is left open here.
        // The others must follow in order, as a dropped first category would move each name under
        // its neighbour's bar.
        QCOMPARE(qobject_cast<QBarCategoryAxis *>(axes.first())->categories().mid(1),
                 QStringList({u"Ann"_s, u"Bob"_s, u"Dee"_s}));
    }

    // Past the sixteen colours a fixed palette would give, every bar, slice and Gantt bar still
    // has a colour of its own.
    void everyPointHasItsOwnColour()
    {
        // Each of the twenty orders has its own room, referral and town, so the charts pressed
        // below grow well past sixteen points.
        for (int i = 1; i <= 20; ++i)
            Fixtures::addOrder(db(),
                               Order{.roomId = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Room %1").arg(i)}),
                                     .checkin = {2015, 8, 2},
                                     .checkout = {2015, 8, 3},
                                     .referral = QStringLiteral("Agent %1").arg(i),
                                     .address = QStringLiteral("Town %1").arg(i)});
        // Takes the list by value, because removeDuplicates() changes it and the caller still
        // prints the original when the check fails.
        auto distinct = [](QStringList colours) { return colours.removeDuplicates() == 0; };

        press("ChartAddress");
        QStringList colours;
        for (QBarSet *set : qobject_cast<QStackedBarSeries *>(m_page->series(QStringLiteral("Series10")))->barSets())
            colours << set->color().name();
        // The 20 new towns with Vilnius and Riga make 22, but the Address chart keeps only twenty.
        QCOMPARE(colours.size(), 20);
        QVERIFY2(distinct(colours), qPrintable(colours.join(u' ')));

        press("ChartReferral");
        colours.clear();
        for (QPieSlice *slice : qobject_cast<QPieSeries *>(m_page->series(QStringLiteral("Series4")))->slices())
            colours << slice->color().name();
        // The 20 new agents plus Booking and Airbnb. Direct is absent, as its orders are excluded
        // by status, date or property.
        QCOMPARE(colours.size(), 22);
        QVERIFY2(distinct(colours), qPrintable(colours.join(u' ')));

        press("ChartGant");
        colours.clear();
        const auto *gantt = qobject_cast<GanttSeries *>(m_page->series(QStringLiteral("Series1")));
        for (int i = 0; i < gantt->barCount(); ++i)
            colours << gantt->barColor(i).name();
        // One bar per order: the 20 new ones and the three of the fixture that count.
        QCOMPARE(colours.size(), 23);
        QVERIFY2(distinct(colours), qPrintable(colours.join(u' ')));

        // However long a chart grows in practice (a year of one bar per order), no colour comes back.
        QSet<QRgb> seen;
        for (int i = 0; i < 20000; ++i) {
            // Compared as 8-bit RGB, the form in which colours reach the screen, since two colours
            // may differ in QColor and still round to the same pixel.
            const QRgb colour = pointColor(i).rgb();
            QVERIFY2(!seen.contains(colour), qPrintable(QStringLiteral("point %1 repeats a colour").arg(i)));
            seen.insert(colour);
        }
    }

    void addressKeepsTheTwentyMostFrequent()
    {
        const qlonglong room = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Single")});
        // With Vilnius and Riga there are 23 towns for twenty places, so three of the new ones,
        // with one order each, have to drop out. Numbers are padded to two digits, as in "Town
        // 07".
        for (int i = 1; i <= 21; ++i)
            order(room, {2015, 8, 2}, {2015, 8, 3}, 1, 10, 0, "New", "",
                  qPrintable(QStringLiteral("Town %1").arg(i, 2, 10, QChar(u'0'))), "", 5);
        press("ChartAddress");
        const QStringList points = shown(u"Series10"_s);
        QCOMPARE(points.size(), 20);
        QCOMPARE(points.mid(0, 2), QStringList({u"Vilnius=3"_s, u"Riga=2"_s}));   // most frequent first
    }

    void failingStatementLeavesTheChartAsItWas()
    {
        press("ChartBusiness");
        QCOMPARE(visibleSeries(), QStringList{u"Series2"_s});
        // With the table renamed away, the next chart query fails on the server. The name is
        // restored right after the press, before any check can end the test early.
        db().execute(QStringLiteral("RENAME TABLE orders TO orders_away"));
        press("ChartStatus");
        db().execute(QStringLiteral("RENAME TABLE orders_away TO orders"));
        QCOMPARE(m_app->dialogs.messages.size(), 1);
        QVERIFY2(m_app->dialogs.messages.first().contains(u"orders"_s), qPrintable(m_app->dialogs.messages.first()));
        // The failed query leaves its dataset closed, while the Business chart drawn before stays
        // visible with its points.
        QVERIFY(!m_app->ctx().data.Status->isOpen());
        QCOMPARE(visibleSeries(), QStringList{u"Series2"_s});
        QCOMPARE(shown(u"Series2"_s), QStringList({u"Double=5"_s, u"Suite=2"_s}));
    }

    void chartsButtonOpensTheBusinessChart()
    {
        // init() bypasses the login, so the window is put into its logged-in look before the
        // CHARTS button is pressed.
        m_app->window->showLoggedInLook();
        m_app->window->findChild<QAbstractButton *>(QStringLiteral("cxButton53"))->click();
        QCOMPARE(m_app->window->activePage(), int(TMainForm::ChartsPage));
        QCOMPARE(visibleSeries(), QStringList{u"Series2"_s});
        QCOMPARE(shown(u"Series2"_s), QStringList({u"Double=5"_s, u"Suite=2"_s}));   // August 2015, today's month
    }

    // A failing refresh of "This Month" ends the CHARTS button there: one fault, one message, and
    // the Business chart is not drawn over a list that could not be read.
    void chartsButtonStopsAtAFailedRefresh()
    {
        m_app->window->showLoggedInLook();
        db().execute(QStringLiteral("RENAME TABLE orders TO orders_away"));
        m_app->window->findChild<QAbstractButton *>(QStringLiteral("cxButton53"))->click();
        db().execute(QStringLiteral("RENAME TABLE orders_away TO orders"));
        QCOMPARE(m_app->dialogs.messages.size(), 1);
        QCOMPARE(m_app->window->activePage(), int(TMainForm::ChartsPage));
        // The chart's own query was never opened: the button gave up after the failed refresh,
        // which is also why there is one message and not two.
        QVERIFY(!m_app->ctx().data.Bussiness->isOpen());
        QCOMPARE(visibleSeries(), QStringList());
    }

    // The Gantt bars are painted by one item where the axes put their days and lanes, each in its
    // own colour, and only while the series is shown.
    void ganttPaintsEachBarOnItsDaysAndLane()
    {
        // A bare chart view without the application, so that the points and the size are fully
        // under the test's control.
        QChartView view;
        ChartLook::apply(&view);
        auto *gantt = new GanttSeries(view.chart());
        // The points run from 1 to 9 August, eight days in all. The third bar repeats the label
        // Double and must go to the first bar's lane.
        gantt->setPoints({{u"Double"_s, 0, {2015, 8, 1}, {2015, 8, 4}},
                          {u"Suite"_s, 0, {2015, 8, 5}, {2015, 8, 7}},
                          {u"Double"_s, 0, {2015, 8, 6}, {2015, 8, 9}}});
        gantt->setVisible(true);
        view.resize(800, 400);
        view.show();
        // The bar rectangles depend on the plot area, which is settled only once the view has its
        // size and is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(gantt->lanes(), QStringList({u"Double"_s, u"Suite"_s}));

        const QRectF plot = view.chart()->plotArea();
        QVERIFY(plot.width() > 100);
        const QRectF first = gantt->barRect(0), suite = gantt->barRect(1), last = gantt->barRect(2);
        QCOMPARE(first.left(), plot.left());    // the date axis runs from the first check-in...
        QCOMPARE(last.right(), plot.right());   // ...to the last check-out
        // Three of the eight days, so 3/8 of the plot width, with a small tolerance for rounding.
        QVERIFY(qAbs(first.width() - plot.width() * 3 / 8) < 0.01);
        QCOMPARE(first.center().y(), last.center().y());
        // Scene coordinates grow downwards, so a smaller bottom value means that the lane lies
        // higher.
        QVERIFY(first.bottom() < suite.top());   // the first label's lane on top
        QVERIFY(suite.bottom() < plot.bottom());

        // Grabs the view anew at each call, so it also sees the change made by setVisible(false).
        // The point is taken from chart to scene and then to view coordinates, which are those of
        // the image.
        auto pixel = [&view](const QPointF &at) {
            return view.grab().toImage().pixel(view.mapFromScene(view.chart()->mapToScene(at)));
        };
        QStringList colours;
        for (int i = 0; i < gantt->barCount(); ++i) {
            QCOMPARE(pixel(gantt->barRect(i).center()), gantt->barColor(i).rgb());
            colours << gantt->barColor(i).name();
        }
        QCOMPARE(colours.removeDuplicates(), 0);
        // One day is 1/8 of the plot width, so 1/16 past the end of the first bar is half a day
        // later. The next bar in this lane starts on 6 August, so the background must show here.
        const QPointF between(first.right() + plot.width() / 16, first.center().y());   // 08-04 noon, no grid line
        QCOMPARE(pixel(between), ChartLook::background.rgb());

        gantt->setVisible(false);
        // The rectangle was taken while the series was visible, so this is the same spot where the
        // bar's colour was found before.
        QCOMPARE(pixel(first.center()), ChartLook::background.rgb());
    }
};

// A QApplication is needed even for the test with the bare view, as it shows a widget and grabs
// its pixels.
QTEST_MAIN(tst_Stats)
#include "tst_stats.moc"
