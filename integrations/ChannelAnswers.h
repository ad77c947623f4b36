#pragma once

#include <QDate>
#include <QList>
#include <QString>

// One booking of a booking-list answer: the texts of its elements, empty where the booking
// lacks one. Only the first customer and the first room are read.
struct ChannelBooking
{
    QString firstName;        // Customers/Customer/CustomerFName
    QString lastName;         // Customers/Customer/CustomerLName
    QString country;          // Customers/Customer/CustomerCountry
    QString phone;            // Customers/Customer/CustomerPhone
    QString email;            // Customers/Customer/CustomerEmail
    QString note;             // Customers/Customer/CustomerNote
    QString startDate;        // StartDate: the first night
    QString endDate;          // EndDate: the last night
    QString totalPrice;       // TotalPrice
    QString channel;          // Channel: short code of the sales channel
    QString orderId;          // OrderId: the channel manager's id of the booking
    QString isCancellation;   // IsCancellation: "true" or "false"
    QString roomType;         // Rooms/Room/ChannelRoomType
    QString roomDesc;         // Rooms/Room/RoomDesc
    QString roomPrice;        // Rooms/Room/Price

    bool operator==(const ChannelBooking &) const = default;
};

struct BookingListAnswer
{
    bool hasBookings = false;   // the answer holds "BookingListResponse" with "Bookings"
    QList<ChannelBooking> bookings;
    qsizetype total = 0;   // the bookings of the answer, also those beyond what was read
};

// The card details of a booking; empty texts when the answer has none.
struct CardDetails
{
    QString number;   // CardNumber
    QString holder;   // CardHolderName
    QString date;     // CardExpiryMonth "/" CardExpiryYear, as they come
    QString cvv;      // CardCVV

    bool operator==(const CardDetails &) const = default;
};

// Readers of the channel manager's answers. An element is looked up by name among the children
// of its parent and the first of that name is taken. An answer that is not well-formed XML, that
// carries a document type declaration or that nests deeper than any answer of the service
// raises VelmorError; nothing of it is used then.
namespace ChannelAnswers {

constexpr int kMaxDepth = 256;

// "BookingListResponse" / "Bookings" / each "Booking" child, in document order; the first
// `keep` bookings are read (all when negative), the others only counted.
BookingListAnswer parseBookingList(const QString &text, qsizetype keep = -1);
// The attributes of the first child element of "BookingPaymentDownloadResponse".
CardDetails parseCardDetails(const QString &text);

}   // namespace ChannelAnswers

// A channel date "yyyy-MM-dd": characters 1-4 are the year, 6-7 the month and 9-10 the day, and
// anything after the tenth character is ignored. An invalid date when the text holds none.
QDate ParseChannelDate(const QString &text);
