#pragma once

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

namespace Colors {
// Colour numbers of the program: low byte red, then green, then blue.
inline QColor fromNumber(quint32 n) { return QColor(int(n & 0xff), int((n >> 8) & 0xff), int((n >> 16) & 0xff)); }
inline const QColor orange{246, 141, 31};     // 2067958: accent, selection, focus
inline const QColor darkTeal{8, 48, 45};      // 2961416: current or hot button
inline const QColor peach{253, 235, 216};     // 14216189: alternate rows, entry boxes, paid stays
inline const QColor darkRed{168, 0, 0};       // 168: cancelled, declined, no-show
inline const QColor toolbarGrey{240, 240, 241};
} // namespace Colors
