#pragma once

#include <QString>
#include <QVariant>

class Database;

// The history of an order's changes (order_history). The server writes it: triggers on orders and
// orders_service add a row for each inserted, deleted or changed column in the changing
// statement's own transaction, so a write that fails or finds its row changed at another desk
// leaves none. Who made a change comes from the session: the manager and the desk's address set
// at login, and a source ("mailing", "import", "clearing") around the writes that are no edit
// of the manager's own. They travel in front of the next statement, so writing the history
// costs no round trip.
namespace OrderHistory {

void setAuthor(Database &db, const QString &manager, const QString &ip);

// Names the writes made while it lives by `source`; the earlier source holds again after it.
class Source
{
public:
    Source(Database &db, const QString &source);
    ~Source();
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

private:
    Database &m_db;
    QVariant m_previous;
};

// The order's rows, newest first: created, action, field, old_value, new_value, manager, ip, source.
QString listStatement(const Database &db, const QVariant &orderId);
// A row telling that the manager had a column's value shown in full (the card number).
QString shownStatement(const Database &db, const QVariant &hotelId, const QVariant &orderId, const QString &field);

}   // namespace OrderHistory
