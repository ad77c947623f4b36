/*
 * Builds the XML request texts by joining fixed strings with one element per account or booking
 * value. The documents with values get them through element(), which passes each one to escaped(),
 * so a password or order id containing markup characters cannot break the document's structure.
 * Nothing is sent from here; the caller gets a finished one-line text. The fixed parts, their
 * order and their spacing are written out by hand, so a change to a literal changes what the
 * service receives.
 */
#include "integrations/ChannelDocuments.h"

namespace ChannelDocuments {

namespace {

// In Qt "hh" without an AM/PM mark counts 00 to 23, so three in the afternoon is written 15:00:00.
// The text carries no time zone.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Only `value` is escaped; `name` goes into both tags as it is and must be a valid Latin-1 element
// name. For example "OrderId" with "a&b" gives <OrderId>a&amp;b</OrderId>.
QString element(const char *name, const QString &value)
{
    const QLatin1String tag(name);
    return QLatin1Char('<') + tag + QLatin1Char('>') + escaped(value) + QLatin1String("</") + tag + QLatin1Char('>');
}

}   // namespace

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A complete surrogate pair is copied whole and the extra ++i steps over its low half.
        // Without this branch the next one would drop both halves and lose characters such as
        // emoji.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate() || (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) {
            continue;
        } else if (u == '&') {
            out += QLatin1String("&amp;");
        } else if (u == '<') {
            out += QLatin1String("&lt;");
        } else if (u == '>') {
            out += QLatin1String("&gt;");
        } else if (u == '\r') {
            // A raw carriage return would reach the service as a line feed.
            out += QLatin1String("&#13;");
        } else {
            out += c;
        }
    }
    return out;
}

QString test()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><HelloWorld><Auth></Auth><hello>world</hello></HelloWorld>");
}

QString bookingList(const ChannelCredentials &account, const QDateTime &start, const QDateTime &end)
{
    // Two spaces stand before each credential element of this document; cardRequest() writes the
    // same elements without them.
    const QString indent = QStringLiteral("  ");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingList><Auth>") + indent
        + element("UserId", account.userId) + indent + element("UserPassword", account.userPassword) + indent
        + element("PropertyId", account.propertyId) + indent + element("VendorId", account.vendorId) + indent
        + element("VendorPassword", account.vendorPassword)
        + QStringLiteral("</Auth><Options><NormalizeToCurrency>EUR</NormalizeToCurrency></Options>")
        + element("CreationStartDate", start.toString(kTimeFormat))
        + element("CreationEndDate", end.toString(kTimeFormat)) + QStringLiteral("</BookingList>");
}

QString cardRequest(const ChannelCredentials &account, const QString &orderId)
{
    // The card password is a separate element after the closing Auth tag, not one of the
    // credentials inside it.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BookingPaymentDownload><Auth>")
        + element("UserId", account.userId) + element("UserPassword", account.userPassword)
        + element("PropertyId", account.propertyId) + element("VendorId", account.vendorId)
        + element("VendorPassword", account.vendorPassword) + QStringLiteral("</Auth>")
        + element("CreditCardPassword", account.cardPassword) + element("OrderId", orderId)
        + QStringLiteral("</BookingPaymentDownload>");
}

}   // namespace ChannelDocuments
