/*
 * Draws the rating, card and status cells of the order list. Each painter fills the cell first,
 * then maps the value to a picture index or look and has the shared ImageList draw on top. The
 * painters hold only a reference, so the list must outlive them.
 */
#include "orders/OrderCellPainters.h"

#include "data/OrderStatus.h"
#include "platform/Colors.h"

#include <QIcon>
#include <QPainter>

namespace {

constexpr int kPictureSize = 32;

}   // namespace

// Loading pixmaps needs an existing QGuiApplication, so create the list after it.
ImageList::ImageList(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cxImageList1"));
    // The position here is the index the painters pass as a plain number, so reordering or
    // inserting names changes their pictures.
    for (const char *name : {"rating-empty", "rating-half", "rating-full", "card-yes", "card-no", "status-complete"})
        m_pictures << QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name)))
                          .pixmap(QSize(kPictureSize, kPictureSize));
}

void ImageList::draw(QPainter &painter, const QPoint &topLeft, int index) const
{
    // Lets callers pass -1 for no picture, as an unrated order does, without checking first.
    if (index < 0 || index >= m_pictures.size())
        return;
    painter.drawPixmap(QRect(topLeft, QSize(kPictureSize, kPictureSize)), m_pictures.at(index));
}

int RatingCellPainter::pictureFor(const QVariant &rating)
{
    if (!rating.isValid() || rating.isNull())
        return -1;
    bool ok = false;
    const qlonglong n = rating.toLongLong(&ok);
    // Text that is not a number ends here; without the check its 0 would show as an empty star.
    if (!ok)
        return -1;
    if (n >= 8 && n <= 10)
        return 2;
    if (n >= 4 && n <= 7)
        return 1;
    if (n >= 0 && n <= 3)
        return 0;
    return -1;
}

void RatingCellPainter::paint(QPainter &painter, const QRect &cell, const QColor &background,
                              const QVariant &rating) const
{
    painter.fillRect(cell, background);
    m_pictures.draw(painter, cell.topLeft() + QPoint(9, 9), pictureFor(rating));
}

int CardCellPainter::pictureFor(const QVariant &card)
{
    // Only the presence of text counts, so even a single space gives the tick.
    const bool given = card.isValid() && !card.isNull() && !card.toString().isEmpty();
    return given ? 3 : 4;
}

void CardCellPainter::paint(QPainter &painter, const QRect &cell, const QColor &background, const QVariant &card) const
{
    painter.fillRect(cell, background);
    m_pictures.draw(painter, cell.topLeft() + QPoint(16, 9), pictureFor(card));
}

StatusCellPainter::Look StatusCellPainter::lookFor(const QString &status)
{
    // The look depends on the status text alone, so paint() can apply the selection's background
    // separately.
    if (OrderStatuses::is(status, OrderStatus::Complete))
        return Look::Tick;
    if (OrderStatuses::holdsNoRoom(status))
        return Look::Block;
    return Look::Plain;
}

void StatusCellPainter::paint(QPainter &painter, const QRect &cell, const QColor &background,
                              const QString &status) const
{
    const Look look = lookFor(status);
    // The block stays dark red on a selected row as well.
    painter.fillRect(cell, look == Look::Block ? Colors::darkRed : background);
    if (look == Look::Tick)
        m_pictures.draw(painter, cell.topLeft() + QPoint(1, 9), 5);
}
