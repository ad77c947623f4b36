#pragma once

#include <QString>

class TOrderInfo;
struct BenchContext;

// The program's order editor (throws when the window has none).
TOrderInfo &benchEditor(BenchContext &c);
// The second order of the list in the editor with its guest name changed to `guest`, typed and
// confirmed with Enter as a user does, not yet saved (throws when the order is not in editing).
void editSecondOrder(BenchContext &c, const QString &guest);
