#pragma once

#include <QDate>

class Database;

// The benchmark's data set: property 1 with 200 rooms and 20,000 orders over the two years
// around `today` (manager "bench@velmor.test" / "bench"), and three other properties with
// 20 rooms and 1,000 orders each.
namespace SyntheticData {
void load(Database &db, const QDate &today);
}
