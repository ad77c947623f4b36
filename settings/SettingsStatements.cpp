#include "settings/SettingsStatements.h"

#include "data/Database.h"

namespace {

QVariant idValue(const QString &hid)
{
    if (hid.isEmpty())
        return {};
    bool ok = false;
    const qlonglong id = hid.toLongLong(&ok);
    return ok ? QVariant(id) : QVariant(hid);
}

} // namespace

namespace SettingsStatements {

QString hotelRow(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("select * from hotel where hotel_id = ?"), {idValue(hid)});
}

QString rooms(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("select * from room where hotel_id = ?"), {idValue(hid)});
}

QString errors()
{
    return QStringLiteral("select * from errors order by created desc");
}

} // namespace SettingsStatements
