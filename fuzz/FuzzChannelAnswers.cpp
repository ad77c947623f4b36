// Feeds arbitrary bytes to the two answer readers and the channel date. Any input must end in a
// result or in VelmorError: never a crash, a sanitizer report, a hang or unbounded memory.
#include "integrations/ChannelAnswers.h"
#include "platform/VelmorError.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const BookingListAnswer list = ChannelAnswers::parseBookingList(text);
        // Every booking starts with an element of its own, so there can never be more of them
        // than the text has room for.
        if (list.bookings.size() > text.size() / 9 + 1)
            std::abort();
        if (!list.hasBookings && !list.bookings.isEmpty())
            std::abort();
        for (const ChannelBooking &b : list.bookings)
            (void)ParseChannelDate(b.startDate);
    } catch (const VelmorError &) { }
    try {
        const CardDetails card = ChannelAnswers::parseCardDetails(text);
        if (!card.date.isEmpty() && !card.date.contains(QLatin1Char('/')))
            std::abort();
    } catch (const VelmorError &) { }
    (void)ParseChannelDate(text);
    return 0;
}
