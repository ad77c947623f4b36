#include "integrations/ChannelImportRules.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/OrderStatus.h"
#include "integrations/ChannelAnswers.h"

#include <QLocale>

#include <cmath>

namespace ChannelImportRules {

QString roomStatement(Database &db, const QString &hid, const QString &roomType)
{
    return db.format(QStringLiteral("select * from room where hotel_id = ? and channel_id like ?"),
                     {Database::idValue(hid), Database::containsPattern(roomType)});
}

QString importedOrdersStatement(Database &db, const QString &orderId)
{
    return db.format(QStringLiteral("select * from orders where referral_order_id = ?"), {orderId});
}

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
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void fillOrder(Dataset &orders, const LoginState &booking, int invoice, const QVariant &room)
{
    const auto number = [](const QString &text) {
        const std::optional<double> value = decimal(text);
        return value ? QVariant(*value) : QVariant();
    };
    const QDate checkin = ParseChannelDate(booking.CHECK_IN);
    const QDate lastNight = ParseChannelDate(booking.CHECK_OUT);

    orders.setValue(QStringLiteral("invoice"), invoice);
    orders.setValue(QStringLiteral("hotel_id"), Database::idValue(booking.hid));
    orders.setText(QStringLiteral("referral"), booking.REFERRAL);
    orders.setText(QStringLiteral("referral_order_id"), booking.REFERRAL_ID);
    orders.setText(QStringLiteral("status"), booking.STATUS);
    orders.setValue(QStringLiteral("checkin"), checkin.isValid() ? QVariant(checkin) : QVariant());
    // The booking names its last night; the order its departure day.
    orders.setValue(QStringLiteral("checkout"), lastNight.isValid() ? QVariant(lastNight.addDays(1)) : QVariant());
    orders.setText(QStringLiteral("name"), booking.NAME + QLatin1Char(' ') + booking.SURNAME);
    orders.setText(QStringLiteral("address"), booking.ADDRESS);
    orders.setText(QStringLiteral("phone"), booking.PHONE);
    orders.setText(QStringLiteral("email"), booking.EMAIL);
    orders.setText(QStringLiteral("comment"), booking.NOTE);
    if (!room.isNull())
        orders.setValue(QStringLiteral("room_id"), room);
    orders.setValue(QStringLiteral("price"), number(booking.PRICE));
    orders.setText(QStringLiteral("nights"), booking.NIGHTS);
    orders.setValue(QStringLiteral("total"), number(booking.TOTAL));
    orders.setValue(QStringLiteral("prepay"), 0);
    orders.setText(QStringLiteral("cc"), booking.CC_CODE);
    orders.setText(QStringLiteral("ch"), booking.CC_HOLDER);
    orders.setText(QStringLiteral("cd"), booking.CC_DATE);
    orders.setText(QStringLiteral("cv"), booking.CC_CVV);
}

}   // namespace ChannelImportRules
