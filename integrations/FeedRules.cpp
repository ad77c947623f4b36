/*
 * Turns calendar events into room nights and compares them, working on its arguments alone and
 * storing nothing. An event's times become a half-open range of days and its UID a key of bounded
 * length. reconcile() then sorts a fetch against the kept events into lists of changes, which it
 * reports without applying them. conflicts() and contentDigest() work on ranges of the same form,
 * where the check-out day is not a held night.
 */
#include "integrations/FeedRules.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <tuple>

namespace FeedRules {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FeedRules", text);
}

// A key column holds 255 characters.
constexpr int kMaxUidLength = 255;

// Only a valid UTC time is converted, because the date can change on the way: 22:30 UTC on 1 May
// is 00:30 on 2 May in a zone two hours ahead. An invalid date stays invalid, which nightsOf()
// relies on.
QDate dayOf(const EventTime &t, const QTimeZone &local)
{
    if (!t.date.isValid())
        return {};
    if (t.isDate || !t.utc)
        return t.date;
    return QDateTime(t.date, t.time, QTimeZone::utc()).toTimeZone(local).date();
}

QString hex(QCryptographicHash::Algorithm algorithm, const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

}   // namespace

Nights nightsOf(const EventTime &start, const EventTime &end, const QTimeZone &local)
{
    const QDate first = dayOf(start, local);
    if (!first.isValid())
        return {};
    QDate after = dayOf(end, local);
    // This keeps the range from being empty or reversed: start and end both on 10 May give 10 to
    // 11 May, one night.
    if (!after.isValid() || after <= first)
        after = first.addDays(1);
    return {first, after};
}

QString storedUid(const QString &uid, const QByteArray &content)
{
    if (uid.isEmpty())
        return QStringLiteral("nouid-") + hex(QCryptographicHash::Sha1, content);
    // A UID of exactly 255 characters is kept as it is. A longer one becomes 71 characters, the
    // prefix and 64 hex digits, and the prefix keeps it apart from the digests of events without a
    // UID.
    if (uid.size() > kMaxUidLength)
        return QStringLiteral("sha256-") + hex(QCryptographicHash::Sha256, uid.toUtf8());
    return uid;
}

QString exportUid(qlonglong orderId)
{
    return QStringLiteral("order-%1@velmor").arg(orderId);
}

bool isOwnUid(const QString &uid)
{
    // Both anchors matter: a UID that merely contains this form belongs to somebody else.
    static const QRegularExpression own(QStringLiteral("^order-[0-9]+@velmor$"));
    return own.match(uid).hasMatch();
}

QUrl feedUrl(const QString &text)
{
    // The scheme is swapped before the check below, so a webcal address passes as https and must
    // have a host like the others.
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (url.scheme().compare(QLatin1String("webcal"), Qt::CaseInsensitive) == 0)
        url.setScheme(QStringLiteral("https"));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw VelmorError(
            tr("\"%1\" is not a calendar address: it begins with https://, http:// or webcal://").arg(text.trimmed()));
    return url;
}

QString feedName(const QString &typed, const QUrl &url)
{
    const QString name = typed.simplified();
    return name.isEmpty() ? url.host() : name;
}

Changes reconcile(const QHash<QString, StoredEvent> &stored, const QList<FetchedEvent> &fetched, const QDateTime &now)
{
    Changes changes;
    QSet<QString> seen;
    for (const FetchedEvent &e : fetched) {
        // Cancelled events are noted as seen too, or the second loop would also count them as
        // missing.
        seen.insert(e.uid);
        const auto kept = stored.constFind(e.uid);
        if (e.cancelled) {
            if (kept != stored.constEnd())
                changes.cancelled << e.uid;
            continue;
        }
        ++changes.events;
        // An event that was marked missing is listed even when nothing else in it changed, since
        // its return is itself a change to the kept row.
        if (kept == stored.constEnd() || kept->checkin != e.checkin || kept->checkout != e.checkout
            || kept->summary != e.summary || kept->missingSince.isValid())
            changes.upserts << e;
    }
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (seen.contains(it.key()))
            continue;
        // An event first missed at 10:00 on Monday is in neither list when missed again at 09:59
        // on Tuesday, and expires from 10:00 on, after 86400 seconds.
        if (!it->missingSince.isValid())
            changes.missing << it.key();
        else if (it->missingSince.secsTo(now) >= qint64(kMissingHours) * 3600)
            changes.expired << it.key();
    }
    // Statements list their keys in a steady order.
    changes.cancelled.sort();
    changes.expired.sort();
    changes.missing.sort();
    return changes;
}

QList<Conflict> conflicts(const QList<Holding> &orders, const QList<Holding> &feeds)
{
    // Holds pointers into `feeds`, which outlives this local index.
    QHash<qlonglong, QList<const Holding *>> feedsOfRoom;
    for (const Holding &f : feeds)
        feedsOfRoom[f.room] << &f;
    QList<Conflict> out;
    for (const Holding &o : orders) {
        for (const Holding *f : feedsOfRoom.value(o.room)) {
            // Both ranges exclude their check-out day, so an order leaving on 4 May does not clash
            // with an event arriving that day. For 1 to 5 May against 3 to 8 May the shared nights
            // are 3 and 4 May.
            if (!(o.checkin < f->checkout && f->checkin < o.checkout))
                continue;
            const Conflict c{o.roomTitle, qMax(o.checkin, f->checkin), qMin(o.checkout, f->checkout).addDays(-1),
                             o.holder, f->holder};
            // Two events of one calendar can share the same nights with an order; the manager then
            // reads one line.
            if (!out.contains(c))
                out << c;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Conflict &a, const Conflict &b) {
        return std::tie(a.roomTitle, a.first, a.last) < std::tie(b.roomTitle, b.first, b.last);
    });
    return out;
}

QString describe(const Conflict &c)
{
    const QString nights = c.first == c.last
        ? tr("night of %1").arg(c.first.toString(Qt::ISODate))
        : tr("nights %1 to %2").arg(c.first.toString(Qt::ISODate), c.last.toString(Qt::ISODate));
    // All values go in with one arg() call, so a "%1" inside a title or a name is not taken for a
    // placeholder.
    return tr("Room \"%1\", %2: %3 and calendar \"%4\"").arg(c.roomTitle, nights, c.order, c.feed);
}

QByteArray contentDigest(const QString &location, QList<Stay> stays)
{
    // `stays` is a copy, so sorting leaves the caller's list alone. The UID settles equal dates,
    // which makes the digest independent of the order given.
    std::sort(stays.begin(), stays.end(), [](const Stay &a, const Stay &b) {
        return std::tie(a.checkin, a.checkout, a.uid) < std::tie(b.checkin, b.checkout, b.uid);
    });
    // The first line names the form of the calendar's text: a new form publishes every room again.
    QByteArray text = "room-calendar 1\n" + location.toUtf8() + '\n';
    for (const Stay &s : std::as_const(stays))
        text += s.uid.toUtf8() + ' ' + s.checkin.toString(Qt::ISODate).toLatin1() + ' '
            + s.checkout.toString(Qt::ISODate).toLatin1() + '\n';
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

}   // namespace FeedRules
