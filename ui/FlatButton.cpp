/*
 * Paints a push button entirely by itself: a filled rectangle, then an icon, a caption or both.
 * The fill colour is worked out at paint time from the live mouse and pressed state, so the
 * setters and the enter and leave handlers have no state to switch and just request a repaint.
 */
#include "ui/FlatButton.h"

#include <QPainter>
#include <QStyleOptionButton>

FlatButton::FlatButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_idle(Colors::orange), m_hot(Colors::darkTeal)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text);
}

void FlatButton::setIdleColor(const QColor &color)
{
    m_idle = color;
    update();
}

void FlatButton::setHotColor(const QColor &color)
{
    m_hot = color;
    update();
}

void FlatButton::setTextColor(const QColor &color)
{
    m_text = color;
    update();
}

void FlatButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    update();
}

void FlatButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    update();
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A disabled button keeps its current colour, lightened by the 130 percent factor.
    p.fillRect(rect(), isEnabled() ? currentColor() : currentColor().lighter(130));
    p.setFont(font());
    p.setPen(m_text);

    const QIcon ic = icon();
    const QString caption = text();
    QRect area = rect().adjusted(4, 2, -4, -2);
    if (!ic.isNull() && caption.isEmpty()) {
        ic.paint(&p, area, Qt::AlignCenter);
        return;
    }
    if (!ic.isNull()) {
        const QSize is = iconSize();
        const int textWidth = fontMetrics().horizontalAdvance(caption);
        // The margins take 8 pixels off the width. A 24 pixel icon with a 60 pixel caption needs
        // 24 + 6 + 60 = 90, so the button must be at least 98 wide to keep them side by side. At
        // 120 wide, left is 4 + (112 - 90) / 2 = 15.
        const bool fits = is.width() + 6 + textWidth <= area.width();
        if (fits) {
            const int left = area.left() + (area.width() - is.width() - 6 - textWidth) / 2;
            ic.paint(&p, QRect(QPoint(left, area.center().y() - is.height() / 2), is));
            p.drawText(QRect(left + is.width() + 6, area.top(), textWidth + 2, area.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, caption);
            return;
        }
        // A tall tile: the picture above the caption.
        const int top = area.top() + (area.height() - is.height() - fontMetrics().height() - 4) / 2;
        ic.paint(&p, QRect(QPoint(area.center().x() - is.width() / 2, top), is));
        p.drawText(QRect(area.left(), top + is.height() + 4, area.width(), fontMetrics().height()),
                   Qt::AlignHCenter | Qt::AlignTop, caption);
        return;
    }
    // Only a button without an icon wraps its caption.
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, caption);
}
