/*
 * Turns the texts of one channel booking into order values, or into a reason why no order can hold
 * them. decide() drives the conversion: it copies the plain texts, then works out dates, nights
 * and amounts, and checks the order id last. A single refusal text runs through these steps, and
 * once it is set the amounts are no longer read. fingerprint() stands apart and digests the raw
 * texts, not the converted values.
 */
#include "integrations/ChannelImportRules.h"

#include "data/OrderStatus.h"
#include "integrations/ChannelAnswers.h"
#include "platform/Money.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocale>

#include <cmath>

namespace ChannelImportRules {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ChannelImportRules", text);
}

// The days a date column holds.
const QDate kFirstDay(1000, 1, 1);
const QDate kLastDay(9999, 12, 31);

QString amountText(qint64 cents)
{
    return QString::number(Money::fromCents(cents), 'f', 2);
}

// An amount of the booking: none when it cannot be read; the reason when it can but no order
// can hold it.
std::optional<qint64> amount(const QString &text, const QString &what, QString &refusal)
{
    // An empty result has two meanings that only `refusal` tells apart: it stays untouched for
    // unreadable text and is filled for an amount out of range.
    const std::optional<double> value = decimal(text);
    if (!value)
        return std::nullopt;
    const std::optional<qint64> cents = Money::toCents(*value);
    // An amount that Money::toCents cannot express is reported as over the limit too. Exactly
    // 100000.00 still passes.
    if (!cents || *cents > kMaxAmountCents) {
        refusal = tr("its %1 %2 is over %3").arg(what, text.trimmed(), amountText(kMaxAmountCents));
        return std::nullopt;
    }
    if (*cents < 0) {
        refusal = tr("its %1 %2 is negative").arg(what, text.trimmed());
        return std::nullopt;
    }
    return cents;
}

}   // namespace

QString referralName(const QString &channel)
{
    if (channel == QLatin1String("boo"))
        return QStringLiteral("Booking");
    if (channel == QLatin1String("air"))
        return QStringLiteral("Airbnb");
    if (channel == QLatin1String("bnw"))
        return QStringLiteral("www");
    return channel;
}

QString orderStatus(const QString &isCancellation)
{
    if (isCancellation == QLatin1String("true"))
        return OrderStatuses::text(OrderStatus::Canceled);
    if (isCancellation == QLatin1String("false"))
        return OrderStatuses::text(OrderStatus::New);
    return isCancellation;
}

std::optional<double> decimal(const QString &text)
{
    bool ok = false;
    // The C locale keeps the desktop's decimal comma out of the reading. It also accepts "inf" and
    // "nan", which the finite check below turns away.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Decision decide(const ChannelBooking &booking)
{
    Decision d;
    ImportedBooking &o = d.order;
    o.orderId = booking.orderId;
    o.referral = referralName(booking.channel);
    o.status = orderStatus(booking.isCancellation);
    o.name = booking.firstName + QLatin1Char(' ') + booking.lastName;
    o.address = booking.country;
    o.phone = booking.phone;
    o.email = booking.email;
    o.comment = booking.note;
    o.roomType = booking.roomType;
    o.roomDesc = booking.roomDesc;

    QString refusal;
    // The booking names its first and last night; the order its departure day.
    const QDate first = ParseChannelDate(booking.startDate);
    const QDate last = ParseChannelDate(booking.endDate);
    if (first.isValid() && last.isValid()) {
        // Both ends are nights slept, hence the + 1: from the 1st to the 3rd is 2 days apart but 3
        // nights, with departure on the 4th. An end one day before the start gives 0 and is
        // refused.
        const qint64 nights = first.daysTo(last) + 1;
        if (nights < 1)
            refusal = tr("it ends on %1, before it starts on %2")
                          .arg(last.toString(Qt::ISODate), first.toString(Qt::ISODate));
        else if (nights > kMaxNights)
            refusal = tr("its stay of %1 nights is longer than a year").arg(nights);
        else
            o.nights = int(nights);
    }
    // The last night must lie before kLastDay, not on it, because checkout is the day after and
    // would fall in the year 10000. Each date is checked by itself, so a booking with only one
    // readable date is covered too.
    if (refusal.isEmpty()
        && ((first.isValid() && (first < kFirstDay || first > kLastDay))
            || (last.isValid() && (last < kFirstDay || last >= kLastDay))))
        refusal = tr("its dates lie outside the days an order can hold");
    // The dates are filled in even when the booking has been refused, whereas `nights` needs both
    // dates and an accepted length.
    if (first.isValid())
        o.checkin = first;
    if (last.isValid())
        o.checkout = last.addDays(1);

    // Amounts are read only while nothing has been refused, so an earlier reason is not
    // overwritten by a later one.
    if (refusal.isEmpty())
        o.totalCents = amount(booking.totalPrice, tr("total price"), refusal);
    if (refusal.isEmpty())
        o.priceCents = amount(booking.roomPrice, tr("room price"), refusal);

    // This check runs regardless of earlier refusals and replaces their reason, so a missing or
    // over-long id is what gets reported.
    if (booking.orderId.isEmpty())
        refusal = tr("it has no order id");
    else if (booking.orderId.size() > kMaxOrderIdLength)
        refusal = tr("its order id is longer than %1 characters").arg(kMaxOrderIdLength);
    d.setAside = refusal;
    return d;
}

QByteArray fingerprint(const ChannelBooking &booking)
{
    // The field list and its order are part of the digest: adding, removing or moving a field
    // changes the result for bookings that did not change.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString *field :
         {&booking.orderId, &booking.firstName, &booking.lastName, &booking.country, &booking.phone, &booking.email,
          &booking.note, &booking.startDate, &booking.endDate, &booking.totalPrice, &booking.channel,
          &booking.isCancellation, &booking.roomType, &booking.roomDesc, &booking.roomPrice}) {
        // Each field with its length first, so that no two bookings run together into one text.
        const QByteArray bytes = field->toUtf8();
        // The length counts UTF-8 bytes, not characters. "ab" then "c" is hashed as 2:ab1:c, while
        // "a" then "bc" is 1:a2:bc.
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    return hash.result().toHex();
}

}   // namespace ChannelImportRules
