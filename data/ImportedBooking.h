#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

class Database;

// A booking of the channel manager on its way to becoming an order of the property: the values
// its order gets, typed, as the booking import hands it to the order editor with the order's row.
struct ImportedBooking
{
    QString orderId;    // the channel manager's id of the booking (referral_order_id), exact
    QString referral;   // the sales channel's referral name
    QString status;
    QDate checkin;    // invalid when the booking gives none that can be read
    QDate checkout;   // the departure day
    std::optional<int> nights;
    QString name;
    QString address;
    QString phone;
    QString email;
    QString comment;
    QVariant room;                      // room_id of the property's room that matched; null: none matched
    QString roomType;                   // the channel manager's room-type id
    QString roomDesc;                   // and its description
    std::optional<qint64> priceCents;   // price of the room
    std::optional<qint64> totalCents;   // price of the whole booking
    QString cardNumber;
    QString cardHolder;
    QString cardDate;
    QString cardCvv;
    QString cardProblem;   // why the card details are missing; empty when none went wrong
    int position = 0;      // the booking is the position-th ...
    int count = 0;         // ... of the count bookings the import takes from its answer
};

// An imported booking is stored as one order per property. Two desks that import the same
// answer both hand it to their editors; the insert of its order checks, inside the insert's
// own transaction and after the property's turn for invoice numbers, that no other order of the
// property carries the same channel order id, so that of two desks only the first stores it.
namespace ImportedOrders {

// The statement that fails the insert of the order with key `orderKeySql` (and so undoes it)
// when another order of property `hotelId` holds `orderId`, compared exactly (letter case and
// blanks count). Empty where the server has no way to fail a statement on a condition (MySQL).
QString onceGuard(const Database &db, const QVariant &hotelId, const QString &orderId, const QString &orderKeySql);
// The orders of property `hotelId` that hold `orderId` exactly (column order_id).
QString storedStatement(const Database &db, const QVariant &hotelId, const QString &orderId);

}   // namespace ImportedOrders
