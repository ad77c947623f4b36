#pragma once

#include "platform/Config.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class Clock;
class Database;

// Card data leaves an order as soon as it is no longer needed: the security code once the order
// is confirmed (any status past "New") or `keepCvvHours` after it arrived, the card number and
// expiry `keepDays` after check-out (the security code with them). One update per property,
// which changes nothing when run again; its history rows are named by the source "clearing".
class CardRetention : public QObject
{
    Q_OBJECT
public:
    CardRetention(Database &db, const Clock &clock, CardSettings settings, QObject *parent = nullptr);

    // The update for the property at `now`.
    static QString statement(const Database &db, const QVariant &hotelId, const QDateTime &now,
                             const CardSettings &settings);

    // At login: the clearing goes with the property's next statement (no round trip of its own),
    // and then once a day while the program runs.
    void startFor(const QVariant &hotelId);
    // Runs the clearing now when it has not run today (the hourly look at the clock).
    void runIfDue();

private:
    QStringList texts() const;   // the update between the source's setting and its restoring

    Database &m_db;
    const Clock &m_clock;
    CardSettings m_settings;
    QVariant m_hotelId;
    QDate m_lastRun;
    QTimer m_timer;
};
