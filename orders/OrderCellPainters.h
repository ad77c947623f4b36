#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QVariant>

class QPainter;
class QRect;

// The pictures of the order list, 32 x 32 with transparency: 0 grey empty star, 1 half gold
// star, 2 five gold stars, 3 green tick on white, 4 red cross on white, 5 large green tick.
class ImageList : public QObject
{
    Q_OBJECT
public:
    explicit ImageList(QObject *parent = nullptr);
    int count() const { return int(m_pictures.size()); }
    QPixmap picture(int index) const { return m_pictures.value(index); }
    void draw(QPainter &painter, const QPoint &topLeft, int index) const;

private:
    QList<QPixmap> m_pictures;
};

// The rating as stars: 8..10 five stars, 4..7 a half star, 0..3 an empty star, else nothing.
class RatingCellPainter
{
public:
    explicit RatingCellPainter(const ImageList &pictures) : m_pictures(pictures) { }
    static int pictureFor(const QVariant &rating);   // -1: no picture
    void paint(QPainter &painter, const QRect &cell, const QColor &background, const QVariant &rating) const;

private:
    const ImageList &m_pictures;
};

// The card number as a tick (any text) or a cross (empty or null); the number is never shown.
class CardCellPainter
{
public:
    explicit CardCellPainter(const ImageList &pictures) : m_pictures(pictures) { }
    static int pictureFor(const QVariant &card);
    void paint(QPainter &painter, const QRect &cell, const QColor &background, const QVariant &card) const;

private:
    const ImageList &m_pictures;
};

// The status: a tick for "Complete", a dark red block for "Canceled", "Declined" and "No_show",
// nothing for any other text.
class StatusCellPainter
{
public:
    enum class Look { Plain, Tick, Block };
    explicit StatusCellPainter(const ImageList &pictures) : m_pictures(pictures) { }
    static Look lookFor(const QString &status);
    void paint(QPainter &painter, const QRect &cell, const QColor &background, const QString &status) const;

private:
    const ImageList &m_pictures;
};
