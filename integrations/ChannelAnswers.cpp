/*
 * Turns the XML answers of the channel service, and the dates in them, into plain values. A shared
 * reader hands out tokens and throws on input it refuses; both parsers read to the end of the
 * document, so a cut-off answer gives an error and not a partial result. The booking list is
 * matched against a static tree of wanted names, with a stack of open elements and a counter for
 * skipped ones. Card details are taken from attributes by depth alone. Dates are parsed separately
 * and yield an invalid `QDate` instead of throwing.
 */
#include "integrations/ChannelAnswers.h"

#include "platform/VelmorError.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace {

// The reader of one answer: Qt's stream reader, which neither recurses nor fetches anything,
// with document type declarations refused (so no entity is ever defined, let alone expanded)
// and the nesting bounded.
class AnswerReader
{
public:
    // A byte-order mark that survived decoding is no content.
    explicit AnswerReader(const QString &text) : m_reader(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text)
    {
        // With this off, prefixes remain part of the names and need no declaration. An element
        // "x:Booking" therefore does not match "Booking".
        m_reader.setNamespaceProcessing(false);
    }

    // The next token; throws at the end of a document that is not well-formed.
    QXmlStreamReader::TokenType next()
    {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::DTD)
            throw VelmorError(QStringLiteral("The answer holds a document type declaration, which is not accepted"));
        // The depth counts the element just opened, so one at exactly `kMaxDepth` is still
        // accepted and the next level throws.
        if (token == QXmlStreamReader::StartElement && ++m_depth > ChannelAnswers::kMaxDepth)
            throw VelmorError(
                QStringLiteral("The answer nests its elements deeper than %1 levels").arg(ChannelAnswers::kMaxDepth));
        if (token == QXmlStreamReader::EndElement)
            --m_depth;
        // A document that ends too early also arrives here as an invalid token, which is why
        // callers have to keep reading until `atEnd`.
        if (token == QXmlStreamReader::Invalid)
            throw VelmorError(QStringLiteral("The answer is not well-formed XML: %1 (line %2, column %3)")
                                  .arg(m_reader.errorString())
                                  .arg(m_reader.lineNumber())
                                  .arg(m_reader.columnNumber()));
        return token;
    }
    bool atEnd() const { return m_reader.atEnd(); }
    int depth() const { return m_depth; }
    // This view and that of `text` point into the reader and hold only until the next token is
    // read; copy what has to last longer.
    QStringView name() const { return m_reader.qualifiedName(); }
    QStringView text() const { return m_reader.text(); }
    // A missing attribute gives an empty string, the same as an empty one.
    QString attribute(const char *name) const { return m_reader.attributes().value(QLatin1String(name)).toString(); }

private:
    QXmlStreamReader m_reader;
    int m_depth = 0;
};

// The elements of a booking-list answer that are read: a path of names from the top-level
// element down; a leaf names the booking field its text goes to.
struct Wanted
{
    QLatin1String name;
    // Null for an element that only leads to others; its own text is then ignored.
    QString ChannelBooking::*field = nullptr;
    std::vector<Wanted> children = {};
    bool every = false;   // each element of that name starts a booking, not only the first
};

const Wanted &bookingListPaths()
{
    using B = ChannelBooking;
    // The nameless root stands for the document itself. The tree is static because the parser
    // keeps pointers to its nodes and tells them apart by address. Only "Booking" may repeat: of
    // several "Customer" or "Room" elements in one booking, the first is read and the others are
    // skipped.
    static const Wanted document{QLatin1String(),
                                 nullptr,
                                 {{QLatin1String("BookingListResponse"),
                                   nullptr,
                                   {{QLatin1String("Bookings"),
                                     nullptr,
                                     {{QLatin1String("Booking"),
                                       nullptr,
                                       {{QLatin1String("Customers"),
                                         nullptr,
                                         {{QLatin1String("Customer"),
                                           nullptr,
                                           {{QLatin1String("CustomerFName"), &B::firstName},
                                            {QLatin1String("CustomerLName"), &B::lastName},
                                            {QLatin1String("CustomerCountry"), &B::country},
                                            {QLatin1String("CustomerPhone"), &B::phone},
                                            {QLatin1String("CustomerEmail"), &B::email},
                                            {QLatin1String("CustomerNote"), &B::note}}}}},
                                        {QLatin1String("StartDate"), &B::startDate},
                                        {QLatin1String("EndDate"), &B::endDate},
                                        {QLatin1String("TotalPrice"), &B::totalPrice},
                                        {QLatin1String("Channel"), &B::channel},
                                        {QLatin1String("OrderId"), &B::orderId},
                                        {QLatin1String("IsCancellation"), &B::isCancellation},
                                        {QLatin1String("Rooms"),
                                         nullptr,
                                         {{QLatin1String("Room"),
                                           nullptr,
                                           {{QLatin1String("ChannelRoomType"), &B::roomType},
                                            {QLatin1String("RoomDesc"), &B::roomDesc},
                                            {QLatin1String("Price"), &B::roomPrice}}}}}},
                                       true}}}}}}};
    return document;
}

// One open element on a wanted path, with the names already taken among its children.
struct Frame
{
    const Wanted *wanted;
    std::vector<const Wanted *> taken = {};
    // Collected here because the reader may deliver the text of one element in several pieces.
    QString text = {};
};

}   // namespace

namespace ChannelAnswers {

// A negative `keep` reads all bookings. Otherwise those beyond it are counted but not stored: with
// `keep` 2 and three bookings, `total` is 3 and `bookings` holds 2.
BookingListAnswer parseBookingList(const QString &text, qsizetype keep)
{
    BookingListAnswer answer;
    AnswerReader reader(text);
    // The bottom frame is the document's own and has no end tag, so the stack is never empty while
    // tokens arrive.
    std::vector<Frame> open{{&bookingListPaths()}};
    int skipped = 0;   // depth inside an element that nothing is read from
    while (!reader.atEnd()) {
        switch (reader.next()) {
        case QXmlStreamReader::StartElement: {
            // Inside a skipped element only the nesting is counted. An unwanted element with one
            // child takes the counter through 1, 2, 1 and 0, and reading resumes after its end
            // tag.
            if (skipped) {
                ++skipped;
                break;
            }
            // Must not be used after the `push_back` on `open` below, which may move the frames.
            Frame &parent = open.back();
            const Wanted *match = nullptr;
            for (const Wanted &w : parent.wanted->children)
                if (reader.name() == w.name)
                    match = &w;
            const bool seen = match && std::find(parent.taken.begin(), parent.taken.end(), match) != parent.taken.end();
            // A repeated name is skipped even when the first one was empty, so a later element
            // cannot overwrite a field.
            if (!match || (seen && !match->every)) {
                skipped = 1;
                break;
            }
            parent.taken.push_back(match);
            if (match->every) {
                ++answer.total;
                if (keep >= 0 && answer.total > keep) {
                    skipped = 1;   // counted, not read
                    break;
                }
                // Added before its children are read, since their texts go to the last booking of
                // the list. The branch below notes a "Bookings" element even if it is empty, which
                // tells an empty list from an answer without one.
                answer.bookings.append(ChannelBooking());
            } else if (open.size() == 2 && match->name == QLatin1String("Bookings"))
                answer.hasBookings = true;
            open.push_back({match});
            break;
        }
        case QXmlStreamReader::Characters:
            // Text of unwanted elements inside a leaf is left out: "12<x>9</x>3" within "OrderId"
            // gives "123". Blanks are kept as they come.
            if (!skipped && open.back().wanted->field)
                open.back().text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (skipped) {
                --skipped;
                break;
            }
            // Nodes with a field occur only below "Booking" in the tree, so a booking exists
            // whenever this is reached.
            if (const auto field = open.back().wanted->field)
                answer.bookings.last().*field = open.back().text;
            open.pop_back();
            break;
        default: break;
        }
    }
    return answer;
}

CardDetails parseCardDetails(const QString &text)
{
    CardDetails card;
    AnswerReader reader(text);
    bool isResponse = false;
    bool taken = false;
    while (!reader.atEnd()) {
        if (reader.next() != QXmlStreamReader::StartElement)
            continue;
        // The depth already includes the element just started: 1 is the top-level element, 2 its
        // direct children.
        if (reader.depth() == 1) {
            isResponse = reader.name() == QLatin1String("BookingPaymentDownloadResponse");
        } else if (reader.depth() == 2 && isResponse && !taken) {
            // Only the first child of the response counts, whatever its name. The loop still runs
            // on, so that malformed XML after it throws.
            taken = true;
            card.number = reader.attribute("CardNumber");
            card.holder = reader.attribute("CardHolderName");
            // Month "08" and year "2027" give "08/2027"; if both attributes are missing, the
            // result is a lone "/".
            card.date = reader.attribute("CardExpiryMonth") + QLatin1Char('/') + reader.attribute("CardExpiryYear");
            card.cvv = reader.attribute("CardCVV");
        }
    }
    return card;
}

}   // namespace ChannelAnswers

QDate ParseChannelDate(const QString &text)
{
    // Ensures that the fixed positions read below, up to index 9, exist. Anything after the tenth
    // character is ignored.
    if (text.size() < 10)
        return {};
    // Accepts ASCII digits only and returns -1 for anything else, so a sign or a blank makes the
    // whole date invalid. Four digits at most are read, so the sum cannot overflow.
    const auto number = [&text](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    // "2024-03-15T10:00" gives 2024, 3 and 15. The characters at positions 4 and 7 are not looked
    // at.
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // A day the calendar does not have, such as 30 February, also gives an invalid date, so
    // callers need to test only `isValid`.
    return QDate(year, month, day);
}
