#pragma once

#include <QLabel>

// A picture (or a text link) that acts as a button: hand cursor, clicked() on a left click.
class PictureButton : public QLabel
{
    Q_OBJECT
public:
    explicit PictureButton(const QString &accessibleName, QWidget *parent = nullptr);
    void setPicture(const QString &resource, const QSize &size);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pressed = false;
};

// A picture from the resources drawn at a size (SVG pictures stay sharp).
QPixmap picture(const QString &resource, const QSize &size);
