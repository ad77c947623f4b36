/*
 * Declares rule() and pulls in QColor, which is no widget.
 */
#pragma once

#include <QColor>

int rule();
