/*
 * Sets password echo, then replaces the edit's style sheet with the mask character's code.
 */
#include "ui/PasswordLook.h"

#include <QLineEdit>

void showAsPassword(QLineEdit &edit)
{
    edit.setEchoMode(QLineEdit::Password);
    edit.setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(int(kPasswordMask.unicode())));
}
