/*
 * Exchanges room calendars with booking sites in both directions and gathers the outcome in a
 * `Report`. Reading fetches each feed, reconciles it with the events stored for it and writes the
 * changes back through the store. Publishing compares a digest of each room's stays with the one
 * recorded at its last upload and sends the calendars that differ by FTP. The conflicts are asked
 * of the store last, once the events of this run are written.
 */
#include "integrations/CalendarSync.h"

#include "data/LoginState.h"
#include "integrations/IcalFeed.h"
#include "integrations/RoomFeedStore.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/FtpTransport.h"
#include "platform/VelmorError.h"
#include "settings/PhotoStorage.h"

#include <QTimeZone>

namespace {

// Used for both the upload folder and the web address, which have to name the same place.
const QString kFolder = QStringLiteral("ical");

}   // namespace

// The settings, login and clock are held by reference: they must outlive this object, and a change
// of login or settings counts from the next call.
CalendarSync::CalendarSync(RoomFeedStore &store, HttpClient &http, const PhotoSettings &photos, const LoginState &login,
                           const Clock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_http(http), m_photos(photos), m_login(login), m_clock(clock)
{
    setObjectName(QStringLiteral("CalendarSync"));
}

QStringList CalendarSync::Report::lines() const
{
    QStringList out;
    // A count of zero gives no line, so a run with nothing to tell returns an empty list. With 3
    // feeds of which 2 were read, the line ends in "2 of 3".
    if (feeds > 0)
        out << tr("Booking-site calendars read: %1 of %2").arg(read).arg(feeds);
    out << failures;
    if (uploaded > 0)
        out << tr("Room calendars uploaded: %1").arg(uploaded);
    out << publishFailures;
    if (!conflicts.isEmpty()) {
        out << tr("Nights held both by an order and by a booking-site calendar:");
        for (const FeedRules::Conflict &c : conflicts)
            out << FeedRules::describe(c);
    }
    return out;
}

CalendarSync::Report CalendarSync::sync()
{
    Report report;
    readFeeds(report);
    publishChanged(report);
    findConflicts(report);
    return report;
}

void CalendarSync::readFeeds(Report &report)
{
    const QList<RoomFeed> feeds = m_store.allFeeds();
    report.feeds = int(feeds.size());
    if (feeds.isEmpty())
        return;
    const auto stored = m_store.storedEvents();
    const QTimeZone local = QTimeZone::systemTimeZone();
    const auto failed = [this, &report](const RoomFeed &feed, const QString &error) {
        // The three texts go in with one `arg` call, so a "%2" inside a calendar's name is not
        // taken for a placeholder.
        report.failures << tr("Calendar \"%1\" of room \"%2\" was not read: %3").arg(feed.name, feed.roomTitle, error);
        m_store.recordFailure(feed.id, error);
    };

    // Every calendar is read first; what they changed is then written together.
    QList<RoomFeedStore::FeedChanges> fetched;
    // Runs parallel to `fetched`, so that a failed write can name its feed. The pointers stay
    // valid because `feeds` is not changed while they are in use.
    QList<const RoomFeed *> fetchedFeeds;
    for (const RoomFeed &feed : feeds) {
        try {
            const HttpResponse answer =
                m_http.get(QUrl(feed.url, QUrl::StrictMode), {}, HttpLimits{kTimeoutMs, kMaxFeedBytes});
            const IcalFeed::Parsed parsed = IcalFeed::read(answer.body, local);
            // Parsing and reconciling happen inside the try: a feed that fails here adds nothing
            // to `fetched`, so no changes of it are written.
            fetched << RoomFeedStore::FeedChanges{
                feed.id, feed.room, FeedRules::reconcile(stored.value(feed.id), parsed.events, m_clock.now())};
            fetchedFeeds << &feed;
        } catch (const VelmorError &e) {
            failed(feed, e.message());
        }
    }
    // Filled only after a write has succeeded. When the joint write throws, it is still empty, so
    // the single writes below cannot list a feed twice.
    QList<RoomFeedStore::Success> read;
    try {
        m_store.apply(fetched);
        for (const RoomFeedStore::FeedChanges &f : std::as_const(fetched))
            read << RoomFeedStore::Success{f.feedId, f.changes.events};
    } catch (const VelmorError &) {
        // A calendar removed on another desk meanwhile fails those written with it: each alone.
        for (qsizetype i = 0; i < fetched.size(); ++i) {
            try {
                m_store.apply({fetched.at(i)});
                read << RoomFeedStore::Success{fetched.at(i).feedId, fetched.at(i).changes.events};
            } catch (const VelmorError &e) {
                failed(*fetchedFeeds.at(i), e.message());
            }
        }
    }
    // Counts the feeds whose changes were stored, not merely fetched: if one of three fetched
    // feeds fails to be written, this is 2.
    report.read = int(read.size());
    m_store.recordSuccesses(read);
}

bool CalendarSync::publishes() const
{
    // Both names become folders of the upload path and parts of the web address, hence the check
    // that they are plain folder names.
    return !m_photos.ftpHost.isEmpty() && m_login.loggedIn && !m_login.demoProperty
        && PhotoStorage::isPlainFolderName(m_login.htype) && PhotoStorage::isPlainFolderName(m_login.hid);
}

QString CalendarSync::fileName(qlonglong room)
{
    return QStringLiteral("room-%1.ics").arg(room);
}

QString CalendarSync::address(qlonglong room) const
{
    if (!publishes() || m_photos.httpBase.isEmpty() || room <= 0)
        return {};
    const QUrl folder = PhotoStorage::webUrl(m_photos.httpBase, m_login.htype, m_login.hid, kFolder);
    // The file name holds only ASCII letters, digits, a hyphen and a dot, so it can follow the
    // encoded folder as it is: room 12 ends in "/room-12.ics".
    return folder.toString(QUrl::FullyEncoded) + QLatin1Char('/') + fileName(room);
}

void CalendarSync::publishChanged(Report &report)
{
    if (!publishes())
        return;
    report.publishing = true;
    const QStringList folders = PhotoStorage::ftpFolders(m_login.htype, m_login.hid) << kFolder;
    // Part of the digest, so that a change of the property's folders makes the calendars count as
    // changed and go up again at the new place.
    const QString location = folders.join(QLatin1Char('/'));
    const QDateTime now = m_clock.now();
    FtpTransport ftp({m_photos.ftpHost, m_photos.ftpPort, m_photos.ftpUser, m_photos.ftpPassword});
    ftp.setCaFile(m_photos.caFile);

    QList<RoomFeedStore::Published> uploaded;
    for (const RoomFeedStore::RoomCalendar &calendar :
         m_store.roomCalendars(now.date().addDays(-FeedRules::kExportDaysBack))) {
        const QString digest = QString::fromLatin1(FeedRules::contentDigest(location, calendar.stays));
        if (digest == calendar.publishedDigest.toString())
            continue;
        try {
            // The time handed over here is not part of the digest; otherwise each run would upload
            // every room again.
            ftp.upload(folders, fileName(calendar.room), IcalFeed::write(calendar.stays, now.toUTC()));
        } catch (const VelmorError &e) {
            // The next ones would meet the same server: they go with the next SYNC.
            report.publishFailures
                << tr("The calendar of room \"%1\" was not published: %2").arg(calendar.title, e.message());
            break;
        }
        // Noted only after the upload returned. A room whose upload failed keeps its old digest
        // and is tried again next time, while those sent before it are still recorded below.
        uploaded << RoomFeedStore::Published{calendar.room, calendar.publishedDigest, digest};
    }
    report.uploaded = int(uploaded.size());
    m_store.recordPublished(uploaded);
}

void CalendarSync::findConflicts(Report &report)
{
    report.conflicts = m_store.conflicts(m_clock.today());
}

void CalendarSync::publishAfterSave()
{
    // The report serves only to turn a failure into an exception. Where nothing is published it
    // stays empty and the save goes on silently.
    Report report;
    publishChanged(report);
    if (!report.publishFailures.isEmpty())
        throw VelmorError(report.publishFailures.join(QLatin1Char('\n')));
}
