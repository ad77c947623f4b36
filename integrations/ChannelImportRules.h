#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class Database;
class Dataset;
struct LoginState;

// How a channel booking becomes an order: the look-ups it needs, the referral and status it
// gets, and the columns of the new order.
namespace ChannelImportRules {

// The property's rooms whose `channel_id` holds `roomType` anywhere, its %, _ and quotes taken
// literally.
QString roomStatement(Database &db, const QString &hid, const QString &roomType);
// Every order, of any property, that was imported from the channel booking `orderId`.
QString importedOrdersStatement(Database &db, const QString &orderId);

// "boo" -> "Booking", "air" -> "Airbnb", "bnw" -> "www" (exactly, letter case included); any
// other code as it came.
QString referralName(const QString &channel);
// "true" -> "Canceled", "false" -> "New"; any other text as it came.
QString orderStatus(const QString &isCancellation);
// A decimal written with "." whatever the desktop's number format; none for any other text.
std::optional<double> decimal(const QString &text);

// Sets the columns of the new order, the current row of `orders`, from the booking fields of
// `booking`: the invoice number, the property, the channel's ids and status, the stay, the
// guest, the room (none when `room` is null), the amounts and the card. No other column.
void fillOrder(Dataset &orders, const LoginState &booking, int invoice, const QVariant &room);

}   // namespace ChannelImportRules
