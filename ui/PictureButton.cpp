/*
 * Turns a label into a button: a left press is remembered until its release, and Space, Return and
 * Enter count as clicks, so both paths end in clicked().
 */
#include "ui/PictureButton.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

QPixmap picture(const QString &resource, const QSize &size)
{
    return QIcon(resource).pixmap(size);
}

PictureButton::PictureButton(const QString &accessibleName, QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    // Tab reaches the label, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::setPicture(const QString &resource, const QSize &size)
{
    setPixmap(::picture(resource, size));
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the label cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // The state is settled before the signal, so nothing here touches the object after its slots
    // have run.
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}
