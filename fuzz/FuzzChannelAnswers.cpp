// Feeds arbitrary bytes to the two answer readers, the rules that turn a booking into an order,
// and the request documents. Any input must end in a result or in VelmorError: never a crash, a
// sanitizer report, a hang or unbounded memory. A value written into a request document must
// come back unchanged from the document's XML, less the characters XML cannot carry.
#include "integrations/ChannelAnswers.h"
#include "integrations/ChannelDocuments.h"
#include "integrations/ChannelImportRules.h"
#include "platform/VelmorError.h"

#include <QString>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// What an order made of `booking` may hold: a stay of one night to a year with its departure
// after its start, amounts from 0 to the largest, an order id the column holds.
void checkOrder(const ChannelBooking &booking)
{
    const ChannelImportRules::Decision d = ChannelImportRules::decide(booking);
    if (ChannelImportRules::fingerprint(booking).size() != 40)
        std::abort();
    if (!d.setAside.isEmpty())
        return;
    const ImportedBooking &o = d.order;
    if (o.orderId.isEmpty() || o.orderId.size() > ChannelImportRules::kMaxOrderIdLength || o.orderId != booking.orderId)
        std::abort();
    if (o.nights && (*o.nights < 1 || *o.nights > ChannelImportRules::kMaxNights))
        std::abort();
    if (o.nights && (!o.checkin.isValid() || o.checkin.daysTo(o.checkout) != *o.nights))
        std::abort();
    if (o.checkin.isValid() && (o.checkin.year() < 1000 || o.checkin.year() > 9999))
        std::abort();
    if (o.checkout.isValid() && (o.checkout.year() < 1000 || o.checkout.year() > 9999))
        std::abort();
    for (const std::optional<qint64> &cents : {o.priceCents, o.totalCents})
        if (cents && (*cents < 0 || *cents > ChannelImportRules::kMaxAmountCents))
            std::abort();
}

// `text` as XML keeps it: the characters XML 1.0 cannot carry are left out.
QString carried(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate() && (u >= 0x20 || u == '\t' || u == '\n' || u == '\r') && u != 0xFFFE
                   && u != 0xFFFF) {
            out += c;
        }
    }
    return out;
}

// The text of the first element `name` of `document`, as an XML reader reads it.
QString elementText(const QString &document, QLatin1String name)
{
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText();
    }
    if (reader.hasError())
        std::abort();   // a request document that is not well-formed
    return {};
}

void checkRoundTrip(const QString &value)
{
    const ChannelCredentials account{value, value, value, value, value, value};
    const QString expected = carried(value);
    const QString card = ChannelDocuments::cardRequest(account, value);
    if (elementText(card, QLatin1String("OrderId")) != expected
        || elementText(card, QLatin1String("CreditCardPassword")) != expected)
        std::abort();
    const QString list = ChannelDocuments::bookingList(account, {}, {});
    if (elementText(list, QLatin1String("UserPassword")) != expected)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const BookingListAnswer list = ChannelAnswers::parseBookingList(text);
        // Every booking starts with an element of its own, so there can never be more of them
        // than the text has room for.
        if (list.bookings.size() > text.size() / 9 + 1 || list.total != list.bookings.size())
            std::abort();
        if (!list.hasBookings && !list.bookings.isEmpty())
            std::abort();
        for (const ChannelBooking &b : list.bookings)
            checkOrder(b);
        const BookingListAnswer first = ChannelAnswers::parseBookingList(text, 1);
        if (first.total != list.total || first.bookings.size() > 1
            || (!list.bookings.isEmpty() && !(first.bookings.first() == list.bookings.first())))
            std::abort();
    } catch (const VelmorError &) { }
    try {
        const CardDetails card = ChannelAnswers::parseCardDetails(text);
        if (!card.date.isEmpty() && !card.date.contains(QLatin1Char('/')))
            std::abort();
    } catch (const VelmorError &) { }
    (void)ParseChannelDate(text);

    // The input's lines as the texts of one booking: the rules meet values no parsed answer
    // would give as easily (a date with letters, an amount of 1e300).
    const QStringList lines = text.split(QLatin1Char('\n'));
    ChannelBooking booking;
    QString *fields[] = {&booking.orderId,   &booking.startDate, &booking.endDate,   &booking.totalPrice,
                         &booking.roomPrice, &booking.channel,   &booking.firstName, &booking.isCancellation,
                         &booking.roomType,  &booking.lastName};
    for (qsizetype i = 0; i < lines.size() && i < qsizetype(std::size(fields)); ++i)
        *fields[i] = lines.at(i);
    checkOrder(booking);
    checkRoundTrip(text);
    return 0;
}
