#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// The booking import's statements for one property: what the property already holds of an
// answer's bookings, the rooms their room types match, and the bookings set aside before. Each
// look-up covers the whole answer in one statement.
class BookingImportStore
{
public:
    BookingImportStore(Database &db, const QVariant &hotelId);

    // An order of the property imported from a channel booking.
    struct StoredOrder
    {
        QString orderId;   // referral_order_id
        QString invoice;
        QString name;
        QDate checkin;
        QString status;
    };
    // The property's orders whose channel order id is one of `orderIds`, compared exactly.
    QList<StoredOrder> storedOrders(const QStringList &orderIds);
    // For each room type, the first room of the property whose `channel_id` holds it anywhere
    // (its %, _ and quotes taken literally); null when none does. An empty type matches no room.
    QHash<QString, QVariant> rooms(const QStringList &roomTypes);

    struct SetAside
    {
        QByteArray fingerprint;
        QString orderId;
        QString reason;
    };
    // The digests of the bookings the property set aside before. Without the table for them (a
    // server whose schema is older) nothing is remembered: such bookings are listed again.
    QSet<QByteArray> setAside();
    // Remembers `bookings` as met at `met`, and forgets those last met before `forgetBefore`
    // (none when it is invalid), which no later import window reaches.
    void rememberSetAside(const QList<SetAside> &bookings, const QDateTime &met, const QDateTime &forgetBefore);

private:
    Database &m_db;
    QVariant m_hotelId;
    bool m_memory = true;       // the server holds the table of set-aside bookings
    bool m_remembers = false;   // the property had set-aside bookings when they were read
};
