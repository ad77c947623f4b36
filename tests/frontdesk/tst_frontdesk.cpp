/*
 * Drives the arrivals sheet through the main window, as a user at the desk would, and checks what
 * it shows against what the database holds. init() builds the application and its data anew before
 * each test, and openSheet() then has to run first, because it sets the m_sheet that the helpers
 * and tests read. Tests act on widgets or on the sheet's own calls, then compare lines() or single
 * cells with the expected text and stored() with the expected row. Time comes from the
 * application's fixed clock, so check-outs turn rooms dirty only as far as a test has moved it.
 */
#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "documents/DocumentPreview.h"
#include "frontdesk/ArrivalsWindow.h"
#include "orders/OrderList.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using Fixtures::Order;
using State = Housekeeping::State;

namespace {

// The stays in init() are placed around this day. The clock starts at its noon, which is why
// untouched check-outs are stored as "08-10 12:00".
const QDate kToday(2015, 8, 10);

// The text of a PDF as poppler reads it, every run of white space as one blank.
QString pdfText(const QString &path)
{
    // The "-" sends the text to standard output and -layout keeps the cells of a printed row
    // together. With blanks collapsed, a test can look for a whole run of cells such as "300.00
    // 100.00 200.00 dirty". If the tool cannot start, the result is empty and the searches for
    // expected text fail.
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

}   // namespace

// The front desk's day: the sheet of arrivals, departures and stays in the house with its one
// statement, its printed pages, and the rooms' housekeeping states at one desk and at two.
class tst_FrontDesk : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> m_app;
    // Belongs to the main window and is only borrowed here: null until openSheet() finds it, and
    // null again before cleanup() destroys the window.
    ArrivalsWindow *m_sheet = nullptr;
    // Ids assigned by init(), new for each test because the database is new too.
    qlonglong m_room101 = 0, m_room102 = 0, m_room103 = 0, m_room104 = 0, m_room105 = 0;
    qlonglong m_ann = 0, m_bob = 0, m_cy = 0;
    QTemporaryDir m_work;

    // Fixtures and stored() use this handle, while the application's own statements are counted on
    // m_app->data->db().
    Database &db() { return m_app->db.admin(); }
    qlonglong room(const QString &title) { return Fixtures::addRoom(db(), {.title = title}); }

    // The stored row of a room: state, who and when ("" for no row).
    QString stored(qlonglong roomId)
    {
        const ResultSet rs = db().query(
            db().format(u"SELECT state, changed_by, changed_at FROM room_housekeeping WHERE room_id = ?"_s, {roomId}));
        // No row differs from a row that says clean: room 102 shows "clean" on the sheet, yet
        // gives an empty text here until somebody sets its state.
        if (rs.size() == 0)
            return {};
        // A check-out stores no author, which leaves two blanks in a row, as in "dirty  08-10
        // 12:00". Tests that do not care about the time cut the text at the blanks and keep the
        // first one or two parts.
        return QStringList{rs.value(0, u"state"_s).toString(), rs.value(0, u"changed_by"_s).toString(),
                           rs.value(0, u"changed_at"_s).toDateTime().toString(u"MM-dd hh:mm"_s)}
            .join(u' ');
    }
    // A room title matches only a line without a guest: "104" finds the vacant line, but "101"
    // finds nothing while Ann and Bob stand there. The result is -1 if no line matches, and it
    // holds only until the sheet is loaded again.
    int rowOf(const QString &guestOrRoom)
    {
        for (int r = 0; r < m_sheet->model().rowCount(); ++r)
            if (m_sheet->model().row(r).guest == guestOrRoom
                || (m_sheet->model().row(r).guest.isEmpty() && m_sheet->model().row(r).room == guestOrRoom))
                return r;
        return -1;
    }
    // Empty cells stay visible as neighbouring bars, so a value in the wrong column changes the
    // text: a vacant room reads "104|||Vacant||||||dirty".
    QStringList lines()
    {
        QStringList out;
        const ArrivalsModel &m = m_sheet->model();
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < ArrivalsModel::ColumnCount; ++c)
                cells << m.index(r, c).data().toString();
            out << cells.join(u'|');
        }
        return out;
    }
    // The sheet can be looked up only after the click that opens it, and init() must have set the
    // login and shown the window before.
    void openSheet()
    {
        m_app->window->orderList()->arrivalsButton()->click();
        m_sheet = m_app->window->findChild<ArrivalsWindow *>();
        QVERIFY(m_sheet && m_sheet->isVisible());
    }

private Q_SLOTS:
    // Files written under a relative path land in the temporary directory and vanish with it.
    void initTestCase() { QVERIFY(QDir::setCurrent(m_work.path())); }

    // Runs before each test function and again before each data row, so no room state or clock
    // setting carries over from one to the next.
    void init()
    {
        m_app = std::make_unique<TestApp>(kToday);
        Fixtures::addHotel(db(), {42});
        Fixtures::addHotel(db(), {43});
        // Has to be stored before uHotel reads the row below; the cleaning list prints this time
        // beside the next arrival's date.
        db().execute(u"UPDATE hotel SET checkin_time = '14:00' WHERE hotel_id = 42"_s);
        m_room101 = room(u"101"_s);
        m_room102 = room(u"102"_s);
        m_room103 = room(u"103"_s);
        m_room104 = room(u"104"_s);
        m_room105 = room(u"105"_s);
        // A room of the second property, with an arrival today, shows that the sheet keeps to the
        // property logged in.
        const qlonglong foreign = Fixtures::addRoom(db(), {.hotelId = 43, .title = u"100"_s});
        // 101: one guest leaves today and the next arrives; 102: a stay across the day, its total
        // a FLOAT that its six-digit text would round; 103: a cancelled arrival; 104: left
        // yesterday, next guest tomorrow; 105: left weeks ago.
        m_ann = Fixtures::addOrder(db(),
                                   Order{.roomId = m_room101,
                                         .checkin = {2015, 8, 7},
                                         .checkout = kToday,
                                         .name = u"Ann"_s,
                                         .nights = 3,
                                         .total = 300,
                                         .prepay = 100});
        // Shares room 101 with Ann on the day of the change, so one room yields two lines. Without
        // a prepayment the balance is the full 200.00.
        m_bob = Fixtures::addOrder(db(),
                                   Order{.roomId = m_room101,
                                         .invoice = 2,
                                         .checkin = kToday,
                                         .checkout = {2015, 8, 12},
                                         .name = u"Bob"_s,
                                         .nights = 2,
                                         .total = 200,
                                         .phone = u"+1 555 0101"_s});
        // The balance must be 12345.67 - 345.67 = 12000.00. Rounded to six digits the total would
        // be 12345.7 and the balance 12000.03.
        m_cy = Fixtures::addOrder(db(),
                                  Order{.roomId = m_room102,
                                        .invoice = 3,
                                        .checkin = {2015, 8, 5},
                                        .checkout = {2015, 8, 15},
                                        .name = u"Cy"_s,
                                        .status = u"Approved"_s,
                                        .nights = 10,
                                        .total = 12345.67,
                                        .prepay = 345.67});
        Fixtures::addOrder(db(),
                           Order{.roomId = m_room103,
                                 .invoice = 4,
                                 .checkin = kToday,
                                 .checkout = {2015, 8, 11},
                                 .name = u"Dee"_s,
                                 .status = u"Canceled"_s});
        // This check-out alone makes room 104 dirty, and with nobody in it today the room gets a
        // vacant line.
        Fixtures::addOrder(db(),
                           Order{.roomId = m_room104,
                                 .invoice = 5,
                                 .checkin = {2015, 8, 8},
                                 .checkout = {2015, 8, 9},
                                 .name = u"Fay"_s});
        // Gives room 104 a next arrival one day after Bob's in 101, which fixes the order of the
        // cleaning list.
        Fixtures::addOrder(db(),
                           Order{.roomId = m_room104,
                                 .invoice = 6,
                                 .checkin = {2015, 8, 11},
                                 .checkout = {2015, 8, 13},
                                 .name = u"Eve"_s});
        Fixtures::addOrder(db(),
                           Order{.roomId = m_room105,
                                 .invoice = 7,
                                 .checkin = {2015, 7, 1},
                                 .checkout = {2015, 7, 3},
                                 .name = u"Gus"_s});
        Fixtures::addOrder(db(), Order{.hotelId = 43, .roomId = foreign, .checkin = kToday, .name = u"Other"_s});

        // Stands in for a login: hid selects the property, and the e-mail address is what staff
        // changes are stored under in changed_by.
        m_app->window->login().hid = u"42"_s;
        m_app->window->emailEdit()->setText(u"desk@hotel.test"_s);
        m_app->data->uHotel->openWith(u"SELECT * FROM hotel WHERE hotel_id = 42"_s);   // as LOGIN leaves it
        m_app->window->showLoggedInLook();
        m_app->window->show();
    }
    void cleanup()
    {
        // Objects handed to deleteLater() are destroyed now, while the application they refer to
        // still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sheet = nullptr;
        m_app.reset();
    }

    // Every kind of line, by room, in one statement and one round trip; a double-click opens the
    // stay in the order editor.
    void sheetOfADay()
    {
        openSheet();
        for (int run = 0; run < 2; ++run) {   // the check-outs' write goes with the select every time
            // Copies taken around the reload, so the statements of opening the sheet are left out
            // of the difference.
            const Database::Counters before = m_app->data->db().counters();
            m_sheet->reload();
            const Database::Counters after = m_app->data->db().counters();
            QCOMPARE(after.statements - before.statements, 1);
            QCOMPARE(after.roundTrips - before.roundTrips, 1);
        }
        QCOMPARE(m_sheet->dateBox()->date(), kToday);
        QCOMPARE(m_sheet->dateBox()->accessibleName(), u"Date:"_s);

        // Within a room the departure comes before the arrival. Rooms 103 and 105 have no line,
        // since neither has a live stay on this day or a dirty state.
        const QStringList expected = {
            u"101|Ann||Departure|3|New|300.00|100.00|200.00|dirty"_s,
            u"101|Bob|+1 555 0101|Arrival|2|New|200.00|0.00|200.00|dirty"_s,
            u"102|Cy||In house|10|Approved|12345.67|345.67|12000.00|clean"_s,
            u"104|||Vacant||||||dirty"_s,   // left yesterday, nobody in the house
        };
        QCOMPARE(lines(), expected);
        // Rooms to clean are counted once each: 101 is dirty on two lines but adds one, and 104
        // makes it two.
        QCOMPARE(m_sheet->summary()->text(), u"1 arrival(s), 1 departure(s), 1 in house, 2 room(s) to clean"_s);

        // Another day from the date box: Bob and Cy in the house, Eve arrives in 104.
        m_sheet->dateBox()->setDate({2015, 8, 11});
        // Changing the date is enough to load the day. Room 104 keeps one line: Eve's arrival
        // takes the place of the vacant one.
        QCOMPARE(lines().size(), 3);
        QVERIFY(lines().at(2).startsWith(u"104|Eve||Arrival"_s));

        m_sheet->dateBox()->setDate(kToday);
        QTableView *grid = m_sheet->grid();
        // Looked up after the return to today, because rows belong to the loaded day: Bob is in
        // row 1 now and was in row 0 on the 11th.
        const QModelIndex bob = grid->model()->index(rowOf(u"Bob"_s), ArrivalsModel::Guest);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(bob).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(bob).center());
        QCOMPARE(m_app->window->login().oid, QString::number(m_bob));
        QCOMPARE(m_app->data->UniQuery1->value(u"order_id"_s).toLongLong(), m_bob);
        auto *editor = qobject_cast<QWidget *>(m_app->window->findChild<QObject *>(u"TOrderInfo"_s));
        QVERIFY(editor && editor->isVisible());
    }

    // "Print" and "Cleaning list" through the real preview, exported to PDF and read by poppler.
    void printsTheSheetAndTheCleaningList()
    {
        openSheet();
        QStringList texts;
        // The preview is modal, so click() does not return until it closes. The timer fires inside
        // the preview's own event loop, exports the page and closes it, and must therefore be
        // running before the first click.
        QTimer exporter;
        connect(&exporter, &QTimer::timeout, this, [this, &texts] {
            auto *preview = qobject_cast<DocumentPreview *>(QApplication::activeModalWidget());
            // Ticks that find no open preview do nothing.
            if (!preview)
                return;
            const QString path = m_work.filePath(u"sheet%1.pdf"_s.arg(texts.size()));
            preview->exportPdf(path);
            texts << pdfText(path);
            // Ends the modal loop and lets the waiting click() return, so it comes after the
            // export.
            preview->close();
        });
        exporter.start(20);
        m_sheet->findChild<FlatButton *>(u"ArrivalsPrint"_s)->click();
        m_sheet->findChild<FlatButton *>(u"CleaningListButton"_s)->click();
        QCOMPARE(texts.size(), 2);

        const QString &sheet = texts.at(0);
        for (const QString &part : {u"Test Hotel"_s, u"Arrivals and departures 2015-08-10"_s, u"Balance due"_s,
                                    u"Ann"_s, u"Departure"_s, u"300.00 100.00 200.00 dirty"_s, u"Bob +1 555 0101"_s,
                                    u"Cy"_s, u"In house"_s, u"12345.67 345.67 12000.00 clean"_s, u"Vacant"_s})
            QVERIFY2(sheet.contains(part), qPrintable(part + u" in: "_s + sheet));
        QVERIFY(!sheet.contains(u"Dee"_s) && !sheet.contains(u"Other"_s));

        // The dirty rooms, the soonest arrival first, with the property's check-in time.
        const QString &cleaning = texts.at(1);
        QVERIFY2(cleaning.contains(u"Cleaning list 2015-08-10"_s), qPrintable(cleaning));
        // Bob is the next guest of 101 today and Eve that of 104 tomorrow. A missing entry gives
        // -1, which fails the comparison below as well.
        const qsizetype at101 = cleaning.indexOf(u"101 2015-08-10 14:00"_s);
        const qsizetype at104 = cleaning.indexOf(u"104 2015-08-11 14:00"_s);
        QVERIFY2(at101 > 0 && at104 > at101, qPrintable(cleaning));
        QVERIFY(!cleaning.contains(u"102"_s) && !cleaning.contains(u"105"_s));
    }

    // A check-out turns its room dirty once; staff set it clean and inspected, each recorded with
    // who and when; past days, cancelled stays and old check-outs turn nothing.
    void housekeepingFollowsCheckOutsAndStaff()
    {
        openSheet();
        FixedClock &clock = m_app->clock;
        // One link of a chain: the action runs, then the stored row of the room must equal the
        // expected text. Each step starts from what the earlier ones left, so their order matters.
        struct Step
        {
            const char *what;
            std::function<void()> action;
            qlonglong room;
            QString expected;
        };
        // Setting a date the box already shows sends no change signal, so reload() is called as
        // well to make sure of a load.
        const auto load = [this](const QDate &day) {
            return [this, day] {
                m_sheet->dateBox()->setDate(day);
                QVERIFY(m_sheet->dateBox()->date() == day);
                m_sheet->reload();
            };
        };
        // The row is looked up when the step runs, not when the list is built, because loads in
        // between can move the lines.
        const auto set = [this](const QString &line, State state) {
            return [this, line, state] { m_sheet->setHousekeeping(rowOf(line), state); };
        };
        const auto at = [&clock](const QDate &day, int hour) {
            return [&clock, day, hour] { clock.set(QDateTime(day, QTime(hour, 0))); };
        };
        // The first five steps have nothing to do, since openSheet() has already loaded the day
        // and turned 101 and 104 dirty. Room 101 then goes from dirty at 12:00 to clean at 15:00
        // and inspected at 16:00, and is dirty again on the 12th, when Bob leaves.
        const QList<Step> steps = {
            {"the day's check-out turns the room dirty", [] {}, m_room101, u"dirty  08-10 12:00"_s},
            {"yesterday's check-out too", [] {}, m_room104, u"dirty  08-10 12:00"_s},
            {"a stay across the day turns nothing", [] {}, m_room102, QString()},
            {"a cancelled stay turns nothing", [] {}, m_room103, QString()},
            {"a check-out weeks ago turns nothing", [] {}, m_room105, QString()},
            {"loading again an hour later changes nothing",
             [&] {
                 // A second write would show as 13:00 in changed_at; the expected time stays
                 // 12:00.
                 at(kToday, 13)();
                 load(kToday)();
             },
             m_room101, u"dirty  08-10 12:00"_s},
            {"set clean with who and when",
             [&] {
                 at(kToday, 15)();
                 set(u"Bob"_s, State::Clean)();
             },
             m_room101, u"clean desk@hotel.test 08-10 15:00"_s},
            {"the day's check-out stays seen", load(kToday), m_room101, u"clean desk@hotel.test 08-10 15:00"_s},
            {"set inspected",
             [&] {
                 at(kToday, 16)();
                 set(u"Bob"_s, State::Inspected)();
             },
             m_room101, u"inspected desk@hotel.test 08-10 16:00"_s},
            {"a later day's sheet turns nothing before its day", load({2015, 8, 12}), m_room101,
             u"inspected desk@hotel.test 08-10 16:00"_s},
            {"on that day, the next check-out turns it dirty again",
             [&] {
                 // The clock must move before the load: the step above loads the same day with the
                 // clock still on the 10th and changes nothing.
                 at({2015, 8, 12}, 9)();
                 load({2015, 8, 12})();
             },
             m_room101, u"dirty  08-12 09:00"_s},
            {"a past day's sheet changes nothing", load(kToday), m_room101, u"dirty  08-12 09:00"_s},
            {"a vacant room is set from its own line", [&] { set(u"104"_s, State::Clean)(); }, m_room104,
             u"clean desk@hotel.test 08-12 09:00"_s},
        };
        for (const Step &step : steps) {
            step.action();
            // Checked before the row, so that a message shown to the user is reported as the
            // reason for a failure.
            QVERIFY2(m_app->dialogs.messages.isEmpty(), qPrintable(m_app->dialogs.messages.join(u'|')));
            const QString row = stored(step.room);
            QVERIFY2(row == step.expected, qPrintable(u"%1: %2"_s.arg(QLatin1String(step.what), row)));
        }
        // The sheet shows what was stored, with its author; a clean room without a stay leaves the sheet.
        const QModelIndex cell = m_sheet->model().index(rowOf(u"104"_s), ArrivalsModel::HousekeepingColumn);
        QCOMPARE(cell.data().toString(), u"clean"_s);
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), u"Set clean by desk@hotel.test, 2015-08-12 09:00"_s);
        // Setting a state changes the line in place; only a new load drops room 104, now clean and
        // without a stay on this day.
        load(kToday)();
        QCOMPARE(rowOf(u"104"_s), -1);
        // The sheet of the 10th shows the room's present state, dirty since the 12th, not the one
        // it had on that day. Without an author the tip names the check-out instead.
        QCOMPARE(m_sheet->model().index(rowOf(u"Bob"_s), ArrivalsModel::HousekeepingColumn).data(Qt::ToolTipRole),
                 QVariant(u"Dirty since a check-out, 2015-08-12 09:00"_s));
    }

    // The drop-down of the housekeeping cell and the right-click menu set the state too.
    void dropDownAndMenu()
    {
        openSheet();
        QTableView *grid = m_sheet->grid();
        const QModelIndex cell = grid->model()->index(rowOf(u"Cy"_s), ArrivalsModel::HousekeepingColumn);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto *box = grid->findChild<QComboBox *>(u"HousekeepingBox"_s);
        QVERIFY(box);
        QCOMPARE(box->currentText(), u"clean"_s);
        QCOMPARE(box->accessibleName(), u"Housekeeping"_s);
        box->setCurrentIndex(box->findText(u"inspected"_s));
        // QComboBox sends activated() only for a choice made by the user, not for
        // setCurrentIndex(), so the test sends it itself.
        Q_EMIT box->activated(box->currentIndex());
        QCOMPARE(stored(m_room102).section(u' ', 0, 1), u"inspected desk@hotel.test"_s);
        QCOMPARE(cell.data().toString(), u"inspected"_s);

        // The menu is built without being shown, so its actions can be triggered without a modal
        // loop. Ann's check-out has left the room dirty, hence the checked entry.
        QMenu *menu = m_sheet->housekeepingMenu(rowOf(u"Ann"_s));
        QCOMPARE(menu->actions().size(), 3);
        QVERIFY(menu->findChild<QAction *>(u"Housekeeping_dirty"_s)->isChecked());
        menu->findChild<QAction *>(u"Housekeeping_clean"_s)->trigger();
        QCOMPARE(stored(m_room101).section(u' ', 0, 0), u"clean"_s);
        // Both lines of the room follow.
        QCOMPARE(m_sheet->model().index(rowOf(u"Bob"_s), ArrivalsModel::HousekeepingColumn).data().toString(),
                 u"clean"_s);
    }

    // Two desks on one room: a change is written over the state its desk loaded only; otherwise
    // the user sees the other desk's change and keeps it or writes over it.
    void twoDesksOnOneRoom_data()
    {
        QTest::addColumn<QString>("line");   // 101: stored dirty; 102: never stored (clean)
        // States travel as int, which needs no metatype declaration for the enum.
        QTest::addColumn<int>("theirs");
        QTest::addColumn<int>("mine");
        QTest::addColumn<bool>("keepTheirs");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("asked");
        QTest::newRow("stored, kept theirs")
            << u"Ann"_s << int(State::Clean) << int(State::Inspected) << true << u"clean other@hotel.test"_s << true;
        QTest::newRow("stored, wrote mine") << u"Ann"_s << int(State::Clean) << int(State::Inspected) << false
                                            << u"inspected desk@hotel.test"_s << true;
        // Both desks want the same state, so there is nothing to ask: the other desk's row and
        // author stay, and the prepared answer goes unused.
        QTest::newRow("stored, same state")
            << u"Ann"_s << int(State::Clean) << int(State::Clean) << true << u"clean other@hotel.test"_s << false;
        // This desk loaded no row at all, so the other's change is the room's first row and must
        // be noticed just the same.
        QTest::newRow("first row, kept theirs")
            << u"Cy"_s << int(State::Dirty) << int(State::Inspected) << true << u"dirty other@hotel.test"_s << true;
        QTest::newRow("first row, wrote mine")
            << u"Cy"_s << int(State::Dirty) << int(State::Inspected) << false << u"inspected desk@hotel.test"_s << true;
    }
    void twoDesksOnOneRoom()
    {
        QFETCH(QString, line);
        QFETCH(int, theirs);
        QFETCH(int, mine);
        QFETCH(bool, keepTheirs);
        QFETCH(QString, expected);
        QFETCH(bool, asked);

        // Must come before the other desk's write, so that this desk holds an outdated state when
        // it saves.
        openSheet();   // this desk loads the sheet
        // The other desk, on a connection of its own, loads the room and changes it first.
        Database other(m_app->db.settings());
        other.open();
        FixedClock otherClock(QDateTime(kToday, QTime(12, 30)));
        // Has no answers prepared: the other desk writes over the state it has just loaded and
        // meets no conflict.
        ScriptedDialogs otherDialogs;
        const ArrivalsSheet otherSheet = ArrivalsSheetStore(other, u"42"_s, otherClock).load(kToday);
        const qlonglong roomId = m_sheet->model().row(rowOf(line)).roomId;
        HousekeepingStore(other, u"42"_s, otherClock, otherDialogs, u"other@hotel.test"_s)
            .set(otherSheet.housekeeping(roomId), State(theirs));

        // Queued beforehand, because the question is asked and answered inside setHousekeeping();
        // true keeps the other desk's change.
        m_app->dialogs.answers << keepTheirs;
        m_sheet->setHousekeeping(rowOf(line), State(mine));
        // State and author together tell whose write won, even where both chose the same state.
        QCOMPARE(stored(roomId).section(u' ', 0, 1), expected);
        QCOMPARE(m_app->dialogs.questions.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY2(m_app->dialogs.questions.first().contains(u"by other@hotel.test"_s),
                     qPrintable(m_app->dialogs.questions.first()));
        // The sheet shows what is stored now.
        QCOMPARE(m_sheet->model().index(rowOf(line), ArrivalsModel::HousekeepingColumn).data().toString(),
                 expected.section(u' ', 0, 0));
    }
};

// Widgets need a QApplication, which this macro creates and QTEST_GUILESS_MAIN does not.
QTEST_MAIN(tst_FrontDesk)
#include "tst_frontdesk.moc"
