/*
 * Pure decisions for the order editor, taken from status and amount texts without touching any
 * widget or dataset. The confirmation needs differing amounts and the invoice equal ones, so at
 * most one of them is offered for an order.
 */
#include "orders/TOrderInfoRules.h"

#include "data/OrderStatus.h"

namespace OrderEditorRules {

QStringList statusChoices()
{
    // Completed is not among the choices, though offersConfirmation() still recognises it in a
    // stored order.
    QStringList out;
    for (const OrderStatus s :
         {OrderStatus::New, OrderStatus::Approved, OrderStatus::Complete, OrderStatus::Canceled, OrderStatus::NoShow})
        out << OrderStatuses::text(s);
    return out;
}

bool showsCancelled(const QString &statusBox)
{
    return OrderStatuses::is(statusBox, OrderStatus::Canceled);
}

bool offersConfirmation(const SavedOrder &order)
{
    const std::optional<OrderStatus> status = OrderStatuses::of(order.status);
    // A status that of() cannot name is an empty optional, equal to none of these, so it counts as
    // not settled.
    const bool settled = status == OrderStatus::Approved || status == OrderStatus::Canceled
        || status == OrderStatus::Completed || status == OrderStatus::Complete;
    // Amounts compare as text: "100" and "100.00" differ.
    return !order.email.isEmpty() && !settled && order.total != order.payed;
}

bool offersInvoice(const SavedOrder &order)
{
    return !OrderStatuses::is(order.status, OrderStatus::Complete) && order.total == order.payed
        && !order.email.isEmpty();
}

std::optional<QString> statusAfterConfirmation(const QString &payedBox)
{
    if (payedBox == QLatin1String("0"))
        return std::nullopt;
    return OrderStatuses::text(OrderStatus::Approved);
}

std::optional<QString> statusAfterInvoice(const QString &totalBox, const QString &payedBox)
{
    if (totalBox != payedBox)
        return std::nullopt;
    return OrderStatuses::text(OrderStatus::Complete);
}

bool hidesAfterSave(const QString &statusBox)
{
    // NoShow, Completed and an unrecognised status all give false, which leaves the editor open.
    const std::optional<OrderStatus> status = OrderStatuses::of(statusBox);
    return status == OrderStatus::New || status == OrderStatus::Canceled || status == OrderStatus::Approved
        || status == OrderStatus::Complete;
}

bool asksToSaveOnClose(bool editingExistingRow, bool modified)
{
    return editingExistingRow && modified;
}

}   // namespace OrderEditorRules
