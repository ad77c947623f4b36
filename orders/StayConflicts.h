#pragma once

#include "data/Dataset.h"

#include <QDate>
#include <QSet>
#include <QVariant>

#include <functional>

class Database;
struct LoginState;

// The room-conflict check again when SAVE stores a new order or a changed stay: since the room
// was chosen, another manager on another computer may have booked it for the same nights. The
// check goes to the server with the save itself (Dataset::PostCheck) and only warns: the order
// is stored either way. Orders that the room choice already warned about for the same stay are
// not warned about twice.
class StayConflicts
{
public:
    struct Stay
    {
        qlonglong room = 0;
        QDate checkin;
        QDate checkout;
        bool operator==(const Stay &other) const = default;
    };

    StayConflicts(const Database &db, const LoginState &login, std::function<void()> warn);

    // The room choice found these orders for `stay` and warned.
    void warned(const Stay &stay, const QList<qlonglong> &orderIds);
    // The check for the posts of the order list during one SAVE.
    Dataset::PostCheck postCheck();

    // A stay worth checking: a new order, or a changed room, day or cancellation, and not cancelled.
    static bool needsCheck(const Dataset &orders);
    static Stay stayOf(const Dataset &orders);

private:
    const Database &m_db;
    const LoginState &m_login;
    std::function<void()> m_warn;
    Stay m_warnedStay;
    QSet<qlonglong> m_warnedOrders;
    Stay m_checking;
};
