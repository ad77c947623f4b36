#pragma once

#include <QDateTime>
#include <QString>

// The property's account at the channel manager, as its `hotel` row holds it.
struct ChannelCredentials
{
    QString userId;           // ch_user_id
    QString userPassword;     // ch_user_pasw
    QString propertyId;       // ch_property_id
    QString vendorId;         // ch_vendor_id
    QString vendorPassword;   // ch_vendor_password
    QString cardPassword;     // ch_cc_pasw
};

// The request documents of the channel manager's XML interface. Each is one line; the service
// reads them as they are, so the spacing inside them is part of the format. Every value is
// written as escaped element text and reaches the service unchanged.
namespace ChannelDocuments {

// The connectivity test: a fixed document without credentials.
QString test();
// The bookings created at the channel manager between `start` and `end`, local times.
QString bookingList(const ChannelCredentials &account, const QDateTime &start, const QDateTime &end);
// The card details of one channel booking.
QString cardRequest(const ChannelCredentials &account, const QString &orderId);

// `text` as XML element text: &, < and > as entities, and characters that XML cannot carry
// (control characters other than tab and line breaks, lone surrogates) left out.
QString escaped(const QString &text);

}   // namespace ChannelDocuments
