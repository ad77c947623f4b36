/*
 * Checks which orders reach the list and which of them the grid shows. Most tests insert orders,
 * set the date pickers, press a toolbar button or Enter in the search box, and read the names held
 * by UniQuery1. Typing in the box is the other route: it narrows the grid's rows without touching
 * the dataset's contents, so that test reads the grid's model as well. The date shortcuts share
 * one window and only move its clock, while the other tests build a window of their own.
 */
#include "data/AppContext.h"
#include "data/Dataset.h"
#include "orders/DateWindow.h"
#include "orders/OrderGridView.h"
#include "orders/OrderList.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"

#include <QAbstractItemModelTester>
#include <QDateEdit>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Which orders the list holds: the refresh with its search, the date shortcuts, the check-out
// and status buttons, the focus rule and the hand-over to the calendar.
class tst_OrderList : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> m_shortcuts;   // one window for the table of shortcuts

    // The logged-in window of property 42 (the toolbar is enabled only then).
    static std::unique_ptr<TestApp> loggedIn(const QDate &today = QDate(2015, 8, 10))
    {
        // The second property, 7, exists so that tests can add orders which match in every respect
        // but the property and must still stay out of the list.
        auto app = std::make_unique<TestApp>(today);
        Fixtures::addHotel(app->db.admin(), {42});
        Fixtures::addHotel(app->db.admin(), {7});
        app->window->login().hid = QStringLiteral("42");
        app->window->showLoggedInLook();
        return app;
    }
    static void click(TestApp &app, const char *name)
    {
        // QVERIFY2 returns from this helper only: a missing button marks the test as failed, but
        // the calling test runs on. It still has to come before the click, which would otherwise
        // go through a null pointer.
        auto *b = app.window->findChild<FlatButton *>(QLatin1String(name));
        QVERIFY2(b, name);
        b->click();
    }
    static void setWindow(TestApp &app, const QDate &from, const QDate &to) { app.setDateWindow(from, to); }
    static QStringList names(TestApp &app)
    {
        // Reads the dataset, not the grid, so rows hidden by a text typed in the search box are
        // still included, in the order of the list.
        QStringList out;
        for (int r = 0; r < app.data->UniQuery1->recordCount(); ++r)
            out << app.data->UniQuery1->text(r, QStringLiteral("name"));
        return out;
    }
    static void search(TestApp &app, const QString &text)
    {
        QLineEdit *box = app.window->orderList()->searchBox();
        box->setText(text);
        // Return is what sends the text to the database; setText only fills the box, replacing
        // whatever it held.
        QTest::keyClick(box, Qt::Key_Return);
    }

private Q_SLOTS:
    // Runs once after the last test and destroys the shared window there, so it does not live on
    // as long as the test object.
    void cleanupTestCase() { m_shortcuts.reset(); }

    void checkInShortcutsSetTheWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The week runs from Monday to Sunday. Sunday 9 August still belongs to the week begun on
        // the 3rd, and Monday 10 August starts a new one ending on the 16th.
        QTest::newRow("This Week on a Sunday")
            << u"cxButton2"_s << QDate(2015, 8, 9) << QDate(2015, 8, 3) << QDate(2015, 8, 9);
        QTest::newRow("This Week on a Monday")
            << u"cxButton2"_s << QDate(2015, 8, 10) << QDate(2015, 8, 10) << QDate(2015, 8, 16);
        // Month - and Month + cover a whole calendar month next to today's, whatever its length:
        // from 15 March that is 1 to 28 February. The rows for January and December check that the
        // year changes along with the month.
        QTest::newRow("Month - in March")
            << u"cxButton15"_s << QDate(2015, 3, 15) << QDate(2015, 2, 1) << QDate(2015, 2, 28);
        QTest::newRow("Month - in January")
            << u"cxButton15"_s << QDate(2016, 1, 10) << QDate(2015, 12, 1) << QDate(2015, 12, 31);
        QTest::newRow("Month + in December")
            << u"cxButton26"_s << QDate(2015, 12, 20) << QDate(2016, 1, 1) << QDate(2016, 1, 31);
        QTest::newRow("This Month, leap February")
            << u"cxButton25"_s << QDate(2016, 2, 29) << QDate(2016, 2, 1) << QDate(2016, 2, 29);
        // Week - and Week + count seven days from today and include both ends, so 3 to 10 August
        // makes eight days. They do not line up with Mondays as This Week does.
        QTest::newRow("Week - covers eight days")
            << u"cxButton1"_s << QDate(2015, 8, 10) << QDate(2015, 8, 3) << QDate(2015, 8, 10);
        QTest::newRow("Week + covers eight days")
            << u"cxButton3"_s << QDate(2015, 8, 10) << QDate(2015, 8, 10) << QDate(2015, 8, 17);
        QTest::newRow("Yesterday across a year end")
            << u"cxButton4"_s << QDate(2016, 1, 1) << QDate(2015, 12, 31) << QDate(2015, 12, 31);
        QTest::newRow("TODAY") << u"cxButton13"_s << QDate(2015, 8, 10) << QDate(2015, 8, 10) << QDate(2015, 8, 10);
        // 2015 is not a leap year, so the day after 28 February is 1 March.
        QTest::newRow("Tomorrow") << u"cxButton14"_s << QDate(2015, 2, 28) << QDate(2015, 3, 1) << QDate(2015, 3, 1);
    }
    void checkInShortcutsSetTheWindow()
    {
        QFETCH(QString, button);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The window is built for the first row and reused by the rest, so the pickers still hold
        // the previous row's dates. A shortcut must therefore count from the clock and not from
        // the pickers: Month - on 10 January 2016 has to give December 2015 although they stand on
        // February 2015 just before.
        if (!m_shortcuts)
            m_shortcuts = loggedIn();
        TestApp *app = m_shortcuts.get();
        app->clock.set(today);
        // The bytes made by qPrintable live until the end of this statement, which is long enough
        // for click; keeping the pointer in a variable would leave it dangling.
        click(*app, qPrintable(button));
        QCOMPARE(app->window->fromPicker()->date(), from);
        QCOMPARE(app->window->toPicker()->date(), to);
        // The shortcut refreshed the list with that window.
        QVERIFY(app->data->UniQuery1->isOpen());
        // The statement is searched for its lower bound in ISO form, for instance orders.checkin
        // >= '2015-08-03 for the first row. The upper bound is checked through the picker alone.
        QVERIFY(
            app->data->UniQuery1->sql().contains(QLatin1String("orders.checkin >= '") + from.toString(Qt::ISODate)));
    }

    void searchFindsTextInFiveColumns()
    {
        auto app = loggedIn();
        Database &db = app->db.admin();
        Fixtures::addOrder(db, {.invoice = 112, .checkin = {2015, 8, 3}, .name = QStringLiteral("invoice 112")});
        Fixtures::addOrder(db, {.invoice = 120, .checkin = {2015, 8, 4}, .name = QStringLiteral("invoice 120")});
        Fixtures::addOrder(db, {.invoice = 3, .checkin = {2015, 8, 5}, .name = QStringLiteral("Guest 12")});
        // The text may stand anywhere inside a value: 4127 in a comment, 612 in a phone number and
        // BK-1200 in a channel id all contain 12. Each of these orders holds it in one column
        // only, so dropping a column from the search loses its order here.
        Fixtures::addOrder(db,
                           {.invoice = 4,
                            .checkin = {2015, 8, 6},
                            .name = QStringLiteral("comment"),
                            .comment = QStringLiteral("door code 4127")});
        Fixtures::addOrder(db,
                           {.invoice = 5,
                            .checkin = {2015, 8, 7},
                            .name = QStringLiteral("phone"),
                            .phone = QStringLiteral("+370 612 000")});
        Fixtures::addOrder(db,
                           {.invoice = 6,
                            .checkin = {2015, 8, 8},
                            .name = QStringLiteral("channel id"),
                            .referralOrderId = QStringLiteral("BK-1200")});
        // The characters have to be adjacent and in the given order: neither "1 2" nor "21" is a
        // match for 12.
        Fixtures::addOrder(db,
                           {.invoice = 7,
                            .checkin = {2015, 8, 9},
                            .name = QStringLiteral("no match"),
                            .comment = QStringLiteral("1 2"),
                            .phone = QStringLiteral("21")});
        // This order and the next contain 12 in their invoice numbers, but one checks in on 1
        // September and the other belongs to property 7. The search text must narrow the window
        // and the property, never widen them.
        Fixtures::addOrder(db, {.invoice = 212, .checkin = {2015, 9, 1}, .name = QStringLiteral("outside the window")});
        Fixtures::addOrder(
            db, {.hotelId = 7, .invoice = 312, .checkin = {2015, 8, 3}, .name = QStringLiteral("other property")});
        setWindow(*app, QDate(2015, 8, 1), QDate(2015, 8, 31));
        search(*app, QStringLiteral("12"));
        // The names are expected in order of check-in, from 3 to 8 August.
        QCOMPARE(names(*app),
                 (QStringList{u"invoice 112"_s, u"invoice 120"_s, u"Guest 12"_s, u"comment"_s, u"phone"_s,
                              u"channel id"_s}));

        // An empty text lists the whole window, ordered by check-in.
        search(*app, QString());
        // The seven are the six matches and "no match"; the September order and the one of
        // property 7 stay out even without a search text.
        QCOMPARE(app->data->UniQuery1->recordCount(), 7);
    }

    void searchTakesEveryCharacterLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        // Each of these characters has a meaning in SQL: a quote ends a text, a backslash escapes,
        // and % and _ are wildcards in a LIKE pattern. Taken as a wildcard, % would list all five
        // names instead of one.
        QTest::newRow("quote") << u"'"_s << u"O'Brien"_s;
        QTest::newRow("backslash") << u"\\"_s << u"C:\\rooms"_s;
        QTest::newRow("percent") << u"%"_s << u"100% sure"_s;
        QTest::newRow("underscore") << u"_"_s << u"snake_case"_s;
        // No name contains this text, so nothing may be listed. If its quote ended the literal in
        // the statement, the rest would become a condition that is true for every row.
        QTest::newRow("injection") << u"' or '1'='1"_s << u""_s;
    }
    void searchTakesEveryCharacterLiterally()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        auto app = loggedIn();
        int invoice = 1;
        for (const char *name : {"O'Brien", "C:\\rooms", "100% sure", "snake_case", "Plain"})
            Fixtures::addOrder(app->db.admin(), {.invoice = invoice++, .name = QLatin1String(name)});
        // The orders give no check-in, so this test relies on the fixture's default falling on
        // this one day.
        setWindow(*app, QDate(2015, 8, 1), QDate(2015, 8, 1));
        search(*app, text);
        // An empty expectation has to become an empty list, not a list holding one empty name.
        QCOMPARE(names(*app), found.isEmpty() ? QStringList() : QStringList{found});
    }

    void fromAfterToListsNothing()
    {
        auto app = loggedIn();
        // The check-in on the 5th lies between the two picker dates, so the order would turn up if
        // the bounds were swapped into the right order.
        Fixtures::addOrder(app->db.admin(), {.checkin = {2015, 8, 5}});
        setWindow(*app, QDate(2015, 8, 6), QDate(2015, 8, 4));
        search(*app, QString());
        QCOMPARE(app->data->UniQuery1->recordCount(), 0);
        // The status buttons read the same pickers, so a reversed window has to leave them empty
        // as well.
        click(*app, "cxButton45");
        QCOMPARE(app->data->UniQuery1->recordCount(), 0);
        // The counter-check: with a window of just the 5th the same button finds the order, so it
        // was the window that kept it out before. It also shows that both bounds are inclusive.
        setWindow(*app, QDate(2015, 8, 5), QDate(2015, 8, 5));
        click(*app, "cxButton45");
        QCOMPARE(app->data->UniQuery1->recordCount(), 1);
    }

    void focusRuleTakesTheSecondRow_data()
    {
        QTest::addColumn<int>("arrivals");
        QTest::addColumn<int>("focused");
        // After a refresh the second row is current. With a single order that falls back to row 0,
        // and with none there is no current row, which both the dataset and the grid report as -1.
        QTest::newRow("none") << 0 << -1;
        QTest::newRow("one") << 1 << 0;
        QTest::newRow("three") << 3 << 1;
    }
    void focusRuleTakesTheSecondRow()
    {
        QFETCH(int, arrivals);
        QFETCH(int, focused);
        auto app = loggedIn();
        for (int i = 0; i < arrivals; ++i)
            Fixtures::addOrder(app->db.admin(),
                               {.invoice = i + 1, .checkin = {2015, 8, 10}, .name = QString::number(i)});
        // This is the TODAY shortcut; the arrivals above check in on 10 August 2015, the day
        // loggedIn sets by default.
        click(*app, "cxButton13");
        QCOMPARE(app->data->UniQuery1->recordCount(), arrivals);
        QCOMPARE(app->data->UniQuery1->currentRow(), focused);
        QCOMPARE(app->window->orderGrid()->currentIndex().row(), focused);
    }

    void statusButtonsNarrowTheWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("listed");
        // Any difference counts, in either direction: overpaid has 150 - 200 = -50 and owing 100 -
        // 20 = 80, while settled and mailed come to zero.
        QTest::newRow("Balance <> 0 lists overpaid and owing")
            << u"cxButton43"_s << QStringList{u"overpaid"_s, u"owing"_s};
        QTest::newRow("New") << u"cxButton44"_s << QStringList{u"owing"_s};
        // The status this button leaves out is Completed: mailed drops from the list, and settled,
        // saved as Complete, stays.
        QTest::newRow("Not Complete keeps Complete")
            << u"cxButton45"_s << QStringList{u"settled"_s, u"overpaid"_s, u"owing"_s};
    }
    void statusButtonsNarrowTheWindow()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, listed);
        auto app = loggedIn();
        Database &db = app->db.admin();
        Fixtures::addOrder(db,
                           {.invoice = 1,
                            .checkin = {2015, 8, 2},
                            .name = QStringLiteral("settled"),
                            .status = QStringLiteral("Complete"),
                            .total = 100,
                            .prepay = 100});
        Fixtures::addOrder(db,
                           {.invoice = 2,
                            .checkin = {2015, 8, 3},
                            .name = QStringLiteral("overpaid"),
                            .status = QStringLiteral("Approved"),
                            .total = 150,
                            .prepay = 200});
        Fixtures::addOrder(db,
                           {.invoice = 3,
                            .checkin = {2015, 8, 4},
                            .name = QStringLiteral("owing"),
                            .status = QStringLiteral("New"),
                            .total = 100,
                            .prepay = 20});
        Fixtures::addOrder(db,
                           {.invoice = 4,
                            .checkin = {2015, 8, 5},
                            .name = QStringLiteral("mailed"),
                            .status = QStringLiteral("Completed"),
                            .total = 100,
                            .prepay = 100});
        // This order and the next are New and unpaid, so the first two buttons would list them.
        // Only the check-in in September and the other property keep them out.
        Fixtures::addOrder(db,
                           {.invoice = 5,
                            .checkin = {2015, 9, 5},
                            .name = QStringLiteral("later"),
                            .status = QStringLiteral("New"),
                            .total = 100,
                            .prepay = 0});
        Fixtures::addOrder(db,
                           {.hotelId = 7,
                            .invoice = 6,
                            .checkin = {2015, 8, 5},
                            .name = QStringLiteral("elsewhere"),
                            .status = QStringLiteral("New"),
                            .total = 100,
                            .prepay = 0});
        setWindow(*app, QDate(2015, 8, 1), QDate(2015, 8, 31));
        app->window->orderList()->searchBox()->setText(QStringLiteral("no such text"));   // ignored
        // The text in the box matches no order, so a button that added it to its condition would
        // list nothing.
        click(*app, qPrintable(button));
        QCOMPARE(names(*app), listed);
    }

    void checkOutButtonsListDeparturesOfEveryStatus_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("Yesterday") << u"cxButton39"_s << QStringList{u"left yesterday"_s};
        // Canceled and No_show orders are listed along with the rest, since these buttons select
        // by the check-out date and not by the status.
        QTest::newRow("Today") << u"cxButton41"_s << QStringList{u"cancelled"_s, u"no show"_s, u"staying guest"_s};
        QTest::newRow("Tomorrow") << u"cxButton42"_s << QStringList{u"leaves tomorrow"_s};
    }
    void checkOutButtonsListDeparturesOfEveryStatus()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, listed);
        auto app = loggedIn();
        Database &db = app->db.admin();
        // This must be the day that loggedIn gives the window by default, because the buttons
        // count from the window's clock and the orders below from this value.
        const QDate today(2015, 8, 10);
        Fixtures::addOrder(db,
                           {.invoice = 1,
                            .checkin = today.addDays(-3),
                            .checkout = today.addDays(-1),
                            .name = QStringLiteral("left yesterday")});
        Fixtures::addOrder(db,
                           {.invoice = 2,
                            .checkin = today.addDays(-5),
                            .checkout = today,
                            .name = QStringLiteral("cancelled"),
                            .status = QStringLiteral("Canceled")});
        Fixtures::addOrder(db,
                           {.invoice = 3,
                            .checkin = today.addDays(-4),
                            .checkout = today,
                            .name = QStringLiteral("no show"),
                            .status = QStringLiteral("No_show")});
        Fixtures::addOrder(
            db,
            {.invoice = 4, .checkin = today.addDays(-2), .checkout = today, .name = QStringLiteral("staying guest")});
        Fixtures::addOrder(
            db,
            {.invoice = 5, .checkin = today, .checkout = today.addDays(1), .name = QStringLiteral("leaves tomorrow")});
        // This one also leaves today, but from property 7, so it must not be listed.
        Fixtures::addOrder(
            db, {.hotelId = 7, .invoice = 6, .checkin = today, .checkout = today, .name = QStringLiteral("elsewhere")});
        // The pickers and the search text play no part.
        setWindow(*app, QDate(2000, 1, 1), QDate(2000, 1, 1));
        // Neither the pickers, set to a day without orders, nor this text may narrow the
        // departures; if either did, the list would come out empty.
        app->window->orderList()->searchBox()->setText(QStringLiteral("nothing"));
        click(*app, qPrintable(button));
        QCOMPARE(names(*app), listed);
        // The check-in shortcuts write their dates into the pickers; the check-out buttons must
        // leave them as the user set them.
        QCOMPARE(app->window->fromPicker()->date(), QDate(2000, 1, 1));
    }

    void searchBoxEmptiesOnAClickAndSearchesOnEnter()
    {
        auto app = loggedIn();
        Fixtures::addOrder(app->db.admin(), {.invoice = 1, .name = QStringLiteral("Anna")});
        Fixtures::addOrder(app->db.admin(), {.invoice = 2, .name = QStringLiteral("Bob")});
        setWindow(*app, QDate(2015, 8, 1), QDate(2015, 8, 1));
        app->window->show();
        QLineEdit *box = app->window->orderList()->searchBox();
        QTest::keyClicks(box, QStringLiteral("Bo"));
        QVERIFY(!app->data->UniQuery1->isOpen());   // typing alone runs nothing
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->text(), QString());
        QTest::mouseClick(box, Qt::LeftButton);   // also when it has the focus
        // Because the click emptied the box, Enter searches for "An"; had the old text stayed, it
        // would search for both typed texts together and find nobody.
        QTest::keyClicks(box, QStringLiteral("An"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(names(*app), QStringList{u"Anna"_s});

        // The magnifier runs the search as Enter does.
        auto *magnifier = app->window->findChild<QToolButton *>(QStringLiteral("Search"));
        // The button is looked up by its object name, and it has to be enabled, since a click on a
        // disabled button has no effect.
        QVERIFY(magnifier && magnifier->isEnabled());
        QCOMPARE(magnifier->accessibleName(), QStringLiteral("Search"));
        box->setText(QStringLiteral("Bo"));
        magnifier->click();
        QCOMPARE(names(*app), QStringList{u"Bob"_s});
    }

    // Typing narrows the rows shown at every keystroke, without a statement, by name, phone,
    // e-mail, order id, invoice number or room, whatever the case and accents; the grid's rows
    // stay mapped to the list's cursor.
    void searchAsYouType()
    {
        auto app = loggedIn();
        Database &db = app->db.admin();
        const qlonglong suite = Fixtures::addRoom(db, {.title = u"Suite"_s});
        const qlonglong dbl = Fixtures::addRoom(db, {.title = u"Double"_s});
        // Numbering from 90001 makes the ids known: the four orders below get 90001 to 90004 in
        // the order they are added, so Bob is 90004. It has to be set before the first order is
        // inserted.
        db.execute(u"ALTER TABLE orders AUTO_INCREMENT = 90001"_s);
        Fixtures::addOrder(db,
                           {.roomId = suite,
                            .invoice = 112,
                            .name = u"\u00c9milie Durand"_s,
                            .phone = u"+370 (600) 12-345"_s,
                            .email = u"emilie@mail.test"_s});
        Fixtures::addOrder(db, {.invoice = 7, .name = u"Zo\u00eb O'Brien"_s, .phone = u"555 0101"_s});
        Fixtures::addOrder(db, {.roomId = dbl, .invoice = 120, .name = u"ANNA \u0141ukasz"_s});
        Fixtures::addOrder(
            db, {.invoice = 8, .name = u"Bob"_s, .comment = u"late arrival"_s, .email = u"bob@Example.com"_s});
        // The rows are loaded further down by a statement without dates, so typing does not depend
        // on this window. The Enter at the end does, as it searches the database within the
        // pickers.
        setWindow(*app, QDate(2015, 8, 1), QDate(2015, 8, 1));
        app->window->show();
        app->data->UniQuery20->openWith(u"SELECT * FROM room WHERE hotel_id = 42"_s);   // as LOGIN leaves it
        app->data->UniQuery1->openWith(u"SELECT * FROM orders WHERE hotel_id = 42 order by invoice"_s);
        OrderGridView *grid = app->window->orderGrid();
        // This watches the model the view itself uses, whose rows come and go with the typed text;
        // a wrong signal while filtering fails the test.
        new QAbstractItemModelTester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     app->window.get());
        QLineEdit *box = app->window->orderList()->searchBox();
        // Reads what the grid shows, row by row, while names() reads everything the dataset holds.
        // The difference between the two is what the typed text hides.
        const auto shown = [grid] {
            QStringList out;
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                out << grid->model()->index(r, OrderGridModel::Customer).data().toString();
            return out;
        };
        // Listed by invoice number, 7, 8, 112 and 120, which is not the order of insertion. The
        // expectations below use these positions.
        const QStringList all = {u"Zo\u00eb O'Brien"_s, u"Bob"_s, u"\u00c9milie Durand"_s, u"ANNA \u0141ukasz"_s};
        QCOMPARE(shown(), all);
        // QTRY_VERIFY keeps the event loop running until the condition holds or the time is up. A
        // plain check would give the idle work no chance to run.
        QTRY_VERIFY(grid->shownRows().keysMade());   // in idle time once the rows are read

        // The count is taken after loading and compared after the last case, so one statement sent
        // by any keystroke in between would show.
        const qint64 statements = app->data->db().counters().statements;
        // Phone numbers are compared by their digits: +370 (600) 12-345 becomes 37060012345, which
        // contains 60012, 600123 and 370600. The last match for "o" does not come from the name:
        // ANNA Łukasz has the room Double.
        const struct
        {
            const char *typed;
            QStringList found;
        } cases[] = {
            {"emilie", {all[2]}},     // accents
            {"\u00c9MI", {all[2]}},   // case and accent in the typed text
            {"zoe o'b", {all[0]}},    // a quote is a letter
            {"lukasz", {all[3]}},     // a letter that does not decompose
            {"anna", {all[3]}},       // case
            {"60012", {all[2]}},      // the phone's digits, however it is written
            {"600 12-3", {all[2]}},
            {"+370 (600)", {all[2]}},
            {"EXAMPLE.com", {all[1]}},         // e-mail
            {"suite", {all[2]}},               // room
            {"120", {all[3]}},                 // invoice number
            {"90004", {all[1]}},               // order id
            {"o", {all[0], all[1], all[3]}},   // Zoë, Bob, Łukasz
            {"xyz", {}},                       // no match
            {"", all},                         // an empty box shows every row
        };
        for (const auto &c : cases) {
            // Each case starts from an empty box, and keyClicks then sends one character at a
            // time, so the rows are narrowed step by step as for a person typing.
            box->clear();
            QTest::keyClicks(box, QString::fromUtf8(c.typed));
            // QVERIFY2 is used so that a failure names the typed text and the rows shown, which a
            // loop over unnamed cases would not reveal.
            QVERIFY2(shown() == c.found, qPrintable(QString::fromUtf8(c.typed) + u": "_s + shown().join(u'|')));
        }
        QCOMPARE(app->data->db().counters().statements, statements);

        // A row changed at this desk is found by what it holds now.
        Dataset &orders = *app->data->UniQuery1;
        orders.setCurrentRow(orders.findRow(u"name"_s, u"Bob"_s));
        // The new name exists only in the dataset, since the change is never posted. Finding it by
        // "rob" shows that the search looks at the edited row and not at a text prepared when the
        // rows were read.
        orders.setValue(u"name"_s, u"Robert"_s);
        QTest::keyClicks(box, u"rob"_s);
        QCOMPARE(shown(), QStringList{u"Robert"_s});
        // Cancelling brings back the name Bob, which the steps below search for and expect.
        orders.cancel();
        box->clear();

        // The cursor follows: a row hidden by the text gives way to the first row shown, and a
        // click or a double-click on a shown row picks its own order.
        QTest::keyClicks(box, u"emilie"_s);
        // The cursor stood on Bob, whom this text hides, so it moves to the only row shown.
        QCOMPARE(app->data->UniQuery1->text(u"name"_s), all[2]);
        box->clear();
        QTest::keyClicks(box, u"o"_s);
        // The cursor was on Émilie, who has no "o" in any searched field, so it moves to the first
        // of the three rows shown.
        QCOMPARE(app->data->UniQuery1->text(u"name"_s), all[0]);
        // This is the grid's second row while "o" narrows the list to Zoë, Bob and ANNA. The point
        // is used again for the double click, so the text must stay unchanged until then.
        const QPoint second = grid->visualRect(grid->model()->index(1, OrderGridModel::Customer)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(app->data->UniQuery1->text(u"name"_s), u"Bob"_s);
        QCOMPARE(grid->currentIndex().row(), 1);
        // Down goes to the next row shown. Émilie lies between Bob and ANNA in the dataset but is
        // hidden, so the cursor has to pass over her.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(app->data->UniQuery1->text(u"name"_s), all[3]);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second);
        // The double click returns from ANNA to Bob and must open his id, 90004, not that of the
        // row with the same number in a different list.
        QCOMPARE(app->window->login().oid, u"90004"_s);
        // The footer counts the three rows shown, not the four the dataset holds.
        QCOMPARE(grid->footer().text(OrderGridModel::Customer), u"3"_s);

        // A row added while a text narrows the list is shown, and current.
        box->clear();
        QTest::keyClicks(box, u"bob"_s);
        click(*app, "cxButton65");
        // Bob matches the text and the new row does not have to: it is shown beside him so that it
        // can be filled in.
        QCOMPARE(grid->model()->rowCount(), 2);
        // Grid rows and dataset rows are numbered differently while a text hides some, so the
        // grid's row is translated by datasetRow before the two are compared.
        QCOMPARE(grid->datasetRow(grid->currentIndex().row()), app->data->UniQuery1->currentRow());
        app->data->UniQuery1->cancel();
        // Cancelling removes the unsaved row, and the text still in the box goes on narrowing the
        // list to Bob.
        QCOMPARE(shown(), QStringList{u"Bob"_s});

        // Clicking into the box empties it and shows every row again; Enter asks the database.
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(shown(), all);
        QTest::keyClicks(box, u"late"_s);   // comments are searched by the database only
        // "late" occurs only in Bob's comment, which typing does not look at, so the grid is empty
        // until Enter.
        QCOMPARE(shown(), QStringList());
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(names(*app), QStringList{u"Bob"_s});
        // The box still holds "late", which matches none of Bob's fields that typing looks at. The
        // rows found by the database must be shown all the same, so the narrowing may not be
        // applied to them again.
        QCOMPARE(shown(), QStringList{u"Bob"_s});
        QCOMPARE(box->text(), u"late"_s);
    }

    void refreshFillsTheCalendarOnlyOnItsPage()
    {
        auto app = loggedIn();
        int fills = 0;
        // The counter takes the place of the calendar's own filling, so the test sees how often a
        // fill is asked for and needs no calendar contents.
        app->window->setCalendarFill([&fills] { ++fills; });
        click(*app, "cxButton13");
        QCOMPARE(fills, 0);
        app->window->pages()->setCurrentIndex(TMainForm::AvailabilityPage);
        click(*app, "cxButton25");
        // Changing the page and pressing one check-in shortcut make a single fill between them.
        QCOMPARE(fills, 1);
        click(*app, "cxButton41");   // departures never touch the calendar
        click(*app, "cxButton43");
        QCOMPARE(fills, 1);

        // A failed statement reaches the error handler, leaves the list closed and fills nothing.
        app->db.exec(QStringLiteral("DROP TABLE orders_service"));
        app->db.exec(QStringLiteral("DROP TABLE orders"));
        // With the table gone, the shortcut's statement fails while the calendar page is still in
        // front, so a fill here could only come from carrying on after the error.
        click(*app, "cxButton13");
        QCOMPARE(fills, 1);
        QVERIFY(!app->data->UniQuery1->isOpen());
        QVERIFY2(app->dialogs.messages.last().contains(QLatin1String("orders")),
                 qPrintable(app->dialogs.messages.last()));
    }
};

QTEST_MAIN(tst_OrderList)
#include "tst_orderlist.moc"
