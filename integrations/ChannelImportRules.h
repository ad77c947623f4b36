#pragma once

#include "data/ImportedBooking.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct ChannelBooking;

// How a channel booking becomes an order: the referral and status it gets, the values of its
// columns, and the checks that set aside a booking whose values no order can hold. Plain
// functions of the booking's texts, with no database (the fuzz target drives them).
namespace ChannelImportRules {

// The channel manager's id of a booking is stored in referral_order_id, VARCHAR(100).
constexpr int kMaxOrderIdLength = 100;
// A stay of more than a year is no booking of a small property; it would also overrun the
// order's `nights` (SMALLINT) long before the dates run out.
constexpr int kMaxNights = 366;
// The amount columns are single-precision FLOAT, which hold every cent only below 131,072.00;
// an amount over 100,000.00 for one stay is a mistake (a price in cents, a misplaced point).
constexpr qint64 kMaxAmountCents = 10'000'000;

// "boo" -> "Booking", "air" -> "Airbnb", "bnw" -> "www" (exactly, letter case included); any
// other code as it came.
QString referralName(const QString &channel);
// "true" -> "Canceled", "false" -> "New"; any other text as it came.
QString orderStatus(const QString &isCancellation);
// A decimal written with "." whatever the desktop's number format; none for any other text.
std::optional<double> decimal(const QString &text);

// What a booking becomes: the values of its order (without room, card and place in the answer,
// which the import adds), or, when `setAside` is not empty, why no order can be made of it.
// Values the booking lacks or that cannot be read (no start date, a price of "n/a") stay empty
// for the manager to fill in the editor; values that can be read but cannot make an order (an
// end before the start, a stay of over a year, a negative or absurd amount, dates outside what
// a date column holds, an empty or over-long order id) set the booking aside.
struct Decision
{
    ImportedBooking order;
    QString setAside;
};
Decision decide(const ChannelBooking &booking);

// A digest (40 hexadecimal digits) of everything the booking says: another digest means the
// channel manager changed the booking.
QByteArray fingerprint(const ChannelBooking &booking);

}   // namespace ChannelImportRules
