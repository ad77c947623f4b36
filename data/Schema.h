#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Database;

namespace Schema {

// The statements of schema.sql, one per entry.
QStringList statements();

// Creates every table that is missing.
void create(Database &db);

// True when the connected database holds the property table.
bool exists(Database &db);

// The demo property (id 0, login "DEMO"/"DEMO") with rooms, extras, mail settings and about
// 150 orders around `today`.
void installDemo(Database &db, const QDate &today);

// At start: the tables missing from the database, and the demo property when it was empty.
void provision(Database &db, const QDate &today);

}   // namespace Schema
