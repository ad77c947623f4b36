#pragma once

#include <QString>

// The texts of `orders.status` that the rules of more than one place share.
namespace OrderStatus {

// A declined, no-show or cancelled order holds no room: the calendar leaves it out, and so do
// the charts of stays and money.
inline constexpr QLatin1String
    kHoldsNoRoom("orders.status <> 'Declined' and orders.status <> 'No_show' and orders.status <> 'Canceled'");

}   // namespace OrderStatus
