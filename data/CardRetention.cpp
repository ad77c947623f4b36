/*
 * Clears card data from one property's orders with a single UPDATE. startFor() queues it to travel
 * with the next statement and starts the hourly timer, whose runIfDue() executes it directly once
 * the date has changed. Both rely on the stored property and day of the last run.
 */
#include "data/CardRetention.h"

#include "data/Database.h"
#include "data/OrderHistory.h"
#include "data/OrderStatus.h"
#include "platform/Clock.h"

#include <QStringList>

CardRetention::CardRetention(Database &db, const Clock &clock, CardSettings settings, QObject *parent)
    : QObject(parent), m_db(db), m_clock(clock), m_settings(settings)
{
    m_timer.setInterval(60 * 60 * 1000);
    connect(&m_timer, &QTimer::timeout, this, &CardRetention::runIfDue);
}

QString CardRetention::statement(const Database &db, const QVariant &hotelId, const QDateTime &now,
                                 const CardSettings &settings)
{
    // Check-outs before this day have kept their card long enough.
    const QDate lastKept = now.date().addDays(-settings.keepDays);
    const QDateTime arrivedBy = now.addSecs(-qint64(settings.keepCvvHours) * 3600);
    // The values follow the placeholders' order. With keepDays 30 on 31 March, lastKept is 1
    // March: a check-out on 28 February loses number and expiry, one on 1 March keeps them. An
    // order matched only for its security code keeps both, and an empty code stays empty.
    return db.format(
        QStringLiteral("UPDATE orders SET cv = IF(cv = '', cv, NULL), cc = IF(checkout < ?, NULL, cc), "
                       "cd = IF(checkout < ?, NULL, cd) "
                       "WHERE hotel_id = ? AND ((COALESCE(cv, '') <> '' AND (status <> %1 OR created <= ? "
                       "OR checkout < ?)) OR ((COALESCE(cc, '') <> '' OR COALESCE(cd, '') <> '') AND checkout < ?))")
            .arg(OrderStatuses::literal(OrderStatus::New)),
        {lastKept, lastKept, hotelId, arrivedBy, lastKept, lastKept});
}

QStringList CardRetention::texts() const
{
    // The session's source is saved first and put back last, so later statements keep their own.
    return {QStringLiteral("SET @velmor_saved_source = @velmor_source, @velmor_source = 'clearing'"),
            statement(m_db, m_hotelId, m_clock.now(), m_settings),
            QStringLiteral("SET @velmor_source = @velmor_saved_source")};
}

void CardRetention::startFor(const QVariant &hotelId)
{
    m_hotelId = hotelId;
    m_lastRun = m_clock.today();
    for (const QString &text : texts())
        m_db.sendWithNext(text);
    m_timer.start();
}

void CardRetention::runIfDue()
{
    // An invalid property means startFor() has not run yet.
    if (!m_hotelId.isValid() || m_clock.today() == m_lastRun)
        return;
    m_lastRun = m_clock.today();
    const OrderHistory::Source source(m_db, QStringLiteral("clearing"));
    m_db.execute(statement(m_db, m_hotelId, m_clock.now(), m_settings));
}
