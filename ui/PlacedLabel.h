#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>

// A caption at a fixed place of a window laid out by pixels (the main window and its login page).
inline QLabel *placedLabel(const QString &text, QWidget *parent, const QRect &geometry, const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setFont(font);
    return l;
}
