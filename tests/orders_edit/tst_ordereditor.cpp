/*
 * Checks the order editor from the user's side: boxes are typed into, rooms chosen from the list
 * and tiles clicked, then the dataset, the database and the recorded dialogs and mails are
 * compared. The boxes show the current row of the order list and write into it, so a change stays
 * pending there until the row is left, posted or saved. The extras have their own dataset, which
 * follows the order id kept in the login state. Order matters in many tests: dates go in before
 * the room, since choosing the room is what prices the stay and looks for conflicts.
 */
#include "OrderEditFixture.h"

#include "orders/CardNumberBox.h"
#include "orders/OrderGridView.h"
#include "orders/OrderHistoryList.h"
#include "orders/Pricing.h"
#include "orders/TOrderInfoServices.h"
#include "ui/PictureButton.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

using namespace Qt::StringLiterals;

// The order editor on the order list's current row: look, binding, rules and the SAVE tile.
class tst_OrderEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<OrderEditFixture> f;

    // Stores an order straight in the database and returns its order_id. A room left at zero
    // becomes the double room, so a test names one only when it matters. The list shows the order
    // after its next read, which openOrder() does itself.
    qlonglong order(Fixtures::Order o)
    {
        if (!o.roomId)
            o.roomId = f->double1;
        return Fixtures::addOrder(f->db(), o);
    }
    // Reads the database and not the dataset, so a pending change does not show here. That is how
    // the tests tell an edit still waiting in the list's row from one already stored.
    QVariant stored(const QString &column, qlonglong orderId)
    {
        return f->app.db.scalar(QStringLiteral("select %1 from orders where order_id = %2").arg(column).arg(orderId));
    }
    // Emits the signal directly instead of sending mouse events, so the connected slots run
    // whatever the picture's position or visibility. The name has to exist in the editor, because
    // the result of box() is dereferenced unchecked.
    void clickPicture(const char *name) { Q_EMIT f->box<PictureButton>(name)->clicked(); }
    // A date box carries its background on the line edit inside it, so the colour is read there;
    // for other boxes the widget's own palette counts.
    QColor baseOf(const char *name)
    {
        QWidget *w = f->box(name);
        if (auto *date = qobject_cast<DateBox *>(w))
            w = date->lineEdit();
        return w->palette().color(QPalette::Base);
    }

private Q_SLOTS:
    void init() { f = std::make_unique<OrderEditFixture>(); }
    void cleanup() { f.reset(); }

    void looksAndPlacement()
    {
        TOrderInfo *e = f->editor;
        // The fixture has built the editor but not shown it, so its size and colours are checked
        // while hidden; showEditor() further down is what brings it up.
        QVERIFY(!e->isVisible());
        QCOMPARE(e->size(), QSize(1235, 521));
        QVERIFY(e->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(e->palette().color(QPalette::Window), Colors::orange);
        auto *title = e->findChild<QLabel *>(QStringLiteral("Title"));
        QCOMPARE(title->text(), QStringLiteral("ORDER INFO"));
        QCOMPARE(title->font().pixelSize(), 19);
        QVERIFY(title->font().bold());
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        for (const char *picture : {"HelpPicture", "MinimisePicture", "ClosePicture"}) {
            auto *p = f->box<PictureButton>(picture);
            QVERIFY(!p->pixmap().isNull());
            QVERIFY(!p->accessibleName().isEmpty());
        }
        // Every box is named by its label.
        const auto labels = e->findChildren<QLabel *>();
        // The label's buddy is what ties it to a box, for keyboard mnemonics and for screen
        // readers. Comparing pointers instead of texts lets a label be reworded without breaking
        // this.
        for (const char *name :
             {"OrderIdBox", "ReferralIdBox", "ReferralBox", "StaffBox",   "RankingBox", "NameBox",
              "AddressBox", "PhoneBox",      "EmailBox",    "StatusBox",  "CheckInBox", "CheckOutBox",
              "TypeBox",    "PriceBox",      "NightsBox",   "TotalBox",   "PayedBox",   "CodeBox",
              "HolderBox",  "CardDateBox",   "Cvv2Box",     "CommentsBox"}) {
            QWidget *box = f->box(name);
            QVERIFY2(box, name);
            QVERIFY2(std::any_of(labels.begin(), labels.end(), [box](QLabel *l) { return l->buddy() == box; }), name);
        }
        QVERIFY(f->box<QLineEdit>("OrderIdBox")->isReadOnly());
        // Gathers the offenders into one list so that a failure names them all at once. Widgets
        // whose names start with qt_ are Qt's own inner parts, such as the button in a scroll
        // area, and are left out.
        QStringList unnamed;
        for (QWidget *w : e->findChildren<QWidget *>())
            if ((qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<PictureButton *>(w))
                && w->accessibleName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                unnamed << w->objectName() + QLatin1Char(':') + QLatin1String(w->metaObject()->className());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
        // These three are looked up by tool tip and size together, so another button with the same
        // hint but a different size does not satisfy the check.
        const auto buttons = e->findChildren<FlatButton *>();
        for (const char *hint : {"Add service", "Remove service", "Save"})
            QVERIFY2(std::any_of(buttons.begin(), buttons.end(),
                                 [hint](FlatButton *b) {
                                     return b->toolTip() == QLatin1String(hint) && b->size() == QSize(64, 64);
                                 }),
                     hint);
        QCOMPARE(f->box<FlatButton>("SaveTile")->size(), QSize(127, 127));
        auto *rooms = f->box<ListBox>("TypeBox");
        // The header of the column the box displays must be the room's name; with the column set
        // to the id, the list would show numbers instead of "Double" and "Single".
        QCOMPARE(rooms->view()->model()->headerData(rooms->modelColumn(), Qt::Horizontal).toString(),
                 QStringLiteral("Name"));
        QCOMPARE(rooms->count(), 2);
        QCOMPARE(rooms->itemText(0), QStringLiteral("Double"));

        // The main window is moved before the editor opens, so the centring below is measured
        // against the window's actual place and not a position both might share by default.
        f->app.window->move(40, 30);
        f->openList();
        e->showEditor();
        QVERIFY(e->isVisible());
        QCOMPARE(e->frameGeometry().center(), f->app.window->frameGeometry().center());
        if (qEnvironmentVariableIsSet("VELMOR_SHOTS"))
            e->grab().save(qEnvironmentVariable("VELMOR_SHOTS") + QStringLiteral("/editor.png"));
    }

    // The card number shows by its last four digits; the full number only after the box's action,
    // which the order's history records first. The history list shows the order's changes,
    // newest first, in the comments' place.
    void cardNumberShownOnlyOnRequest()
    {
        const qlonglong card = order({.invoice = 1, .name = QStringLiteral("Card"), .cc = u"4111111111111111"_s});
        const qlonglong none = order({.invoice = 2, .checkin = QDate(2015, 8, 3), .name = QStringLiteral("None")});
        f->openOrder(card);
        auto *code = f->box<CardNumberBox>("CodeBox");
        QCOMPARE(code->text(), u"**** 1111"_s);
        QVERIFY(code->isReadOnly());
        // Counts the history entries that tell of this card being shown in full. It stays 0 after
        // opening the order, since the masked text reveals nothing, and becomes 1 once the action
        // is triggered.
        const QString shown = u"select count(*) from order_history where action = 'shown' and field = 'cc' "
                              "and order_id = %1"_s.arg(card);
        QCOMPARE(f->app.db.scalar(shown).toInt(), 0);
        code->showAction()->trigger();
        QCOMPARE(f->app.db.scalar(shown).toInt(), 1);
        QCOMPARE(code->text(), u"4111111111111111"_s);
        // The box was read-only while masked; after the action it takes typing, and the new number
        // goes into the order's pending row.
        f->type("CodeBox", u"5555555555554444"_s);
        // Posting stores the number in full, but the box falls back to the masked form at once, so
        // the permission to see the card ends with the change.
        f->orders().post();
        QCOMPARE(stored(u"cc"_s, card).toString(), u"5555555555554444"_s);
        QCOMPARE(code->text(), u"**** 4444"_s);

        auto *history = f->box<OrderHistoryList>("HistoryList");
        QVERIFY(history->isHidden());
        f->box<FlatButton>("HistoryTile")->click();
        // The comments box and the history list take turns in the same place: the tile's first
        // click shows the history and hides the comments, and the second click hides the history
        // again.
        QVERIFY(history->isVisibleTo(f->editor));
        QVERIFY(f->box<QPlainTextEdit>("CommentsBox")->isHidden());
        QCOMPARE(history->topLevelItemCount(), 3);   // added, shown, changed
        // Item 0 is the newest entry, the change of number, and item 1 the showing before it.
        // Columns 3, 4 and 5 hold the field, the old value and the new one; both card values stay
        // masked here too.
        QCOMPARE(history->topLevelItem(0)->text(3), u"cc"_s);
        QCOMPARE(history->topLevelItem(0)->text(4), u"**** 1111"_s);
        QCOMPARE(history->topLevelItem(0)->text(5), u"**** 4444"_s);
        QCOMPARE(history->topLevelItem(1)->text(3), u"cc shown in full"_s);
        if (qEnvironmentVariableIsSet("VELMOR_SHOTS"))
            f->editor->grab().save(qEnvironmentVariable("VELMOR_SHOTS") + QStringLiteral("/editor-history.png"));
        f->box<FlatButton>("HistoryTile")->click();
        QVERIFY(history->isHidden());

        // An order without a card takes a number typed in at once.
        f->orders().setCurrentRow(f->orders().findRow(QStringLiteral("order_id"), none));
        // With no stored number there is nothing to reveal, so the box is editable straight away.
        // Moving the list's row alone switches it; the editor is not reopened.
        QVERIFY(!code->isReadOnly());
        QVERIFY(code->text().isEmpty());
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    void aDoubleClickInTheListOpensTheEditor()
    {
        const qlonglong first = order({.invoice = 1, .name = QStringLiteral("First")});
        const qlonglong second = order({.invoice = 2, .checkin = QDate(2015, 8, 2), .name = QStringLiteral("Second")});
        // The first order gets two extras and the second just one, so the count after the click
        // tells whose extras were loaded.
        f->db().execute(QStringLiteral("insert into orders_service (order_id, service_id, price) values (%1, 1, 7.5), "
                                       "(%1, 1, 7.5), (%2, 2, 12)")
                            .arg(first)
                            .arg(second));
        f->openList();
        // A stale id is planted on purpose. If the double click loaded the extras before moving
        // this id to the clicked order, two rows of the first order would appear instead of one.
        f->login().oid = QString::number(first);   // the order opened before
        OrderGridView *grid = f->app.window->orderGrid();
        QVERIFY(grid);
        const QModelIndex row = grid->model()->index(f->orders().findRow(QStringLiteral("order_id"), second), 0);
        // The emitted signal does not move the grid's current cell by itself, whereas a real
        // double click would, so the row is made current first.
        grid->setCurrentIndex(row);
        Q_EMIT grid->doubleClicked(row);

        QVERIFY(f->editor->isVisible());
        QCOMPARE(f->login().oid, QString::number(second));
        QCOMPARE(f->editor->boxText(u"OrderIdBox"_s), QString::number(second));
        QCOMPARE(f->editor->boxText(u"NameBox"_s), QStringLiteral("Second"));
        // The extras shown are the clicked order's, not those of the order opened before.
        QCOMPARE(f->data().UniQuery5->recordCount(), 1);
        QCOMPARE(f->data().UniQuery5->value(0, QStringLiteral("order_id")).toLongLong(), second);
    }

    void dragsByItsBackground()
    {
        f->editor->showEditor();
        const QPoint before = f->editor->pos();
        // The events go to the editor itself and not to a child, as on its bare background. From
        // (300, 20) to (350, 50) is a shift of 50 right and 30 down, which the window has to
        // follow exactly.
        QTest::mousePress(f->editor, Qt::LeftButton, {}, QPoint(300, 20));
        QTest::mouseMove(f->editor, QPoint(350, 50));
        QTest::mouseRelease(f->editor, Qt::LeftButton, {}, QPoint(350, 50));
        QCOMPARE(f->editor->pos(), before + QPoint(50, 30));
    }

    void focusedBoxTurnsOrange()
    {
        order({.status = QStringLiteral("Canceled")});
        f->openList();
        f->editor->showEditor();
        // Qt gives keyboard focus only to a widget in the active window, so without this wait
        // setFocus() below might not change any colour yet.
        QVERIFY(QTest::qWaitForWindowActive(f->editor));
        // There are three resting colours to return to: peach for the name, white for the staff
        // box, and dark red for the status, because the order is cancelled.
        QCOMPARE(baseOf("NameBox"), Colors::peach);
        QCOMPARE(baseOf("StaffBox"), QColor(Qt::white));
        QCOMPARE(baseOf("StatusBox"), Colors::darkRed);

        for (const char *name : {"NameBox", "CheckInBox", "StatusBox"}) {
            f->box(name)->setFocus();
            QCOMPARE(baseOf(name), Colors::orange);
            QWidget *w = f->box(name);
            if (auto *date = qobject_cast<DateBox *>(w))
                w = date->lineEdit();
            QCOMPARE(w->palette().color(QPalette::Text), QColor(Qt::white));
            if (qEnvironmentVariableIsSet("VELMOR_SHOTS") && QLatin1String(name) == QLatin1String("NameBox"))
                f->editor->grab().save(qEnvironmentVariable("VELMOR_SHOTS") + QStringLiteral("/editor-focus.png"));
        }
        // Moving the focus away must bring back each box's own resting colour. For the status that
        // is the dark red of a cancelled order, not a plain default.
        f->box("StaffBox")->setFocus();
        QCOMPARE(baseOf("NameBox"), Colors::peach);
        QCOMPARE(baseOf("CheckInBox"), Colors::peach);
        QCOMPARE(baseOf("StatusBox"), Colors::darkRed);
        QCOMPARE(baseOf("StaffBox"), Colors::orange);
    }

    void boxesFollowAndWriteTheCurrentRow()
    {
        const qlonglong first = order({.invoice = 1,
                                       .name = QStringLiteral("First"),
                                       .status = QStringLiteral("Complete"),
                                       .price = 80,
                                       .nights = 2,
                                       .total = 160,
                                       .prepay = 160,
                                       .rating = 9});
        const qlonglong second = order({.roomId = f->single,
                                        .invoice = 2,
                                        .checkin = QDate(2015, 8, 3),
                                        .checkout = QDate(2015, 8, 5),
                                        .name = QStringLiteral("Second")});
        // The list is read by openOrder() on the next line, so a value written straight to the
        // database has to be in place before it.
        f->db().execute(QStringLiteral("update orders set cv = '321' where order_id = %1").arg(first));
        f->openOrder(first);

        QCOMPARE(f->editor->boxText(u"OrderIdBox"_s), QString::number(first));
        QCOMPARE(f->editor->boxText(u"NameBox"_s), QStringLiteral("First"));
        QCOMPARE(f->editor->boxText(u"TotalBox"_s), QStringLiteral("160"));
        QCOMPARE(f->editor->boxText(u"CheckInBox"_s), QStringLiteral("2015-08-01"));
        QCOMPARE(f->editor->boxText(u"TypeBox"_s), QStringLiteral("Double"));
        QCOMPARE(f->editor->boxText(u"RankingBox"_s), QStringLiteral("9"));
        QCOMPARE(f->editor->boxText(u"StatusBox"_s), QStringLiteral("Complete"));
        QCOMPARE(f->editor->boxText(u"Cvv2Box"_s), QStringLiteral("321"));

        // Selecting another row in the list shows it; changes go into that row.
        f->orders().setCurrentRow(f->orders().findRow(QStringLiteral("order_id"), second));
        QCOMPARE(f->editor->boxText(u"NameBox"_s), QStringLiteral("Second"));
        QCOMPARE(f->editor->boxText(u"TypeBox"_s), QStringLiteral("Single"));
        // The second order was given no rating, and the box must then be empty rather than keep
        // the 9 of the row shown before.
        QCOMPARE(f->editor->boxText(u"RankingBox"_s), QString());
        f->type("NameBox", QStringLiteral("Renamed"));
        f->type("Cvv2Box", QStringLiteral("999"));
        f->type("CheckOutBox", QStringLiteral("2015-08-06"));
        auto *ranking = f->box<QComboBox>("RankingBox");
        // setCurrentIndex() from code does not emit activated(), which QComboBox keeps for a
        // choice by the user, so the signal is sent by hand. Index 6 is the seventh entry, and the
        // stored rating is 7.
        ranking->setCurrentIndex(6);
        Q_EMIT ranking->activated(6);
        // Four boxes have changed by now and the row is still only pending; nothing reaches the
        // database until the list moves to another row.
        QCOMPARE(f->orders().state(), Dataset::State::Edit);
        QCOMPARE(f->orders().text(QStringLiteral("name")), QStringLiteral("Renamed"));

        // Leaving the changed row stores it.
        f->orders().setCurrentRow(f->orders().findRow(QStringLiteral("order_id"), first));
        QCOMPARE(stored(QStringLiteral("name"), second).toString(), QStringLiteral("Renamed"));
        QCOMPARE(stored(QStringLiteral("cv"), second).toString(), QStringLiteral("999"));
        QCOMPARE(stored(QStringLiteral("checkout"), second).toDate(), QDate(2015, 8, 6));
        QCOMPARE(stored(QStringLiteral("rating"), second).toInt(), 7);
        QCOMPARE(f->editor->boxText(u"NameBox"_s), QStringLiteral("First"));
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    void aRefusedValueGoesToTheHandler()
    {
        const qlonglong id = order({.nights = 2});
        f->openOrder(id);
        f->type("NightsBox", QStringLiteral("abc"));
        // The conversion fails before the row is touched: the dataset stays in Browse, the box
        // goes back to the stored 2 and the error handler shows the message. A wrong entry
        // therefore leaves nothing pending.
        QCOMPARE(f->app.dialogs.messages,
                 QStringList{QStringLiteral("'abc' is not a valid integer value for field 'nights'")});
        QCOMPARE(f->editor->boxText(u"NightsBox"_s), QStringLiteral("2"));
        QCOMPARE(f->orders().state(), Dataset::State::Browse);
    }

    void showingReloadsTheExtrasAndColoursTheStatus()
    {
        const qlonglong cancelled = order({.invoice = 1, .status = QStringLiteral("Canceled")});
        const qlonglong other = order({.invoice = 2, .checkin = QDate(2015, 8, 2)});
        // Two extras for the cancelled order and one for the other, at 7.5 each: the first footer
        // must read 15.00, and the row count must drop to 1 when the other order is opened.
        for (qlonglong id : {cancelled, cancelled, other})
            f->db().execute(
                QStringLiteral("insert into orders_service (order_id, service_id, price) values (%1, 1, 7.5)").arg(id));
        auto *grid = f->editor->findChild<ServicesGrid *>();

        f->openOrder(cancelled);
        QCOMPARE(f->data().UniQuery5->recordCount(), 2);
        QCOMPARE(grid->footerText(), QStringLiteral("15.00"));
        QCOMPARE(baseOf("StatusBox"), Colors::darkRed);
        // Showing the editor puts the keyboard in this box, whatever had the focus when it was
        // hidden.
        QCOMPARE(f->editor->focusWidget(), f->box("ReferralIdBox"));

        f->editor->hide();
        f->openOrder(other);
        QCOMPARE(f->data().UniQuery5->recordCount(), 1);
        QCOMPARE(baseOf("StatusBox"), QColor(Qt::white));

        // A new order has no extras yet, whatever order was opened before.
        f->editor->hide();
        f->tile("cxButton65")->click();
        QVERIFY(f->editor->isVisible());
        // A pending order has no order_id yet, so the extras must be emptied and not left on those
        // of the order shown last.
        QCOMPARE(f->data().UniQuery5->recordCount(), 0);
        QCOMPARE(grid->footerText(), QStringLiteral("0.00"));

        // A failed reload is ignored and leaves the list empty.
        f->editor->hide();
        // With the table gone the query for the extras must fail. The order itself can still be
        // shown and edited, so the editor opens without a message and the grid has no rows, not
        // the previous order's.
        f->db().execute(QStringLiteral("drop table orders_service"));
        f->openOrder(cancelled);
        QVERIFY(f->editor->isVisible());
        QCOMPARE(grid->view()->model()->rowCount(), 0);
        QVERIFY2(f->app.dialogs.messages.isEmpty(), qPrintable(f->app.dialogs.messages.join(QLatin1Char('|'))));
    }

    void checkoutDefaultsWhenTheCheckInCalendarCloses_data()
    {
        // Dates travel as ISO text so that an empty string can stand for "not set" on the input
        // side as well as in the expected box text.
        QTest::addColumn<QString>("checkin");
        QTest::addColumn<QString>("checkout");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty check-out: the next day") << u"2015-08-01"_s << u""_s << u"2015-08-02"_s;
        QTest::newRow("month end") << u"2015-08-31"_s << u""_s << u"2015-09-01"_s;
        // The rule fills only an empty check-out. One that lies before the check-in is left alone,
        // so the closing calendar never overwrites what the user entered.
        QTest::newRow("a check-out is kept, even before the check-in")
            << u"2015-08-01"_s << u"2015-07-30"_s << u"2015-07-30"_s;
        QTest::newRow("no check-in: nothing") << u""_s << u""_s << u""_s;
    }
    void checkoutDefaultsWhenTheCheckInCalendarCloses()
    {
        QFETCH(QString, checkin);
        QFETCH(QString, checkout);
        QFETCH(QString, expected);
        f->openList();
        f->tile("cxButton65")->click();
        // The check-out has to be there before the calendar closes, because closing is the moment
        // at which the rule looks whether it is empty.
        if (!checkout.isEmpty())
            f->type("CheckOutBox", checkout);
        auto *box = f->box<DateBox>("CheckInBox");
        box->openCalendar();
        QVERIFY(box->isCalendarOpen());
        // Closing without picking still runs the rule, but with no check-in there is no next day
        // to work out. In the other rows pick() closes the calendar itself, as the check after it
        // shows.
        if (checkin.isEmpty())
            box->closeCalendar();
        else
            box->pick(QDate::fromString(checkin, Qt::ISODate));
        QVERIFY(!box->isCalendarOpen());

        QCOMPARE(f->editor->boxText(u"CheckInBox"_s), checkin);
        QCOMPARE(f->editor->boxText(u"CheckOutBox"_s), expected);
        // The default must reach the row and not just the box, or SAVE would store an order
        // without a check-out.
        QCOMPARE(f->orders().text(QStringLiteral("checkout")), expected);
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    void choosingARoomPricesAnOrderWithoutTotal_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("singleRoom");
        QTest::addColumn<QString>("checkout");
        QTest::addColumn<double>("price");
        QTest::addColumn<QVariant>("nights");
        QTest::addColumn<double>("total");
        // The night price is rounded to a whole number before it is multiplied, with halves going
        // to the even neighbour: 45.5 becomes 46, and 3 nights make 138; 44.5 becomes 44 and makes
        // 132. The price column itself keeps the unrounded 45.5 or 44.5.
        QTest::newRow("45.5 a night, 3 nights") << false << false << u"2015-08-04"_s << 45.5 << QVariant(3) << 138.0;
        QTest::newRow("44.5 a night, 3 nights") << false << true << u"2015-08-04"_s << 44.5 << QVariant(3) << 132.0;
        // Without a check-out the nights cannot be counted and stay null, while the total becomes
        // 0 and is not left null.
        QTest::newRow("no check-out") << false << false << u""_s << 45.5 << QVariant() << 0.0;
        // The dates change to nine nights and the room to the single one, yet price 80, 2 nights
        // and total 160 survive: a total already agreed is not worked out again when another room
        // is chosen.
        QTest::newRow("an order with a total keeps its amounts")
            << true << true << u"2015-08-10"_s << 80.0 << QVariant(2) << 160.0;
    }
    void choosingARoomPricesAnOrderWithoutTotal()
    {
        QFETCH(bool, existing);
        QFETCH(bool, singleRoom);
        QFETCH(QString, checkout);
        QFETCH(double, price);
        QFETCH(QVariant, nights);
        QFETCH(double, total);
        if (existing) {
            f->openOrder(order(
                {.checkin = QDate(2015, 9, 1), .checkout = QDate(2015, 9, 3), .price = 80, .nights = 2, .total = 160}));
        } else {
            f->openList();
            f->tile("cxButton65")->click();
        }
        // Both dates are typed before the room, because the price is worked out at the moment of
        // choosing it. An empty check-out is typed as Delete and Enter and leaves the column null.
        f->type("CheckInBox", QStringLiteral("2015-08-01"));
        f->type("CheckOutBox", checkout);
        const qlonglong room = singleRoom ? f->single : f->double1;

        f->chooseRoom(room);

        Dataset &o = f->orders();
        QCOMPARE(o.value(QStringLiteral("room_id")).toLongLong(), room);
        QCOMPARE(f->editor->boxText(u"TypeBox"_s), singleRoom ? QStringLiteral("Single") : QStringLiteral("Double"));
        QCOMPARE(o.value(QStringLiteral("price")).toDouble(), price);
        // Null is compared on its own, since toInt() turns a null into 0 and would hide the
        // difference between no nights and nights not known.
        QCOMPARE(o.value(QStringLiteral("nights")).isNull(), nights.isNull());
        if (!nights.isNull())
            QCOMPARE(o.value(QStringLiteral("nights")).toInt(), nights.toInt());
        QCOMPARE(o.value(QStringLiteral("total")).toDouble(), total);
        QCOMPARE(f->editor->boxText(u"TotalBox"_s), QString::number(total));
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    void theRoomConflictWarns_data()
    {
        QTest::addColumn<QDate>("otherIn");
        QTest::addColumn<QDate>("otherOut");
        QTest::addColumn<QString>("otherStatus");
        QTest::addColumn<int>("otherHotel");
        QTest::addColumn<bool>("otherRoom");
        QTest::addColumn<bool>("warns");
        const QDate jul29(2015, 7, 29), aug1(2015, 8, 1), aug3(2015, 8, 3), aug5(2015, 8, 5);
        // The new stay runs from the 1st to the 3rd and both end days count: a booking that leaves
        // on the 1st or arrives on the 3rd warns, while one that leaves the day before the 1st
        // does not.
        QTest::newRow("checks out on the check-in day") << jul29 << aug1 << u"New"_s << 42 << false << true;
        // Cancelled is the one status in this table that frees the room. A no-show does not, so
        // such an order still blocks its days.
        QTest::newRow("the same stay cancelled") << jul29 << aug1 << u"Canceled"_s << 42 << false << false;
        QTest::newRow("a no-show still counts") << jul29 << aug1 << u"No_show"_s << 42 << false << true;
        QTest::newRow("checks in on the check-out day") << aug3 << aug5 << u"Approved"_s << 42 << false << true;
        QTest::newRow("ends the day before")
            << QDate(2015, 7, 28) << QDate(2015, 7, 31) << u"New"_s << 42 << false << false;
        QTest::newRow("another room") << jul29 << aug1 << u"New"_s << 42 << true << false;
        QTest::newRow("another property") << jul29 << aug1 << u"New"_s << 7 << false << false;
    }
    void theRoomConflictWarns()
    {
        QFETCH(QDate, otherIn);
        QFETCH(QDate, otherOut);
        QFETCH(QString, otherStatus);
        QFETCH(int, otherHotel);
        QFETCH(bool, otherRoom);
        QFETCH(bool, warns);
        // The other booking must be stored before the room is chosen, since that is when the check
        // looks into the database. Its room or property differs in the rows that expect no
        // warning.
        order({.hotelId = otherHotel,
               .roomId = otherRoom ? f->single : f->double1,
               .invoice = 5,
               .checkin = otherIn,
               .checkout = otherOut,
               .status = otherStatus});
        f->openList();
        f->tile("cxButton65")->click();
        f->type("CheckInBox", QStringLiteral("2015-08-01"));
        f->type("CheckOutBox", QStringLiteral("2015-08-03"));

        f->chooseRoom(f->double1);

        QCOMPARE(f->app.dialogs.messages,
                 warns ? QStringList{QStringLiteral("This room already booked - please check availability !")}
                       : QStringList{});
        QCOMPARE(f->orders().value(QStringLiteral("room_id")).toLongLong(), f->double1);   // only a warning
        // The warning does not stop the pricing: 45.5 rounds to 46, and two nights make 92.
        QCOMPARE(f->orders().value(QStringLiteral("total")).toDouble(), 92.0);
    }

    void anOrderDoesNotConflictWithItself()
    {
        const qlonglong id = order({.checkin = QDate(2015, 8, 1), .checkout = QDate(2015, 8, 3)});
        f->openOrder(id);
        // Going by way of the single room makes the second choice a real change back. The stored
        // row still has the double room on the same days, so a check that did not leave out the
        // order's own id would warn here.
        f->chooseRoom(f->single);
        f->chooseRoom(f->double1);
        QVERIFY(f->app.dialogs.messages.isEmpty());
        QCOMPARE(f->orders().value(QStringLiteral("room_id")).toLongLong(), f->double1);
    }

    void aFailingRuleAsksForTheDates()
    {
        f->openList();
        f->tile("cxButton65")->click();
        f->type("CheckInBox", QStringLiteral("2015-08-01"));
        // The two dates are a century apart, 36,524 nights, so the price can be written but the
        // nights cannot.
        f->type("CheckOutBox", QStringLiteral("2115-08-01"));   // more nights than the column holds

        f->chooseRoom(f->double1);

        QCOMPARE(f->app.dialogs.messages, QStringList{QStringLiteral("Please select checkin / checkout dates")});
        // The price goes into the row first, so it stays when writing the nights fails; the total
        // is then never reached. The rule is not all or nothing, and the user gets one message
        // asking for the dates.
        QCOMPARE(f->orders().value(QStringLiteral("price")).toDouble(), 45.5);   // written before the failure
        QVERIFY(f->orders().isNull(QStringLiteral("nights")));
        QVERIFY(f->orders().isNull(QStringLiteral("total")));
    }

    void theSaveTile_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("statusAfter");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<bool>("hides");
        const QString mail = QStringLiteral("guest@test.lt");
        const QString confirmation = QStringLiteral("Do you want to send CONFIRMATION?");
        const QString invoice = QStringLiteral("Do you want to send INVOICE?");
        // Mail goes out on a yes even with nothing paid, but the status moves to Approved only
        // when some money has come in, as the next row shows with 50 of 200.
        QTest::newRow("new, nothing paid, yes: status stays")
            << u"New"_s << 200.0 << 0.0 << mail << true << confirmation << u"New"_s << u"approval"_s << true;
        QTest::newRow("new, part paid, yes: approved")
            << u"New"_s << 200.0 << 50.0 << mail << true << confirmation << u"Approved"_s << u"approval"_s << true;
        QTest::newRow("new, part paid, no")
            << u"New"_s << 200.0 << 50.0 << mail << false << confirmation << u"New"_s << u""_s << true;
        // When the paid amount reaches the total, the invoice is offered in place of the
        // confirmation, and a yes makes the order Complete. A no leaves the status as it was and
        // sends no mail.
        QTest::newRow("approved, paid in full, yes: complete")
            << u"Approved"_s << 200.0 << 200.0 << mail << true << invoice << u"Complete"_s << u"invoice"_s << true;
        QTest::newRow("approved, paid in full, no")
            << u"Approved"_s << 200.0 << 200.0 << mail << false << invoice << u"Approved"_s << u""_s << true;
        QTest::newRow("new, paid in full: the invoice")
            << u"New"_s << 200.0 << 200.0 << mail << true << invoice << u"Complete"_s << u"invoice"_s << true;
        // "Completed" and "Complete" are two different statuses here. A "Completed" order paid in
        // full is still offered the invoice, and after a no it keeps its own spelling.
        QTest::newRow("completed, paid in full, no")
            << u"Completed"_s << 200.0 << 200.0 << mail << false << invoice << u"Completed"_s << u""_s << true;
        QTest::newRow("no e-mail, new: hides")
            << u"New"_s << 200.0 << 0.0 << u""_s << true << u""_s << u"New"_s << u""_s << true;
        // Without an offer the status decides whether the editor closes: New, Approved, Canceled
        // and Complete hide it, while No_show and Completed leave it open.
        QTest::newRow("no e-mail, no-show: stays open")
            << u"No_show"_s << 200.0 << 0.0 << u""_s << true << u""_s << u"No_show"_s << u""_s << false;
        QTest::newRow("cancelled: no offer")
            << u"Canceled"_s << 200.0 << 0.0 << mail << true << u""_s << u"Canceled"_s << u""_s << true;
        QTest::newRow("approved, part paid: no offer")
            << u"Approved"_s << 200.0 << 50.0 << mail << true << u""_s << u"Approved"_s << u""_s << true;
        QTest::newRow("complete: no offer")
            << u"Complete"_s << 200.0 << 0.0 << mail << true << u""_s << u"Complete"_s << u""_s << true;
        QTest::newRow("completed, part paid: no offer, stays open")
            << u"Completed"_s << 200.0 << 50.0 << mail << true << u""_s << u"Completed"_s << u""_s << false;
    }
    void theSaveTile()
    {
        QFETCH(QString, status);
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(QString, email);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QString, statusAfter);
        QFETCH(QString, mail);
        QFETCH(bool, hides);
        const qlonglong id = order({.status = status,
                                    .total = total,
                                    .prepay = paid,
                                    .email = email.isEmpty() ? QVariant() : QVariant(email)});
        f->openOrder(id);
        // Gives the row a pending change, so that SAVE has something to store in the cases where
        // the status stays as it is.
        f->type("NameBox", QStringLiteral("Saved name"));
        QSignalSpy ended(f->editor, &TOrderInfo::saveActionEnded);
        // The answer is queued even for rows that expect no question; the comparison of the
        // questions then catches an offer that should not have been made.
        f->app.dialogs.answers = {yes};
        f->data().db().resetCounters();

        f->box<FlatButton>("SaveTile")->click();

        // The order is stored and the list read once.
        QCOMPARE(f->data().db().counters().statements, 2);
        QCOMPARE(f->app.dialogs.questions, question.isEmpty() ? QStringList{} : QStringList{question});
        if (!question.isEmpty())
            QCOMPARE(f->app.dialogs.icons.first(), Dialogs::Icon::Question);
        QCOMPARE(stored(QStringLiteral("status"), id).toString(), statusAfter);
        QCOMPARE(stored(QStringLiteral("name"), id).toString(), QStringLiteral("Saved name"));
        QCOMPARE(f->mailing.sent, mail.isEmpty() ? QStringList{} : QStringList{mail});
        QCOMPARE(f->editor->isVisible(), !hides);
        // The signal comes once for a stored order, also when the editor stays open. It tells that
        // the save is over, not that the window has closed.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(f->orders().state(), Dataset::State::Browse);
        QCOMPARE(f->orders().value(QStringLiteral("order_id")).toLongLong(), id);
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    // The confirmation's SAVE re-reads the list. An order saved outside what the list selects
    // leaves it and the boxes show another order: nothing is offered for that one, and nothing
    // changes it.
    void theSaveTileStaysWithItsOrder_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("statusAfter");
        QTest::addColumn<QStringList>("mails");
        QTest::newRow("confirmation sent") << true << u"Approved"_s << QStringList{u"approval"_s};
        QTest::newRow("confirmation declined") << false << u"New"_s << QStringList{};
    }
    void theSaveTileStaysWithItsOrder()
    {
        QFETCH(bool, yes);
        QFETCH(QString, statusAfter);
        QFETCH(QStringList, mails);
        // Paid in full with an address: on its own it would be offered the invoice.
        const qlonglong listed = order({.status = QStringLiteral("Approved"),
                                        .total = 200,
                                        .prepay = 200,
                                        .email = QStringLiteral("listed@test.lt")});
        // This narrower list selects a single check-in day, that of the order just stored. The new
        // order will check in a month later, so it drops out of the list on the first re-read
        // after being stored.
        f->orders().openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 and checkin = '2015-08-01'"));
        f->tile("cxButton65")->click();
        f->type("EmailBox", QStringLiteral("guest@test.lt"));
        f->type("CheckInBox", QStringLiteral("2015-09-01"));   // outside what the list selects
        f->type("CheckOutBox", QStringLiteral("2015-09-02"));
        f->chooseRoom(f->single);
        // 10 paid of a total of 44 makes the order part paid, so a yes should both send the
        // approval and set the status to Approved.
        f->type("PayedBox", QStringLiteral("10"));
        // The second yes waits for a question that must not come. Were the listed order offered
        // its invoice, this answer would accept it and turn its status to Complete, which the
        // checks below would show.
        f->app.dialogs.answers = {yes, true};

        f->box<FlatButton>("SaveTile")->click();

        QCOMPARE(f->app.dialogs.questions, QStringList{QStringLiteral("Do you want to send CONFIRMATION?")});
        // The new order can no longer be found through the list, so it is looked up as the highest
        // id; the next check makes sure that this is not the listed order.
        const qlonglong added = f->app.db.scalar(QStringLiteral("select max(order_id) from orders")).toLongLong();
        QVERIFY(added != listed);
        QCOMPARE(stored(QStringLiteral("status"), added).toString(), statusAfter);
        QCOMPARE(stored(QStringLiteral("status"), listed).toString(), QStringLiteral("Approved"));
        QCOMPARE(f->mailing.sent, mails);
        QCOMPARE(f->orders().value(QStringLiteral("order_id")).toLongLong(), listed);   // the list moved on
        QCOMPARE(f->orders().state(), Dataset::State::Browse);
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    void theSaveTileWantsARoom()
    {
        f->openList();
        f->tile("cxButton65")->click();
        f->type("EmailBox", QStringLiteral("guest@test.lt"));
        QSignalSpy ended(f->editor, &TOrderInfo::saveActionEnded);

        f->box<FlatButton>("SaveTile")->click();

        // The editor names the missing room itself, where the list's own SAVE stays silent.
        // Nothing is stored or asked, the editor stays open with the row pending, and the signal
        // is not sent.
        QCOMPARE(f->app.dialogs.messages, QStringList{QStringLiteral("Please select one of your rooms")});
        QVERIFY(f->app.dialogs.questions.isEmpty());
        QVERIFY(f->editor->isVisible());
        QCOMPARE(ended.size(), 0);
        QCOMPARE(f->orders().state(), Dataset::State::Insert);
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders")).toInt(), 0);
    }

    void theSaveTileSurfacesARefusedRow()
    {
        f->openList();
        f->tile("cxButton65")->click();
        f->chooseRoom(f->double1);   // no dates: priced with no nights, total 0
        // Drops whatever choosing the room may have reported, so that the comparison below sees
        // the messages of SAVE alone.
        f->app.dialogs.messages.clear();
        QSignalSpy ended(f->editor, &TOrderInfo::saveActionEnded);

        f->box<FlatButton>("SaveTile")->click();

        QCOMPARE(f->app.dialogs.messages, QStringList{QStringLiteral("Field 'checkin' must have a value")});
        // A refused row is no stored order: an import waiting on it does not go on.
        QCOMPARE(ended.size(), 0);
        // The editor closes although the row was refused, because hiding goes by the status.
        // Nothing typed is lost: the order is still pending in the list, in state Insert.
        QVERIFY(!f->editor->isVisible());   // "New" hides
        QCOMPARE(f->orders().state(), Dataset::State::Insert);
    }

    void theSaveTileAddsANewOrder()
    {
        order({.invoice = 7});
        f->openList();
        f->tile("cxButton65")->click();
        f->type("NameBox", QStringLiteral("New guest"));
        auto *checkin = f->box<DateBox>("CheckInBox");
        checkin->openCalendar();
        // Picking from the calendar also sets the check-out to the 21st, and it has to come before
        // the room: the price needs both dates.
        checkin->pick(QDate(2015, 8, 20));
        f->chooseRoom(f->single);
        f->type("PayedBox", QStringLiteral("10"));

        f->box<FlatButton>("SaveTile")->click();

        QVERIFY(f->app.dialogs.messages.isEmpty());
        QCOMPARE(f->orders().recordCount(), 2);
        const qlonglong id = f->orders().value(QStringLiteral("order_id")).toLongLong();
        QCOMPARE(f->orders().text(QStringLiteral("name")), QStringLiteral("New guest"));
        // The invoice follows the stored 7, and the total is one night at 44.5, rounded to 44. The
        // property's id was not typed anywhere, so it is filled in when the row is stored.
        QCOMPARE(stored(QStringLiteral("invoice"), id).toInt(), 8);
        QCOMPARE(stored(QStringLiteral("checkout"), id).toDate(), QDate(2015, 8, 21));
        QCOMPARE(stored(QStringLiteral("total"), id).toDouble(), 44.0);
        QCOMPARE(stored(QStringLiteral("prepay"), id).toDouble(), 10.0);
        QCOMPARE(stored(QStringLiteral("hotel_id"), id).toInt(), 42);
    }

    // Two managers may book the same room for the same nights on two computers: SAVE checks the
    // stay again when it stores a new order or a changed stay, and warns of an order it had not
    // warned about. The order is stored either way.
    void saveWarnsOfABookingMadeMeanwhile_data()
    {
        QTest::addColumn<QString>("kind");        // "new" order, or an "edit" of a stored one
        QTest::addColumn<QString>("meanwhile");   // another order, stored after the room was chosen
        QTest::addColumn<QString>("change");      // what the edit changes: "name", "checkout", "cancel"
        QTest::addColumn<int>("warnings");
        // The new stay ends on the 4th, the day the other booking begins, and a shared end day
        // counts as a conflict. The booking appears only after the room was chosen, so the warning
        // has to come from SAVE.
        QTest::newRow("new order, the room booked meanwhile") << u"new"_s << u"overlapping"_s << u""_s << 1;
        QTest::newRow("new order, a cancelled booking meanwhile") << u"new"_s << u"cancelled"_s << u""_s << 0;
        QTest::newRow("new order, nothing meanwhile") << u"new"_s << u""_s << u""_s << 0;
        // The single warning expected is the one from choosing the room; SAVE finds the same
        // booking again and must not repeat it.
        QTest::newRow("new order, already warned when the room was chosen") << u"new"_s << u"before"_s << u""_s << 1;
        // The stored stay ends on the 3rd and is clear of the other booking. Moving the check-out
        // to the 5th runs it over the 4th. Changing only the name does not touch the stay, and a
        // cancelled order needs no room, so neither warns.
        QTest::newRow("edit moving the stay onto a booking") << u"edit"_s << u"overlapping"_s << u"checkout"_s << 1;
        QTest::newRow("edit of the name only") << u"edit"_s << u"overlapping"_s << u"name"_s << 0;
        QTest::newRow("edit cancelling the order") << u"edit"_s << u"overlapping"_s << u"cancel"_s << 0;
    }
    void saveWarnsOfABookingMadeMeanwhile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, meanwhile);
        QFETCH(QString, change);
        QFETCH(int, warnings);
        const QString warning = u"This room already booked - please check availability !"_s;
        const Fixtures::Order other{.roomId = f->double1,
                                    .invoice = 90,
                                    .checkin = QDate(2015, 8, 4),
                                    .checkout = QDate(2015, 8, 6),
                                    .name = u"Other manager's guest"_s,
                                    .status = meanwhile == u"cancelled"_s ? u"Canceled"_s : u"New"_s};
        if (meanwhile == u"before"_s)
            order(other);
        qlonglong id = 0;
        if (kind == u"new"_s) {
            f->openList();
            f->tile("cxButton65")->click();
            f->type("CheckInBox", QStringLiteral("2015-08-01"));
            f->type("CheckOutBox", QStringLiteral("2015-08-04"));
            f->chooseRoom(f->double1);
        } else {
            // An edited order does not go through chooseRoom() here, so a warning in these cases
            // can come from SAVE alone.
            id = order({.checkin = QDate(2015, 8, 1), .checkout = QDate(2015, 8, 3)});
            f->openOrder(id);
        }
        if (!meanwhile.isEmpty() && meanwhile != u"before"_s)
            order(other);   // another computer stores its booking now
        if (change == u"checkout"_s)
            f->type("CheckOutBox", QStringLiteral("2015-08-05"));
        else if (change == u"name"_s)
            f->type("NameBox", QStringLiteral("Renamed"));
        else if (change == u"cancel"_s)
            f->type("StatusBox", QStringLiteral("Canceled"));

        f->box<FlatButton>("SaveTile")->click();

        // The first line counts this warning and the second counts all messages; together they
        // rule out other messages beside it.
        QCOMPARE(f->app.dialogs.messages.count(warning), warnings);
        QCOMPARE(f->app.dialogs.messages.size(), warnings);
        QCOMPARE(f->orders().state(), Dataset::State::Browse);   // stored either way
        QCOMPARE(f->app.db.scalar(u"select count(*) from orders where hotel_id = 42"_s).toInt(),
                 meanwhile.isEmpty() ? 1 : 2);
    }

    void theClosePicture_data()
    {
        QTest::addColumn<bool>("newOrder");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("saved");
        QTest::newRow("edited order, yes") << false << true << true << true << true;
        QTest::newRow("edited order, no: stays pending") << false << true << false << true << false;
        QTest::newRow("unchanged order") << false << false << true << false << false;
        // A new order is closed without a question even when something was typed into it. It is
        // not lost, since the row stays pending in the list.
        QTest::newRow("new order from ADD") << true << true << true << false << false;
    }
    void theClosePicture()
    {
        QFETCH(bool, newOrder);
        QFETCH(bool, edit);
        QFETCH(bool, yes);
        QFETCH(bool, asks);
        QFETCH(bool, saved);
        const qlonglong id = order({.name = QStringLiteral("Before")});
        f->openOrder(id);
        // ADD moves the list on to a new row, so what is typed next belongs to that row and the
        // stored order has to keep its name.
        if (newOrder)
            f->tile("cxButton65")->click();
        if (edit)
            f->type("NameBox", QStringLiteral("After"));
        f->app.dialogs.answers = {yes};

        clickPicture("ClosePicture");

        QCOMPARE(f->app.dialogs.questions,
                 asks ? QStringList{QStringLiteral("Do you want to save data?")} : QStringList{});
        if (asks)
            QCOMPARE(f->app.dialogs.icons.first(), Dialogs::Icon::None);
        QVERIFY(!f->editor->isVisible());
        QCOMPARE(stored(QStringLiteral("name"), id).toString(),
                 saved ? QStringLiteral("After") : QStringLiteral("Before"));
        // Answering no closes the window but does not cancel the edit, so leaving the row later
        // can still store it.
        if (edit && !saved)
            QVERIFY(f->orders().isEditing());   // nothing undone
    }

    void theMinimisePictureHidesOnly()
    {
        const qlonglong id = order({.name = QStringLiteral("Before")});
        f->openOrder(id);
        f->type("NameBox", QStringLiteral("After"));
        clickPicture("MinimisePicture");
        QVERIFY(!f->editor->isVisible());
        QVERIFY(f->app.dialogs.questions.isEmpty());
        // Minimising neither asks nor stores: the typed name waits in the row, in state Edit,
        // while the database still has the old one.
        QCOMPARE(f->orders().state(), Dataset::State::Edit);
        QCOMPARE(stored(QStringLiteral("name"), id).toString(), QStringLiteral("Before"));
    }

    void addServiceSavesANewOrderFirst()
    {
        f->openList();
        f->tile("cxButton65")->click();
        f->type("CheckInBox", QStringLiteral("2015-08-01"));
        f->type("CheckOutBox", QStringLiteral("2015-08-02"));
        f->chooseRoom(f->double1);

        f->box<FlatButton>("AddService")->click();

        const qlonglong id = f->orders().value(QStringLiteral("order_id")).toLongLong();
        QVERIFY(id > 0);
        // An extra refers to its order by id, and a pending order has none. The order is therefore
        // stored first, its new id goes into the login state, and only then is a row for the extra
        // opened.
        QCOMPARE(f->login().oid, QString::number(id));
        Dataset &services = *f->data().UniQuery5;
        QCOMPARE(services.state(), Dataset::State::Insert);

        // Choosing the extra in the "Service" cell sets its price.
        auto *grid = f->editor->findChild<ServicesGrid *>();
        QTableView *view = grid->view();
        const QModelIndex cell =
            view->model()->index(services.currentRow(), grid->columnOf(QStringLiteral("service_id")));
        view->setCurrentIndex(cell);
        // Opening the cell creates the list of services as a child of the view, so it can be
        // looked up only after this call.
        view->edit(cell);
        auto *list = view->findChild<ListBox *>(QStringLiteral("ServiceList"));
        QVERIFY(list);
        list->showPopup();
        // The services were read in the order of their first column, and "Parking" was inserted
        // second, so it is expected at row 1.
        list->view()->setCurrentIndex(list->view()->model()->index(1, list->modelColumn()));   // "Parking"
        QTest::keyClick(list->view(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // The price of 12 comes from the chosen service. The footer counts the row although it is
        // still pending.
        QCOMPARE(services.value(QStringLiteral("price")).toDouble(), 12.0);
        QCOMPARE(grid->footerText(), QStringLiteral("12.00"));

        f->box<FlatButton>("SaveService")->click();

        QVERIFY(f->app.dialogs.messages.isEmpty());
        QCOMPARE(
            f->app.db
                .scalar(QStringLiteral("select count(*) from orders_service where order_id = %1 and price = 12 and "
                                       "service_id = (select additional_service_id from additional_service "
                                       "where title = 'Parking')")
                            .arg(id))
                .toInt(),
            1);
    }

    void addServiceFollowsTheSavedOrderOutOfTheList()
    {
        const qlonglong listed = order({});
        f->orders().openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 and checkin = '2015-08-01'"));
        f->tile("cxButton65")->click();
        f->type("CheckInBox", QStringLiteral("2015-09-01"));   // outside what the list selects
        f->type("CheckOutBox", QStringLiteral("2015-09-02"));
        f->chooseRoom(f->single);

        f->box<FlatButton>("AddService")->click();

        const qlonglong added = f->app.db.scalar(QStringLiteral("select max(order_id) from orders")).toLongLong();
        QVERIFY(added != listed);
        // The list and the login state now name different orders. The new extra has to go by the
        // id in the login state; taking it from the list's current row would hang it on the wrong
        // order.
        QCOMPARE(f->orders().value(QStringLiteral("order_id")).toLongLong(), listed);   // the list moved on
        QCOMPARE(f->login().oid, QString::number(added));
        f->data().UniQuery5->setValue(QStringLiteral("price"), 5);
        f->box<FlatButton>("SaveService")->click();
        QCOMPARE(f->app.db.scalar(QStringLiteral("select order_id from orders_service")).toLongLong(), added);
    }

    // An extra needs a stored order to belong to: without one, "Add service" adds nothing (the
    // data layer's error says why), and the services' Save has nothing to store.
    void addServiceWithoutAStoredOrderAddsNothing_data()
    {
        QTest::addColumn<bool>("refusedOrder");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a new order without dates")
            << true << QStringList{QStringLiteral("Field 'checkin' must have a value")};
        QTest::newRow("no order in the list") << false << QStringList{};
    }
    void addServiceWithoutAStoredOrderAddsNothing()
    {
        QFETCH(bool, refusedOrder);
        QFETCH(QStringList, messages);
        // An old id is left behind on purpose. If "Add service" went on after failing to store the
        // order, the extra would be attached to order 77.
        f->login().oid = QStringLiteral("77");   // the order opened last
        f->openList();
        if (refusedOrder) {
            f->tile("cxButton65")->click();
            f->chooseRoom(f->double1);
        } else {
            // The list is empty here, so there is no row to store in the first place, and no
            // message is expected either.
            f->editor->showEditor();
        }
        f->app.dialogs.messages.clear();

        f->box<FlatButton>("AddService")->click();
        // Clicked although no extra was opened, to show that saving with nothing pending neither
        // fails nor stores a row.
        f->box<FlatButton>("SaveService")->click();

        QCOMPARE(f->app.dialogs.messages, messages);
        QCOMPARE(f->login().oid, QStringLiteral("77"));
        QVERIFY(!f->data().UniQuery5->isEditing());
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders_service")).toInt(), 0);
        if (refusedOrder)
            QCOMPARE(f->orders().state(), Dataset::State::Insert);   // the order stays pending
    }

    void removeServiceDeletesExactlyThatRow()
    {
        const qlonglong id = order({});
        // The three extras are alike in service and price, so only their id tells them apart, and
        // a delete that matched on the visible values would take all three.
        for (int i = 0; i < 3; ++i)
            f->db().execute(
                QStringLiteral("insert into orders_service (order_id, service_id, price) values (%1, 1, 7.5)").arg(id));
        // Takes the second id as the lowest plus one, which relies on the three inserts having
        // received consecutive ids.
        const qlonglong removed =
            f->app.db.scalar(QStringLiteral("select min(id) + 1 from orders_service")).toLongLong();
        f->openOrder(id);
        auto *grid = f->editor->findChild<ServicesGrid *>();
        // Selecting a cell in the grid moves the dataset's current row, and that row is what the
        // tile removes.
        grid->view()->setCurrentIndex(grid->view()->model()->index(1, grid->columnOf(QStringLiteral("price"))));
        QCOMPARE(f->data().UniQuery5->currentRow(), 1);

        f->box<FlatButton>("RemoveService")->click();

        QVERIFY(f->app.dialogs.questions.isEmpty());
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders_service")).toInt(), 2);
        QCOMPARE(
            f->app.db.scalar(QStringLiteral("select count(*) from orders_service where id = %1").arg(removed)).toInt(),
            0);
        // Two extras of 7.5 are left, so the footer must have been added up again without the
        // removed row.
        QCOMPARE(grid->footerText(), QStringLiteral("15.00"));
    }

    void sendMailAndHelp_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("address");
        QTest::newRow("address") << u"guest@test.lt"_s << u"mailto:guest@test.lt"_s;
        QTest::newRow("two addresses") << u"a@test.lt,b@test.lt"_s << u"mailto:a@test.lt,b@test.lt"_s;
        // In a mailto link a question mark starts the header fields. Encoded as %3F it stays part
        // of the address text, so nothing after it is read as a field. The comma between two
        // addresses is left alone, as it separates recipients.
        QTest::newRow("no query from the text")
            << u"a@test.lt?attach=/etc/passwd"_s << u"mailto:a@test.lt%3Fattach=/etc/passwd"_s;
    }
    void sendMailAndHelp()
    {
        QFETCH(QString, email);
        QFETCH(QString, address);
        f->openOrder(order({.email = email}));
        clickPicture("SendMail");
        clickPicture("HelpPicture");   // no help site configured: nothing opens
        // Set after the first click on the help picture, so the setting has to be read at the time
        // of the click. The final list has exactly two entries, which shows that the earlier click
        // opened nothing.
        f->app.config.helpSite = QStringLiteral("https://help.test/");
        clickPicture("HelpPicture");
        QCOMPARE(f->app.desktop.opened, (QStringList{address, QStringLiteral("https://help.test/")}));
    }
};

QTEST_MAIN(tst_OrderEditor)
#include "tst_ordereditor.moc"
