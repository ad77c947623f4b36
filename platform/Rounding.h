#pragma once

#include <QtGlobal>

#include <cmath>

// A whole number, halves going to the even neighbour (45.5 -> 46, 44.5 -> 44, -20.5 -> -20):
// the rule of every whole-number amount the program works out.
inline qint64 roundHalfEven(double value)
{
    return qint64(std::nearbyint(value));   // the default rounding mode rounds halves to even
}
