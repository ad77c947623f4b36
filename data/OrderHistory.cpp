/*
 * Keeps the writer's identity in session variables of the connection, which the 'shown' statement
 * reads back on the server, while a Source swaps one of them for its lifetime.
 */
#include "data/OrderHistory.h"

#include "data/Database.h"

namespace {

const QString kSource = QStringLiteral("velmor_source");

}   // namespace

namespace OrderHistory {

void setAuthor(Database &db, const QString &manager, const QString &ip)
{
    db.setSessionVariable(QStringLiteral("velmor_manager"), manager);
    db.setSessionVariable(QStringLiteral("velmor_ip"), ip);
    // Only a source with no value yet gets a null string, so a call made while a Source lives
    // leaves its name in force.
    if (!db.sessionVariable(kSource).isValid())
        db.setSessionVariable(kSource, QVariant(QMetaType(QMetaType::QString)));
}

// The old value is read in the initializer list, before the body overwrites it, so nested Sources
// unwind one by one.
Source::Source(Database &db, const QString &source) : m_db(db), m_previous(db.sessionVariable(kSource))
{
    m_db.setSessionVariable(kSource, source);
}

Source::~Source()
{
    m_db.setSessionVariable(kSource, m_previous);
}

QString listStatement(const Database &db, const QVariant &orderId)
{
    return db.format(QStringLiteral("SELECT created, action, field, old_value, new_value, manager, ip, source "
                                    "FROM order_history WHERE order_id = ? ORDER BY id DESC"),
                     {orderId});
}

QString shownStatement(const Database &db, const QVariant &hotelId, const QVariant &orderId, const QString &field)
{
    // With no manager set, the login's name stands in: a USER() of 'desk@localhost' gives 'desk'.
    return db.format(QStringLiteral("INSERT INTO order_history (hotel_id, order_id, action, field, manager, ip, "
                                    "source, created) VALUES (?, ?, 'shown', ?, COALESCE(@velmor_manager, "
                                    "SUBSTRING_INDEX(USER(), '@', 1)), @velmor_ip, @velmor_source, NOW())"),
                     {hotelId, orderId, field});
}

}   // namespace OrderHistory
