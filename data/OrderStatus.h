#pragma once

#include <QList>
#include <QString>

#include <optional>

// The statuses of an order, as `orders.status` stores them ("No_show" for NoShow). Every place
// that reads or writes a status names it here.
enum class OrderStatus { New, Approved, Complete, Completed, Canceled, NoShow, Declined };

namespace OrderStatuses {

// The stored text of a status.
QString text(OrderStatus status);
// The status a stored text names; nothing for a text that names none.
std::optional<OrderStatus> of(const QString &text);
// Whether `text` is the stored text of `status`.
bool is(const QString &text, OrderStatus status);
// The text as an SQL literal ('New').
QString literal(OrderStatus status);

// A declined, no-show or cancelled order holds no room: the calendar leaves it out, and so do
// the charts of stays and money.
bool holdsNoRoom(OrderStatus status);
bool holdsNoRoom(const QString &text);
// The same as a condition on the column `column` (orders.status <> 'Declined' and ...).
QString holdsRoomCondition(const QString &column = QStringLiteral("orders.status"));

}   // namespace OrderStatuses
