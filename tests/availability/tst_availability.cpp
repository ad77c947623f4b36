/*
 * Fills the room-by-night calendar from orders written to a test database, then checks its texts,
 * its painted colours and the round trips it costs. Each slot starts from a new application built
 * by init; it adds rooms and stays, and fill sets the date window, runs the refresh and returns
 * what the calendar holds. In that content column 0 carries the room titles and row 0 the dates,
 * while the grid's model keeps both in its headers, so content cell (c, r) is model index (r - 1,
 * c - 1). The last slot recomputes every cell from a select per day and compares.
 */
#include "availability/AvailabilityCalendar.h"
#include "availability/CalendarContent.h"
#include "availability/CalendarModel.h"
#include "availability/CalendarRules.h"
#include "availability/RoomHeading.h"
#include "data/AppContext.h"
#include "platform/Colors.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

using Fixtures::Order;
using Fixtures::Room;

// The room-by-night calendar of the Availability page, filled the way the order-list refresh
// fills it, on a fixed clock (today 2015-08-10).
class tst_Availability : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> m_app;
    // A descendant of the main window, so it dies with m_app; init looks it up again for each
    // slot.
    AvailabilityCalendar *m_calendar = nullptr;

    // Fixtures and reference queries go through this connection, while round trips are counted on
    // m_app->data->db().
    Database &db() { return m_app->db.admin(); }

    void setWindow(const QDate &from, const QDate &to) { m_app->setDateWindow(from, to); }
    // The result refers to what the calendar holds and is no copy, so the checks on one window
    // belong before the next fill. With another page current the refresh leaves the content as it
    // was.
    const CalendarContent &fill(const QDate &from, const QDate &to)
    {
        setWindow(from, to);
        m_app->window->runCalendarFillIfActive();
        return m_calendar->content();
    }
    // The returned id is what stay needs. 42 is the property init logs in with, so a room given
    // another hotel gets no row.
    qlonglong room(const QString &title, int hotel = 42)
    {
        return Fixtures::addRoom(db(), Room{.hotelId = hotel, .title = title});
    }
    // The night of the check-out day is free: in on the 1st and out on the 4th takes three nights.
    // The cell shows total minus prepay, then the name.
    void stay(qlonglong roomId, const QDate &in, const QDate &out, const QString &name, double total = 100,
              double prepay = 0, const QString &status = QStringLiteral("New"), int hotel = 42)
    {
        Fixtures::addOrder(db(),
                           Order{.hotelId = hotel,
                                 .roomId = roomId,
                                 .checkin = in,
                                 .checkout = out,
                                 .name = name,
                                 .status = status,
                                 .total = total,
                                 .prepay = prepay});
    }

    // The colour deep inside a cell (its text sits at the top-left corner).
    QColor cellColour(int column, int row)
    {
        // Column and row count as in CalendarContent, from 1 for the first night and first room.
        // The scroll has to come before the grab, because visualRect is relative to the viewport
        // and a cell out of view has no pixels in the image.
        QTableView *grid = m_calendar->grid();
        grid->scrollTo(grid->model()->index(row - 1, column - 1));
        const QImage image = grid->viewport()->grab().toImage();
        const QRect r = grid->visualRect(grid->model()->index(row - 1, column - 1));
        return image.pixelColor(r.right() - 2, r.bottom() - 2);
    }
    QColor headingColour(int column)
    {
        QTableView *grid = m_calendar->grid();
        // Scrolling the grid moves its header too, so the section is in view before its position
        // is read and the header is grabbed. The sample lies three pixels in from the right and
        // bottom edges, away from the text.
        grid->scrollTo(grid->model()->index(0, column - 1));
        QHeaderView *header = grid->horizontalHeader();
        const QImage image = header->grab().toImage();
        const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) - 3;
        return image.pixelColor(x, header->height() - 3);
    }

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<TestApp>(QDate(2015, 8, 10));
        Fixtures::addHotel(db(), {42});
        // Matches the default hotel of room and stay; the fill looks for the rooms and orders of
        // this property.
        m_app->window->login().hid = QStringLiteral("42");
        // The fill runs only while this page is current, so slots that call fill directly depend
        // on this line.
        m_app->window->pages()->setCurrentIndex(TMainForm::AvailabilityPage);
        m_calendar = m_app->window->findChild<AvailabilityCalendar *>();
        QVERIFY(m_calendar);
        // Watches the model through every later fill and reports a broken model contract, such as
        // wrong row signals, as a test failure. The calendar is its parent and deletes it.
        new QAbstractItemModelTester(m_calendar->grid()->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, m_calendar);
        m_app->window->show();
        // The colour checks read section positions and grab pixels, which needs a window that is
        // laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window.get()));
    }
    void cleanup() { m_app.reset(); }

    void fillsTheWindow()
    {
        const qlonglong dbl = room(QStringLiteral("Double"));
        room(QStringLiteral("Suite"));
        // Ann's balance is 300 - 150 = 150 on the nights of 1, 2 and 3 August; the 4th is her
        // check-out day and stays blank. Bob's is 90 - 90 = 0, shown as "0 Bob" and not left out.
        stay(dbl, {2015, 8, 1}, {2015, 8, 4}, QStringLiteral("Ann"), 300, 150);
        stay(dbl, {2015, 12, 30}, {2016, 1, 2}, QStringLiteral("Bob"), 90, 90);

        const CalendarContent &august = fill({2015, 8, 1}, {2015, 8, 31});
        // 31 days and the title column.
        QCOMPARE(august.columnCount(), 32);
        QCOMPARE(august.cell(1, 0), QStringLiteral("08-01"));
        QCOMPARE(august.cell(31, 0), QStringLiteral("08-31"));
        QCOMPARE(august.cell(0, 1), QStringLiteral("Double"));
        QCOMPARE(august.cell(0, 2), QStringLiteral("Suite"));
        const QStringList firstNights = {august.cell(1, 1), august.cell(2, 1), august.cell(3, 1), august.cell(4, 1)};
        QCOMPARE(firstNights, QStringList({u"150 Ann"_s, u"150 Ann"_s, u"150 Ann"_s, u""_s}));
        QCOMPARE(august.cell(1, 2), QString());
        // The grid: headings and titles in its headers, the nights in its cells.
        QTableView *grid = m_calendar->grid();
        // The model has no title column, so its column 30 is 31 August, and index (0, 2) further
        // down is content cell (3, 1), the night of 3 August.
        QCOMPARE(grid->model()->columnCount(), 31);
        QCOMPARE(grid->model()->headerData(30, Qt::Horizontal).toString(), QStringLiteral("08-31"));
        QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Double"));
        QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("150 Ann"));
        QCOMPARE(grid->verticalHeader()->width(), 100);
        QCOMPARE(grid->rowHeight(0), 30);
        QCOMPARE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        // 28 December to 3 January is seven days, giving eight columns. The headings carry no
        // year, so the stay across New Year shows that nights are placed by full date: 30 December
        // is column 3 and 1 January column 5.
        const CalendarContent &newYear = fill({2015, 12, 28}, {2016, 1, 3});
        QCOMPARE(newYear.columnCount(), 8);
        QCOMPARE(newYear.cell(1, 0), QStringLiteral("12-28"));
        QCOMPARE(newYear.cell(7, 0), QStringLiteral("01-03"));
        QCOMPARE(newYear.cell(3, 1), QStringLiteral("0 Bob"));   // 2015-12-30
        QCOMPARE(newYear.cell(5, 1), QStringLiteral("0 Bob"));   // 2016-01-01
        QCOMPARE(newYear.cell(6, 1), QString());                 // check-out day

        // To before From: as many days, going forward from From.
        const CalendarContent &backwards = fill({2015, 8, 3}, {2015, 8, 1});
        // From 3 August back to 1 August spans three days, so the columns after the titles are 3,
        // 4 and 5 August.
        QCOMPARE(backwards.columnCount(), 4);
        QCOMPARE(backwards.cell(3, 0), QStringLiteral("08-05"));
    }

    void drawsTheColours()
    {
        const qlonglong a = room(QStringLiteral("Paid"));
        const qlonglong b = room(QStringLiteral("Owing"));
        const qlonglong c = room(QStringLiteral("Cancelled"));
        // One night in three states: 300 - 300 = 0 is drawn peach, 300 - 320 = -20 is drawn
        // orange, and the cancelled order leaves its night blank in the free colour.
        stay(a, {2015, 8, 10}, {2015, 8, 11}, QStringLiteral("Ann"), 300, 300);
        stay(b, {2015, 8, 10}, {2015, 8, 11}, QStringLiteral("Bob"), 300, 320);
        stay(c, {2015, 8, 10}, {2015, 8, 11}, QStringLiteral("Cy"), 300, 0, QStringLiteral("Canceled"));

        const CalendarContent &today = fill({2015, 8, 10}, {2015, 8, 10});   // TODAY
        QCOMPARE(today.columnCount(), 2);
        QCOMPARE(today.cell(1, 1), QStringLiteral("0 Ann"));
        QCOMPARE(today.cell(1, 2), QStringLiteral("-20 Bob"));
        QCOMPARE(today.cell(1, 3), QString());
        QCOMPARE(headingColour(1), Colors::orange);
        QCOMPARE(cellColour(1, 1), Colors::peach);
        QCOMPARE(cellColour(1, 2), Colors::orange);
        QCOMPARE(cellColour(1, 3), Calendar::freeNight);

        // Starting a day earlier moves today to column 2; the headings on both sides must not be
        // marked.
        fill({2015, 8, 9}, {2015, 8, 11});
        QVERIFY(headingColour(1) != Colors::orange);
        QCOMPARE(headingColour(2), Colors::orange);
        QVERIFY(headingColour(3) != Colors::orange);

        // A window longer than a year marks today's month and day in every year.
        const CalendarContent &long_ = fill({2014, 8, 1}, {2015, 8, 31});
        // The window has 396 days and its last column is 31 August 2015, so 21 columns back,
        // column 375, is 10 August 2015. Column 10 is the same day of 2014.
        QCOMPARE(headingColour(long_.dayCount() - 21), Colors::orange);   // 2015-08-10
        QCOMPARE(headingColour(10), Colors::orange);                      // 2014-08-10
        QVERIFY(headingColour(11) != Colors::orange);
    }

    void noRoomsGivesOnlyTheHeadingRow()
    {
        // The order is property 42's own but its room belongs to 43. Rows come from the property's
        // rooms, so the order alone must not produce one.
        stay(room(QStringLiteral("Elsewhere"), 43), {2015, 8, 1}, {2015, 8, 5}, QStringLiteral("Ann"));
        const qint64 before = m_app->data->db().counters().roundTrips;
        const CalendarContent &content = fill({2015, 8, 1}, {2015, 8, 31});
        QCOMPARE(content.rowCount(), 1);
        QCOMPARE(content.columnCount(), 32);
        QCOMPARE(m_calendar->grid()->model()->rowCount(), 0);
        // Without rooms the fill stops after its first round trip; with rooms it takes two.
        QCOMPARE(m_app->data->db().counters().roundTrips - before, 1);
    }

    // The room column marks each room's housekeeping state; the fill turns the rooms of the
    // window's check-outs dirty in its first round trip, once.
    void roomColumnShowsHousekeeping()
    {
        const qlonglong left = room(QStringLiteral("Left"));   // its guest left yesterday
        room(QStringLiteral("Kept"));                          // never set: clean
        const qlonglong seen = room(QStringLiteral("Seen"));   // inspected at a desk
        stay(left, {2015, 8, 7}, {2015, 8, 9}, QStringLiteral("Ann"));
        // Written straight to the table as if set at a desk. The room has no stay in the window,
        // so the fill must leave "inspected" standing.
        db().execute(db().format(u"INSERT INTO room_housekeeping (room_id, hotel_id, state, checked_out, changed_by, "
                                 "changed_at) VALUES (?, 42, 'inspected', '2015-08-09', 'desk@hotel.test', "
                                 "'2015-08-09 10:00:00')"_s,
                                 {seen}));
        QTableView *grid = m_calendar->grid();
        // The second fill sees the same check-out again and must end with the same states and
        // still a single row for the room.
        for (int run = 0; run < 2; ++run) {
            const qint64 before = m_app->data->db().counters().roundTrips;
            fill({2015, 8, 1}, {2015, 8, 31});
            // Housekeeping costs no trip of its own: this is the same count that
            // oneStatementEqualsDayByDay expects.
            QCOMPARE(m_app->data->db().counters().roundTrips - before, 2);
            QStringList states;
            for (int r = 0; r < 3; ++r)
                states << grid->model()->headerData(r, Qt::Vertical, CalendarModel::HousekeepingRole).toString();
            // Rows follow the order in which the rooms were added, not the alphabet: Left, Kept,
            // Seen.
            QCOMPARE(states, QStringList({u"dirty"_s, u"clean"_s, u"inspected"_s}));
            QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Left"));
            QCOMPARE(grid->model()->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(),
                     QStringLiteral("Housekeeping: dirty"));
            QCOMPARE(db().query(u"SELECT state, changed_at FROM room_housekeeping WHERE room_id = %1"_s.arg(left)).rows,
                     QList<QVariantList>({{u"dirty"_s, QDateTime(QDate(2015, 8, 10), QTime(12, 0))}}));
        }

        // The marks differ in shape as well as colour: a dark red square, a ring, a disc.
        QHeaderView *titles = grid->verticalHeader();
        const QImage image = titles->grab().toImage();
        // Finds a row's mark inside the grabbed header image. The rectangle passed in is the row's
        // whole header section, in the header's own coordinates.
        const auto mark = [titles](int row) {
            return RoomHeading::markRect(
                QRect(0, titles->sectionViewportPosition(row), titles->width(), titles->sectionSize(row)));
        };
        // Row 0 is dirty, row 1 clean and row 2 inspected. The ring is told from the disc by its
        // centre, which shows the header through. On the curved marks green is compared with red
        // instead of an exact colour, since pixels at a curved edge may be blended.
        QCOMPARE(image.pixelColor(mark(0).center()), Colors::darkRed);
        const QColor ringCentre = image.pixelColor(mark(1).center());
        const QColor ringEdge = image.pixelColor(mark(1).center().x(), mark(1).top() + 1);
        const QColor discTop = image.pixelColor(mark(2).center().x(), mark(2).top() + 2);
        QVERIFY(ringCentre.green() - ringCentre.red() < 40);   // the header's own grey
        QVERIFY(ringEdge.green() - ringEdge.red() > 60);
        QVERIFY(discTop.green() - discTop.red() > 60);
    }

    void fillsOnlyWhileThePageIsActive()
    {
        room(QStringLiteral("Double"));
        m_app->window->pages()->setCurrentIndex(TMainForm::OrdersPage);
        fill({2015, 8, 1}, {2015, 8, 31});
        // One column is the title column alone: no night was filled while the Orders page was
        // current.
        QCOMPARE(m_calendar->content().columnCount(), 1);

        // The navigation button shows the page and presses "This Month", whose refresh fills it.
        m_app->window->showLoggedInLook();
        // A two-day window in January, so the 32 columns from 1 August checked below can come only
        // from the button having set the month itself.
        setWindow({2015, 1, 1}, {2015, 1, 2});
        m_app->window->findChild<QAbstractButton *>(QStringLiteral("cxButton52"))->click();
        QCOMPARE(m_app->window->activePage(), int(TMainForm::AvailabilityPage));
        QCOMPARE(m_calendar->content().columnCount(), 32);
        QCOMPARE(m_calendar->content().cell(1, 0), QStringLiteral("08-01"));
        QCOMPARE(m_calendar->content().cell(0, 1), QStringLiteral("Double"));
    }

    // The fill runs one statement for the whole window, in SQL that MySQL runs too (the test server
    // has MariaDB's own sequence tables switched off), and puts each stay on its nights itself;
    // every cell must still be what one statement per day gives. Where several orders of one
    // title share a night, the day's select (which has no ordering) leaves the winner to the
    // server's plan; the calendar shows the one that checked in last (then the one entered
    // last), and so does the reference here.
    void oneStatementEqualsDayByDay()
    {
        // Titles match without regard to case, so "Double", "double" and the other property's
        // "DOUBLE" compete for the same nights, and both of our rows must show the same text.
        const qlonglong dbl = room(QStringLiteral("Double"));
        const qlonglong dblLower = room(QStringLiteral("double"));   // shares its content with "Double"
        const qlonglong suite = room(QStringLiteral("Suite"));
        const qlonglong single = room(QStringLiteral("Single"));
        const qlonglong foreign = room(QStringLiteral("DOUBLE"), 43);   // another property's room
        room(QStringLiteral("Empty"));

        // On 22 December Long, Overlap, SameDay and Lower all hold "Double". Overlap and SameDay
        // checked in last, on the same day, so SameDay wins as the later entry. On the 23rd it has
        // left and Overlap shows; on the 24th ForeignRoom, which checked in that day, takes over.
        stay(dbl, {2015, 12, 20}, {2015, 12, 27}, QStringLiteral("Long"), 700.5, 100);
        stay(dbl, {2015, 12, 22}, {2015, 12, 24}, QStringLiteral("Overlap"), 200, 200);   // same room, later check-in
        stay(dbl, {2015, 12, 22}, {2015, 12, 23}, QStringLiteral("SameDay"), 100, 150);   // same check-in
        stay(dblLower, {2015, 12, 21}, {2015, 12, 26}, QStringLiteral("Lower"), 50, 0);   // same title, other room
        stay(suite, {2015, 12, 29}, {2016, 1, 4}, QStringLiteral("NewYear"), 2.5, 0);
        stay(suite, {2015, 12, 31}, {2016, 1, 2}, QStringLiteral("Cancelled"), 10, 0, QStringLiteral("Canceled"));
        stay(suite, {2016, 1, 1}, {2016, 1, 3}, QStringLiteral("NoShow"), 10, 0, QStringLiteral("No_show"));
        stay(single, {2016, 1, 2}, {2016, 1, 3}, QStringLiteral("Declined"), 10, 0, QStringLiteral("Declined"));
        stay(single, {2015, 12, 10}, {2015, 12, 19}, QStringLiteral("Before"), 10, 0);   // leaves before the window
        stay(single, {2015, 12, 15}, {2016, 1, 20}, QStringLiteral("Through"), 3.5, 0, QStringLiteral("Complete"));
        stay(single, {2016, 1, 5}, {2016, 1, 6}, QStringLiteral("Checkout"), 80, 20, QStringLiteral("Completed"));
        stay(foreign, {2015, 12, 25}, {2015, 12, 28}, QStringLiteral("OtherHotel"), 1, 0, QStringLiteral("New"), 43);
        stay(foreign, {2015, 12, 24}, {2015, 12, 26}, QStringLiteral("ForeignRoom"), 5, 0);   // ours, in their room
        stay(suite, {2015, 12, 24}, {2015, 12, 25}, QStringLiteral("Approved"), 0, 0, QStringLiteral("Approved"));

        // Cells with a winner and cells with several candidates, summed over all windows; they
        // prove at the end that the comparison was not one of blanks with blanks.
        int taken = 0, shared = 0;
        // Windows that cut stays at either end, one going backwards, and one of more than 1,000
        // days.
        const QList<QPair<QDate, QDate>> windows = {{{2015, 12, 19}, {2016, 1, 6}},
                                                    {{2016, 1, 2}, {2015, 12, 23}},
                                                    {{2015, 12, 20}, {2015, 12, 29}},
                                                    {{2015, 12, 21}, {2015, 12, 31}},
                                                    {{2013, 3, 1}, {2016, 1, 6}}};
        for (const auto &[from, to] : windows) {
            const qint64 before = m_app->data->db().counters().roundTrips;
            const CalendarContent &content = fill(from, to);
            // The count must not grow with the window: 19 days and more than 1,000 days both take
            // two round trips.
            QCOMPARE(m_app->data->db().counters().roundTrips - before, 2);

            const QStringList titles = content.titles();
            for (int c = 1; c < content.columnCount(); ++c) {
                // Days run forward from the start even when the end lies before it, as the fill
                // lays them out.
                const QDate day = from.addDays(c - 1);
                // A stay covers a day from check-in up to, but not including, check-out. The
                // room's property is not restricted, which is what lets ForeignRoom in.
                const ResultSet rows = db().query(db().format(
                    QStringLiteral("SELECT * FROM orders join room on orders.room_id = room.room_id where "
                                   "(orders.checkout > ?) and (orders.checkin <= ?) and orders.hotel_id = ?\n"
                                   "and orders.status <> 'Declined' and orders.status <> 'No_show' and "
                                   "orders.status <> 'Canceled'"),
                    {day, day, 42}));
                for (int r = 1; r <= titles.size(); ++r) {
                    // The day's rows for this title row; the last one written wins.
                    int winner = -1, candidates = 0;
                    for (int i = 0; i < rows.size(); ++i) {
                        if (titles.at(r - 1).compare(rows.value(i, QStringLiteral("title")).toString(),
                                                     Qt::CaseInsensitive)
                            != 0)
                            continue;
                        ++candidates;
                        // Pairs compare by check-in first and by order id only on a tie, so the
                        // result does not depend on the order in which the server returns the
                        // rows.
                        auto key = [&](int row) {
                            return std::pair(rows.value(row, QStringLiteral("checkin")).toDate(),
                                             rows.value(row, QStringLiteral("order_id")).toLongLong());
                        };
                        if (winner < 0 || key(i) > key(winner))
                            winner = i;
                    }
                    // The expected text comes from the calendar's own formatter, so this slot
                    // tests which order wins and with what amounts; the format itself is pinned in
                    // fillsTheWindow.
                    const QString expected = winner < 0
                        ? QString()
                        : Calendar::cellText(rows.value(winner, QStringLiteral("total")).toDouble(),
                                             rows.value(winner, QStringLiteral("prepay")).toDouble(),
                                             rows.value(winner, QStringLiteral("name")).toString());
                    taken += winner < 0 ? 0 : 1;
                    shared += candidates > 1 ? 1 : 0;
                    // QFAIL leaves the slot at once, so the message names the first differing cell
                    // only.
                    if (content.cell(c, r) != expected)
                        QFAIL(qPrintable(
                            QStringLiteral("%1 %2: %3, day by day %4")
                                .arg(titles.at(r - 1), day.toString(Qt::ISODate), content.cell(c, r), expected)));
                }
            }
        }
        // The fixture does reach the window, with nights that several orders share.
        QVERIFY(taken > 40);
        QVERIFY(shared > 10);
    }
};

// Creates a QApplication, which the widgets need. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_Availability)
#include "tst_availability.moc"
