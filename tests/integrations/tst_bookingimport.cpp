#include "ChannelFixture.h"

#include "integrations/BookingImport.h"
#include "orders/TOrderInfoBoxes.h"
#include "settings/ChannelManagerPage.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QLocale>

namespace {

const QString kDone = QStringLiteral("Channel synchronization done");

QString cell(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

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

QString withRooms(QString booking, const QString &rooms)
{
    const qsizetype from = booking.indexOf(QLatin1String("<Rooms>"));
    const qsizetype to = booking.indexOf(QLatin1String("</Rooms>")) + 8;
    return booking.replace(from, to - from, QStringLiteral("<Rooms>") + rooms + QStringLiteral("</Rooms>"));
}

const char *const kRoomTitle = "(select title from room r where r.room_id = orders.room_id) as room";

} // namespace

// The booking import end to end against the fake channel manager: what each booking becomes,
// the pause until the editor's SAVE, and the ways a waiting import ends.
class tst_BookingImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bookingsBecomeOrders_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("orders");     // new orders, in the order they were made
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("cards");      // bookings whose card details were fetched
        QTest::addColumn<QString>("locale");

        const QString order = QStringLiteral(
            "INSERT INTO orders (invoice, hotel_id, room_id, referral_order_id, checkin, checkout, name, price, nights, "
            "total, prepay, status) VALUES (%1, %2, 1, '%3', '2015-08-01', '2015-08-03', '%4', 50, 2, 100, 0, '%5')");
        QTest::newRow("no bookings") << QStringList() << bookingList({}) << "referral_order_id" << QStringList()
                                     << QStringList{kDone} << QStringList() << "";
        QTest::newRow("no BookingListResponse") << QStringList() << QByteArray("<Fault><Text>Denied</Text></Fault>")
                                                << "referral_order_id" << QStringList() << QStringList{kDone}
                                                << QStringList() << "";
        QTest::newRow("already imported")
            << QStringList{order.arg(57).arg(42).arg("A-1", "Anna Example", "New"),
                           order.arg(3).arg(43).arg("B-1", "Other Guest", "New"),
                           order.arg(58).arg(42).arg("D-1", "Done Already", "Canceled")}
            << bookingList({bookingXml("A-1", {{"IsCancellation", "true"}, {"ChannelRoomType", "999"}, {"RoomDesc", "Deluxe"}}),
                            bookingXml("B-1", {{"IsCancellation", "true"}}), bookingXml("D-1", {{"IsCancellation", "true"}})})
            << "referral_order_id" << QStringList()
            << QStringList{"Unknown room: Deluxe ID : 999",
                           kDone + "\n\nCancelled at the channel: invoice 57, Anna Example, 2015-08-01"}
            << QStringList{"A-1", "B-1", "D-1"} << "";
        QTest::newRow("new cancellation") << QStringList() << bookingList({bookingXml("C-1", {{"IsCancellation", "true"}})})
                                          << "referral_order_id, status" << QStringList{"C-1 | Canceled"}
                                          << QStringList{kDone} << QStringList{"C-1"} << "";
        QTest::newRow("stay")
            << QStringList()
            << bookingList({bookingXml("S-1", {{"StartDate", "2015-08-01"}, {"EndDate", "2015-08-03"}}),
                            bookingXml("S-2", {{"StartDate", "2015-08-05"}, {"EndDate", "2015-08-05"}})})
            << "referral_order_id, checkin, checkout, nights"
            << QStringList{"S-1 | 2015-08-01 | 2015-08-04 | 3", "S-2 | 2015-08-05 | 2015-08-06 | 1"} << QStringList{kDone}
            << QStringList{"S-1", "S-2"} << "";
        QTest::newRow("referral names")
            << QStringList()
            << bookingList({bookingXml("R-1", {{"Channel", "bnw"}}), bookingXml("R-2", {{"Channel", "Boo"}}),
                            bookingXml("R-3", {{"Channel", "air"}}), bookingXml("R-4", {{"Channel", "exp"}}),
                            bookingXml("R-5", {{"Channel", "boo"}})})
            << "referral_order_id, referral"
            << QStringList{"R-1 | www", "R-2 | Boo", "R-3 | Airbnb", "R-4 | exp", "R-5 | Booking"} << QStringList{kDone}
            << QStringList{"R-1", "R-2", "R-3", "R-4", "R-5"} << "";
        QTest::newRow("decimal point whatever the locale")
            << QStringList() << bookingList({bookingXml("T-1", {{"TotalPrice", "150.50"}, {"Price", "75.25"}})})
            << "referral_order_id, total, price" << QStringList{"T-1 | 150.5 | 75.25"} << QStringList{kDone}
            << QStringList{"T-1"} << "de_DE";
        QTest::newRow("nothing from the booking before")
            << QStringList()
            << bookingList({bookingXml("P-1"), bookingXml("P-2", {{"CustomerPhone", QString()}, {"CustomerEmail", QString()},
                                                                  {"CustomerNote", QString()}, {"CustomerLName", QString()}})})
            << "referral_order_id, name, phone, email, comment"
            << QStringList{"P-1 | Anna Example | +370 600 00001 | anna@example.test | Late arrival", "P-2 | Anna  | NULL | NULL | NULL"}
            << QStringList{kDone} << QStringList{"P-1", "P-2"} << "";
        QTest::newRow("first orders of the property")
            << QStringList{order.arg(900).arg(43).arg("other", "Other", "New")}
            << bookingList({bookingXml("I-1"), bookingXml("I-2")}) << "referral_order_id, invoice"
            << QStringList{"I-1 | 1", "I-2 | 2"} << QStringList{kDone} << QStringList{"I-1", "I-2"} << "";
        QTest::newRow("after the largest invoice")
            << QStringList{order.arg(41).arg(42).arg("x1", "G", "New"), order.arg(57).arg(42).arg("x2", "G", "New")}
            << bookingList({bookingXml("I-1")}) << "referral_order_id, invoice" << QStringList{"I-1 | 58"}
            << QStringList{kDone} << QStringList{"I-1"} << "";
        QTest::newRow("two rooms: the first")
            << QStringList()
            << bookingList({withRooms(bookingXml("M-1"), "<Room><ChannelRoomType>333</ChannelRoomType><RoomDesc>Single</RoomDesc>"
                                                         "<Price>40</Price></Room><Room><ChannelRoomType>111</ChannelRoomType>"
                                                         "<RoomDesc>Double</RoomDesc><Price>60</Price></Room>")})
            << QString("referral_order_id, %1, price").arg(kRoomTitle) << QStringList{"M-1 | Single | 40"}
            << QStringList{kDone} << QStringList{"M-1"} << "";
        QTest::newRow("room type taken literally")
            << QStringList{"INSERT INTO room (hotel_id, title, channel_id) VALUES (42, 'Decoy', '50XYoff''x'), "
                           "(42, 'Literal', '7,50%_off''x')"}
            << bookingList({bookingXml("L-1", {{"ChannelRoomType", "50%_off'x"}})})
            << QString("referral_order_id, %1").arg(kRoomTitle) << QStringList{"L-1 | Literal"} << QStringList{kDone}
            << QStringList{"L-1"} << "";
        QTest::newRow("byte-order mark")
            << QStringList() << QByteArray("\xEF\xBB\xBF") + bookingList({bookingXml("U-1", {{"CustomerFName", "Jūratė"}})})
            << "referral_order_id, name" << QStringList{"U-1 | Jūratė Example"} << QStringList{kDone}
            << QStringList{"U-1"} << "";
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
        for (const QString &sql : std::as_const(setup))
            f.app.db.exec(sql);
        f.login();
        Database &db = f.app.db.admin();
        const QStringList before = rows(db, QStringLiteral("SELECT * FROM orders ORDER BY order_id"));
        const qlonglong lastId = db.query(QStringLiteral("SELECT coalesce(max(order_id), 0) AS id FROM orders")).value(0, "id").toLongLong();
        f.fake.listAnswer = answer;
        const QLocale previous;
        QLocale::setDefault(locale.isEmpty() ? QLocale::c() : QLocale(locale));
        f.importAll();
        QLocale::setDefault(previous);

        QCOMPARE(f.app.dialogs.messages, messages);
        QStringList fetched;
        for (const FakeChannelManager::Request &r : f.fake.cardRequests())
            fetched << r.document.section(QLatin1String("<OrderId>"), 1).section(QLatin1String("</OrderId>"), 0, 0);
        QCOMPARE(fetched, cards);
        QCOMPARE(rows(db, QStringLiteral("SELECT %1 FROM orders WHERE order_id > %2 ORDER BY order_id").arg(columns).arg(lastId)),
                 orders);
        // Orders that were there already are left as they were.
        QCOMPARE(rows(db, QStringLiteral("SELECT * FROM orders WHERE order_id <= %1 ORDER BY order_id").arg(lastId)), before);
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:30:00"));
        QVERIFY(f.errorRows().isEmpty());
    }

    void missingSettingsStopAtTheGate_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("no user id") << "ch_user_id";
        QTest::newRow("no last import") << "ch_lastimport";
    }
    void missingSettingsStopAtTheGate()
    {
        QFETCH(QString, column);
        ChannelFixture f;
        f.app.db.exec(QStringLiteral("UPDATE hotel SET %1 = NULL WHERE hotel_id = 42").arg(column));
        f.login();
        f.sync();
        QCOMPARE(f.app.dialogs.messages, QStringList{QStringLiteral("Please contact VELMORDESK to enable channel managment")});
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
        f.fake.listAnswer = bookingList({bookingXml("F-1")});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        QVERIFY(f.editor()->isVisible());
        QVERIFY(!f.state().lContinue);
        Dataset &o = f.orders();
        QCOMPARE(o.state(), Dataset::State::Insert);
        const QVariantMap expected{{"invoice", 1}, {"hotel_id", 42}, {"referral", "Booking"}, {"referral_order_id", "F-1"},
                                   {"status", "New"}, {"checkin", QDate(2015, 8, 1)}, {"checkout", QDate(2015, 8, 3)},
                                   {"name", "Anna Example"}, {"address", "Lithuania"}, {"phone", "+370 600 00001"},
                                   {"email", "anna@example.test"}, {"comment", "Late arrival"}, {"room_id", f.double1},
                                   {"price", 50.0}, {"nights", 2}, {"total", 100.0}, {"prepay", 0.0},
                                   {"cc", "4111111111111111"}, {"ch", "A Holder"}, {"cd", "7/2017"}, {"cv", "123"}};
        for (const FieldDef &field : o.fields()) {
            const QVariant value = o.value(field.name);
            if (expected.contains(field.name))
                QVERIFY2(cell(value) == cell(expected.value(field.name)), qPrintable(field.name + QLatin1String(": ") + cell(value)));
            else
                QVERIFY2(value.isNull(), qPrintable(field.name));
        }
        QCOMPARE(f.editor()->boxText(QStringLiteral("NameBox")), QStringLiteral("Anna Example"));
        QCOMPARE(f.orderCount(), 0);
    }

    // One booking after another: the second is not asked for before the first is saved, and
    // SYNC shows meanwhile that an import waits.
    void theImportWaitsForTheEditorsSave()
    {
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml("W-1"), bookingXml("W-2", {{"CustomerFName", "Ben"}})});
        auto *sync = f.button("cxButton71");
        f.sync();
        QCOMPARE(f.fake.cardRequests().size(), 1);
        QCOMPARE(f.orders().text(QStringLiteral("referral_order_id")), QStringLiteral("W-1"));
        QCOMPARE(sync->text(), QStringLiteral("SYNC\u2026"));
        QVERIFY(!sync->toolTip().isEmpty());

        // Closing the editor without SAVE, or storing the order another way, does not go on.
        f.editor()->closeAction();
        f.button("cxButton68")->click();   // the toolbar's SAVE: the order is stored
        QCoreApplication::processEvents();
        QCOMPARE(f.orderCount(), 1);
        QCOMPARE(f.fake.cardRequests().size(), 1);
        QVERIFY(f.channel().importWaiting());

        f.editor()->showEditor();
        f.save();
        QCOMPARE(f.fake.cardRequests().size(), 2);
        QCOMPARE(f.orders().state(), Dataset::State::Insert);
        QCOMPARE(f.orders().text(QStringLiteral("name")), QStringLiteral("Ben Example"));
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
        f.save();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.orderCount(), 2);
        QCOMPARE(f.app.dialogs.messages, QStringList{kDone});
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:30:00"));
        QCOMPARE(sync->text(), QStringLiteral("SYNC"));
        QVERIFY(sync->toolTip().isEmpty());
    }

    // SYNC or "Import new orders" while an import waits offers to cancel it and never starts
    // another one; a cancelled import leaves `ch_lastimport` as it was.
    void aSecondImportOffersToCancelTheWaitingOne()
    {
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml("X-1"), bookingXml("X-2")});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        const qsizetype requests = f.fake.requests().size();

        f.app.dialogs.answers << false;
        f.sync();
        QCOMPARE(f.app.dialogs.questions.size(), 1);
        QVERIFY(f.app.dialogs.questions.first().contains(QLatin1String("cancel")));
        QVERIFY(f.channel().importWaiting());
        QCOMPARE(f.fake.requests().size(), requests);

        f.app.dialogs.answers << true;
        f.settings->channelManager()->Button1->click();
        QCOMPARE(f.app.dialogs.questions.size(), 2);
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.fake.requests().size(), requests);
        QCOMPARE(f.app.dialogs.messages.size(), 1);
        QVERIFY(f.app.dialogs.messages.first().contains(QLatin1String("cancelled")));
        // The order on screen stays the manager's to save; saving it takes no further booking.
        f.save();
        QCOMPARE(f.orderCount(), 1);
        QCOMPARE(f.fake.requests().size(), requests);
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
    }

    void aDroppedOrderEndsTheImport_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::newRow("list read again (TODAY)") << "cxButton13";
        QTest::newRow("REMOVE") << "cxButton67";
    }
    void aDroppedOrderEndsTheImport()
    {
        QFETCH(QString, tile);
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml("Y-1"), bookingXml("Y-2")});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        f.button(qPrintable(tile))->click();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.button("cxButton71")->text(), QStringLiteral("SYNC"));
        QTRY_COMPARE(f.app.dialogs.messages.size(), 1);
        QVERIFY(f.app.dialogs.messages.first().contains(QLatin1String("Y-1")));
        QCOMPARE(f.orderCount(), 0);
        QCOMPARE(f.fake.cardRequests().size(), 1);
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));

        // The next import asks for the same bookings again.
        f.sync();
        QVERIFY(f.channel().importWaiting());
        QCOMPARE(f.orders().text(QStringLiteral("referral_order_id")), QStringLiteral("Y-1"));
        QCOMPARE(f.fake.requests().at(f.fake.requests().size() - 2).document, f.fake.requests().at(0).document);
    }

    // A booking whose dates or amounts cannot be read does not stop every import from here on:
    // its order waits in the editor with those columns empty, for the manager to fill in.
    void unreadableValuesAreLeftToTheEditor()
    {
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml("V-1", {{"StartDate", "soon"}, {"TotalPrice", "n/a"}}), bookingXml("V-2")});
        f.sync();
        QVERIFY(f.channel().importWaiting());
        QVERIFY(f.app.dialogs.messages.isEmpty());
        for (const char *column : {"checkin", "nights", "total"})
            QVERIFY2(f.orders().isNull(QLatin1String(column)), column);
        QCOMPARE(f.orders().value(QStringLiteral("checkout")).toDate(), QDate(2015, 8, 3));
        f.save();
        QVERIFY(f.channel().importWaiting());
        QCOMPARE(f.fake.cardRequests().size(), 1);

        f.orders().setValue(QStringLiteral("checkin"), QDate(2015, 8, 1));
        f.orders().setValue(QStringLiteral("nights"), 2);
        f.orders().setValue(QStringLiteral("total"), 90);
        f.save();
        QCOMPARE(f.orders().text(QStringLiteral("referral_order_id")), QStringLiteral("V-2"));
        f.save();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.orderCount(), 2);
        QCOMPARE(f.lastImport(), QStringLiteral("2015-08-03 18:30:00"));
    }

    void anUnknownRoomIsLeftToTheEditor_data()
    {
        QTest::addColumn<QString>("roomType");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such room type") << "999" << "Unknown room: Deluxe ID : 999";
        QTest::newRow("no room type") << QString() << "Unknown room: Deluxe ID : ";
    }
    // The order is made without a room; the editor's own check asks for one before it saves.
    void anUnknownRoomIsLeftToTheEditor()
    {
        QFETCH(QString, roomType);
        QFETCH(QString, message);
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({bookingXml("K-1", {{"ChannelRoomType", roomType}, {"RoomDesc", "Deluxe"}})});
        f.sync();
        QCOMPARE(f.app.dialogs.messages, QStringList{message});
        QVERIFY(f.orders().isNull(QStringLiteral("room_id")));
        QVERIFY(f.state().ROOM.isEmpty());
        f.save();
        QCOMPARE(f.app.dialogs.messages.last(), QStringLiteral("Please select one of your rooms"));
        QVERIFY(f.channel().importWaiting());

        auto *list = f.editor()->findChild<ListBox *>(QStringLiteral("TypeBox"));
        list->showPopup();
        QAbstractItemView *view = list->view();
        view->setCurrentIndex(view->model()->index(f.app.data->UniQuery20->findRow(QStringLiteral("room_id"), f.single),
                                                   list->modelColumn()));
        QTest::keyClick(view, Qt::Key_Return);
        QCoreApplication::processEvents();
        f.save();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.app.dialogs.messages.last(), kDone);
        QCOMPARE(f.app.db.scalar(QStringLiteral("SELECT room_id FROM orders WHERE referral_order_id = 'K-1'")).toLongLong(),
                 f.single);
    }
};

QTEST_MAIN(tst_BookingImport)
#include "tst_bookingimport.moc"
