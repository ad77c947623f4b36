/*
 * Drives the order list through its four toolbar tiles on a fresh database, then compares the
 * list's dataset, the rows really stored and the dialogs that came up. A new order lives as a
 * pending row in the dataset, in state Insert, until SAVE or a further ADD stores it, so many
 * checks tell a pending row from a stored one. Orders seeded before openList() are in the list
 * from the start; one seeded later appears after a re-read.
 */
#include "OrderEditFixture.h"

using namespace Qt::StringLiterals;

// ADD, COPY, REMOVE and SAVE on the order list, clicked on their tiles.
class tst_OrderCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<OrderEditFixture> f;

    // A new order that the data layer accepts, written into the pending row.
    void completeRow(const QDate &checkin)
    {
        // hotel_id is not set here, yet saveStoresTheRowAndKeepsItCurrent() reads 42 back, so
        // storing fills it in. Nights of 2 match the check-out two days on, while price and total
        // are just non-null amounts that no test here compares.
        Dataset &o = f->orders();
        o.setValue(QStringLiteral("room_id"), f->double1);
        o.setValue(QStringLiteral("checkin"), checkin);
        o.setValue(QStringLiteral("checkout"), checkin.addDays(2));
        for (const char *amount : {"price", "nights", "total"})
            o.setValue(QLatin1String(amount), 2);
    }

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test and each data row, so invoice numbering
    // starts afresh. cleanup() destroys the old window and database first; the assignment alone
    // would build the new fixture while the old one still lived.
    void init() { f = std::make_unique<OrderEditFixture>(); }
    void cleanup() { f.reset(); }

    void tilesLook()
    {
        const QStringList names = {u"cxButton65"_s, u"cxButton66"_s, u"cxButton67"_s, u"cxButton68"_s};
        const QStringList captions = {u"ADD"_s, u"COPY"_s, u"REMOVE"_s, u"SAVE"_s};
        for (int i = 0; i < names.size(); ++i) {
            FlatButton *t = f->tile(qPrintable(names[i]));
            QVERIFY2(t, qPrintable(names[i]));
            QCOMPARE(t->text(), captions[i]);
            QCOMPARE(t->size(), QSize(91, 91));
            // Four tiles of 91 pixels take 364 of the 381 between 570 and 950. right() is x +
            // width - 1, so a tile at 570 ends at 660.
            QVERIFY(t->x() >= 570 && t->geometry().right() <= 950);
            // Doubling keeps the sum whole: centring 91 pixels in 176 needs y = 42.5, and both y =
            // 42 (84 + 91 - 176 = -1) and y = 43 (+1) pass.
            QVERIFY(qAbs(2 * t->y() + t->height() - 176) <= 1);   // centred in the band
            QVERIFY(t->font().bold());
            QCOMPARE(t->font().pixelSize(), 19);
            QCOMPARE(t->idleColor(), i == 3 ? Colors::orange : Colors::darkTeal);
            QCOMPARE(t->hotColor(), Colors::darkTeal);
            QVERIFY(!t->icon().isNull());
        }
        if (qEnvironmentVariableIsSet("VELMOR_SHOTS"))
            f->app.window->toolbarBand()->grab().save(qEnvironmentVariable("VELMOR_SHOTS")
                                                      + QStringLiteral("/toolbar.png"));
        // Side by side, without overlapping.
        for (int i = 1; i < names.size(); ++i)
            QVERIFY(f->tile(qPrintable(names[i - 1]))->geometry().right() < f->tile(qPrintable(names[i]))->x());
    }

    void addTakesTheNextInvoiceNumber_data()
    {
        QTest::addColumn<QList<int>>("invoices");
        QTest::addColumn<int>("expected");
        QList<int> upTo41;
        for (int i = 1; i <= 41; ++i)
            upTo41 << i;
        QTest::newRow("no orders") << QList<int>{} << 1;
        // The next number is the highest plus one, not the count plus one: 42 orders numbered 1 to
        // 41 and 57 give 58, and the gap from 42 to 56 stays open.
        QTest::newRow("1 to 41 and 57") << (QList<int>(upTo41) << 57) << 58;
        QTest::newRow("another property's numbers don't count") << QList<int>{-500} << 1;
    }
    void addTakesTheNextInvoiceNumber()
    {
        QFETCH(QList<int>, invoices);
        QFETCH(int, expected);
        // The sign picks the property: -500 becomes invoice 500 of property 7, which must not
        // raise property 42's next number above 1.
        for (int invoice : invoices)
            Fixtures::addOrder(f->db(),
                               {.hotelId = invoice < 0 ? 7 : 42, .roomId = f->double1, .invoice = qAbs(invoice)});
        f->openList();
        const int before = f->orders().recordCount();

        f->tile("cxButton65")->click();

        Dataset &o = f->orders();
        QCOMPARE(o.recordCount(), before + 1);
        QCOMPARE(o.currentRow(), before);
        QCOMPARE(o.state(), Dataset::State::Insert);
        QCOMPARE(o.value(QStringLiteral("invoice")).toInt(), expected);
        QCOMPARE(o.value(QStringLiteral("prepay")).toDouble(), 0.0);
        QCOMPARE(o.text(QStringLiteral("status")), QStringLiteral("New"));
        // Columns that ADD does not fill must be null, not zero or empty: a null room is what
        // makes the data layer refuse an unfinished order.
        for (const FieldDef &field : o.fields())
            if (!QStringList{u"invoice"_s, u"prepay"_s, u"status"_s}.contains(field.name))
                QVERIFY2(o.isNull(field.name), qPrintable(field.name));
        QVERIFY(f->editor->isVisible());
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    void aSecondAddStoresThePendingRowFirst()
    {
        Fixtures::addOrder(f->db(), {.roomId = f->double1, .invoice = 9});
        f->openList();
        f->tile("cxButton65")->click();
        completeRow(QDate(2015, 8, 5));

        f->tile("cxButton65")->click();

        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders where invoice = 10 and hotel_id = 42"))
                     .toInt(),
                 1);
        // The first pending order was stored as 10, so the next number is 11; the list then holds
        // order 9, order 10 and the new pending row.
        QCOMPARE(f->orders().value(QStringLiteral("invoice")).toInt(), 11);
        QCOMPARE(f->orders().state(), Dataset::State::Insert);
        QCOMPARE(f->orders().recordCount(), 3);
    }

    void aRefusedPendingRowStopsTheNextAdd()
    {
        f->openList();
        f->tile("cxButton65")->click();   // no room, no dates: the data layer refuses it

        f->tile("cxButton65")->click();

        QCOMPARE(f->app.dialogs.messages, QStringList{QStringLiteral("Field 'room_id' must have a value")});
        // The refused row stays as it was, with number 1, and no second row is appended: ADD gives
        // up when storing the pending row fails.
        QCOMPARE(f->orders().recordCount(), 1);
        QCOMPARE(f->orders().value(QStringLiteral("invoice")).toInt(), 1);
        QCOMPARE(f->orders().state(), Dataset::State::Insert);
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders")).toInt(), 0);
    }

    void addOnAClosedListGoesToTheHandler()
    {
        f->tile("cxButton65")->click();
        QCOMPARE(f->app.dialogs.messages.size(), 1);
        QVERIFY(f->app.dialogs.messages.first().contains(QLatin1String("closed dataset")));
        QVERIFY(!f->editor->isVisible());
    }

    void copyTakesExactlyTheGuestColumns()
    {
        Fixtures::addOrder(f->db(),
                           {.roomId = f->double1,
                            .invoice = 4,
                            .name = QStringLiteral("Ona O'Neil"),
                            .status = QStringLiteral("Complete"),
                            .price = 80,
                            .nights = 2,
                            .total = 160,
                            .prepay = 160,
                            .referral = QStringLiteral("Booking"),
                            .referralOrderId = QStringLiteral("BK-1"),
                            .comment = QStringLiteral("Late arrival"),
                            .phone = QStringLiteral("+370 600"),
                            .email = QStringLiteral("ona@test"),
                            .address = QStringLiteral("Vilnius"),
                            .staff = QStringLiteral("Rita"),
                            .rating = 9,
                            .cc = QStringLiteral("4111")});
        f->openList();
        const QStringList guest = {
            u"referral"_s, u"referral_order_id"_s, u"name"_s, u"address"_s, u"phone"_s, u"email"_s, u"comment"_s};
        // Read before the click, because COPY moves the current row to the new order and text()
        // reads the current row.
        QStringList copied;
        for (const QString &c : guest)
            copied << f->orders().text(c);

        f->tile("cxButton66")->click();

        Dataset &o = f->orders();
        QCOMPARE(o.state(), Dataset::State::Insert);
        QCOMPARE(o.currentRow(), 1);
        for (int i = 0; i < guest.size(); ++i)
            QCOMPARE(o.text(guest[i]), copied[i]);
        QCOMPARE(o.value(QStringLiteral("invoice")).toInt(), 5);
        QCOMPARE(o.value(QStringLiteral("prepay")).toDouble(), 0.0);
        QCOMPARE(o.text(QStringLiteral("status")), QStringLiteral("New"));
        // What belongs to the first stay, such as room, dates, amounts, card and rating, must be
        // null in the copy, so it cannot be stored until a room is chosen.
        for (const FieldDef &field : o.fields())
            if (!guest.contains(field.name)
                && !QStringList{u"invoice"_s, u"prepay"_s, u"status"_s}.contains(field.name))
                QVERIFY2(o.isNull(field.name), qPrintable(field.name));
        QVERIFY(!f->editor->isVisible());
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders")).toInt(), 1);
    }

    void removeDeletesTheOrderAndItsExtras()
    {
        const qlonglong gone = Fixtures::addOrder(f->db(), {.roomId = f->double1, .invoice = 1});
        const qlonglong kept =
            Fixtures::addOrder(f->db(), {.roomId = f->double1, .invoice = 2, .checkin = QDate(2015, 8, 9)});
        for (qlonglong order : {gone, gone, kept})
            f->db().execute(
                QStringLiteral("insert into orders_service (order_id, service_id, price) values (%1, 1, 7.5)")
                    .arg(order));
        f->openList();
        // REMOVE works on the current row. The other order checks in later, so check-in order puts
        // this one first, where the list stands after opening.
        QCOMPARE(f->orders().value(QStringLiteral("order_id")).toLongLong(), gone);

        f->tile("cxButton67")->click();

        QVERIFY(f->app.dialogs.questions.isEmpty());
        QCOMPARE(f->orders().recordCount(), 1);
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders where order_id = %1").arg(gone)).toInt(),
                 0);
        // The schema's cascade takes the extras along; the other order keeps its own.
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders_service where order_id = %1").arg(gone))
                     .toInt(),
                 0);
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders_service where order_id = %1").arg(kept))
                     .toInt(),
                 1);
    }

    void removeOfANeverSavedRowSendsNothing()
    {
        Fixtures::addOrder(f->db(), {.roomId = f->double1});
        f->openList();
        f->tile("cxButton66")->click();   // COPY: a new, unsaved row
        const auto before = f->data().db().counters().statements;

        f->tile("cxButton67")->click();

        // Equal statement counts show that an unsaved row is dropped in the dataset alone, without
        // a DELETE sent to the database.
        QCOMPARE(f->data().db().counters().statements, before);
        QCOMPARE(f->orders().recordCount(), 1);
        QCOMPARE(f->orders().state(), Dataset::State::Browse);
        QVERIFY(f->app.dialogs.messages.isEmpty());
    }

    void saveWithNothingPendingOnlyReReads()
    {
        Fixtures::addOrder(f->db(), {.roomId = f->double1, .invoice = 1});
        f->openList();
        Fixtures::addOrder(f->db(), {.roomId = f->double1, .invoice = 2, .checkin = QDate(2015, 8, 7)});   // elsewhere
        f->data().db().resetCounters();

        f->tile("cxButton68")->click();

        // The one statement is the list's own query run again, which also brings in the order
        // stored elsewhere since the list was opened.
        QCOMPARE(f->data().db().counters().statements, 1);
        QCOMPARE(f->orders().recordCount(), 2);
        QCOMPARE(f->orders().sql(), OrderEditFixture::listStatement());
    }

    void saveStoresTheRowAndKeepsItCurrent()
    {
        // The day doubles as the invoice number: the new order gets 20 + 1 = 21, and its check-in
        // on the 12th sorts it between the 10th and the 20th, at row 2.
        for (int day : {2, 10, 20})
            Fixtures::addOrder(f->db(), {.roomId = f->double1, .invoice = day, .checkin = QDate(2015, 8, day)});
        f->openList();
        f->tile("cxButton65")->click();
        completeRow(QDate(2015, 8, 12));

        f->tile("cxButton68")->click();

        Dataset &o = f->orders();
        QCOMPARE(o.state(), Dataset::State::Browse);
        QCOMPARE(o.recordCount(), 4);
        const qlonglong id = o.value(QStringLiteral("order_id")).toLongLong();
        QCOMPARE(o.currentRow(), 2);   // re-read in check-in order, still on the saved order
        QCOMPARE(f->app.db.scalar(QStringLiteral("select hotel_id from orders where order_id = %1").arg(id)).toInt(),
                 42);
        QCOMPARE(f->app.db.scalar(QStringLiteral("select invoice from orders where order_id = %1").arg(id)).toInt(),
                 21);
    }

    void saveOfARowWithoutARoomStaysSilent()
    {
        f->openList();
        f->tile("cxButton65")->click();
        f->editor->hide();
        f->data().db().resetCounters();

        // save() returns false for a row without a room before any statement is sent and without a
        // message; a second ADD on such a row does report the refusal.
        QVERIFY(!f->commands->save());
        f->tile("cxButton68")->click();

        QVERIFY(f->app.dialogs.messages.isEmpty());
        QCOMPARE(f->orders().state(), Dataset::State::Insert);
        QCOMPARE(f->orders().recordCount(), 1);
        QCOMPARE(f->data().db().counters().statements, 0);
        QCOMPARE(f->app.db.scalar(QStringLiteral("select count(*) from orders")).toInt(), 0);
    }
};

// QTEST_MAIN supplies main() with the application object the widgets need. The moc include has to
// follow because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(tst_OrderCommands)
#include "tst_ordercommands.moc"
