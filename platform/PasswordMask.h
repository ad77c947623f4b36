#pragma once

#include <QChar>

// How a password shows: one "*" per character, in edits and in grids alike.
inline constexpr QChar kPasswordMask = u'*';
