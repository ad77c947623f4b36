#pragma once

#include <QChar>

class QLineEdit;

// How a password shows: one "*" per character, in edits and in grids alike.
inline constexpr QChar kPasswordMask = u'*';

// Makes `edit` show its text as a password, one kPasswordMask per character.
void showAsPassword(QLineEdit &edit);
