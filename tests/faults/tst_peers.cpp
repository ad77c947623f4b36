/*
 * Points one outside service at a local port that is either closed or answered by a GarbagePeer,
 * then triggers the action that uses the service by a click in the program's own window. Each data
 * row pairs a peer with a fault and builds a new TestApp, so no row depends on another. The tables
 * are read as text before and after the action and must be equal. The test also needs a message,
 * no success text, proof that a listening peer was reached, and an order list that still opens.
 */
#include "GarbagePeer.h"

#include "documents/DocumentButtons.h"
#include "settings/PhotosPage.h"
#include "tests/settings/SettingsFixture.h"
#include "ui/FlatButton.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Both enums pass through the test's data table as int and are cast back in the test.
enum class Peer { Mail, Ftp, Address, Channel };
enum class Fault { Unreachable, GarbageBytes, GarbageAnswer };

// Bytes no protocol expects, the same each run.
QByteArray junk()
{
    // The fixed seed makes a failing run repeatable.
    QRandomGenerator random(1612);
    QByteArray bytes(3000, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    // SMTP and FTP replies begin with a three-digit code, so a digit here by chance could look
    // like the start of one.
    bytes[0] = '\x16';   // never a status digit
    // The closing blank line gives a reader that waits for a line end, or for the end of HTTP
    // headers, something to stop at. The result is 3004 bytes long.
    return bytes + "\r\n\r\n";
}

// A well-formed HTTP answer around the junk. Content-Length is the true size, 3004, so the
// transfer itself completes and the failure is left to whoever reads the body.
QByteArray httpJunk()
{
    const QByteArray body = junk();
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Every row the four actions could write, as text.
QStringList rows(Database &db)
{
    QStringList out;
    // The ordering keeps rows in the same place in both readings, so a difference means changed
    // data and not another row order.
    for (const char *sql :
         {"select * from orders order by order_id", "select * from orders_service order by id", "select * from hotel",
          "select * from manager order by manager_id", "select * from hotel_smtp"}) {
        const ResultSet rs = db.query(QLatin1String(sql));
        for (const QVariantList &row : rs.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? u"NULL"_s : v.toString());
            out << cells.join(u" | "_s);
        }
    }
    return out;
}

// A real 400 by 300 JPEG, so the upload does not fail on the picture itself. The file lives as
// long as `dir`.
QString writePicture(const QTemporaryDir &dir)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = dir.filePath(u"house.jpg"_s);
    picture.save(path, "JPEG");
    return path;
}

}   // namespace

// Each outside service the program speaks to, unreachable or answering nonsense: the action
// that needs it ends with a message, the program goes on, and the database holds exactly what
// it held before.
class tst_Peers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFailingPeerLeavesAMessageAndNothingHalfWritten_data()
    {
        QTest::addColumn<int>("peer");
        QTest::addColumn<int>("fault");
        const std::pair<const char *, Peer> peers[] = {{"SMTP (invoice mail)", Peer::Mail},
                                                       {"FTP (photo upload)", Peer::Ftp},
                                                       {"HTTP (address at login)", Peer::Address},
                                                       {"channel manager (SYNC)", Peer::Channel}};
        for (const auto &[name, peer] : peers) {
            QTest::addRow("%s unreachable", name) << int(peer) << int(Fault::Unreachable);
            QTest::addRow("%s answering garbage", name) << int(peer) << int(Fault::GarbageBytes);
            // Only these two peers are spoken to over HTTP, so only they can get a valid answer
            // with a bad body. That makes ten rows: two faults for each of four peers, and two
            // more.
            if (peer == Peer::Address || peer == Peer::Channel)
                QTest::addRow("%s, HTTP 200 with a garbage body", name) << int(peer) << int(Fault::GarbageAnswer);
        }
    }
    void aFailingPeerLeavesAMessageAndNothingHalfWritten()
    {
        QFETCH(int, peer);
        QFETCH(int, fault);
        std::unique_ptr<GarbagePeer> garbage;
        // The closed port stays in use for Unreachable; for the other faults the listening peer's
        // port replaces it.
        quint16 port = GarbagePeer::closedPort();
        if (Fault(fault) != Fault::Unreachable) {
            garbage = std::make_unique<GarbagePeer>(Fault(fault) == Fault::GarbageBytes ? junk() : httpJunk());
            port = garbage->port();
        }
        const QString host = u"127.0.0.1"_s;
        const QString url = u"http://127.0.0.1:%1"_s.arg(port);
        TestApp app(QDate(2015, 8, 10), [&](Config &c) {
            c.operatorHotelId = 42;
            // Only the peer under test is given the failing address, so the message cannot come
            // from another of these services being redirected too.
            switch (Peer(peer)) {
            case Peer::Mail:
                c.mail.host = host;
                c.mail.port = port;
                c.mail.invoiceUser = u"invoices"_s;
                c.mail.invoicePassword = u"inv-pass"_s;
                break;
            case Peer::Ftp:
                c.photos.ftpHost = host;
                c.photos.ftpPort = port;
                c.photos.ftpUser = u"photos"_s;
                c.photos.ftpPassword = u"ftp-pass"_s;
                break;
            case Peer::Address: c.ipInfoUrl = url; break;
            case Peer::Channel:
                c.channel.endpoint = url;
                c.channel.timeoutSeconds = 20;
                break;
            }
        });
        Database &db = app.db.admin();
        Fixtures::addHotel(db, {42});
        // The same rows are written for every peer: the channel fields serve SYNC, the manager row
        // the login, and the order with its guest address the invoice mail.
        db.execute(u"UPDATE hotel SET email = 'desk@property.test', ch_user_id = 'user', ch_user_pasw = 'pw', "
                   "ch_vendor_id = 'vendor', ch_vendor_password = 'vpw', ch_property_id = 'property', "
                   "ch_lastimport = '2015-08-01 12:00:00' WHERE hotel_id = 42"_s);
        db.execute(u"INSERT INTO hotel_smtp (hotel_id, signature, invoice_text) VALUES (42, 'Reception', 'Thanks.')"_s);
        Fixtures::addManager(db, {42, u"anna@hotel.test"_s, u"secret"_s});
        const qlonglong room = Fixtures::addRoom(db, {.title = u"Double"_s, .channelId = u"111"_s});
        const qlonglong order = Fixtures::addOrder(
            db, {.roomId = room, .status = u"Approved"_s, .total = 200, .email = u"guest@mail.test"_s});
        // Taken before the logins in the switch below, so a login that changed one of these tables
        // would fail the comparison as well.
        const QStringList before = rows(db);
        QTemporaryDir folder;

        // The checks after the switch do not wait, so each action must have shown its message by
        // the time click() returns.
        switch (Peer(peer)) {
        case Peer::Mail: {
            loginForSettings(app, 42, false, false);
            Dataset &list = *app.data->UniQuery1;
            list.openWith(u"select * from orders where hotel_id = 42"_s);
            // The list has to stand on the order before the invoice button is pressed.
            list.setCurrentRow(list.findRow(u"order_id"_s, order));
            auto *buttons = app.window->findChild<DocumentButtons *>();
            buttons->setFolder(folder.path());
            buttons->invoiceButton()->click();
            break;
        }
        case Peer::Ftp:
            // The path is queued before the click, because the button's handler runs inside
            // click().
            app.dialogs.files << writePicture(folder);
            loginForSettings(app, 42, false, false)->photos()->cxButton7->click();
            break;
        // Here the login is itself the action under test, so the form is filled in by hand. The
        // values match the manager row added above, so wrong credentials are not what causes the
        // message.
        case Peer::Address:
            app.window->emailEdit()->setText(u"anna@hotel.test"_s);
            app.window->passwordEdit()->setText(u"secret"_s);
            app.window->findChild<FlatButton *>(u"LoginButton"_s)->click();
            break;
        case Peer::Channel:
            loginForSettings(app, 42, true, false);
            app.data->UniQuery1->openWith(u"select * from orders where hotel_id = 42"_s);
            app.window->findChild<QAbstractButton *>(u"cxButton71"_s)->click();
            break;
        }

        const QStringList messages = app.dialogs.messages;
        QVERIFY2(!messages.isEmpty(), "no message");
        // A failure message followed by a success message must not pass. The upload and the login
        // have no success text in this list; for them the message alone is required.
        for (const QString &success : {u"Invoice successfully sent !"_s, u"Channel synchronization done"_s})
            QVERIFY2(!messages.contains(success), qPrintable(messages.join(u" | "_s)));
        // Without this, an action that gave up before connecting would pass too, since it also
        // shows a message and writes nothing.
        if (garbage)
            QVERIFY(garbage->connections() > 0);   // the program did reach the peer
        QCOMPARE(rows(db), before);
        // The program goes on: its connection still works and the order list reads again.
        app.data->UniQuery1->openWith(u"select * from orders where hotel_id = 42"_s);
        // The one order added above; the action must neither remove it nor add another.
        QCOMPARE(app.data->UniQuery1->recordCount(), 1);
        qInfo("%s", qPrintable(messages.join(u" | "_s).left(300)));
    }
};

QTEST_MAIN(tst_Peers)
#include "tst_peers.moc"
