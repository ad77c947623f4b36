/*
 * Describes the test rows as plain structs whose defaults fit together: hotel 42 is the one that
 * managers, rooms and orders point to unless told otherwise. A test changes the fields it cares
 * about and passes the struct to the matching add function.
 */
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class Database;

// Small rows for tests; every field has a harmless default.
namespace Fixtures {

struct Hotel
{
    int id = 42;
    QString type = QStringLiteral("Hotel");
    QString title = QStringLiteral("Test Hotel");
};
void addHotel(Database &db, const Hotel &hotel);

struct Manager
{
    int hotelId = 42;
    QString email = QStringLiteral("manager@test");
    QString password = QStringLiteral("secret");
};
qlonglong addManager(Database &db, const Manager &manager);

struct Room
{
    int hotelId = 42;
    QString title = QStringLiteral("Double");
    double priceDay = 50;
    QString channelId;
};
qlonglong addRoom(Database &db, const Room &room);

struct Order
{
    int hotelId = 42;
    // No room is created for this default; set it to the result of addRoom() when the order needs
    // a real one.
    qlonglong roomId = 0;
    int invoice = 1;
    QDate checkin{2015, 8, 1};
    QDate checkout{2015, 8, 2};
    QString name = QStringLiteral("Guest");
    QString status = QStringLiteral("New");
    double price = 50;
    // Not derived from the dates: a checkout of 4 August would also need nights 3 and, at price
    // 50, total 150 set by hand.
    int nights = 1;
    double total = 50;
    double prepay = 0;
    QVariant referral;
    QVariant referralOrderId;
    QVariant comment;
    QVariant phone;
    QVariant email;
    QVariant address;
    QVariant staff;
    QVariant rating;
    QVariant cc;
};
qlonglong addOrder(Database &db, const Order &order);

}   // namespace Fixtures
