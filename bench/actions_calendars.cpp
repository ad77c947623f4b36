// The room calendars of the 200-room property: each room's own calendar published to an FTP
// server with TLS on loopback (every room changed), and one booking-site calendar of 100 events
// per room read from a local fake site, once into empty tables and once more unchanged.
#include "bench/BenchHarness.h"
#include "tests/support/FtpServer.h"

#include "app/TMainForm.h"
#include "data/Database.h"
#include "data/TDataModule.h"
#include "integrations/CalendarSync.h"

#include <QHttpServer>
#include <QHttpServerResponse>

namespace {

constexpr int kRooms = 200;
constexpr int kEvents = 100;

TlsFtpServer &ftp()
{
    static TlsFtpServer *server = new TlsFtpServer;
    return *server;
}

// A booking site answering the same calendar of kEvents two-night stays for every room.
struct FakeSite
{
    QHttpServer server;
    quint16 port = 0;
    QByteArray calendar;
};

FakeSite &site(const QDate &today)
{
    static FakeSite *fake = nullptr;
    if (!fake) {
        fake = new FakeSite;
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Site//EN\r\n";
        for (int i = 0; i < kEvents; ++i) {
            const QDate in = today.addDays(3 * i);
            text +=
                QStringLiteral("BEGIN:VEVENT\r\nUID:bench-%1@site.example\r\nDTSTAMP:20200101T000000Z\r\n"
                               "DTSTART;VALUE=DATE:%2\r\nDTEND;VALUE=DATE:%3\r\nSUMMARY:CLOSED - Not available\r\n"
                               "END:VEVENT\r\n")
                    .arg(i)
                    .arg(in.toString(QStringLiteral("yyyyMMdd")), in.addDays(2).toString(QStringLiteral("yyyyMMdd")))
                    .toUtf8();
        }
        fake->calendar = text + "END:VCALENDAR\r\n";
        fake->server.route(QStringLiteral("/<arg>"),
                           [](const QString &) { return QHttpServerResponse("text/calendar", fake->calendar); });
        fake->port = fake->server.listen(QHostAddress::LocalHost, 0);
    }
    return *fake;
}

void clearFeeds(BenchContext &c)
{
    c.data->db().execute(QStringLiteral("DELETE FROM room_feed WHERE hotel_id = %1").arg(BenchEnv::kHotelId));
}

// One calendar per room of the property, read from the fake site.
void addFeeds(BenchContext &c)
{
    clearFeeds(c);
    Database &db = c.data->db();
    db.execute(db.format(QStringLiteral("INSERT INTO room_feed (hotel_id, room_id, slot, name, url) SELECT hotel_id, "
                                        "room_id, 1, 'Site', CONCAT(?, room_id, '.ics') FROM room WHERE hotel_id = ?"),
                         {QStringLiteral("http://127.0.0.1:%1/").arg(site(c.env.today).port), BenchEnv::kHotelId}));
}

CalendarSync::Report readFeeds(BenchContext &c)
{
    CalendarSync::Report report;
    c.window->calendars()->readFeeds(report);
    if (report.read != kRooms || !report.failures.isEmpty())
        qFatal("ical-fetch: %d calendars read; %s", report.read, qPrintable(report.failures.value(0)));
    return report;
}

BenchRegistration publish({
    QStringLiteral("ical-publish"),
    [](BenchContext &c) {
        c.enterProperty();
        c.data->db().execute(QStringLiteral("DELETE FROM room_calendar WHERE hotel_id = %1").arg(BenchEnv::kHotelId));
    },
    [](BenchContext &c) {
        CalendarSync::Report report;
        c.window->calendars()->publishChanged(report);
        if (report.uploaded != kRooms || !report.publishFailures.isEmpty())
            qFatal("ical-publish: %d calendars uploaded; %s", report.uploaded,
                   qPrintable(report.publishFailures.value(0)));
    },
    [](Config &config) { ftp().account()(config); },
    false,
    [](BenchContext &c) {
        c.data->db().execute(QStringLiteral("DELETE FROM room_calendar WHERE hotel_id = %1").arg(BenchEnv::kHotelId));
        ftp().events();   // the server's lines, read so that its output never fills up
    },
});

BenchRegistration fetch({
    QStringLiteral("ical-fetch"),
    [](BenchContext &c) {
        c.enterProperty();
        addFeeds(c);
    },
    [](BenchContext &c) { readFeeds(c); },
    {},
    false,
    clearFeeds,
});

// The same calendars again, nothing changed at the sites: nothing but the fetches' outcome is written.
BenchRegistration fetchAgain({
    QStringLiteral("ical-fetch-unchanged"),
    [](BenchContext &c) {
        c.enterProperty();
        addFeeds(c);
        readFeeds(c);
    },
    [](BenchContext &c) { readFeeds(c); },
    {},
    false,
    clearFeeds,
});

}   // namespace
