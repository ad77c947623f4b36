#pragma once

#include <QString>

class Database;

// The select statements of the settings pages. The property id reaches the server as a bare
// number (or as an escaped text literal should it ever not be one).
namespace SettingsStatements {

QString hotelRow(const Database &db, const QString &hid);
QString rooms(const Database &db, const QString &hid);
// Every property's errors, newest first.
QString errors();

}   // namespace SettingsStatements
