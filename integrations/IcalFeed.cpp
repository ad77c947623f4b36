/*
 * Turns the stays of a room into iCalendar text, and iCalendar text back into events, with libical
 * doing the grammar both ways. Writing builds one component tree, hangs an event on it per stay
 * and serializes the tree. Reading parses the text, gathers its calendars and walks their events,
 * while FeedRules decides which nights an event holds and under which UID it is kept. The root of
 * each tree sits in a unique_ptr, so it is freed on an exception too.
 */
#include "integrations/IcalFeed.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>

namespace IcalFeed {

namespace {

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

QByteArray textOf(icalcomponent *component)
{
    // The _r call returns memory that belongs to the caller, so the text is copied into the array
    // before it is freed.
    char *text = icalcomponent_as_ical_string_r(component);
    const QByteArray out(text ? text : "");
    std::free(text);
    return out;
}

icaltimetype dayValue(const QDate &day)
{
    // The null date comes with is_date set, so the day is written as a plain date without time or
    // zone.
    icaltimetype t = icaltime_null_date();
    t.year = day.year();
    t.month = day.month();
    t.day = day.day();
    return t;
}

FeedRules::EventTime eventTime(const icaltimetype &t)
{
    // A missing time, or a day no calendar has such as 30 February, gives an empty EventTime.
    if (icaltime_is_null_time(t) || !QDate::isValid(t.year, t.month, t.day))
        return {};
    return {QDate(t.year, t.month, t.day), t.is_date ? QTime() : QTime(t.hour, t.minute, t.second), t.is_date != 0,
            icaltime_is_utc(t) != 0};
}

QString utf8(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

}   // namespace

QByteArray write(const QList<FeedRules::Stay> &stays, const QDateTime &stamp)
{
    // The null pointer ends the variable argument list; without it libical would read past the
    // last property.
    Component calendar(icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                                           icalproperty_new_prodid("-//Velmor//Room calendar//EN"),
                                           icalproperty_new_calscale("GREGORIAN"),
                                           icalproperty_new_method(ICAL_METHOD_PUBLISH), static_cast<void *>(nullptr)),
                       &icalcomponent_free);
    const icaltimetype stampValue =
        icaltime_from_timet_with_zone(time_t(stamp.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
    QList<FeedRules::Stay> ordered = stays;
    std::stable_sort(ordered.begin(), ordered.end(), [](const FeedRules::Stay &a, const FeedRules::Stay &b) {
        return std::tie(a.checkin, a.checkout) < std::tie(b.checkin, b.checkout);
    });
    for (const FeedRules::Stay &stay : std::as_const(ordered)) {
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event, icalproperty_new_uid(stay.uid.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(stampValue));
        icalcomponent_add_property(event, icalproperty_new_dtstart(dayValue(stay.checkin)));
        icalcomponent_add_property(event, icalproperty_new_dtend(dayValue(stay.checkout)));
        icalcomponent_add_property(event, icalproperty_new_summary("Booked"));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_OPAQUE));
        // From here the calendar owns the event and frees it with itself.
        icalcomponent_add_component(calendar.get(), event);
    }
    return textOf(calendar.get());
}

Parsed read(const QByteArray &text, const QTimeZone &local)
{
    const auto notCalendar = [] {
        return VelmorError(QCoreApplication::translate("IcalFeed", "the answer is not a calendar"));
    };
    // Empty text never reaches the parser; like text the parser gives up on, it ends as a null
    // root.
    Component root(text.isEmpty() ? nullptr : icalparser_parse_string(text.constData()), &icalcomponent_free);
    if (!root)
        throw notCalendar();
    QList<icalcomponent *> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars << root.get();
    } else if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        // libical puts several calendars from one text under an XROOT component. The list only
        // borrows the pointers, so root must outlive it.
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars << c;
    }
    if (calendars.isEmpty())
        throw notCalendar();

    Parsed parsed;
    // Counts over all calendars of the text, so a UID repeated in a second calendar is numbered as
    // well.
    QHash<QString, int> uses;
    for (icalcomponent *calendar : std::as_const(calendars)) {
        for (icalcomponent *e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            const FeedRules::EventTime start = eventTime(icalcomponent_get_dtstart(e));
            const FeedRules::EventTime end = eventTime(icalcomponent_get_dtend(e));
            const FeedRules::Nights nights = FeedRules::nightsOf(start, end, local);
            // This comes before the check for own events, so an own event without valid nights
            // counts as skipped too.
            if (!nights.isValid()) {
                ++parsed.skipped;
                continue;
            }
            FeedRules::FetchedEvent event;
            event.checkin = nights.first;
            event.checkout = nights.end;
            event.summary = utf8(icalcomponent_get_summary(e)).simplified();
            event.cancelled = icalcomponent_get_status(e) == ICAL_STATUS_CANCELLED;
            event.raw = textOf(e);
            const QString uid = utf8(icalcomponent_get_uid(e)).trimmed();
            if (FeedRules::isOwnUid(uid))
                continue;
            event.uid = FeedRules::storedUid(uid,
                                             (nights.first.toString(Qt::ISODate) + QLatin1Char(' ')
                                              + nights.end.toString(Qt::ISODate) + QLatin1Char(' ') + event.summary)
                                                 .toUtf8());
            // The count is kept by stored UID: the third "abc" gives n = 3 and becomes "abc#3",
            // which passes through storedUid again to get the form of a stored key.
            if (const int n = ++uses[event.uid]; n > 1)
                event.uid = FeedRules::storedUid(event.uid + QStringLiteral("#%1").arg(n), {});
            parsed.events << event;
        }
    }
    return parsed;
}

}   // namespace IcalFeed
