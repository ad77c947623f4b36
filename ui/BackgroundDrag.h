#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Lets a borderless window be moved by pressing the left mouse button on its own background,
// as if its title bar were dragged. Other buttons do nothing.
class BackgroundDrag : public QObject
{
public:
    explicit BackgroundDrag(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_dragging = false;
    QPoint m_offset;
};
