/*
 * Finds the buttons by class name, since Qt keeps their class private.
 */
#include "ui/CornerButton.h"

#include <QAbstractButton>

void nameCornerButtons(QWidget &root, const QString &name)
{
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>())
        if (button->inherits("QTableCornerButton"))
            button->setAccessibleName(name);
}
