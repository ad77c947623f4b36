// The booking sites' calendars of the rooms as they are kept: two desks writing the same rows,
// and the Rooms page that edits them and shows how their fetches went.
#include "CalendarFixture.h"

#include "settings/RoomFeedsPanel.h"
#include "settings/RoomsPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

QStringList names(const QList<RoomFeed> &feeds)
{
    QStringList out;
    for (const RoomFeed &f : feeds)
        out << u"%1:%2"_s.arg(f.slot).arg(f.name);
    return out;
}

QStringList row(QTableWidget *grid, int r)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

}   // namespace

class tst_RoomFeeds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two desks on two connections: a change made by one is never overwritten unseen by the
    // other, the five places of a room hold whichever desk adds, and a fetch's changes hold only
    // while the rows are as it found them.
    void twoDesksOnTheSameRows()
    {
        CalendarFixture f;
        Database other(f.app.db.settings());
        other.open();
        const QString hid = u"42"_s;
        RoomFeedStore a(f.app.data->db(), hid, f.app.clock), b(other, hid, f.app.clock);

        const qlonglong id = a.addFeed(f.double1, u"Site"_s, u"https://site.example/a.ics"_s);
        const RoomFeed loadedA = a.feeds(f.double1).value(0), loadedB = b.feeds(f.double1).value(0);
        QCOMPARE(b.updateFeed(loadedB, u"site"_s, loadedB.url), RoomFeedStore::Update::Done);
        RoomFeed current;
        QCOMPARE(a.updateFeed(loadedA, u"Site A"_s, loadedA.url, &current), RoomFeedStore::Update::Changed);
        QCOMPARE(current.name, u"site"_s);   // letter case is a change too
        QCOMPARE(names(a.feeds(f.double1)), QStringList{u"1:site"_s});
        QCOMPARE(a.updateFeed(current, u"Site A"_s, u"https://site.example/b.ics"_s), RoomFeedStore::Update::Done);
        QCOMPARE(b.feeds(f.double1).value(0).url, u"https://site.example/b.ics"_s);
        b.removeFeed(id);
        QCOMPARE(a.updateFeed(current, u"Site A"_s, current.url), RoomFeedStore::Update::Gone);
        QVERIFY(a.feeds(f.double1).isEmpty());

        // Five places, taken from both desks; a freed place is taken again first.
        for (int i = 1; i <= 5; ++i)
            (i % 2 ? a : b).addFeed(f.single, u"S%1"_s.arg(i), u"https://site.example/%1.ics"_s.arg(i));
        QVERIFY_THROWS_EXCEPTION(VelmorError, a.addFeed(f.single, u"S6"_s, u"https://site.example/6.ics"_s));
        b.removeFeed(a.feeds(f.single).value(2).id);
        a.addFeed(f.single, u"New"_s, u"https://site.example/new.ics"_s);
        QCOMPARE(names(b.feeds(f.single)), (QStringList{u"1:S1"_s, u"2:S2"_s, u"3:New"_s, u"4:S4"_s, u"5:S5"_s}));
        // Another property's room takes no calendar.
        const qlonglong foreign = Fixtures::addRoom(f.app.db.admin(), {.hotelId = 43, .title = u"Theirs"_s});
        QVERIFY_THROWS_EXCEPTION(VelmorError, a.addFeed(foreign, u"X"_s, u"https://site.example/x.ics"_s));

        // Desk A read the event missing for a day and frees it; desk B has seen it again
        // meanwhile: the event stays.
        const qlonglong feed = a.addFeed(f.double1, u"Site"_s, u"https://site.example/e.ics"_s);
        f.app.db.exec(u"INSERT INTO room_feed_event (feed_id, uid, hotel_id, room_id, checkin, checkout, summary, raw, "
                      u"missing_since) VALUES (%1, 'e', 42, %2, '2015-08-20', '2015-08-22', 'Reserved', 'x', "
                      u"'2015-08-09 11:00:00')"_s.arg(feed)
                          .arg(f.double1));
        const QDateTime now = f.app.clock.now();
        const FeedRules::Changes changesA = FeedRules::reconcile(a.storedEvents().value(feed), {}, now);
        QCOMPARE(changesA.expired, QStringList{u"e"_s});
        const FeedRules::FetchedEvent seen{u"e"_s, {2015, 8, 20}, {2015, 8, 22}, u"Reserved"_s, "x", false};
        b.apply(feed, f.double1, FeedRules::reconcile(b.storedEvents().value(feed), {seen}, now));
        a.apply(feed, f.double1, changesA);
        QCOMPARE(f.events(feed), QStringList{u"e 2015-08-20..2015-08-22"_s});
        // Missing again for desk B: its first miss is kept, not moved by desk A's later one.
        b.apply(feed, f.double1, FeedRules::reconcile(b.storedEvents().value(feed), {}, now));
        f.later(2);
        a.apply(feed, f.double1, FeedRules::Changes{{}, {}, {}, {u"e"_s}, 0});
        QCOMPARE(f.app.db.scalar(u"SELECT missing_since FROM room_feed_event WHERE uid = 'e'"_s).toDateTime(), now);

        // Desk A read a room's calendar unpublished; desk B published it meanwhile. A's upload
        // is recorded as needing another, so the calendar on the web never stays behind.
        const QVariant loaded = a.roomCalendars(now.date()).value(0).publishedDigest;
        QVERIFY(loaded.isNull());
        b.recordPublished({{f.double1, QVariant(), u"digest-b"_s}});
        a.recordPublished({{f.double1, loaded, u"digest-a"_s}});
        const auto digest = [&] {
            return f.app.db.scalar(u"SELECT content_hash FROM room_calendar WHERE room_id = %1"_s.arg(f.double1));
        };
        QCOMPARE(digest().toString(), QString());
        a.recordPublished({{f.double1, a.roomCalendars(now.date()).value(0).publishedDigest, u"digest-a"_s}});
        QCOMPARE(digest().toString(), u"digest-a"_s);
    }

    // The Rooms page: each room's own address, its booking sites' calendars added, checked,
    // saved and removed, and "Sync calendars now" showing how each fetch went.
    void roomsPageKeepsTheCalendarsOfEachRoom()
    {
        CalendarFixture f;
        f.sites.answers[u"good.ics"_s] = {icalendar(
            {siteEvent(u"g1"_s, {2015, 8, 12}, {2015, 8, 15}), siteEvent(u"g2"_s, {2015, 9, 1}, {2015, 9, 3})})};
        f.settings->sideButton(SettingsPages::RoomsAndPrices)->click();
        RoomFeedsPanel *panel = f.settings->rooms()->feeds();
        QVERIFY(panel);
        QCOMPARE(panel->room(), f.double1);
        QCOMPARE(panel->CalendarAddress->text(), u"https://photos.example/Hotel/42/ical/room-%1.ics"_s.arg(f.double1));
        QTableWidget *grid = panel->FeedsGrid;
        const auto type = [grid](int r, const QString &name, const QString &address) {
            grid->item(r, RoomFeedsPanel::NameColumn)->setText(name);
            grid->item(r, RoomFeedsPanel::AddressColumn)->setText(address);
        };

        panel->AddFeedButton->click();
        type(0, u"Good site"_s, f.sites.url(u"good.ics"_s));
        panel->AddFeedButton->click();
        type(1, QString(), f.sites.url(u"gone.ics"_s));   // no name: the host names it
        panel->AddFeedButton->click();                    // left empty: not saved
        panel->SaveFeedsButton->click();
        QCOMPARE(names(f.store().feeds(f.double1)), (QStringList{u"1:Good site"_s, u"2:127.0.0.1"_s}));
        QCOMPARE(grid->rowCount(), 2);

        // An address that is none is refused before anything is written.
        panel->AddFeedButton->click();
        type(2, u"Typo"_s, u"booking site calendar"_s);
        type(0, u"Booking site"_s, f.sites.url(u"good.ics"_s));
        panel->SaveFeedsButton->click();
        QCOMPARE(f.app.dialogs.messages.size(), 1);
        QVERIFY2(f.app.dialogs.messages.first().contains(u"is not a calendar address"_s),
                 qPrintable(f.app.dialogs.messages.first()));
        QCOMPARE(names(f.store().feeds(f.double1)), (QStringList{u"1:Good site"_s, u"2:127.0.0.1"_s}));
        grid->setCurrentCell(2, 0);
        panel->RemoveFeedButton->click();   // the unsaved row only goes away
        panel->SaveFeedsButton->click();
        QCOMPARE(names(f.store().feeds(f.double1)), (QStringList{u"1:Booking site"_s, u"2:127.0.0.1"_s}));

        f.app.dialogs.messages.clear();
        f.later(1);
        panel->SyncCalendarsButton->click();
        QCOMPARE(f.app.dialogs.messages,
                 QStringList{u"Calendar synchronization done\n\nBooking-site calendars read: 1 of 2\n"
                             u"Calendar \"127.0.0.1\" of room \"Double\" was not read: HTTP/1.1 404 Not Found\n"
                             u"Room calendars uploaded: 2"_s});
        QCOMPARE(
            row(grid, 0),
            (QStringList{u"Booking site"_s, f.sites.url(u"good.ics"_s), u"2015-08-10 13:00"_s, u"2"_s, QString()}));
        QCOMPARE(row(grid, 1),
                 (QStringList{u"127.0.0.1"_s, f.sites.url(u"gone.ics"_s), QString(), QString(),
                              u"2015-08-10 13:00: HTTP/1.1 404 Not Found"_s}));

        // The README's picture of the page, when asked for.
        if (const QString shot = qEnvironmentVariable("VELMOR_SCREENSHOT"); !shot.isEmpty()) {
            openSettingsTab(f.app);
            f.settings->sideButton(SettingsPages::RoomsAndPrices)->click();
            f.app.window->show();
            QVERIFY(f.app.window->grab().save(shot));
        }

        // Five calendars at most; removing one removes its events.
        for (int i = 2; i < 5; ++i) {
            panel->AddFeedButton->click();
            type(i, u"S%1"_s.arg(i), f.sites.url(u"s%1.ics"_s.arg(i)));
        }
        QVERIFY(!panel->AddFeedButton->isEnabled());
        panel->SaveFeedsButton->click();
        QCOMPARE(f.store().feeds(f.double1).size(), 5);
        grid->setCurrentCell(0, 0);
        panel->RemoveFeedButton->click();
        QCOMPARE(f.store().feeds(f.double1).size(), 4);
        QCOMPARE(f.app.db.scalar(u"SELECT count(*) FROM room_feed_event"_s).toInt(), 0);

        // The other room shows its own calendars; a new room none until it is saved.
        auto *rooms = f.settings->page(SettingsPages::RoomsAndPrices)->findChild<DatasetGrid *>();
        rooms->setCurrentIndex(rooms->model()->index(1, 0));
        QCOMPARE(panel->room(), f.single);
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(panel->AddFeedButton->isEnabled());
        f.app.data->UniQuery20->append();
        QCOMPARE(panel->room(), 0);
        QVERIFY(!panel->AddFeedButton->isEnabled());
    }
};

QTEST_MAIN(tst_RoomFeeds)
#include "tst_roomfeeds.moc"
