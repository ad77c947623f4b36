// The room calendars end to end: each room's own calendar published on a real FTP server and
// read back by libical and by Python's icalendar, the booking sites' calendars read from local
// fakes as SYNC runs them, and the nights an order and a site both hold.
#include "CalendarFixture.h"
#include "FakeChannelManager.h"

#include "availability/AvailabilityCalendar.h"
#include "availability/CalendarContent.h"
#include "integrations/IcalFeed.h"
#include "orders/Pricing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>

namespace {

// Python's icalendar reads a calendar file: one line per event, "uid start end summary", the
// days as it decodes them (a date, not a date and time).
const char *const kPythonReader = R"(
import sys
from icalendar import Calendar
calendar = Calendar.from_ical(open(sys.argv[1], "rb").read())
for event in calendar.walk("VEVENT"):
    start, end = event.decoded("dtstart"), event.decoded("dtend")
    assert type(start).__name__ == "date" and type(end).__name__ == "date", (start, end)
    print(event["uid"], start.isoformat(), end.isoformat(), event["summary"])
)";

// A failure comes back as a one-entry list holding the error text, so the caller's comparison
// fails and prints the reason. A day that decodes as a date and time takes this path too, because
// the script's assert ends it with a non-zero exit code.
QStringList readByPython(const QString &path)
{
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, QLatin1String(kPythonReader), path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {u"python failed: "_s + QString::fromUtf8(python.readAllStandardError())};
    // The script's output ends with a newline, so without SkipEmptyParts the list would have an
    // empty entry after the last event.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// libical reads the same file (as a site would: our own UIDs count as a site's here).
QStringList readByLibical(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {u"no file "_s + path};
    QStringList out;
    // The UID is cut at the first @, so order-7@read comes out as order-7. Lists compared with
    // this reader must therefore carry no suffix.
    for (const FeedRules::FetchedEvent &e :
         IcalFeed::read(file.readAll().replace("@velmor", "@read"), QTimeZone::systemTimeZone()).events)
        out << u"%1 %2 %3 %4"_s.arg(e.uid.section(u'@', 0, 0), e.checkin.toString(Qt::ISODate),
                                    e.checkout.toString(Qt::ISODate), e.summary);
    return out;
}

// Builds one line in the format the Python script prints: order 7 gives "order-7@velmor 2015-08-30
// 2015-09-01 Booked". The summary is the same for all orders because the published calendar names
// no guest.
QString line(qlonglong order, const char *in, const char *out)
{
    return u"order-%1@velmor %2 %3 Booked"_s.arg(order).arg(QLatin1String(in), QLatin1String(out));
}

}   // namespace

// One step of a booking site's calendar: what it answers after some hours, and what is kept.
struct FeedStep
{
    // Counted from the previous step, not from the start of the row: steps of 0, 1 and 24 are
    // fetched at hours 0, 1 and 25.
    int hoursLater = 0;
    QByteArray body;   // empty: 404
    // The full list of stored events after the step, as "uid checkin..checkout". It is compared
    // entry by entry, so order counts.
    QStringList kept;
    // Set when the fetch must be reported as failed; kept then repeats the list of the step
    // before.
    bool fails = false;
};
Q_DECLARE_METATYPE(FeedStep)

class tst_RoomCalendars : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The stays are picked for their edges: across a month end, a year end and a clock change.
    // Both readers must give back the same whole days, so a slip in the written dates can't hide
    // behind the tolerance of one parser.
    void publishedCalendarsReadBackByTwoReaders()
    {
        CalendarFixture f;
        const qlonglong monthEnd = f.addOrder(f.double1, {2015, 8, 30}, {2015, 9, 1}, u"Jonas Jonaitis"_s);
        const qlonglong yearEnd = f.addOrder(f.double1, {2015, 12, 30}, {2016, 1, 2}, u"Ona"_s, u"Approved"_s);
        // Daylight-saving time ends in Vilnius on 25 October 2015.
        const qlonglong dst = f.addOrder(f.double1, {2015, 10, 24}, {2015, 10, 27}, u"Petras"_s, u"Complete"_s);
        // Neither this order nor the next may show up in the expected list: this one is cancelled,
        // and the June stay was over long before the August day on which the test runs.
        f.addOrder(f.double1, {2015, 9, 10}, {2015, 9, 12}, u"Cancelled"_s, u"Canceled"_s);
        f.addOrder(f.double1, {2015, 6, 1}, {2015, 6, 3}, u"Long ago"_s);
        const qlonglong single = f.addOrder(f.single, {2015, 8, 12}, {2015, 8, 14}, u"Single guest"_s);
        // A booking site's nights in the Double: never in our own calendar.
        f.addFeed(f.double1, u"Site"_s, u"site.ics"_s);
        f.sites.answers[u"site.ics"_s] = {icalendar({siteEvent(u"s1"_s, {2015, 9, 5}, {2015, 9, 8})})};

        f.sync();
        QCOMPARE(f.app.dialogs.messages,
                 QStringList{u"Calendar synchronization done\n\nBooking-site calendars read: 1 of 1\n"
                             u"Room calendars uploaded: 2"_s});
        // In order of check-in, not of creation: the October stay was added last but is expected
        // second.
        const QStringList expected{line(monthEnd, "2015-08-30", "2015-09-01"), line(dst, "2015-10-24", "2015-10-27"),
                                   line(yearEnd, "2015-12-30", "2016-01-02")};
        QCOMPARE(readByPython(f.published(f.double1)), expected);
        QStringList viaLibical = expected;
        viaLibical.replaceInStrings(u"@velmor"_s, QString());
        QCOMPARE(readByLibical(f.published(f.double1)), viaLibical);
        QCOMPARE(readByPython(f.published(f.single)), QStringList{line(single, "2015-08-12", "2015-08-14")});
        // The raw bytes are searched as well, since the readers show only four properties of an
        // event and a guest's details could sit in another.
        QFile text(f.published(f.double1));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray content = text.readAll();
        for (const char *guest : {"Jonas", "guest@example.test", "Ona"})
            QVERIFY2(!content.contains(guest), guest);
        // Both conditions are needed: the first shows that a login over TLS took place, the second
        // that no plain one came with it.
        QStringList events = f.ftp.events();
        QVERIFY2(events.contains(u"LOGIN TLS"_s) && !events.contains(u"LOGIN PLAIN"_s), qPrintable(events.join(u' ')));

        // Cancelled in the list: gone after the next SYNC; the Single's calendar, unchanged, is
        // not sent again.
        f.app.db.exec(u"UPDATE orders SET status = 'Canceled' WHERE order_id = %1"_s.arg(monthEnd));
        f.later(1);
        f.sync();
        // The cancelled stay is the first of the expected lines, so mid(1) leaves the October and
        // year-end ones.
        QCOMPARE(readByPython(f.published(f.double1)), expected.mid(1));
        // This relies on events() giving only what happened since its last call; otherwise the two
        // uploads of the first SYNC would be listed as well.
        events = f.ftp.events().filter(u"STOR"_s);
        QCOMPARE(events, QStringList{u"STOR public_html/Hotel/42/ical/room-%1.ics"_s.arg(f.double1)});

        // The Rooms grid shows where a booking site reads each room's calendar.
        f.settings->sideButton(SettingsPages::RoomsAndPrices)->click();
        auto *grid = f.settings->page(SettingsPages::RoomsAndPrices)->findChild<DatasetGrid *>();
        // The address is looked for in the last column, so a column added behind it breaks this
        // check.
        const int address = grid->columns()->columnCount() - 1;
        QStringList addresses;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            addresses << grid->model()->index(r, address).data().toString();
        // The path is that of the upload without public_html, under the site's public host. If the
        // two drifted apart, booking sites would be given an address where nothing is published.
        QCOMPARE(addresses,
                 (QStringList{u"https://photos.example/Hotel/42/ical/room-%1.ics"_s.arg(f.double1),
                              u"https://photos.example/Hotel/42/ical/room-%1.ics"_s.arg(f.single)}));
    }

    // A saved order publishes its room's calendar at once; the demo property publishes nothing.
    void saveOfAStayPublishes()
    {
        CalendarFixture f;
        // The order goes through the application's dataset instead of the fixture's addOrder,
        // because the save itself has to set off the upload.
        Dataset &orders = *f.app.data->UniQuery1;
        orders.openWith(u"SELECT * FROM orders WHERE hotel_id = 42"_s);
        orders.append();
        for (const auto &[field, value] : QList<QPair<QString, QVariant>>{{u"invoice"_s, 1},
                                                                          {u"hotel_id"_s, 42},
                                                                          {u"room_id"_s, f.single},
                                                                          {u"checkin"_s, QDate(2015, 8, 20)},
                                                                          {u"checkout"_s, QDate(2015, 8, 22)},
                                                                          {u"price"_s, 50},
                                                                          {u"nights"_s, 2},
                                                                          {u"total"_s, 100},
                                                                          {u"prepay"_s, 0},
                                                                          {u"status"_s, u"New"_s}})
            orders.setValue(field, value);
        orders.post();
        // The upload may finish after post() has returned, so the check is repeated while the
        // event loop runs, until the file is there or the wait times out.
        QTRY_VERIFY(QFile::exists(f.published(f.single)));
        // The loop above sets no order_id; it is read from the dataset after post(), once the new
        // row has its key.
        QCOMPARE(readByPython(f.published(f.single)),
                 QStringList{line(orders.value(u"order_id"_s).toLongLong(), "2015-08-20", "2015-08-22")});
        // Unlike SYNC, publishing on save ends without a message.
        QVERIFY(f.app.dialogs.messages.isEmpty());

        // Only this flag changes, on a fixture that has just published, so the refusal and the
        // empty address can come from nothing else.
        f.app.window->login().demoProperty = true;
        QVERIFY(!f.calendars().publishes());
        QVERIFY(f.calendars().address(f.single).isEmpty());
    }

    // A booking site's calendar fetched by SYNC again and again, as a table of what it answers
    // and what is kept for it afterwards. A failed fetch changes nothing.
    void bookingSiteCalendarOverTime_data()
    {
        QTest::addColumn<QList<FeedStep>>("steps");
        const QDate in(2015, 8, 20), out(2015, 8, 23);
        const QByteArray reserved = icalendar({siteEvent(u"r1"_s, in, out)});
        const QStringList kept{u"r1 2015-08-20..2015-08-23"_s};

        // The second event starts on the day the first one ends. Both are kept with their own
        // dates, as the end day is not a night of the stay.
        QTest::newRow("closed style, hyphen and en dash")
            << QList<FeedStep>{{0,
                                icalendar({siteEvent(u"c1"_s, in, out, u"CLOSED - Not available"_s),
                                           siteEvent(u"c2"_s, out, out.addDays(1), u"CLOSED \u2013 Not available"_s)}),
                                {u"c1 2015-08-20..2015-08-23"_s, u"c2 2015-08-23..2015-08-24"_s}}};
        QTest::newRow("reserved style") << QList<FeedStep>{
            {0,
             icalendar({siteEvent(u"r1"_s, in, out) + u"|DESCRIPTION:https://site.example/r/1"_s,
                        siteEvent(u"b1"_s, {2015, 9, 1}, {2015, 9, 2}, u"Site (Not available)"_s)}),
             {u"r1 2015-08-20..2015-08-23"_s, u"b1 2015-09-01..2015-09-02"_s}}};
        // A bar separates the properties of an event in these strings. Only the days are kept:
        // arrival at 15:00 on the 20th and departure at 10:00 on the 23rd give 20 to 23, with no
        // shift from the zone.
        QTest::newRow("timed, quoted zone")
            << QList<FeedStep>{{0,
                                icalendar({u"UID:t1|DTSTART;TZID=\"W. Europe Standard Time\":20150820T150000|"
                                           u"DTEND;TZID=\"W. Europe Standard Time\":20150823T100000"_s}),
                                {u"t1 2015-08-20..2015-08-23"_s}}};
        // 121 nights, 29 February 2016 among them, stay one event: a long closure is neither split
        // nor refused.
        QTest::newRow("multi-month closure")
            << QList<FeedStep>{{0,
                                icalendar({siteEvent(u"z"_s, {2015, 11, 1}, {2016, 3, 1}, u"Closed"_s)}),
                                {u"z 2015-11-01..2016-03-01"_s}}};
        // An event marked cancelled goes at the next fetch, whereas one that is merely absent is
        // held for a while, as the next row shows.
        QTest::newRow("cancelled frees at once") << QList<FeedStep>{
            {0, reserved, kept}, {1, icalendar({siteEvent(u"r1"_s, in, out) + u"|STATUS:CANCELLED"_s}), {}}};
        // By the clock: missed at hours 1 and 13, only 12 hours apart, so kept; seen again at 14;
        // missed anew at 15 and still missing at 39, 24 hours later, so freed.
        QTest::newRow("missing once kept, twice a day apart freed")
            << QList<FeedStep>{{0, reserved, kept},       {1, icalendar({}), kept},
                               {12, icalendar({}), kept}, {1, reserved, kept},   // back: the first miss is forgotten
                               {1, icalendar({}), kept},  {24, icalendar({}), {}}};
        // Events are matched by UID, not by dates. At hour 1 r1 counts as missing while r2 is
        // added, so both are held; at hour 25 r1 has been missing for 24 hours and goes.
        QTest::newRow("new UID for the same dates") << QList<FeedStep>{
            {0, reserved, kept},
            {1, icalendar({siteEvent(u"r2"_s, in, out)}), {kept.first(), u"r2 2015-08-20..2015-08-23"_s}},
            {24, icalendar({siteEvent(u"r2"_s, in, out)}), {u"r2 2015-08-20..2015-08-23"_s}}};
        // The failures lie 30 hours apart, longer than the 24 that free a missing event. If a
        // failed fetch counted as a miss, r1 would be gone at the last step.
        QTest::newRow("404") << QList<FeedStep>{{0, reserved, kept}, {1, {}, kept, true}, {30, {}, kept, true}};
        QTest::newRow("HTML error page") << QList<FeedStep>{
            {0, reserved, kept},
            {30, "<!DOCTYPE html><html><body><h1>Service unavailable</h1></body></html>", kept, true}};
        // A calendar without events, padded with lines of 82 bytes until it just passes the limit.
        // Read in spite of its size, it would count as a successful fetch in which r1 is missing.
        QByteArray huge = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
        while (huge.size() <= CalendarSync::kMaxFeedBytes)
            huge += "X-PADDING:" + QByteArray(70, 'x') + "\r\n";
        QTest::newRow("over the size limit")
            << QList<FeedStep>{{0, reserved, kept}, {30, huge + "END:VCALENDAR\r\n", kept, true}};
    }
    void bookingSiteCalendarOverTime()
    {
        QFETCH(QList<FeedStep>, steps);
        CalendarFixture f;
        const qlonglong feed = f.addFeed(f.double1, u"Site"_s, u"site.ics"_s);
        const qlonglong other = f.addFeed(f.single, u"Other"_s, u"other.ics"_s);
        f.sites.answers[u"other.ics"_s] = {icalendar({siteEvent(u"o"_s, {2015, 8, 11}, {2015, 8, 12})})};
        for (int i = 0; i < steps.size(); ++i) {
            const FeedStep &step = steps.at(i);
            // The clock moves before the fetch, so the times stored by this step equal the clock's
            // time in the checks below.
            f.later(step.hoursLater);
            if (step.body.isEmpty())
                f.sites.answers.remove(u"site.ics"_s);
            else
                f.sites.answers[u"site.ics"_s] = {step.body};
            const CalendarSync::Report report = f.calendars().sync();
            QCOMPARE(f.events(feed), step.kept);
            // The other calendar goes on whatever this one does.
            QCOMPARE(f.events(other), QStringList{u"o 2015-08-11..2015-08-12"_s});
            QCOMPARE(report.read, step.fails ? 1 : 2);
            // Read again from the store, so the checks see what was saved for the Rooms page and
            // not just what the report says.
            const RoomFeed health = f.store().feeds(f.double1).value(0);
            if (step.fails) {
                QCOMPARE(report.failures.size(), 1);
                // Only the start is compared, because the reason after it differs between a 404, a
                // page that is no calendar and an oversized answer.
                QVERIFY2(report.failures.first().startsWith(u"Calendar \"Site\" of room \"Double\" was not read: "_s),
                         qPrintable(report.failures.first()));
                QVERIFY(!health.lastError.isEmpty());
                QCOMPARE(health.lastErrorAt, f.app.clock.now());
            } else {
                QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.join(u'\n')));
                QCOMPARE(health.lastSuccess, f.app.clock.now());
                // A success also clears the error left by an earlier failure.
                QVERIFY(health.lastError.isEmpty());
            }
        }
    }

    // A calendar removed on another desk while SYNC reads the others: it alone fails, the events
    // of the others are kept.
    void calendarRemovedDuringSync()
    {
        CalendarFixture f;
        const qlonglong first = f.addFeed(f.double1, u"First"_s, u"first.ics"_s);
        const qlonglong second = f.addFeed(f.single, u"Second"_s, u"second.ics"_s);
        f.sites.answers[u"first.ics"_s] = {icalendar({siteEvent(u"a"_s, {2015, 8, 20}, {2015, 8, 22})})};
        f.sites.answers[u"second.ics"_s] = {icalendar({siteEvent(u"b"_s, {2015, 8, 21}, {2015, 8, 23})})};
        // The deletion happens while the second calendar is being requested, when SYNC has already
        // taken its list of calendars. The first one's result then has no row to belong to.
        f.sites.onRequest = [&](const QString &name) {
            if (name == QLatin1String("second.ics"))
                f.app.db.exec(u"DELETE FROM room_feed WHERE feed_id = %1"_s.arg(first));
        };
        const CalendarSync::Report report = f.calendars().sync();
        QCOMPARE(report.read, 1);
        QCOMPARE(report.failures.size(), 1);
        QVERIFY2(report.failures.first().startsWith(u"Calendar \"First\" of room \"Double\" was not read: "_s),
                 qPrintable(report.failures.first()));
        QCOMPARE(f.events(second), QStringList{u"b 2015-08-21..2015-08-23"_s});
        // Counted over the whole table: the one event is the second calendar's, so none was left
        // behind for the deleted one.
        QCOMPARE(f.app.db.scalar(u"SELECT count(*) FROM room_feed_event"_s).toInt(), 1);
    }

    // A night held by an order and by a site: named in SYNC's closing message after the channel
    // import's own line, blocked with the site's name in the calendar, counted by the editor's
    // room check.
    void nightsOfAnOrderAndASite()
    {
        // Declared before the fixture, whose configuration needs its endpoint. It is also
        // destroyed after the fixture, so it outlives the application that calls it.
        FakeChannelManager channel;
        CalendarFixture f([&](Config &c) { c.channel.endpoint = channel.endpoint(); });
        f.app.db.exec(
            u"UPDATE hotel SET ch_user_id = 'user', ch_lastimport = '2015-08-01 00:00:00' WHERE hotel_id = 42"_s);
        // The row was changed behind the application's back, so the open dataset has to be read
        // again before SYNC can see the channel's user.
        f.app.data->uHotel->refresh();
        // This order holds the nights of 14, 15 and 16 August and the site those of 16, 17 and 18,
        // so exactly one night, the 16th, is shared.
        f.addOrder(f.double1, {2015, 8, 14}, {2015, 8, 17}, u"Jonas"_s);
        f.addOrder(f.single, {2015, 8, 14}, {2015, 8, 17}, u"Cancelled"_s, u"Canceled"_s);
        const qlonglong booking = f.addFeed(f.double1, u"Booking"_s, u"booking.ics"_s);
        f.addFeed(f.single, u"Broken"_s, u"broken.ics"_s);
        f.sites.answers[u"booking.ics"_s] = {
            icalendar({siteEvent(u"b1"_s, {2015, 8, 16}, {2015, 8, 19}, u"CLOSED - Not available"_s)})};
        // The status is OK on purpose: the answer has to be turned down for its content, not for
        // its HTTP code.
        f.sites.answers[u"broken.ics"_s] = {"<html>Down</html>", QHttpServerResponder::StatusCode::Ok, "text/html"};

        f.sync();
        QCOMPARE(f.app.dialogs.messages.size(), 1);
        const QStringList lines = f.app.dialogs.messages.first().split(u'\n');
        QCOMPARE(lines.first(), u"Channel synchronization done"_s);
        QCOMPARE(lines.mid(1),
                 (QStringList{QString(), u"Imported 0, already there 0, set aside 0, cancelled at the channel 0."_s,
                              QString(), u"Booking-site calendars read: 1 of 2"_s,
                              u"Calendar \"Broken\" of room \"Single\" was not read: the answer is not a calendar"_s,
                              u"Room calendars uploaded: 2"_s,
                              u"Nights held both by an order and by a booking-site calendar:"_s,
                              u"Room \"Double\", night of 2015-08-16: the order of Jonas (invoice 1) and calendar "
                              u"\"Booking\""_s}));

        f.app.setDateWindow({2015, 8, 14}, {2015, 8, 19});
        auto *calendar = f.app.window->findChild<AvailabilityCalendar *>();
        // Taken as a difference, since earlier work has already used the connection. Two round
        // trips must fill the whole calendar, so a query added for each room or day fails here.
        const qint64 before = f.app.data->db().counters().roundTrips;
        calendar->fill();
        QCOMPARE(f.app.data->db().counters().roundTrips - before, 2);
        const CalendarContent &content = calendar->content();
        QStringList doubleRow, singleRow;
        // The days start at column 1, which gives six values for 14 to 19 August. Row 1 is the
        // Double and row 2 the Single.
        for (int c = 1; c < content.columnCount(); ++c) {
            doubleRow << content.cell(c, 1);
            singleRow << content.cell(c, 2);
        }
        // On the shared night of the 16th the order's cell wins over the block. The 17th and 18th
        // show the site, and the 19th, its departure day, is empty.
        QCOMPARE(doubleRow,
                 (QStringList{u"50 Jonas"_s, u"50 Jonas"_s, u"50 Jonas"_s, u"Blocked: Booking"_s, u"Blocked: Booking"_s,
                              QString()}));
        // Six empty cells: the cancelled order takes no night, and the unreadable calendar blocks
        // none.
        QCOMPARE(singleRow, QStringList(6));

        // The editor's check counts the site's nights: a stay touching them in the Double meets
        // the site's event, one in the Single nothing.
        Database &db = f.app.data->db();
        const auto found = [&](qlonglong room, QDate in, QDate out) {
            QList<qlonglong> ids;
            for (const QVariantList &row :
                 db.query(Pricing::roomConflictStatement(db, in, out, u"42"_s, room, {})).rows)
                ids << row.value(0).toLongLong();
            return ids;
        };
        // The stay meets the site on the night of the 18th, while Jonas has left on the 17th. A
        // site's event is returned as its calendar's id with a minus sign, which keeps it apart
        // from order ids.
        QCOMPARE(found(f.double1, {2015, 8, 18}, {2015, 8, 20}), QList<qlonglong>{-booking});
        QCOMPARE(found(f.single, {2015, 8, 18}, {2015, 8, 20}), QList<qlonglong>());
    }
};

QTEST_MAIN(tst_RoomCalendars)
#include "tst_roomcalendars.moc"
