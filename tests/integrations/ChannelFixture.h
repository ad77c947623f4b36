/*
 * Gives import tests a standard booking in the channel's XML, the messages the import is expected
 * to show, and a property wired to the fake channel manager. A test changes the database if it
 * needs to, calls `login`, puts a `bookingList` of `bookingXml` texts into `fake.listAnswer` and
 * starts with `sync`. The import then stops at a new order until `save` presses the editor's SAVE;
 * `importAll` repeats that until nothing waits. The list, the editor and the import share the
 * dataset behind `orders`, so a waiting order can be read there before it is stored.
 */
#pragma once

#include "FakeChannelManager.h"

#include "app/TMainForm.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "integrations/ChannelActions.h"
#include "integrations/ChannelDocuments.h"
#include "orders/TOrderInfo.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Elements of one booking of a booking-list answer; a null value leaves the element out.
using BookingElements = QList<QPair<QString, QString>>;

// A booking of Anna Example from 1 to 2 August 2015 in room type 111 through "boo"; `changes`
// replaces or leaves out elements.
inline QString bookingXml(const QString &orderId, const BookingElements &changes = {})
{
    // EndDate is the last night, not the departure: 1 and 2 August are stored as checkin 1 August,
    // checkout 3 August, 2 nights, which fits the price of 50 and the total of 100.
    BookingElements e{{u"CustomerFName"_s, u"Anna"_s},
                      {u"CustomerLName"_s, u"Example"_s},
                      {u"CustomerCountry"_s, u"Lithuania"_s},
                      {u"CustomerPhone"_s, u"+370 600 00001"_s},
                      {u"CustomerEmail"_s, u"anna@example.test"_s},
                      {u"CustomerNote"_s, u"Late arrival"_s},
                      {u"StartDate"_s, u"2015-08-01"_s},
                      {u"EndDate"_s, u"2015-08-02"_s},
                      {u"TotalPrice"_s, u"100"_s},
                      {u"Channel"_s, u"boo"_s},
                      {u"OrderId"_s, orderId},
                      {u"IsCancellation"_s, u"false"_s},
                      {u"ChannelRoomType"_s, u"111"_s},
                      {u"RoomDesc"_s, u"Double"_s},
                      {u"Price"_s, u"50"_s}};
    // Only elements listed above can be changed; a name that is not among them has no effect and
    // adds nothing.
    for (const auto &[name, value] : changes)
        for (auto &element : e)
            if (element.first == name)
                element.second = value;
    // A null value gives no element at all, while an empty but non-null one still writes its tags.
    // Values are escaped here, so tests pass them as plain text.
    const auto el = [&e](const char *name) {
        for (const auto &[n, v] : e)
            if (n == QLatin1String(name) && !v.isNull())
                return QStringLiteral("<%1>%2</%1>").arg(n, ChannelDocuments::escaped(v));
        return QString();
    };
    return QStringLiteral("<Booking><Customers><Customer>") + el("CustomerFName") + el("CustomerLName")
        + el("CustomerCountry") + el("CustomerPhone") + el("CustomerEmail") + el("CustomerNote")
        + QStringLiteral("</Customer></Customers>") + el("StartDate") + el("EndDate") + el("TotalPrice") + el("Channel")
        + el("OrderId") + el("IsCancellation") + QStringLiteral("<Rooms><Room>") + el("ChannelRoomType")
        + el("RoomDesc") + el("Price") + QStringLiteral("</Room></Rooms></Booking>");
}

// The closing message of an import that went through: its counts, then `lines`.
inline QString doneMessage(int imported, int alreadyThere = 0, int setAside = 0, int cancelled = 0,
                           const QStringList &lines = {})
{
    // The counts are the first entry of the list, so without `lines` the message ends right after
    // them, with no trailing line break.
    QStringList all{QStringLiteral("Imported %1, already there %2, set aside %3, cancelled at the channel %4.")
                        .arg(imported)
                        .arg(alreadyThere)
                        .arg(setAside)
                        .arg(cancelled)};
    all << lines;
    return QStringLiteral("Channel synchronization done\n\n") + all.join(QLatin1Char('\n'));
}

// Encoded as UTF-8 to match the XML declaration; an empty list still gives the enclosing elements.
inline QByteArray bookingList(const QStringList &bookings)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingListResponse><Bookings>")
            + bookings.join(QString()) + QStringLiteral("</Bookings></BookingListResponse>"))
        .toUtf8();
}

// Property 42 with a channel account and two rooms (type 111 or 222: "Double", type 333:
// "Single"), the fake channel manager as the endpoint and "now" at 18:30 on 3 August 2015.
struct ChannelFixture
{
    // Where `ch_lastimport` stands before an import. Written in the format `lastImport` returns,
    // so that a test can compare the two as text and see that an import that did not finish left
    // it alone.
    static constexpr const char *kLastImport = "2015-08-01 12:00:00";

    explicit ChannelFixture(const std::function<void(Config &)> &configure = {})
        : app(QDate(2015, 8, 3), [this, configure](Config &c) {
              // `fake` is declared before `app`, so its port is already known when the endpoint is
              // built from it.
              c.channel.endpoint = fake.endpoint();
              c.operatorHotelId = 42;
              if (configure)
                  configure(c);
          })
    {
        Database &db = app.db.admin();
        Fixtures::addHotel(db, {42});
        // With these columns filled an import may start; clearing the user id or the last import
        // is enough to have it refused.
        db.execute(
            QStringLiteral("UPDATE hotel SET ch_user_id = 'user', ch_user_pasw = 'user-pw', ch_vendor_id = 'vendor', "
                           "ch_vendor_password = 'vendor-pw', ch_property_id = 'property', ch_cc_pasw = 'card-pw', "
                           "ch_lastimport = '%1' WHERE hotel_id = 42")
                .arg(QLatin1String(kLastImport)));
        // One room answers to two channel types. Its day price of 60 differs from the 50 in
        // `bookingXml`, so an order showing 50 took its price from the booking.
        double1 = Fixtures::addRoom(
            db, {.title = QStringLiteral("Double"), .priceDay = 60, .channelId = QStringLiteral("111,222")});
        single = Fixtures::addRoom(
            db, {.title = QStringLiteral("Single"), .priceDay = 40, .channelId = QStringLiteral("333")});
        // The application is built with a date alone; the time matters because a finished import
        // records ten minutes before it, 18:20.
        app.clock.set(QDateTime(QDate(2015, 8, 3), QTime(18, 30)));
    }

    // The property logged in and the order list open on its orders.
    void login()
    {
        // Kept out of the constructor so that a test can change settings, rooms and orders first.
        settings = loginForSettings(app, 42, true, false);
        orders().openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 order by checkin, order_id"));
    }

    Dataset &orders() { return *app.data->UniQuery1; }
    LoginState &state() { return app.window->login(); }
    TOrderInfo *editor() { return app.window->findChild<TOrderInfo *>(); }
    ChannelActions &channel() { return *app.window->channelActions(); }
    QAbstractButton *button(const char *name) { return app.window->findChild<QAbstractButton *>(QLatin1String(name)); }

    void sync() { button("cxButton71")->click(); }
    // The editor's SAVE tile, then the event loop's turn in which the import goes on.
    void save()
    {
        // The click alone does not bring the next booking: without the turn of the event loop
        // below, a check made right after `save` would still find the order just saved.
        editor()->findChild<QAbstractButton *>(QStringLiteral("SaveTile"))->click();
        QCoreApplication::processEvents();
    }
    // SYNC, and every new order saved in the editor as it comes.
    void importAll()
    {
        sync();
        // The limit keeps a SAVE that the editor refuses from looping forever; it also means at
        // most 20 new orders in one call.
        for (int i = 0; i < 20 && channel().importWaiting(); ++i)
            save();
        // A failure leaves only this function, not the test that called it; the dialogs shown so
        // far tell why the import stuck.
        QVERIFY2(!channel().importWaiting(), qPrintable(app.dialogs.messages.join(QLatin1String(" | "))));
    }

    QString lastImport()
    {
        return app.db.scalar(QStringLiteral("SELECT ch_lastimport FROM hotel WHERE hotel_id = 42"))
            .toDateTime()
            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    // Counts the orders of all properties, not just those of 42.
    qlonglong orderCount() { return app.db.scalar(QStringLiteral("SELECT count(*) FROM orders")).toLongLong(); }
    QStringList errorRows()
    {
        QStringList out;
        const ResultSet rs = app.db.admin().query(QStringLiteral("SELECT exception FROM errors ORDER BY id"));
        for (int r = 0; r < rs.size(); ++r)
            out << rs.value(r, QStringLiteral("exception")).toString();
        return out;
    }

    FakeChannelManager fake;
    TestApp app;
    SettingsPages *settings = nullptr;
    qlonglong double1 = 0;
    qlonglong single = 0;
};
