#pragma once

#include "platform/Colors.h"

#include <QColor>
#include <QPushButton>

// A flat button with an idle colour and a hot colour (pointer over it or pressed).
class FlatButton : public QPushButton
{
    Q_OBJECT
public:
    explicit FlatButton(const QString &text = QString(), QWidget *parent = nullptr);

    void setIdleColor(const QColor &color);
    void setHotColor(const QColor &color);
    void setTextColor(const QColor &color);
    QColor idleColor() const { return m_idle; }
    QColor hotColor() const { return m_hot; }
    // The colour the button shows now.
    QColor currentColor() const { return (underMouse() || isDown()) ? m_hot : m_idle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_idle;
    QColor m_hot;
    QColor m_text = Qt::white;
};
