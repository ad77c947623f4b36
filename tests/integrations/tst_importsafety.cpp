#include "ChannelFixture.h"

#include "orders/OrderEditorController.h"
#include "tests/support/ScriptedApp.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kBooked = QStringLiteral("This room already booked - please check availability !");

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2015, 8, 3), QTime(hour, minute));
}

// A booking of one night, a night that no other booking of the test touches, so that SAVE warns
// of nothing.
QString booking(const QString &orderId, const BookingElements &changes = {})
{
    static int day = 0;
    const QString night = QDate(2015, 9, 1).addDays(2 * (day++ % 200)).toString(Qt::ISODate);
    BookingElements all{{u"StartDate"_s, night}, {u"EndDate"_s, night}};
    all << changes;
    return bookingXml(orderId, all);
}

// The channel order ids of the property's orders, in the order they were stored.
QStringList storedIds(TestDatabase &db)
{
    QStringList out;
    const ResultSet rs =
        db.admin().query(u"SELECT referral_order_id FROM orders WHERE hotel_id = 42 ORDER BY order_id"_s);
    for (const QVariantList &row : rs.rows)
        out << row.value(0).toString();
    return out;
}

}   // namespace

// The booking import never loses, doubles or stalls on a booking: the window of the next import,
// bookings that cannot make an order, two desks at once, a channel that trickles its answer,
// cancelling while it reads, and the cap on one answer.
class tst_ImportSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A booking made at the channel while the import waits at a SAVE falls after the window the
    // import asked for: the next import's window starts before that request, so it comes then,
    // once; the one met again in the overlap is recognised.
    void aBookingMadeWhileTheImportWaitsComesNextTime()
    {
        ChannelFixture f;
        f.login();
        f.fake.created = {{at(18, 25), booking(u"N-1"_s)}};
        QSignalSpy progress(&f.channel(), &ChannelActions::importProgress);
        f.sync();
        QVERIFY(f.channel().importWaiting());
        QVERIFY(progress.contains(QVariantList{u"Reading booking 1 of 1 from the channel manager"_s}));
        QCOMPARE(progress.last().first().toString(),
                 u"Booking 1 of 1 waits until its order is saved in the order editor"_s);
        QCOMPARE(f.editor()->findChild<QLabel *>(u"ImportNote"_s)->text(), u"Channel booking 1 of 1"_s);

        f.fake.created << QPair<QDateTime, QString>{at(18, 45), booking(u"N-2"_s)};
        f.app.clock.set(at(19, 30));
        f.save();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.lastImport(), u"2015-08-03 18:20:00"_s);
        QCOMPARE(progress.last().first().toString(), QString());

        f.app.dialogs.messages.clear();
        f.importAll();
        QString lastList;
        for (const FakeChannelManager::Request &r : f.fake.requests())
            if (!r.isCardRequest())
                lastList = r.document;
        QCOMPARE(FakeChannelManager::element(lastList, "CreationStartDate"), u"2015-08-03 18:20:00"_s);
        QCOMPARE(storedIds(f.app.db), (QStringList{u"N-1"_s, u"N-2"_s}));
        QCOMPARE(f.app.dialogs.messages, QStringList{doneMessage(1, 1)});
        QCOMPARE(f.lastImport(), u"2015-08-03 19:20:00"_s);
    }

    // Bookings whose values make no order are set aside with their reason and the import goes
    // on; a failed card request costs only the card details. The next import passes the set-aside
    // bookings by, until the channel manager changes one.
    void badBookingsAreSetAside()
    {
        ChannelFixture f;
        f.login();
        const QString longId(150, u'L');
        f.fake.listAnswer =
            bookingList({booking(u"B-nights"_s,
                                 {{u"StartDate"_s, u"2015-08-01"_s},
                                  {u"EndDate"_s, QDate(2015, 8, 1).addDays(39999).toString(Qt::ISODate)}}),
                         booking(u"B-price"_s, {{u"Price"_s, u"-5"_s}}),
                         booking(u"B-dates"_s, {{u"StartDate"_s, u"2015-08-05"_s}, {u"EndDate"_s, u"2015-08-01"_s}}),
                         booking(QString()), booking(longId), booking(u"B-card"_s), booking(u"G-1"_s)});
        f.fake.cards.insert(u"B-card"_s, u"<BookingPaymentDownloadResponse><Payments"_s);

        f.sync();
        QVERIFY(f.channel().importWaiting());
        QCOMPARE(f.orders().text(u"referral_order_id"_s), u"B-card"_s);
        QVERIFY(f.orders().isNull(u"cc"_s));
        QVERIFY(f.editor()->findChild<QLabel *>(u"ImportNote"_s)->text().contains(u"no card details"_s));
        f.save();
        f.save();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(storedIds(f.app.db), (QStringList{u"B-card"_s, u"G-1"_s}));
        // No card details were asked for bookings that make no order.
        QCOMPARE(f.fake.cardRequests().size(), 2);
        QCOMPARE(f.lastImport(), u"2015-08-03 18:20:00"_s);
        const QStringList lines = f.app.dialogs.messages.last().split(u'\n');
        QCOMPARE(lines.mid(0, 9),
                 (QStringList{u"Channel synchronization done"_s, QString(),
                              u"Imported 2, already there 0, set aside 5, cancelled at the channel 0."_s,
                              u"Set aside, not imported (the next import passes them by unless the channel manager "_s
                              u"changes them):"_s,
                              u"  B-nights: its stay of 40000 nights is longer than a year"_s,
                              u"  B-price: its room price -5 is negative"_s,
                              u"  B-dates: it ends on 2015-08-01, before it starts on 2015-08-05"_s,
                              u"  (no order id): it has no order id"_s,
                              u"  "_s + longId.left(37) + u"...: its order id is longer than 100 characters"_s}));
        QCOMPARE(lines.at(9), u"Imported without card details, the card request failed:"_s);
        QVERIFY2(lines.at(10).startsWith(u"  B-card: The answer is not well-formed XML"_s), qPrintable(lines.at(10)));

        // Met again in the next window: passed by without a word, the imported ones are there.
        f.app.clock.set(at(19, 0));
        f.app.dialogs.messages.clear();
        f.importAll();
        QCOMPARE(f.app.dialogs.messages,
                 QStringList{
                     doneMessage(0, 2, 0, 0, {u"5 bookings set aside before and unchanged since passed by again."_s})});
        // Changed at the channel: looked at again, and imported.
        f.fake.listAnswer = bookingList({booking(u"B-price"_s, {{u"Price"_s, u"50"_s}})});
        f.app.dialogs.messages.clear();
        f.importAll();
        QCOMPARE(f.app.dialogs.messages, QStringList{doneMessage(1)});
        QCOMPARE(storedIds(f.app.db), (QStringList{u"B-card"_s, u"G-1"_s, u"B-price"_s}));
        QVERIFY(f.errorRows().isEmpty());
    }

    // Two desks import the same answer at once: each booking becomes one order. The desk that
    // comes second with a booking is told so by its editor and goes on with the next.
    void twoDesksImportEachBookingOnce()
    {
        ChannelFixture f;
        f.login();
        ScriptedApp other(f.app.db.settings(), at(18, 30), [&f](Config &c) { c = f.app.config; });
        loginForSettings(other, 42, true, false);
        Dataset &otherOrders = *other.data->UniQuery1;
        otherOrders.openWith(u"SELECT * FROM orders WHERE hotel_id = 42 order by checkin, order_id"_s);
        TOrderInfo *otherEditor = other.window->findChild<TOrderInfo *>();
        ChannelActions &otherChannel = *other.window->channelActions();
        const auto saveOther = [&] {
            otherEditor->findChild<QAbstractButton *>(u"SaveTile"_s)->click();
            QCoreApplication::processEvents();
        };
        // Both desks also set the same bad booking aside and remember it.
        f.fake.listAnswer = bookingList(
            {booking(u"T-bad"_s, {{u"Price"_s, u"-5"_s}}), booking(u"T-1"_s), booking(u"T-2"_s), booking(u"T-3"_s)});

        f.sync();
        other.window->findChild<QAbstractButton *>(u"cxButton71"_s)->click();
        QVERIFY(f.channel().importWaiting() && otherChannel.importWaiting());
        f.save();      // T-1 here
        saveOther();   // T-1 there: stored here already
        QCOMPARE(other.dialogs.messages.size(), 1);
        QVERIFY2(other.dialogs.messages.first().contains(u"T-1 was imported at another desk"_s),
                 qPrintable(other.dialogs.messages.first()));
        QCOMPARE(otherOrders.text(u"referral_order_id"_s), u"T-2"_s);
        saveOther();   // T-2 there
        f.save();      // T-2 here: stored there already
        f.save();      // T-3 here
        saveOther();   // T-3 there: stored here already
        QVERIFY(!f.channel().importWaiting() && !otherChannel.importWaiting());

        QCOMPARE(storedIds(f.app.db), (QStringList{u"T-1"_s, u"T-2"_s, u"T-3"_s}));
        const QStringList setAside{
            u"Set aside, not imported (the next import passes them by unless the channel manager changes them):"_s,
            u"  T-bad: its room price -5 is negative"_s};
        QCOMPARE(f.app.dialogs.messages.last(), doneMessage(2, 1, 1, 0, setAside));
        QCOMPARE(other.dialogs.messages.last(), doneMessage(1, 2, 1, 0, setAside));
        QCOMPARE(f.app.db.scalar(u"SELECT count(*) FROM channel_set_aside WHERE hotel_id = 42"_s).toInt(), 1);
        QCOMPARE(otherOrders.state(), Dataset::State::Browse);
        QVERIFY(f.errorRows().isEmpty());
    }

    // A channel manager that sends one byte a second never finishes its answer: the request ends
    // at its deadline, counted from sending, with a clear message, and nothing is written.
    void aTricklingAnswerStopsAtTheDeadline()
    {
        QTcpServer drip;
        QVERIFY(drip.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> clients;
        QTimer tick;
        connect(&drip, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *client = drip.nextPendingConnection();
            client->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n");
            clients << client;
        });
        connect(&tick, &QTimer::timeout, this, [&] {
            for (QTcpSocket *c : std::as_const(clients))
                c->write("<");
        });
        tick.start(1000);
        ChannelFixture f([&drip](Config &c) {
            c.channel.endpoint = u"http://127.0.0.1:%1"_s.arg(drip.serverPort());
            c.channel.timeoutSeconds = 3;
        });
        f.login();
        QElapsedTimer took;
        took.start();
        f.sync();
        QVERIFY(took.elapsed() < 30000);
        QVERIFY(!f.channel().importWaiting());
        QVERIFY2(!f.app.dialogs.messages.isEmpty()
                     && f.app.dialogs.messages.last().contains(u"did not answer within 3 seconds"_s),
                 qPrintable(f.app.dialogs.messages.join(u" | "_s)));
        QCOMPARE(f.errorRows().size(), 1);
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
        QCOMPARE(f.orderCount(), 0);
        QCOMPARE(f.orders().state(), Dataset::State::Browse);
        QCOMPARE(f.app.db.scalar(u"SELECT count(*) FROM channel_set_aside"_s).toInt(), 0);
        QCOMPARE(f.button("cxButton71")->text(), u"SYNC"_s);
    }

    // SYNC while the import reads a booking's card details offers to cancel it: it stops before
    // that booking becomes an order, and the next import asks for the same bookings.
    void theReadingCanBeCancelled()
    {
        ChannelFixture f;
        f.login();
        f.fake.listAnswer = bookingList({booking(u"R-1"_s), booking(u"R-2"_s)});
        // The manager presses SYNC while the first booking's card details are on their way.
        f.fake.onCardRequest = [&f](const QString &) { f.sync(); };
        f.app.dialogs.answers << true;
        f.sync();
        QVERIFY(!f.channel().importWaiting());
        QCOMPARE(f.button("cxButton71")->text(), u"SYNC"_s);
        QCOMPARE(f.app.dialogs.questions.size(), 1);
        QVERIFY(f.app.dialogs.questions.first().contains(u"cancel"_s));
        QVERIFY(f.app.dialogs.messages.last().contains(u"cancelled"_s));
        QCOMPARE(f.fake.cardRequests().size(), 1);
        QCOMPARE(f.orders().state(), Dataset::State::Browse);
        QCOMPARE(f.orderCount(), 0);
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
    }

    // One import takes `max_bookings` new bookings; the rest wait, and the window stays so that
    // the next import takes them (those already imported do not count against it).
    void theRestWaitsForTheNextImport()
    {
        ChannelFixture f([](Config &c) { c.channel.maxBookings = 2; });
        f.login();
        f.fake.listAnswer = bookingList({booking(u"M-1"_s), booking(u"M-2"_s), booking(u"M-3"_s)});
        f.importAll();
        QCOMPARE(f.app.dialogs.messages.last(), doneMessage(2, 0, 0, 0, {u"1 booking waits for the next SYNC."_s}));
        QCOMPARE(f.lastImport(), QLatin1String(ChannelFixture::kLastImport));
        f.importAll();
        QCOMPARE(f.app.dialogs.messages.last(), doneMessage(1, 2));
        QCOMPARE(storedIds(f.app.db), (QStringList{u"M-1"_s, u"M-2"_s, u"M-3"_s}));
        QCOMPARE(f.lastImport(), u"2015-08-03 18:20:00"_s);
    }
};

QTEST_MAIN(tst_ImportSafety)
#include "tst_importsafety.moc"
