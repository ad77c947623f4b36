/*
 * Runs calendar synchronization end to end on loopback: booking sites' calendars come from a small
 * HTTP server, published calendars go to a local FTP server, and the application between them is
 * driven by its SYNC button. A test builds calendar text with `siteEvent` and `icalendar`, sets it
 * as a site's answer, registers the site with `addFeed` and calls `sync`. It then reads what was
 * kept from the database and what was published from the FTP server. Time stands on the
 * application's clock, which `later` moves on.
 */
#pragma once

#include "app/TMainForm.h"
#include "data/Database.h"
#include "data/TDataModule.h"
#include "integrations/CalendarSync.h"
#include "integrations/RoomFeedStore.h"
#include "settings/SettingsPageBase.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QtTest>

using namespace Qt::StringLiterals;

// Booking sites' calendars on loopback: "/<name>" answers what the test set for the name (404
// for any other), and counts the requests.
class FakeCalendars
{
public:
    // An aggregate with defaults, so a test can give the body alone and get a 200 answer of type
    // text/calendar.
    struct Answer
    {
        QByteArray body;
        QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
        QByteArray type = "text/calendar";
    };

    FakeCalendars()
    {
        m_server.route(QStringLiteral("/<arg>"), [this](const QString &name) {
            // Counted before the callback and the lookup, so `onRequest` already sees its own
            // request in the count, and names answered with 404 are counted too.
            ++requests[name];
            if (onRequest)
                onRequest(name);
            // Looked up after `onRequest`, so the callback can still change the answer to the very
            // request it was called for.
            const Answer a =
                answers.value(name, {"Not Found", QHttpServerResponder::StatusCode::NotFound, "text/plain"});
            return QHttpServerResponse(a.type, a.body, a.status);
        });
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide; `url` depends on the number kept here.
        port = m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name); }

    QHash<QString, Answer> answers;
    QHash<QString, int> requests;
    std::function<void(const QString &name)> onRequest;   // runs before the answer
    quint16 port = 0;

private:
    QHttpServer m_server;
};

// A calendar around events given as lines ("|" between lines), with the line breaks of RFC 5545.
inline QByteArray icalendar(const QStringList &events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Site//EN\r\n";
    // "UID:a|SUMMARY:b" becomes two lines between BEGIN:VEVENT and END:VEVENT. A "|" meant as part
    // of a value would split its line as well.
    for (const QString &event : events)
        text += "BEGIN:VEVENT\r\n" + event.toUtf8().replace('|', "\r\n") + "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// An all-day event of a booking site.
inline QString siteEvent(const QString &uid, const QDate &in, const QDate &out, const QString &summary = u"Reserved"_s)
{
    // DTEND is the day of departure, not the last night: 10 to 12 August gives 20150810 and
    // 20150812, two nights. One `arg` call fills all four places, so a "%1" inside a summary stays
    // as it is.
    return u"UID:%1|DTSTAMP:20150801T000000Z|DTSTART;VALUE=DATE:%2|DTEND;VALUE=DATE:%3|SUMMARY:%4"_s.arg(
        uid, in.toString(u"yyyyMMdd"_s), out.toString(u"yyyyMMdd"_s), summary);
}

// Property 42 ("Hotel") with the rooms "Double" and "Single", logged in on 10 August 2015 at
// noon, its photo server a real FTP server with TLS and its web address https://photos.example.
struct CalendarFixture
{
    explicit CalendarFixture(const std::function<void(Config &)> &configure = {})
        : app(QDate(2015, 8, 10), [this, configure](Config &c) {
              // `configure` comes last and can therefore override the FTP account and the web
              // address set here.
              ftp.account()(c);
              c.photos.httpBase = QStringLiteral("https://photos.example/");
              if (configure)
                  configure(c);
          })
    {
        Database &db = app.db.admin();
        Fixtures::addHotel(db, {42});
        double1 = Fixtures::addRoom(db, {.title = QStringLiteral("Double")});
        single = Fixtures::addRoom(db, {.title = QStringLiteral("Single")});
        settings = loginForSettings(app, 42, false, false);
        ftp.events();
    }

    CalendarSync &calendars() { return *app.window->calendars(); }
    // Made anew for each call from the login of the moment, so it works on the property logged in.
    RoomFeedStore store() { return RoomFeedStore(app.data->db(), app.window->login().hid, app.clock); }
    qlonglong addFeed(qlonglong room, const QString &name, const QString &site)
    {
        // `site` is a name on `sites`, not an address; it answers 404 until the test sets
        // something for it.
        return store().addFeed(room, name, sites.url(site));
    }
    qlonglong addOrder(qlonglong room, const QDate &in, const QDate &out, const QString &name,
                       const QString &status = u"New"_s)
    {
        return Fixtures::addOrder(app.db.admin(),
                                  {.roomId = room,
                                   .checkin = in,
                                   .checkout = out,
                                   .name = name,
                                   .status = status,
                                   .email = QStringLiteral("guest@example.test")});
    }
    void sync() { app.window->findChild<QAbstractButton *>(QStringLiteral("cxButton71"))->click(); }
    // Counts from the clock's present reading, so calls add up: `later(2)` and `later(3)` end five
    // hours on.
    void later(int hours) { app.clock.set(app.clock.now().addSecs(hours * 3600)); }

    // The events kept for a calendar, each as "uid checkin..checkout".
    QStringList events(qlonglong feed)
    {
        QStringList out;
        const ResultSet rs = app.db.admin().query(
            u"SELECT uid, checkin, checkout FROM room_feed_event WHERE feed_id = %1 ORDER BY checkin, uid"_s.arg(feed));
        for (int r = 0; r < rs.size(); ++r)
            out << u"%1 %2..%3"_s.arg(rs.value(r, u"uid"_s).toString(),
                                      rs.value(r, u"checkin"_s).toDate().toString(Qt::ISODate),
                                      rs.value(r, u"checkout"_s).toDate().toString(Qt::ISODate));
        return out;
    }
    QString published(qlonglong room) const { return ftp.file(u"public_html/Hotel/42/ical/room-%1.ics"_s.arg(room)); }

    // The servers are declared before `app`: they are built before its configuration reads them
    // and destroyed after it.
    TlsFtpServer ftp;
    FakeCalendars sites;
    TestApp app;
    SettingsPages *settings = nullptr;
    qlonglong double1 = 0;
    qlonglong single = 0;
};
