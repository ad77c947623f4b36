#include "integrations/ContactsStatement.h"

#include "data/Database.h"
#include "data/Dataset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace Contacts {

QString listStatement(const Database &db, const QString &hid)
{
    // One row per e-mail and phone pair with the pair's latest check-in. The other columns come
    // from one order of the pair: the one that checked in last (of two on that day, the one
    // entered last), so the same data always gives the same contact. Everything in the select
    // lists is either grouped or aggregated, and no window function is needed, so servers that
    // refuse columns outside the grouping (ONLY_FULL_GROUP_BY) run it too.
    //
    // `<=>` keeps orders without an e-mail together, as grouping does; a missing phone never
    // qualifies (phone <> '').
    const QString shape = QStringLiteral("select o.name, o.email, o.phone, o.referral, o.checkin, CAST(o.price AS "
                                         "DOUBLE) AS price, o.comment from orders o "
                                         "join (select max(l.order_id) as order_id from orders l "
                                         "join (select email, phone, max(checkin) as checkin from orders "
                                         "where hotel_id = ? and phone <> '' and name <> '' group by email, phone) g "
                                         "on l.email <=> g.email and l.phone = g.phone and l.checkin = g.checkin "
                                         "where l.hotel_id = ? and l.phone <> '' and l.name <> '' "
                                         "group by g.email, g.phone) w on o.order_id = w.order_id\n"
                                         "order by o.name asc, o.order_id asc");
    const QVariant id = Database::idValue(hid);
    return db.format(shape, {id, id});
}

Contact contactOf(const Dataset &list, int row)
{
    const auto text = [&](const char *field) { return list.value(row, QLatin1String(field)).toString(); };
    const QVariant checkin = list.value(row, QStringLiteral("checkin"));
    const QString day = checkin.isNull() ? QString() : QLocale().toString(checkin.toDate(), QLocale::ShortFormat);
    const QString price = Dataset::displayText(list.value(row, QStringLiteral("price")));
    return {text("name"), QStringList{day, text("referral"), price, text("comment")}.join(QLatin1Char(' ')),
            text("phone"), text("email")};
}

QByteArray createContactBody(const Contact &contact)
{
    const auto one = [](const char *key, const QString &value) {
        return QJsonArray{QJsonObject{{QLatin1String(key), value}}};
    };
    const QJsonObject person{{QStringLiteral("names"),
                              QJsonArray{QJsonObject{{QStringLiteral("givenName"), QStringLiteral("VELMOR: ")},
                                                     {QStringLiteral("familyName"), contact.familyName}}}},
                             {QStringLiteral("organizations"), one("name", contact.company)},
                             {QStringLiteral("phoneNumbers"), one("value", contact.phone)},
                             {QStringLiteral("emailAddresses"), one("value", contact.email)}};
    return QJsonDocument(person).toJson(QJsonDocument::Compact);
}

}   // namespace Contacts
