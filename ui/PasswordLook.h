#pragma once

#include "platform/PasswordMask.h"

class QLineEdit;

// Makes `edit` show its text as a password, one kPasswordMask per character.
void showAsPassword(QLineEdit &edit);
