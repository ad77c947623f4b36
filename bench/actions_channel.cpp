// The booking import: 50 new bookings from a channel manager on loopback, each saved through the
// order editor's SAVE tile as a manager does. Besides the usual line it prints the cost per
// booking.
#include "bench/BenchHarness.h"
#include "tests/support/LatencyProxy.h"

#include "app/TMainForm.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "integrations/ChannelActions.h"
#include "orders/TOrderInfo.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include <cstdio>

namespace {

constexpr int kBookings = 50;

// The channel manager: a booking list of kBookings new bookings (new order ids on every run)
// and a card answer for each; it counts what it is asked.
struct FakeChannel
{
    QHttpServer server;
    quint16 port = 0;
    QByteArray list;
    int listRequests = 0;
    int cardRequests = 0;
};

FakeChannel &channel()
{
    static FakeChannel *fake = nullptr;
    if (!fake) {
        fake = new FakeChannel;
        fake->server.route(QStringLiteral("/pms/v201408/xml/HelloWorld"), QHttpServerRequest::Method::Post, [] {
            ++channel().listRequests;
            return QHttpServerResponse("text/xml", channel().list);
        });
        fake->server.route(QStringLiteral("/pms/v201408/xml/"), QHttpServerRequest::Method::Post, [] {
            ++channel().cardRequests;
            return QHttpServerResponse(
                "text/xml",
                QByteArrayLiteral("<BookingPaymentDownloadResponse><Payments CardNumber=\"4111111111111111\" "
                                  "CardHolderName=\"Bench Guest\" "
                                  "CardExpiryMonth=\"7\" CardExpiryYear=\"2030\" "
                                  "CardCVV=\"123\"/></BookingPaymentDownloadResponse>"));
        });
        fake->port = fake->server.listen(QHostAddress::LocalHost, 0);
    }
    return *fake;
}

QByteArray bookings(int run, const QDate &today)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingListResponse><Bookings>";
    for (int i = 0; i < kBookings; ++i) {
        const QDate in = today.addDays(1 + i % 20);
        xml +=
            QStringLiteral("<Booking><Customers><Customer><CustomerFName>Guest</CustomerFName><CustomerLName>%1"
                           "</CustomerLName><CustomerCountry>Lithuania</CustomerCountry><CustomerPhone>+370 600 %2"
                           "</CustomerPhone><CustomerEmail>guest%2@example.test</CustomerEmail></Customer></Customers>"
                           "<StartDate>%3</StartDate><EndDate>%4</EndDate><TotalPrice>%5.50</TotalPrice>"
                           "<Channel>boo</Channel><OrderId>BENCH-%6-%2</OrderId><IsCancellation>false</IsCancellation>"
                           "<Rooms><Room><ChannelRoomType>%7</ChannelRoomType><RoomDesc>Room</RoomDesc><Price>60"
                           "</Price></Room></Rooms></Booking>")
                .arg(i)
                .arg(10000 + i)
                .arg(in.toString(Qt::ISODate), in.addDays(1 + i % 3).toString(Qt::ISODate))
                .arg(120 + i)
                .arg(run)
                .arg(1000 + i * 3)
                .toUtf8();
    }
    return xml + "</Bookings></BookingListResponse>";
}

QAbstractButton *button(QWidget *in, const char *name)
{
    auto *b = in->findChild<QAbstractButton *>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// What a run of import-50 changes: the property's channel settings, and the orders it adds.
struct ImportTrace
{
    ResultSet channelSettings;
    qlonglong lastOrderBefore = 0;
};
ImportTrace &importTrace()
{
    static ImportTrace trace;
    return trace;
}
const QLatin1String kChannelSettings("ch_user_id, ch_property_id, ch_lastimport");

BenchRegistration import50({
    QStringLiteral("import-50"),
    [](BenchContext &c) {
        static int run = 0;
        channel().list = bookings(++run, c.env.today);
        channel().listRequests = channel().cardRequests = 0;
        Database &db = c.data->db();
        importTrace().channelSettings = db.query(db.format(
            QStringLiteral("SELECT %1 FROM hotel WHERE hotel_id = ?").arg(kChannelSettings), {BenchEnv::kHotelId}));
        importTrace().lastOrderBefore = db.query(QStringLiteral("SELECT coalesce(max(order_id), 0) FROM orders"))
                                            .rows.value(0)
                                            .value(0)
                                            .toLongLong();
        c.data->db().execute(QStringLiteral("UPDATE hotel SET ch_user_id = 'bench', ch_property_id = 'bench', "
                                            "ch_lastimport = '2015-01-01 00:00:00' WHERE hotel_id = %1")
                                 .arg(BenchEnv::kHotelId));
        c.enterProperty();
        button(c.window.get(), "cxButton13")->click();   // TODAY, as the login leaves the list
    },
    [](BenchContext &c) {
        const LatencyProxy &proxy = *c.env.proxy;
        button(c.window.get(), "cxButton71")->click();   // SYNC
        auto *editor = c.window->findChild<TOrderInfo *>();
        ChannelActions &actions = *c.window->channelActions();
        int saved = 0;
        while (actions.importWaiting() && saved < kBookings) {
            button(editor, "SaveTile")->click();
            QCoreApplication::processEvents();
            ++saved;
        }
        // The data set's rooms are busy: a booking that lands on a taken night gets the SAVE's
        // overlap warning (a dialog answered at once), and the import goes on.
        QStringList others = c.dialogs.messages;
        others.removeAll(QStringLiteral("This room already booked - please check availability !"));
        const QString done =
            QStringLiteral("Channel synchronization done\n\nImported %1, already there 0, set aside 0, "
                           "cancelled at the channel 0.")
                .arg(kBookings);
        if (actions.importWaiting() || saved != kBookings || others != QStringList{done})
            qFatal("import-50: %d orders saved; %s", saved, qPrintable(c.dialogs.messages.join(QLatin1String(" | "))));
        static bool printed = false;
        if (printed)
            return;
        printed = true;
        const qint64 statements = c.data->db().counters().statements;
        const qint64 trips = proxy.roundTrips();
        std::printf(
            "bench import-50 per_booking statements=%.2f round_trips=%.2f card_requests=%.2f list_requests=%d\n",
            double(statements) / kBookings, double(trips) / kBookings, double(channel().cardRequests) / kBookings,
            channel().listRequests);
    },
    [](Config &config) { config.channel.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(channel().port); },
    false,
    [](BenchContext &c) {
        // The imported orders (their extras go with them) and the property's channel settings
        // as they were: the actions after this one count the data set's 20,000 orders.
        Database &db = c.data->db();
        const ImportTrace &trace = importTrace();
        db.execute(db.format(QStringLiteral("DELETE FROM orders WHERE order_id > ?"), {trace.lastOrderBefore}));
        const QVariantList was = trace.channelSettings.rows.value(0);
        db.execute(db.format(QStringLiteral("UPDATE hotel SET ch_user_id = ?, ch_property_id = ?, ch_lastimport = ? "
                                            "WHERE hotel_id = ?"),
                             {was.value(0), was.value(1), was.value(2), BenchEnv::kHotelId}));
    },
});

}   // namespace
