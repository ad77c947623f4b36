/*
 * Runs the channel import through the application's own buttons and checks it from outside:
 * dialogs shown, requests received, rows stored and the time kept in `ch_lastimport`. One
 * data-driven test lets whole imports go through and compares the orders they leave; the others
 * stop while an order waits in the editor and then save, close, cancel, drop or complete it. Each
 * builds a fresh fixture, changes the database before `login` where it needs to, and starts the
 * import afterwards. The number of card requests shows how far an import has come, since a
 * booking's card is fetched when its turn comes. `ch_lastimport` moves when an import has gone
 * through to its end and stays put when it is cancelled or its order is dropped.
 */
#include "ChannelFixture.h"

#include "app/ErrorCapture.h"
#include "integrations/BookingImport.h"
#include "orders/TOrderInfoBoxes.h"
#include "settings/ChannelManagerPage.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// The editor's SAVE warns when a stored stay now overlaps another order of the room; bookings
// of the same room and nights imported one after the other meet it.
const QString kBooked = QStringLiteral("This room already booked - please check availability !");

// Brings values of different types to one text, so that an integer 100 and a double 100.0 compare
// equal, and writes NULL as a word to tell it from an empty text.
QString cell(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // Fifteen digits print 150.50 as "150.5" and hide the rounding noise of doubles. The fractions
    // used in these tests, such as 75.25, are exact in binary, so a float column prints the same.
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// One text per row, cells joined by " | ", in the order the query gives; a query needs its own
// ORDER BY for the comparison to be stable.
QStringList rows(Database &db, const QString &sql)
{
    QStringList out;
    const ResultSet rs = db.query(sql);
    for (const QVariantList &row : rs.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cell(v);
        out << cells.join(QLatin1String(" | "));
    }
    return out;
}

// Replaces the whole room part of a booking made by `bookingXml`, its own room included. Both tags
// must be present, which holds for `bookingXml` because it writes them whatever the changes are.
QString withRooms(QString booking, const QString &rooms)
{
    const qsizetype from = booking.indexOf(QLatin1String("<Rooms>"));
    // 8 is the length of "</Rooms>", so the closing tag is cut out too and written again below.
    const qsizetype to = booking.indexOf(QLatin1String("</Rooms>")) + 8;
    return booking.replace(from, to - from, QStringLiteral("<Rooms>") + rooms + QStringLiteral("</Rooms>"));
}

// Reads the room by its title, so the expected rows need no room ids; an order without a room
// gives NULL.
const char *const kRoomTitle = "(select title from room r where r.room_id = orders.room_id) as room";

}   // namespace

// The booking import end to end against the fake channel manager: what each booking becomes,
// the pause until the editor's SAVE, and the ways a waiting import ends.
class tst_BookingImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // `setup` is SQL run before the login, `columns` is what gets selected from the new orders,
    // and an empty `locale` stands for the C locale. The messages are the complete list of dialogs
    // in order, overlap warnings included.
    void bookingsBecomeOrders_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("orders");   // new orders, in the order they were made
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("cards");   // bookings whose card details were fetched
        QTest::addColumn<QString>("locale");

        // Filled by `arg` in turn: invoice, property, then channel order id, name and status
        // together. The stay matches that of `bookingXml`, so an order of property 42 put in room
        // 1 overlaps a standard booking unless it is cancelled.
        const QString order = QStringLiteral(
            "INSERT INTO orders (invoice, hotel_id, room_id, referral_order_id, checkin, checkout, name, price, "
            "nights, "
            "total, prepay, status) VALUES (%1, %2, 1, '%3', '2015-08-01', '2015-08-03', '%4', 50, 2, 100, 0, '%5')");
        // An import that brings nothing still counts as done: the closing message shows zeros and
        // the time of the last import moves on.
        QTest::newRow("no bookings") << QStringList() << bookingList({}) << u"referral_order_id"_s << QStringList()
                                     << QStringList{doneMessage(0)} << QStringList() << u""_s;
        // An answer with another root element ends like an empty list, with zero counts.
        QTest::newRow("no BookingListResponse")
            << QStringList() << QByteArray("<Fault><Text>Denied</Text></Fault>") << u"referral_order_id"_s
            << QStringList() << QStringList{doneMessage(0)} << QStringList() << u""_s;
        // Only the property's own orders count: B-1 is another property's order.
        QTest::newRow("already imported")
            << QStringList{order.arg(57).arg(42).arg(u"A-1"_s, u"Anna Example"_s, u"New"_s),
                           order.arg(3).arg(43).arg(u"B-1"_s, u"Other Guest"_s, u"New"_s),
                           order.arg(58).arg(42).arg(u"D-1"_s, u"Done Already"_s, u"Canceled"_s)}
            << bookingList({bookingXml(u"A-1"_s,
                                       {{u"IsCancellation"_s, u"true"_s},
                                        {u"ChannelRoomType"_s, u"999"_s},
                                        {u"RoomDesc"_s, u"Deluxe"_s}}),
                            bookingXml(u"B-1"_s, {{u"IsCancellation"_s, u"true"_s}}),
                            bookingXml(u"D-1"_s, {{u"IsCancellation"_s, u"true"_s}})})
            << u"referral_order_id, status"_s << QStringList{u"B-1 | Canceled"_s}
            << QStringList{doneMessage(1, 2, 0, 1,
                                       {u"Cancelled at the channel: invoice 57, Anna Example, 2015-08-01"_s})}
            << QStringList{u"A-1"_s, u"B-1"_s, u"D-1"_s} << u""_s;
        // A booking first seen when already cancelled is still stored, with status Canceled, and
        // counts as imported. The count of cancellations is for orders that were there before and
        // not yet cancelled: above, invoice 57 is reported, while D-1, already Canceled, only adds
        // to those already there.
        QTest::newRow("new cancellation")
            << QStringList() << bookingList({bookingXml(u"C-1"_s, {{u"IsCancellation"_s, u"true"_s}})})
            << u"referral_order_id, status"_s << QStringList{u"C-1 | Canceled"_s} << QStringList{doneMessage(1)}
            << QStringList{u"C-1"_s} << u""_s;
        // Checkout is EndDate plus one day: 1 to 3 August gives checkout 4 August and 3 nights,
        // and a booking that starts and ends on 5 August is one night. The stays do not overlap,
        // so no warning comes.
        QTest::newRow("stay")
            << QStringList()
            << bookingList({bookingXml(u"S-1"_s, {{u"StartDate"_s, u"2015-08-01"_s}, {u"EndDate"_s, u"2015-08-03"_s}}),
                            bookingXml(u"S-2"_s, {{u"StartDate"_s, u"2015-08-05"_s}, {u"EndDate"_s, u"2015-08-05"_s}})})
            << u"referral_order_id, checkin, checkout, nights"_s
            << QStringList{u"S-1 | 2015-08-01 | 2015-08-04 | 3"_s, u"S-2 | 2015-08-05 | 2015-08-06 | 1"_s}
            << QStringList{doneMessage(2)} << QStringList{u"S-1"_s, u"S-2"_s} << u""_s;
        // Known codes become names, and case matters: "boo" turns into Booking while "Boo" stays
        // as sent, as does the unknown "exp". All five take the same room and nights, so the
        // second to the fifth each bring the overlap warning.
        QTest::newRow("referral names") << QStringList()
                                        << bookingList({bookingXml(u"R-1"_s, {{u"Channel"_s, u"bnw"_s}}),
                                                        bookingXml(u"R-2"_s, {{u"Channel"_s, u"Boo"_s}}),
                                                        bookingXml(u"R-3"_s, {{u"Channel"_s, u"air"_s}}),
                                                        bookingXml(u"R-4"_s, {{u"Channel"_s, u"exp"_s}}),
                                                        bookingXml(u"R-5"_s, {{u"Channel"_s, u"boo"_s}})})
                                        << u"referral_order_id, referral"_s
                                        << QStringList{u"R-1 | www"_s, u"R-2 | Boo"_s, u"R-3 | Airbnb"_s,
                                                       u"R-4 | exp"_s, u"R-5 | Booking"_s}
                                        << QStringList{kBooked, kBooked, kBooked, kBooked, doneMessage(5)}
                                        << QStringList{u"R-1"_s, u"R-2"_s, u"R-3"_s, u"R-4"_s, u"R-5"_s} << u""_s;
        // In German the point groups thousands, so reading "150.50" by the default locale would
        // not give 150.5.
        QTest::newRow("decimal point whatever the locale")
            << QStringList()
            << bookingList({bookingXml(u"T-1"_s, {{u"TotalPrice"_s, u"150.50"_s}, {u"Price"_s, u"75.25"_s}})})
            << u"referral_order_id, total, price"_s << QStringList{u"T-1 | 150.5 | 75.25"_s}
            << QStringList{doneMessage(1)} << QStringList{u"T-1"_s} << u"de_DE"_s;
        // P-2 lacks what P-1 had, so a value carried over would show up in its row. The space
        // between first and last name stays even without a last name, hence the two spaces after
        // "Anna".
        QTest::newRow("nothing from the booking before")
            << QStringList()
            << bookingList({bookingXml(u"P-1"_s),
                            bookingXml(u"P-2"_s,
                                       {{u"CustomerPhone"_s, QString()},
                                        {u"CustomerEmail"_s, QString()},
                                        {u"CustomerNote"_s, QString()},
                                        {u"CustomerLName"_s, QString()}})})
            << u"referral_order_id, name, phone, email, comment"_s
            << QStringList{u"P-1 | Anna Example | +370 600 00001 | anna@example.test | Late arrival"_s,
                           u"P-2 | Anna  | NULL | NULL | NULL"_s}
            << QStringList{kBooked, doneMessage(2)} << QStringList{u"P-1"_s, u"P-2"_s} << u""_s;
        // Invoices are numbered per property: the 900 of property 43 has no effect, and 42 starts
        // at 1.
        QTest::newRow("first orders of the property")
            << QStringList{order.arg(900).arg(43).arg(u"other"_s, u"Other"_s, u"New"_s)}
            << bookingList({bookingXml(u"I-1"_s), bookingXml(u"I-2"_s)}) << u"referral_order_id, invoice"_s
            << QStringList{u"I-1 | 1"_s, u"I-2 | 2"_s} << QStringList{kBooked, doneMessage(2)}
            << QStringList{u"I-1"_s, u"I-2"_s} << u""_s;
        // The next number is the largest plus one, 58, not the count of orders plus one. The
        // warning comes from the two stored orders, which hold the same room and nights.
        QTest::newRow("after the largest invoice")
            << QStringList{order.arg(41).arg(42).arg(u"x1"_s, u"G"_s, u"New"_s),
                           order.arg(57).arg(42).arg(u"x2"_s, u"G"_s, u"New"_s)}
            << bookingList({bookingXml(u"I-1"_s)}) << u"referral_order_id, invoice"_s << QStringList{u"I-1 | 58"_s}
            << QStringList{kBooked, doneMessage(1)} << QStringList{u"I-1"_s} << u""_s;
        // A booking becomes one order, with the type and price of its first room: 333 leads to
        // "Single" at 40, and the second room is not used.
        QTest::newRow("two rooms: the first")
            << QStringList()
            << bookingList({withRooms(bookingXml(u"M-1"_s),
                                      u"<Room><ChannelRoomType>333</ChannelRoomType><RoomDesc>Single</RoomDesc>"_s
                                      u"<Price>40</Price></Room><Room><ChannelRoomType>111</ChannelRoomType>"_s
                                      u"<RoomDesc>Double</RoomDesc><Price>60</Price></Room>"_s)})
            << QString(u"referral_order_id, %1, price"_s).arg(QLatin1String(kRoomTitle))
            << QStringList{u"M-1 | Single | 40"_s} << QStringList{doneMessage(1)} << QStringList{u"M-1"_s} << u""_s;
        // Read as a LIKE pattern, the type 50%_off'x would also match the decoy 50XYoff'x, which
        // is inserted first. The right room has the type as the second entry of its comma list,
        // and the quote would break a query built without escaping.
        QTest::newRow("room type taken literally")
            << QStringList{u"INSERT INTO room (hotel_id, title, channel_id) VALUES (42, 'Decoy', '50XYoff''x'), "_s
                           u"(42, 'Literal', '7,50%_off''x')"_s}
            << bookingList({bookingXml(u"L-1"_s, {{u"ChannelRoomType"_s, u"50%_off'x"_s}})})
            << QString(u"referral_order_id, %1"_s).arg(QLatin1String(kRoomTitle)) << QStringList{u"L-1 | Literal"_s}
            << QStringList{doneMessage(1)} << QStringList{u"L-1"_s} << u""_s;
        // Three bytes stand before the XML declaration and must not keep it from being parsed; the
        // letters outside ASCII show that the text is read as UTF-8.
        QTest::newRow("byte-order mark") << QStringList()
                                         << QByteArray("\xEF\xBB\xBF")
                + bookingList({bookingXml(u"U-1"_s, {{u"CustomerFName"_s, u"Jūratė"_s}})})
                                         << u"referral_order_id, name"_s << QStringList{u"U-1 | Jūratė Example"_s}
                                         << QStringList{doneMessage(1)} << QStringList{u"U-1"_s} << u""_s;
    }
    void bookingsBecomeOrders()
    {
        QFETCH(QStringList, setup);
        QFETCH(QByteArray, answer);
        QFETCH(QString, columns);
        QFETCH(QStringList, orders);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, cards);
        QFETCH(QString, locale);

        ChannelFixture f;
        // Before the login, so that the order list and the import find these rows in place.
        for (const QString &sql : std::as_const(setup))
            f.app.db.exec(sql);
        f.login();
        Database &db = f.app.db.admin();
        const QStringList before = rows(db, QStringLiteral("SELECT * FROM orders ORDER BY order_id"));
        // Separates old orders from new ones by id; `coalesce` gives 0 for an empty table, so
        // every order then counts as new.
        const qlonglong lastId = db.query(QStringLiteral("SELECT coalesce(max(order_id), 0) AS id FROM orders"))
                                     .value(0, u"id"_s)
                                     .toLongLong();
        f.fake.listAnswer = answer;
        // The default locale belongs to the whole process. It is put back before the first
        // comparison, because a failing QCOMPARE returns at once and would leave it set for the
        // tests that follow.
        const QLocale previous;
        QLocale::setDefault(locale.isEmpty() ? QLocale::c() : QLocale(locale));
        f.importAll();
        QLocale::setDefault(previous);

        QCOMPARE(f.app.dialogs.messages, messages);
        QStringList fetched;
        for (const FakeChannelManager::Request &r : f.fake.cardRequests())
            fetched << r.document.section(QLatin1String("<OrderId>"), 1).section(QLatin1String("</OrderId>"), 0, 0);
        // One card request per booking, in the order of the list, also for bookings that were
        // already imported.
        QCOMPARE(fetched, cards);
        QCOMPARE(
            rows(
                db,
                QStringLiteral("SELECT %1 FROM orders WHERE order_id > %2 ORDER BY order_id").arg(columns).arg(lastId)),
            orders);
        // Orders that were there already are left as they were.
        QCOMPARE(rows(db, QStringLiteral("SELECT * FROM orders WHERE order_id <= %1 ORDER BY order_id").arg(lastId)),
                 before);
        // The next window starts ten minutes before this one's list was asked for.
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:20:00"));
        // Errors the application records rather than shows would end up in this table.
        QVERIFY(f.errorRows().isEmpty());
    }

    // Each row clears one column and leaves the others filled, so a single gap must be enough to
    // stop the import.
    void missingSettingsStopAtTheGate_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("no user id") << u"ch_user_id"_s;
        QTest::newRow("no last import") << u"ch_lastimport"_s;
    }
    void missingSettingsStopAtTheGate()
    {
        QFETCH(QString, column);
        ChannelFixture f;
        f.app.db.exec(QStringLiteral("UPDATE hotel SET %1 = NULL WHERE hotel_id = 42").arg(column));
        f.login();
        f.sync();
        QCOMPARE(f.app.dialogs.messages,
                 QStringList{QStringLiteral("Please contact VELMORDESK to enable channel managment")});
        // Refused before anything is sent: no request arrives, the settings page's log keeps only
        // its heading, and no order is begun.
        QVERIFY(f.fake.requests().isEmpty());
        QCOMPARE(f.settings->channelManager()->Memo1->toPlainText(), QStringLiteral("Server response:"));
        QCOMPARE(f.orders().state(), Dataset::State::Browse);
    }

    // The new order as the import leaves it for the editor: every column the booking gives,
    // and nothing else.
    void newOrderWaitsInTheEditor()
    {
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml(u"F-1"_s)});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        QVERIFY(f.editor()->isVisible());
        Dataset &o = f.orders();
        QCOMPARE(o.state(), Dataset::State::Insert);
        // Checkout and nights are derived from EndDate, 2 August, plus one day. The last four
        // columns come from the fake's default card answer, its month and year joined with a
        // slash.
        const QVariantMap expected{{u"invoice"_s, 1},
                                   {u"hotel_id"_s, 42},
                                   {u"referral"_s, u"Booking"_s},
                                   {u"referral_order_id"_s, u"F-1"_s},
                                   {u"status"_s, u"New"_s},
                                   {u"checkin"_s, QDate(2015, 8, 1)},
                                   {u"checkout"_s, QDate(2015, 8, 3)},
                                   {u"name"_s, u"Anna Example"_s},
                                   {u"address"_s, u"Lithuania"_s},
                                   {u"phone"_s, u"+370 600 00001"_s},
                                   {u"email"_s, u"anna@example.test"_s},
                                   {u"comment"_s, u"Late arrival"_s},
                                   {u"room_id"_s, f.double1},
                                   {u"price"_s, 50.0},
                                   {u"nights"_s, 2},
                                   {u"total"_s, 100.0},
                                   {u"prepay"_s, 0.0},
                                   {u"cc"_s, u"4111111111111111"_s},
                                   {u"ch"_s, u"A Holder"_s},
                                   {u"cd"_s, u"7/2017"_s},
                                   {u"cv"_s, u"123"_s}};
        // Goes through every column of the dataset, not just the expected ones, so a column the
        // import starts to fill fails here until it is listed above.
        for (const FieldDef &field : o.fields()) {
            const QVariant value = o.value(field.name);
            if (expected.contains(field.name))
                QVERIFY2(cell(value) == cell(expected.value(field.name)),
                         qPrintable(field.name + QLatin1String(": ") + cell(value)));
            else
                QVERIFY2(value.isNull(), qPrintable(field.name));
        }
        QCOMPARE(f.editor()->boxText(QStringLiteral("NameBox")), QStringLiteral("Anna Example"));
        // So far the order exists only in the dataset; nothing reaches the table before a save.
        QCOMPARE(f.orderCount(), 0);
        // An error recorded meanwhile starts with the first name of the booking's guest.
        f.app.window->errorCapture().report(u"FlatButton"_s, u"Boom"_s);
        QCOMPARE(f.errorRows(), QStringList{u"Anna: FlatButton Boom"_s});
    }

    // One booking after another: the second is not asked for before the first is saved, and
    // SYNC shows meanwhile that an import waits.
    void theImportWaitsForTheEditorsSave()
    {
        ChannelFixture f;
        f.login();
        // Both bookings take the same room and nights, which is why saving the second one brings
        // the overlap warning at the end.
        f.fake.listAnswer = bookingList({bookingXml(u"W-1"_s), bookingXml(u"W-2"_s, {{u"CustomerFName"_s, u"Ben"_s}})});
        auto *sync = f.button("cxButton71");
        f.sync();
        // One card request means that only W-1 has been taken up.
        QCOMPARE(f.fake.cardRequests().size(), 1);
        QCOMPARE(f.orders().text(QStringLiteral("referral_order_id")), QStringLiteral("W-1"));
        QCOMPARE(sync->text(), QStringLiteral("SYNC\u2026"));
        QVERIFY(!sync->toolTip().isEmpty());

        // Closing the editor without SAVE, or storing the order another way, does not go on.
        f.editor()->closeAction();
        f.button("cxButton68")->click();   // the toolbar's SAVE: the order is stored
        QCoreApplication::processEvents();
        // The order is stored, yet the import still waits: the signal to go on is the editor's
        // SAVE, not the row being posted.
        QCOMPARE(f.orderCount(), 1);
        QCOMPARE(f.fake.cardRequests().size(), 1);
        QVERIFY(f.channel().importWaiting());

        // Opened again on the order that is already stored; SAVE there goes on to W-2 without
        // making a second order of W-1.
        f.editor()->showEditor();
        f.save();
        QCOMPARE(f.fake.cardRequests().size(), 2);
        QCOMPARE(f.orders().state(), Dataset::State::Insert);
        QCOMPARE(f.orders().text(QStringLiteral("name")), QStringLiteral("Ben Example"));
        // With one of two bookings done the time is still the old one, so an import broken off
        // here would ask for both again.
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
        f.save();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.orderCount(), 2);
        // The orders' history names the import as their source; what comes after it does not.
        QCOMPARE(f.app.db.scalar(u"SELECT COUNT(*) FROM order_history WHERE action = 'insert' AND source = 'import'"_s)
                     .toInt(),
                 2);
        // An ordinary edit after the import has ended; its history row must carry no source, so
        // the mark set for the import has to be gone by now.
        f.orders().setText(u"staff"_s, u"Lina"_s);
        f.orders().post();
        QVERIFY(f.app.db.scalar(u"SELECT source FROM order_history WHERE field = 'staff'"_s).isNull());
        QCOMPARE(f.app.dialogs.messages, (QStringList{kBooked, doneMessage(2)}));
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:20:00"));
        QCOMPARE(sync->text(), QStringLiteral("SYNC"));
        QVERIFY(sync->toolTip().isEmpty());
    }

    // SYNC or "Import new orders" while an import waits offers to cancel it and never starts
    // another one; a cancelled import leaves `ch_lastimport` as it was.
    void aSecondImportOffersToCancelTheWaitingOne()
    {
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml(u"X-1"_s), bookingXml(u"X-2"_s)});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        // Taken while the first order waits, as the baseline: an unchanged number later proves
        // that neither a new list nor the card of X-2 was asked for.
        const qsizetype requests = f.fake.requests().size();

        // The answer is queued before the click because the question is asked while the click is
        // being handled; false keeps the import waiting.
        f.app.dialogs.answers << false;
        f.sync();
        QCOMPARE(f.app.dialogs.questions.size(), 1);
        QVERIFY(f.app.dialogs.questions.first().contains(QLatin1String("cancel")));
        QVERIFY(f.channel().importWaiting());
        QCOMPARE(f.fake.requests().size(), requests);

        f.app.dialogs.answers << true;
        // The settings page's button meets the same waiting import as the toolbar's SYNC; this
        // time the answer is yes.
        f.settings->channelManager()->Button1->click();
        QCOMPARE(f.app.dialogs.questions.size(), 2);
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.fake.requests().size(), requests);
        QCOMPARE(f.app.dialogs.messages.size(), 1);
        QVERIFY(f.app.dialogs.messages.first().contains(QLatin1String("cancelled")));
        // The order on screen stays the manager's to save; saving it takes no further booking.
        f.save();
        // Only X-1 is stored. As the last import time has not moved, the next import's window
        // still covers X-2.
        QCOMPARE(f.orderCount(), 1);
        QCOMPARE(f.fake.requests().size(), requests);
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
    }

    // Two ways for the unsaved order to vanish from the dataset: the list is read again, or the
    // order is removed. Either must end the import, since no SAVE could resume it.
    void aDroppedOrderEndsTheImport_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::newRow("list read again (TODAY)") << u"cxButton13"_s;
        QTest::newRow("REMOVE") << u"cxButton67"_s;
    }
    void aDroppedOrderEndsTheImport()
    {
        QFETCH(QString, tile);
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml(u"Y-1"_s), bookingXml(u"Y-2"_s)});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        f.button(qPrintable(tile))->click();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.button("cxButton71")->text(), QStringLiteral("SYNC"));
        // The import has ended by the time the click returns, but the message may come in a later
        // turn of the event loop, so this waits for it.
        QTRY_COMPARE(f.app.dialogs.messages.size(), 1);
        QVERIFY(f.app.dialogs.messages.first().contains(QLatin1String("Y-1")));
        QCOMPARE(f.orderCount(), 0);
        // Y-2 was never taken up.
        QCOMPARE(f.fake.cardRequests().size(), 1);
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));

        // The next import asks for the same bookings again.
        f.sync();
        // With nothing waiting any more, SYNC starts afresh and asks no question.
        QVERIFY(f.channel().importWaiting());
        QCOMPARE(f.orders().text(QStringLiteral("referral_order_id")), QStringLiteral("Y-1"));
        // Each of the two imports sent the list request and then one card request, so of the four
        // the second list request is at 4 - 2 = 2. It equals the first because neither the clock
        // nor `ch_lastimport` has moved.
        QCOMPARE(f.fake.requests().at(f.fake.requests().size() - 2).document, f.fake.requests().at(0).document);
    }

    // A booking whose dates or amounts cannot be read does not stop every import from here on:
    // its order waits in the editor with those columns empty, for the manager to fill in.
    void unreadableValuesAreLeftToTheEditor()
    {
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList(
            {bookingXml(u"V-1"_s, {{u"StartDate"_s, u"soon"_s}, {u"TotalPrice"_s, u"n/a"_s}}), bookingXml(u"V-2"_s)});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        QVERIFY(f.app.dialogs.messages.isEmpty());
        // Nights need both dates, so an unreadable StartDate empties them as well, while the
        // checkout still comes from EndDate.
        for (const char *column : {"checkin", "nights", "total"})
            QVERIFY2(f.orders().isNull(QLatin1String(column)), column);
        QCOMPARE(f.orders().value(QStringLiteral("checkout")).toDate(), QDate(2015, 8, 3));
        // The editor does not let the order through with these columns empty, so the import stays
        // at V-1 and no second card is fetched.
        f.save();
        QVERIFY(f.channel().importWaiting());
        QCOMPARE(f.fake.cardRequests().size(), 1);

        f.orders().setValue(QStringLiteral("checkin"), QDate(2015, 8, 1));
        f.orders().setValue(QStringLiteral("nights"), 2);
        // Differs from the 100 of a standard booking: the value filled in by hand is taken as it
        // is.
        f.orders().setValue(QStringLiteral("total"), 90);
        f.save();
        QCOMPARE(f.orders().text(QStringLiteral("referral_order_id")), QStringLiteral("V-2"));
        f.save();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.orderCount(), 2);
        // A booking completed by hand counts like any other, so the time moves on once both are
        // saved.
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:20:00"));
    }

    // Type 999 is in no room's list; a null type leaves the element out of the booking, and the
    // message then has nothing between "ID :" and the bracket, hence its two spaces.
    void anUnknownRoomIsLeftToTheEditor_data()
    {
        QTest::addColumn<QString>("roomType");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such room type") << u"999"_s << u"Unknown room: Deluxe ID : 999 (1 booking)"_s;
        QTest::newRow("no room type") << QString() << u"Unknown room: Deluxe ID :  (1 booking)"_s;
    }
    // The order is made without a room; the editor says so and its own check asks for one before
    // it saves. The closing message names the room once, with no box per booking on the way.
    void anUnknownRoomIsLeftToTheEditor()
    {
        QFETCH(QString, roomType);
        QFETCH(QString, message);
        ChannelFixture f;
        f.login();
        f.fake.listAnswer =
            bookingList({bookingXml(u"K-1"_s, {{u"ChannelRoomType"_s, roomType}, {u"RoomDesc"_s, u"Deluxe"_s}})});
        f.sync();
        QVERIFY(f.app.dialogs.messages.isEmpty());
        // The import goes as far as the editor in spite of the missing room, and without a dialog;
        // the note in the editor tells of it instead.
        QVERIFY(f.orders().isNull(QStringLiteral("room_id")));
        auto *note = f.editor()->findChild<QLabel *>(QStringLiteral("ImportNote"));
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QLatin1String("Deluxe")), qPrintable(note->text()));
        // Refused by the editor's own check, so the order stays unsaved and the import keeps
        // waiting.
        f.save();
        QCOMPARE(f.app.dialogs.messages.last(), QStringLiteral("Please select one of your rooms"));
        QVERIFY(f.channel().importWaiting());

        auto *list = f.editor()->findChild<ListBox *>(QStringLiteral("TypeBox"));
        list->showPopup();
        QAbstractItemView *view = list->view();
        // The room is picked as a user would, through the open list. The row found in the dataset
        // serves as the row of the list's model, so both must keep the same order.
        view->setCurrentIndex(view->model()->index(f.app.data->UniQuery20->findRow(QStringLiteral("room_id"), f.single),
                                                   list->modelColumn()));
        // Return makes the choice in the list; the event loop then gets a turn before SAVE, so
        // that the choice has reached the order.
        QTest::keyClick(view, Qt::Key_Return);
        QCoreApplication::processEvents();
        f.save();
        QVERIFY(!f.channel().importWaiting());
        // `last` is used because the refusal above is already among the messages. The room's line
        // is indented by two spaces under its heading.
        QCOMPARE(
            f.app.dialogs.messages.last(),
            doneMessage(1, 0, 0, 0,
                        {u"Orders made without a room, to be given one in the order editor:"_s, u"  "_s + message}));
        // The note belongs to the order that lacked a room and must not stay for the next one.
        QVERIFY(note->isHidden());
        QCOMPARE(
            f.app.db.scalar(QStringLiteral("SELECT room_id FROM orders WHERE referral_order_id = 'K-1'")).toLongLong(),
            f.single);
    }
};

// Runs the private slots in the order they are declared, each `_data` slot supplying the rows for
// the test of the same name. The class with Q_OBJECT is defined in a .cpp, so the moc output has
// to be included after it for the program to link.
QTEST_MAIN(tst_BookingImport)
#include "tst_bookingimport.moc"
