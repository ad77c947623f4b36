#pragma once

#include "integrations/FeedRules.h"
#include "platform/HttpClient.h"

#include <QObject>
#include <QStringList>

class Clock;
class RoomFeedStore;
struct LoginState;
struct PhotoSettings;

// The room calendars as SYNC runs them: reads every booking-site calendar of the property's
// rooms, uploads the room calendars whose stays changed to the property's web folder (under
// "ical/"), and finds the nights that an order and a booking site both hold.
class CalendarSync : public QObject
{
    Q_OBJECT
public:
    // What one fetch may take: time until the whole answer is in, and its size.
    static constexpr int kTimeoutMs = 30000;
    static constexpr qint64 kMaxFeedBytes = 5 * 1024 * 1024;

    CalendarSync(RoomFeedStore &store, HttpClient &http, const PhotoSettings &photos, const LoginState &login,
                 const Clock &clock, QObject *parent = nullptr);

    struct Report
    {
        int feeds = 0;   // booking-site calendars of the property
        int read = 0;    // of them, read now
        QStringList failures;
        bool publishing = false;   // room calendars are published for the property
        int uploaded = 0;
        QStringList publishFailures;
        QList<FeedRules::Conflict> conflicts;

        // Whether the property works with room calendars at all.
        bool usesCalendars() const { return feeds > 0 || publishing; }
        QStringList lines() const;
    };

    // Everything SYNC does with the calendars. Each calendar that cannot be read is named in
    // the report and the others go on; a failing upload ends the uploads (named in the report).
    // Throws VelmorError when the database fails.
    Report sync();
    // The parts of sync().
    void readFeeds(Report &report);
    void publishChanged(Report &report);
    void findConflicts(Report &report);
    // After a save that may have changed stays: uploads the changed room calendars. Throws
    // VelmorError naming a failed upload.
    void publishAfterSave();

    // Room calendars are published when the photo server's FTP account is configured, for a
    // logged-in property other than the demo one.
    bool publishes() const;
    // Where a booking site reads a room's calendar; empty when none is published or the web
    // address of the photo server is not configured.
    QString address(qlonglong room) const;
    static QString fileName(qlonglong room);

private:
    RoomFeedStore &m_store;
    HttpClient &m_http;
    const PhotoSettings &m_photos;
    const LoginState &m_login;
    const Clock &m_clock;
};
