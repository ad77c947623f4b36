#include "data/AppContext.h"
#include "stats/ChartDefinitions.h"
#include "stats/GanttSeries.h"
#include "stats/StatisticsPage.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using Fixtures::Order;
using Fixtures::Room;

// The twelve charts of the Charts page on a small property, August 2015.
class tst_Stats : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> m_app;
    StatisticsPage *m_page = nullptr;

    Database &db() { return m_app->db.admin(); }
    void setWindow(const QDate &from, const QDate &to)
    {
        m_app->setDateWindow(from, to);
    }
    void press(const char *button)
    {
        auto *b = m_page->findChild<QAbstractButton *>(QLatin1String(button));
        QVERIFY2(b, button);
        b->click();
    }
    // A chart's points as "label=value" (a Gantt bar as "label from..to").
    QStringList shown(const QString &series)
    {
        QStringList out;
        for (const ChartPoint &p : m_page->points(series))
            out << (p.start.isValid() ? QStringLiteral("%1 %2..%3").arg(p.label, p.start.toString(Qt::ISODate),
                                                                      p.end.toString(Qt::ISODate))
                                      : QStringLiteral("%1=%2").arg(p.label).arg(p.value));
        return out;
    }
    QStringList visibleSeries()
    {
        QStringList out;
        for (int i = 1; i <= 12; ++i)
            if (m_page->isSeriesVisible(QStringLiteral("Series%1").arg(i)))
                out << QStringLiteral("Series%1").arg(i);
        return out;
    }
    void order(qlonglong room, QDate in, QDate out, int nights, double total, double prepay, const char *status,
               const char *referral, const char *address, const char *staff, int rating, int hotel = 42)
    {
        Fixtures::addOrder(db(), Order{.hotelId = hotel, .roomId = room, .checkin = in, .checkout = out,
                                       .status = QLatin1String(status), .nights = nights, .total = total,
                                       .prepay = prepay, .referral = QLatin1String(referral),
                                       .address = QLatin1String(address), .staff = QLatin1String(staff),
                                       .rating = rating});
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<TestApp>(QDate(2015, 8, 10));
        Fixtures::addHotel(db(), {42});
        m_app->window->login().hid = QStringLiteral("42");
        m_page = m_app->window->findChild<StatisticsPage *>();
        QVERIFY(m_page);
        setWindow({2015, 8, 1}, {2015, 8, 31});

        const qlonglong dbl = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Double")});
        const qlonglong suite = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Suite")});
        const qlonglong other = Fixtures::addRoom(db(), Room{.hotelId = 43, .title = QStringLiteral("Other")});
        order(dbl, {2015, 8, 1}, {2015, 8, 4}, 3, 300, 300, "New", "Booking", "Vilnius", "Ann", 8);
        order(suite, {2015, 8, 5}, {2015, 8, 7}, 2, 200, 100, "Complete", "Airbnb", "Riga", "Bob", 6);
        order(dbl, {2015, 8, 31}, {2015, 9, 2}, 2, 150, 50, "Approved", "Booking", "Vilnius", "Ann", 10);  // on To
        order(suite, {2015, 7, 31}, {2015, 8, 3}, 3, 90, 90, "New", "Direct", "Kaunas", "Cy", 1);      // From - 1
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
        QCOMPARE(captions, QStringList({"Week Ocup.", "Month Ocup.", "Gant", "Business", "Referral", "Status", "Address",
                                        "Room rank", "Staff rank", "Room Total", "Month Orders", "Month Total"}));
        QCOMPARE(visibleSeries(), QStringList());
    }

    void chartsOnTheFixture_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QString>("exploded");   // the slice pulled out of a pie
        QTest::newRow("Week Ocup.") << "ChartWeekOcup" << "Series11"
                                    << QStringList{"2015-31=0.2143", "2015-32=0.1429", "2015-36=0.1429"} << "";
        QTest::newRow("Month Ocup.") << "ChartMonthOcup" << "Series12" << QStringList{"2015-08=0.1129"} << "";
        QTest::newRow("Gant") << "ChartGant" << "Series1"
                              << QStringList{"Double 2015-08-01..2015-08-04", "Suite 2015-08-05..2015-08-07",
                                             "Double 2015-08-31..2015-09-02"} << "";
        QTest::newRow("Business") << "ChartBusiness" << "Series2" << QStringList{"Double=5", "Suite=2"} << "Double";
        QTest::newRow("Referral") << "ChartReferral" << "Series4" << QStringList{"Airbnb=200", "Booking=450"} << "Booking";
        // The excluded statuses count here and in Address only.
        QTest::newRow("Status") << "ChartStatus" << "Series6"
                                << QStringList{"Approved=1", "Canceled=1", "Complete=1", "Declined=1", "New=1",
                                               "No_show=1"} << "";
        QTest::newRow("Address") << "ChartAddress" << "Series10" << QStringList{"Vilnius=3", "Riga=2"} << "";
        QTest::newRow("Room rank") << "ChartRoomRank" << "Series3" << QStringList{"Double=9", "Suite=6"} << "";
        QTest::newRow("Staff rank") << "ChartStaffRank" << "Series8" << QStringList{"Ann=9", "Bob=6"} << "";
        QTest::newRow("Room Total") << "ChartRoomTotal" << "Series5" << QStringList{"Suite=100", "Double=350"} << "";
        QTest::newRow("Month Orders") << "ChartMonthOrders" << "Series7" << QStringList{"2015-08=3"} << "";
        QTest::newRow("Month Total") << "ChartMonthTotal" << "Series9" << QStringList{"2015-08=450"} << "";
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
                QCOMPARE(slice->explodeDistanceFactor(), 0.1);
                colours << slice->color().name();
            }
            QCOMPARE(colours.removeDuplicates(), 0);
            QCOMPARE(pulledOut.join(','), exploded);
        } else if (auto *bars = qobject_cast<QStackedBarSeries *>(s)) {
            QCOMPARE(bars->barSets().size(), points.size());   // one colour per bar
            QCOMPARE(m_page->markCount(), chart.marks ? points.size() : 0);
        } else {
            QCOMPARE(qobject_cast<GanttSeries *>(s)->barCount(), points.size());
            QCOMPARE(qobject_cast<GanttSeries *>(s)->lanes(), QStringList({"Double", "Suite"}));
        }
    }

    void emptyWindowsGiveEmptyCharts()
    {
        for (const auto &[from, to] : {std::pair(QDate(2015, 8, 31), QDate(2015, 8, 1)),      // From after To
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
        QCOMPARE(shown("Series12"), QStringList{"2015-08=0.0323"});
        Fixtures::addRoom(db(), Room{.hotelId = 43, .title = QStringLiteral("New")});
        press("ChartMonthOcup");
        QCOMPARE(shown("Series12"), QStringList{"2015-08=0.0161"});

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
        const qlonglong single = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Single")});
        Fixtures::addOrder(db(), Order{.roomId = single, .checkin = {2015, 8, 2}, .checkout = {2015, 8, 3},
                                       .staff = QStringLiteral("Dee")});
        Fixtures::addOrder(db(), Order{.roomId = single, .checkin = {2015, 8, 2}, .checkout = {2015, 8, 3}});
        press("ChartRoomRank");
        QCOMPARE(shown("Series3"), QStringList({"Double=9", "Single=0", "Suite=6"}));
        QCOMPARE(m_page->markCount(), 3);
        press("ChartStaffRank");
        QCOMPARE(shown("Series8"), QStringList({"=0", "Ann=9", "Bob=6", "Dee=0"}));
        QCOMPARE(qobject_cast<QStackedBarSeries *>(m_page->series(QStringLiteral("Series8")))->barSets().size(), 4);
        // Each bar over its own label, the one without a staff name included.
        const auto axes = m_page->chartView()->chart()->axes(Qt::Horizontal);
        QCOMPARE(axes.size(), 1);
        QCOMPARE(qobject_cast<QBarCategoryAxis *>(axes.first())->categories().mid(1), QStringList({"Ann", "Bob", "Dee"}));
    }

    // Past the sixteen colours a fixed palette would give, every bar, slice and Gantt bar still
    // has a colour of its own.
    void everyPointHasItsOwnColour()
    {
        for (int i = 1; i <= 20; ++i)
            Fixtures::addOrder(db(), Order{.roomId = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Room %1").arg(i)}),
                                           .checkin = {2015, 8, 2}, .checkout = {2015, 8, 3},
                                           .referral = QStringLiteral("Agent %1").arg(i),
                                           .address = QStringLiteral("Town %1").arg(i)});
        auto distinct = [](QStringList colours) { return colours.removeDuplicates() == 0; };

        press("ChartAddress");
        QStringList colours;
        for (QBarSet *set : qobject_cast<QStackedBarSeries *>(m_page->series(QStringLiteral("Series10")))->barSets())
            colours << set->color().name();
        QCOMPARE(colours.size(), 20);
        QVERIFY2(distinct(colours), qPrintable(colours.join(' ')));

        press("ChartReferral");
        colours.clear();
        for (QPieSlice *slice : qobject_cast<QPieSeries *>(m_page->series(QStringLiteral("Series4")))->slices())
            colours << slice->color().name();
        QCOMPARE(colours.size(), 22);
        QVERIFY2(distinct(colours), qPrintable(colours.join(' ')));

        press("ChartGant");
        colours.clear();
        for (QAbstractSeries *bar : m_page->chartView()->chart()->series())
            if (auto *line = qobject_cast<QLineSeries *>(bar))
                colours << line->pen().color().name();
        QCOMPARE(colours.size(), 23);
        QVERIFY2(distinct(colours), qPrintable(colours.join(' ')));

        // However long a chart grows in practice (a year of one bar per order), no colour comes back.
        QSet<QRgb> seen;
        for (int i = 0; i < 20000; ++i) {
            const QRgb colour = pointColor(i).rgb();
            QVERIFY2(!seen.contains(colour), qPrintable(QStringLiteral("point %1 repeats a colour").arg(i)));
            seen.insert(colour);
        }
    }

    void addressKeepsTheTwentyMostFrequent()
    {
        const qlonglong room = Fixtures::addRoom(db(), Room{.title = QStringLiteral("Single")});
        for (int i = 1; i <= 21; ++i)
            order(room, {2015, 8, 2}, {2015, 8, 3}, 1, 10, 0, "New", "", qPrintable(QStringLiteral("Town %1").arg(i, 2, 10, QChar('0'))), "", 5);
        press("ChartAddress");
        const QStringList points = shown("Series10");
        QCOMPARE(points.size(), 20);
        QCOMPARE(points.mid(0, 2), QStringList({"Vilnius=3", "Riga=2"}));   // most frequent first
    }

    void failingStatementLeavesTheChartAsItWas()
    {
        press("ChartBusiness");
        QCOMPARE(visibleSeries(), QStringList{"Series2"});
        db().execute(QStringLiteral("RENAME TABLE orders TO orders_away"));
        press("ChartStatus");
        db().execute(QStringLiteral("RENAME TABLE orders_away TO orders"));
        QCOMPARE(m_app->dialogs.messages.size(), 1);
        QVERIFY2(m_app->dialogs.messages.first().contains("orders"), qPrintable(m_app->dialogs.messages.first()));
        QVERIFY(!m_app->ctx().data.Status->isOpen());
        QCOMPARE(visibleSeries(), QStringList{"Series2"});
        QCOMPARE(shown("Series2"), QStringList({"Double=5", "Suite=2"}));
    }

    void chartsButtonOpensTheBusinessChart()
    {
        m_app->window->showLoggedInLook();
        m_app->window->findChild<QAbstractButton *>(QStringLiteral("cxButton53"))->click();
        QCOMPARE(m_app->window->activePage(), int(TMainForm::ChartsPage));
        QCOMPARE(visibleSeries(), QStringList{"Series2"});
        QCOMPARE(shown("Series2"), QStringList({"Double=5", "Suite=2"}));   // August 2015, today's month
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
        QVERIFY(!m_app->ctx().data.Bussiness->isOpen());
        QCOMPARE(visibleSeries(), QStringList());
    }

    void statementsKeepTheirShape()
    {
        const QString statement = chartStatement(db(), *chartByButton(QStringLiteral("ChartWeekOcup")),
                                                 QStringLiteral("42"), {2015, 8, 1}, {2015, 8, 31}, 3);
        QCOMPARE(statement,
                 QStringLiteral("SELECT DATE_FORMAT(checkin, '%Y-%u') as week, ((sum(nights) / (7 * 3))) as acupancy  "
                                " FROM orders WHERE hotel_id = 42 and orders.status <> 'Declined' and orders.status <> "
                                "'No_show' and orders.status <> 'Canceled' and checkin >= '2015-08-01'  and checkin <= "
                                "'2015-08-31' group by week order by checkin asc"));
        // A property id that is no number matches nothing rather than reaching the statement.
        QVERIFY(chartStatement(db(), chartDefinitions().first(), QStringLiteral("1 or 1=1"), {2015, 8, 1},
                               {2015, 8, 31})
                    .contains(QLatin1String("hotel_id = NULL")));
    }
};

QTEST_MAIN(tst_Stats)
#include "tst_stats.moc"
