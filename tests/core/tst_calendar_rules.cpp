// The rules of the room calendars without a server: the nights an event holds, the booking
// sites' calendars as libical reads them, what a fetch changes in the events kept, the nights an
// order and a calendar both hold, and the room's own calendar read back.
#include "integrations/FeedRules.h"
#include "integrations/IcalFeed.h"
#include "platform/VelmorError.h"

#include <QCryptographicHash>
#include <QTimeZone>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A calendar around events given as lines ("|" between lines), with the line breaks of RFC 5545.
QByteArray calendar(const QStringList &events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Feed//EN\r\n";
    for (const QString &event : events)
        text += "BEGIN:VEVENT\r\n" + event.toUtf8().replace('|', "\r\n") + "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// Each event read as "uid first-night..check-out [cancelled]".
QStringList readBack(const QByteArray &text)
{
    QStringList out;
    for (const FeedRules::FetchedEvent &e : IcalFeed::read(text, QTimeZone("Europe/Vilnius")).events)
        out << u"%1 %2..%3%4"_s.arg(e.uid, e.checkin.toString(Qt::ISODate), e.checkout.toString(Qt::ISODate),
                                    e.cancelled ? u" cancelled"_s : QString());
    return out;
}

using Stored = QHash<QString, FeedRules::StoredEvent>;
using Fetched = QList<FeedRules::FetchedEvent>;

FeedRules::FetchedEvent fetched(const QString &uid, QDate in, QDate out, bool cancelled = false)
{
    return {uid, in, out, u"Reserved"_s, QByteArray("BEGIN:VEVENT"), cancelled};
}

}   // namespace

Q_DECLARE_METATYPE(FeedRules::StoredEvent)
Q_DECLARE_METATYPE(FeedRules::FetchedEvent)

class tst_CalendarRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bookingSiteCalendars_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("events");

        // Every event of this site reads CLOSED - Not available, bookings and closures alike, with a
        // hyphen or an en dash and no STATUS: each holds its nights, the check-out day free.
        QTest::newRow("closed style") << calendar({u"UID:a1@site|DTSTART;VALUE=DATE:20150810|DTEND;VALUE=DATE:"
                                                   u"20150812|SUMMARY:CLOSED - Not available"_s,
                                                   u"UID:a2@site|DTSTART;VALUE=DATE:20150812|DTEND;VALUE=DATE:"
                                                   u"20150813|SUMMARY:CLOSED \u2013 Not available"_s})
                                      << QStringList{u"a1@site 2015-08-10..2015-08-12"_s,
                                                     u"a2@site 2015-08-12..2015-08-13"_s};
        QTest::newRow("reserved style") << calendar(
            {u"UID:r1|DTSTART;VALUE=DATE:20150901|DTEND;VALUE=DATE:20150904|SUMMARY:Reserved|"
             u"DESCRIPTION:Reservation URL: https://site.example/r/1"_s,
             u"UID:r2|DTSTART;VALUE=DATE:20150904|DTEND;VALUE=DATE:20150905|SUMMARY:Site (Not available)"_s,
             u"UID:r3|DTSTART;VALUE=DATE:20150906|DTEND;VALUE=DATE:20150907|SUMMARY:Jonas Jonaitis"_s})
                                        << QStringList{u"r1 2015-09-01..2015-09-04"_s, u"r2 2015-09-04..2015-09-05"_s,
                                                       u"r3 2015-09-06..2015-09-07"_s};
        // A time of day counts by its date as written in its own zone, quoted or a Windows name:
        // 23:30 in Vilnius is 20:30 UTC the same day, 00:30 on 10 March is still 9 March in UTC.
        QTest::newRow("timed, quoted zones")
            << calendar({u"UID:t1|DTSTART;TZID=\"Europe/Vilnius\":20150310T003000|DTEND;TZID=\"FLE Standard "
                         u"Time\":20150312T110000|SUMMARY:Reserved"_s,
                         u"UID:t2|DTSTART;TZID=America/New_York:20150315T230000|DTEND;TZID=America/New_York:"
                         u"20150316T100000"_s})
            << QStringList{u"t1 2015-03-10..2015-03-12"_s, u"t2 2015-03-15..2015-03-16"_s};
        // A UTC time by its date where the desk is: 22:30 UTC is 00:30 the next day in Vilnius.
        QTest::newRow("UTC times") << calendar({u"UID:u1|DTSTART:20150809T223000Z|DTEND:20150811T080000Z"_s})
                                   << QStringList{u"u1 2015-08-10..2015-08-11"_s};
        QTest::newRow("multi-month closure")
            << calendar({u"UID:c1|DTSTART;VALUE=DATE:20151101|DTEND;VALUE=DATE:20160301|SUMMARY:CLOSED - Not "
                         u"available"_s})
            << QStringList{u"c1 2015-11-01..2016-03-01"_s};
        // No DTEND, or a DURATION: one night, or the nights of the duration.
        QTest::newRow("end by duration or missing")
            << calendar({u"UID:d1|DTSTART;VALUE=DATE:20151231|DURATION:P3D"_s, u"UID:d2|DTSTART;VALUE=DATE:20160229"_s,
                         u"UID:d3|DTSTART;VALUE=DATE:20160301|DTEND;VALUE=DATE:20160301"_s})
            << QStringList{u"d1 2015-12-31..2016-01-03"_s, u"d2 2016-02-29..2016-03-01"_s,
                           u"d3 2016-03-01..2016-03-02"_s};
        QTest::newRow("cancelled") << calendar({u"UID:x1|STATUS:CANCELLED|DTSTART;VALUE=DATE:20150810|DTEND;"
                                                u"VALUE=DATE:20150811"_s})
                                   << QStringList{u"x1 2015-08-10..2015-08-11 cancelled"_s};
        // Our own nights coming back from a site that imported our calendar are no nights of
        // that site; an event without a UID keeps a key made of its content; a UID used twice is
        // told apart; an unreadable start is passed over.
        QTest::newRow("echo, no UID, repeated UID, no start")
            << calendar({u"UID:order-17@velmor|DTSTART;VALUE=DATE:20150810|DTEND;VALUE=DATE:20150811"_s,
                         u"DTSTART;VALUE=DATE:20150812|DTEND;VALUE=DATE:20150813|SUMMARY:Blocked"_s,
                         u"UID:same|DTSTART;VALUE=DATE:20150814|DTEND;VALUE=DATE:20150815"_s,
                         u"UID:same|DTSTART;VALUE=DATE:20150816|DTEND;VALUE=DATE:20150817"_s,
                         u"UID:bad|DTSTART;VALUE=DATE:2015"_s})
            << QStringList{
                   u"nouid-%1 2015-08-12..2015-08-13"_s.arg(QString::fromLatin1(
                       QCryptographicHash::hash("2015-08-12 2015-08-13 Blocked", QCryptographicHash::Sha1).toHex())),
                   u"same 2015-08-14..2015-08-15"_s, u"same#2 2015-08-16..2015-08-17"_s};
    }
    void bookingSiteCalendars()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, events);
        QCOMPARE(readBack(text), events);
    }

    void answersThatAreNoCalendar_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("HTML error page") << QByteArray("<!DOCTYPE html><html><body><h1>Error 500</h1></body></html>");
        QTest::newRow("JSON") << QByteArray("{\"error\": \"not found\"}");
        QTest::newRow("an event alone") << QByteArray("BEGIN:VEVENT\r\nUID:x\r\nEND:VEVENT\r\n");
    }
    void answersThatAreNoCalendar()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(VelmorError, IcalFeed::read(text, QTimeZone::utc()));
    }

    // What a successful fetch changes in the events kept for its calendar, at 12:00 on 10 August.
    void fetchChangesKeptEvents_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<Fetched>("fetched");
        QTest::addColumn<QStringList>("upserts");
        QTest::addColumn<QStringList>("cancelled");
        QTest::addColumn<QStringList>("expired");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<int>("events");

        const QDate in(2015, 8, 20), out(2015, 8, 22);
        const QDateTime now(QDate(2015, 8, 10), QTime(12, 0));
        const FeedRules::StoredEvent kept{in, out, u"Reserved"_s, {}};
        const auto missingSince = [&](qint64 hoursAgo) {
            return FeedRules::StoredEvent{in, out, u"Reserved"_s, now.addSecs(-hoursAgo * 3600)};
        };
        QTest::newRow("new") << Stored{} << Fetched{fetched(u"a"_s, in, out)} << QStringList{u"a"_s} << QStringList()
                             << QStringList() << QStringList() << 1;
        QTest::newRow("unchanged: nothing to write")
            << Stored{{u"a"_s, kept}} << Fetched{fetched(u"a"_s, in, out)} << QStringList() << QStringList()
            << QStringList() << QStringList() << 1;
        QTest::newRow("moved") << Stored{{u"a"_s, kept}} << Fetched{fetched(u"a"_s, in, out.addDays(1))}
                               << QStringList{u"a"_s} << QStringList() << QStringList() << QStringList() << 1;
        QTest::newRow("cancelled frees at once")
            << Stored{{u"a"_s, kept}} << Fetched{fetched(u"a"_s, in, out, true)} << QStringList() << QStringList{u"a"_s}
            << QStringList() << QStringList() << 0;
        QTest::newRow("cancelled, never kept") << Stored{} << Fetched{fetched(u"a"_s, in, out, true)} << QStringList()
                                               << QStringList() << QStringList() << QStringList() << 0;
        QTest::newRow("missing once: kept, marked") << Stored{{u"a"_s, kept}} << Fetched() << QStringList()
                                                    << QStringList() << QStringList() << QStringList{u"a"_s} << 0;
        QTest::newRow("missing again within a day: kept")
            << Stored{{u"a"_s, missingSince(23)}} << Fetched() << QStringList() << QStringList() << QStringList()
            << QStringList() << 0;
        QTest::newRow("missing again a day later: freed")
            << Stored{{u"a"_s, missingSince(24)}} << Fetched() << QStringList() << QStringList() << QStringList{u"a"_s}
            << QStringList() << 0;
        QTest::newRow("back again: kept, mark cleared")
            << Stored{{u"a"_s, missingSince(30)}} << Fetched{fetched(u"a"_s, in, out)} << QStringList{u"a"_s}
            << QStringList() << QStringList() << QStringList() << 1;
        // A site that gives a moved stay a new UID: the new one comes, the old one goes the way of
        // a missing event.
        QTest::newRow("new UID for the same stay")
            << Stored{{u"old"_s, kept}} << Fetched{fetched(u"new"_s, in, out)} << QStringList{u"new"_s} << QStringList()
            << QStringList() << QStringList{u"old"_s} << 1;
    }
    void fetchChangesKeptEvents()
    {
        QFETCH(Stored, stored);
        QFETCH(Fetched, fetched);
        QFETCH(QStringList, upserts);
        QFETCH(QStringList, cancelled);
        QFETCH(QStringList, expired);
        QFETCH(QStringList, missing);
        QFETCH(int, events);
        const FeedRules::Changes c = FeedRules::reconcile(stored, fetched, QDateTime(QDate(2015, 8, 10), QTime(12, 0)));
        QStringList written;
        for (const FeedRules::FetchedEvent &e : c.upserts)
            written << e.uid;
        QCOMPARE(written, upserts);
        QCOMPARE(c.cancelled, cancelled);
        QCOMPARE(c.expired, expired);
        QCOMPARE(c.missing, missing);
        QCOMPARE(c.events, events);
    }

    // Orders against calendar events in the same rooms: only shared nights count, the check-out
    // day is free, and a pair met twice (the same stay under an old and a new UID) is one line.
    void nightsHeldTwice()
    {
        using H = FeedRules::Holding;
        const QList<H> orders{{1, u"Double"_s, {2015, 8, 10}, {2015, 8, 13}, u"order A"_s},
                              {1, u"Double"_s, {2015, 8, 20}, {2015, 8, 21}, u"order B"_s},
                              {2, u"Single"_s, {2015, 8, 10}, {2015, 8, 12}, u"order C"_s}};
        const QList<H> feeds{{1, u"Double"_s, {2015, 8, 12}, {2015, 8, 15}, u"Site"_s},
                             {1, u"Double"_s, {2015, 8, 12}, {2015, 8, 15}, u"Site"_s},
                             {1, u"Double"_s, {2015, 8, 21}, {2015, 8, 22}, u"Site"_s},
                             {2, u"Single"_s, {2015, 8, 1}, {2015, 9, 1}, u"Closure"_s},
                             {3, u"Double"_s, {2015, 8, 10}, {2015, 8, 13}, u"Other room"_s}};
        const QList<FeedRules::Conflict> found = FeedRules::conflicts(orders, feeds);
        QStringList lines;
        for (const FeedRules::Conflict &c : found)
            lines << FeedRules::describe(c);
        QCOMPARE(lines,
                 (QStringList{u"Room \"Double\", night of 2015-08-12: order A and calendar \"Site\""_s,
                              u"Room \"Single\", nights 2015-08-10 to 2015-08-11: order C and calendar "
                              u"\"Closure\""_s}));
    }

    // A room's own calendar, read back by libical: one all-day event per stay with the check-out
    // day as its end, at the ends of a month and a year and across a change of daylight-saving
    // time; the UID of an order never changes; nothing but "Booked" is said.
    void ownCalendarReadBack()
    {
        const QList<FeedRules::Stay> stays{{FeedRules::exportUid(7), {2015, 12, 30}, {2016, 1, 2}},
                                           {FeedRules::exportUid(8), {2015, 8, 30}, {2015, 9, 1}},
                                           {FeedRules::exportUid(9), {2015, 10, 24}, {2015, 10, 26}},
                                           {FeedRules::exportUid(10), {2016, 3, 26}, {2016, 3, 28}}};
        const QByteArray text = IcalFeed::write(stays, QDateTime(QDate(2015, 8, 10), QTime(9, 0), QTimeZone::utc()));
        QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
        QVERIFY(text.contains("DTSTART;VALUE=DATE:20151230\r\nDTEND;VALUE=DATE:20160102\r\n"));
        QCOMPARE(text.count("SUMMARY:Booked\r\n"), 4);
        QVERIFY(text.contains("DTSTAMP:20150810T090000Z"));
        // Our own UIDs are left out when a calendar is read, so they are read here as a site's.
        QByteArray asSite = text;
        asSite.replace("@velmor", "@site");
        QCOMPARE(readBack(asSite),
                 (QStringList{u"order-8@site 2015-08-30..2015-09-01"_s, u"order-9@site 2015-10-24..2015-10-26"_s,
                              u"order-7@site 2015-12-30..2016-01-02"_s, u"order-10@site 2016-03-26..2016-03-28"_s}));
        QVERIFY(readBack(text).isEmpty());
        QCOMPARE(FeedRules::exportUid(7), u"order-7@velmor"_s);
    }

    // The digest that decides an upload: the same stays in any order give the same digest, a
    // moved stay or another folder another one.
    void ownCalendarDigest()
    {
        const FeedRules::Stay a{u"order-1@velmor"_s, {2015, 8, 1}, {2015, 8, 3}};
        const FeedRules::Stay b{u"order-2@velmor"_s, {2015, 8, 3}, {2015, 8, 4}};
        const QString folder = u"public_html/Hotel/42/ical"_s;
        const QByteArray digest = FeedRules::contentDigest(folder, {a, b});
        QCOMPARE(FeedRules::contentDigest(folder, {b, a}), digest);
        QVERIFY(FeedRules::contentDigest(folder, {a}) != digest);
        QVERIFY(FeedRules::contentDigest(folder, {a, {b.uid, b.checkin, b.checkout.addDays(1)}}) != digest);
        QVERIFY(FeedRules::contentDigest(u"public_html/Hostel/42/ical"_s, {a, b}) != digest);
        QCOMPARE(digest.size(), 64);
    }

    void calendarAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");   // empty: refused
        QTest::newRow("https") << u" https://site.example/ical/1.ics?t=a%20b "_s
                               << u"https://site.example/ical/1.ics?t=a%20b"_s;
        QTest::newRow("webcal") << u"webcal://site.example/x.ics"_s << u"https://site.example/x.ics"_s;
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("ftp") << u"ftp://site.example/x.ics"_s << QString();
        QTest::newRow("no host") << u"https:///x.ics"_s << QString();
        QTest::newRow("text") << u"my calendar"_s << QString();
    }
    void calendarAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        if (address.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(VelmorError, FeedRules::feedUrl(typed));
            return;
        }
        const QUrl url = FeedRules::feedUrl(typed);
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
        QCOMPARE(FeedRules::feedName(u"  "_s, url), u"site.example"_s);
        QCOMPARE(FeedRules::feedName(u" Site  A "_s, url), u"Site A"_s);
    }
};

QTEST_GUILESS_MAIN(tst_CalendarRules)
#include "tst_calendar_rules.moc"
