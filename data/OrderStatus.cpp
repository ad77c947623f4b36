/*
 * Maps order statuses to their stored texts and back through one table, and builds the SQL forms
 * and the holds-no-room test on top of it.
 */
#include "data/OrderStatus.h"

#include <QStringList>

namespace OrderStatuses {

namespace {

struct Named
{
    OrderStatus status;
    const char *text;
};
// Both directions search this list, so a status missing here would have an empty text and be
// recognised from none.
constexpr Named kNames[] = {{OrderStatus::New, "New"},           {OrderStatus::Approved, "Approved"},
                            {OrderStatus::Complete, "Complete"}, {OrderStatus::Completed, "Completed"},
                            {OrderStatus::Canceled, "Canceled"}, {OrderStatus::NoShow, "No_show"},
                            {OrderStatus::Declined, "Declined"}};

}   // namespace

QString text(OrderStatus status)
{
    for (const Named &n : kNames)
        if (n.status == status)
            return QLatin1String(n.text);
    return {};
}

std::optional<OrderStatus> of(const QString &text)
{
    // The comparison is exact, letter case included: 'no_show' names no status.
    for (const Named &n : kNames)
        if (text == QLatin1String(n.text))
            return n.status;
    return std::nullopt;
}

bool is(const QString &text, OrderStatus status)
{
    return of(text) == status;
}

QString literal(OrderStatus status)
{
    return QLatin1Char('\'') + text(status) + QLatin1Char('\'');
}

bool holdsNoRoom(OrderStatus status)
{
    return status == OrderStatus::Declined || status == OrderStatus::NoShow || status == OrderStatus::Canceled;
}

bool holdsNoRoom(const QString &text)
{
    const std::optional<OrderStatus> s = of(text);
    // A text that names no status counts as holding a room.
    return s && holdsNoRoom(*s);
}

QString holdsRoomCondition(const QString &column)
{
    QStringList parts;
    // These three must stay the same as in holdsNoRoom(), or the SQL and the program would
    // disagree about a room.
    for (const OrderStatus s : {OrderStatus::Declined, OrderStatus::NoShow, OrderStatus::Canceled})
        parts << column + QLatin1String(" <> ") + literal(s);
    return parts.join(QLatin1String(" and "));
}

}   // namespace OrderStatuses
