#pragma once

#include "data/Database.h"

#include <QString>

// Clients adding orders to one property at the same time, each in a thread of its own with a
// connection of its own, through the program's own ADD and SAVE (OrderCommands). The orders
// are numbered by the program; `checked` false takes the check of new numbers away first, as a
// client that numbers the old way.
namespace TwoWriters {

struct Outcome
{
    int orders = 0;       // orders stored
    int duplicates = 0;   // orders whose number an earlier order of the property has too
    QString error;        // what stopped a client, if anything did
};

// The property 42 with one room must exist on every server's database.
Outcome run(const QList<ConnectionSettings> &clients, int ordersEach, bool checked);
inline Outcome run(const ConnectionSettings &first, const ConnectionSettings &second, int ordersEach, bool checked)
{
    return run({first, second}, ordersEach, checked);
}

// Orders of property 42 that share their invoice number with an earlier order of it.
int duplicates(Database &db);

}   // namespace TwoWriters
