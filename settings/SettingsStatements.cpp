/*
 * Builds the settings selects as finished text; a property id goes through Database::idValue and
 * Database::format puts it in place of the question mark.
 */
#include "settings/SettingsStatements.h"

#include "data/Database.h"

namespace SettingsStatements {

QString hotelRow(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("select * from hotel where hotel_id = ?"), {Database::idValue(hid)});
}

QString rooms(const Database &db, const QString &hid)
{
    return db.format(QStringLiteral("select * from room where hotel_id = ?"), {Database::idValue(hid)});
}

QString errors()
{
    return QStringLiteral("select * from errors order by created desc");
}

}   // namespace SettingsStatements
