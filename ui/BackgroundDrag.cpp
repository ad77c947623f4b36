/*
 * Watches the window's mouse events as an event filter and moves the window with the pointer. A
 * left press either hands the move to the window system or starts a manual one, which later move
 * events carry on until the button is released.
 */
#include "ui/BackgroundDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

BackgroundDrag::BackgroundDrag(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool BackgroundDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        // The window system's own move where it offers one; otherwise follow the mouse.
        if (m_window->windowHandle() && m_window->windowHandle()->startSystemMove())
            return true;
        m_dragging = true;
        // The grip point inside the frame stays under the pointer: a window at (100, 50) pressed
        // at (130, 60) gives (30, 10), and the pointer at (200, 100) then puts it at (170, 90).
        m_offset = e->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!m_dragging || !(e->buttons() & Qt::LeftButton))
            return false;
        m_window->move(e->globalPosition().toPoint() - m_offset);
        return true;
    }
    case QEvent::MouseButtonRelease: m_dragging = false; return false;
    default: return false;
    }
}
