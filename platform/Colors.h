#pragma once

#include <QColor>

// The colours of the program, as plain values: the windows use them, and so do the rules that
// pick a cell's or a row's colour (they need no widgets for it).
namespace Colors {
// Colour numbers of the program: low byte red, then green, then blue.
inline QColor fromNumber(quint32 n)
{
    return QColor(int(n & 0xff), int((n >> 8) & 0xff), int((n >> 16) & 0xff));
}
inline const QColor orange{246, 141, 31};   // 2067958: accent, selection, focus
inline const QColor darkTeal{8, 48, 45};    // 2961416: current or hot button
inline const QColor peach{253, 235, 216};   // 14216189: alternate rows, entry boxes, paid stays
inline const QColor darkRed{168, 0, 0};     // 168: cancelled, declined, no-show
inline const QColor toolbarGrey{240, 240, 241};
}   // namespace Colors
