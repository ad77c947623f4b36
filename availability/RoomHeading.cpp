/*
 * Draws the room title header and lays a housekeeping mark over the right end of each section.
 * paintSection lets Qt draw the section first, then asks the model for the state word under
 * HousekeepingRole and passes it to paintMark, which places the shape with markRect.
 */
#include "availability/RoomHeading.h"

#include "availability/CalendarModel.h"
#include "platform/Colors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kCleanGreen(0, 140, 0);

}   // namespace

RoomHeading::RoomHeading(QWidget *parent) : QHeaderView(Qt::Vertical, parent) { }

QRect RoomHeading::markRect(const QRect &section)
{
    // For a section 100 wide and 30 high at the origin, right() is 99 and the centre is y 14, so
    // the mark covers x 86 to 95 and y 9 to 18.
    return QRect(section.right() - kMarkSize - 3, section.center().y() - kMarkSize / 2, kMarkSize, kMarkSize);
}

void RoomHeading::paintMark(QPainter &painter, const QRect &section, const QString &state)
{
    const QRectF mark = QRectF(markRect(section)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state == QLatin1String("clean")) {
        painter.setPen(QPen(kCleanGreen, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 pixel pen reaches one pixel to each side of its path; the inset keeps the ring
        // inside the mark.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    } else if (state == QLatin1String("dirty")) {
        painter.fillRect(mark, Colors::darkRed);
    } else if (state == QLatin1String("inspected")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kCleanGreen);
        painter.drawEllipse(mark);
        QPainterPath tick;
        // The tick's points are fractions of the mark, so it scales with kMarkSize.
        tick.moveTo(mark.left() + mark.width() * 0.25, mark.top() + mark.height() * 0.52);
        tick.lineTo(mark.left() + mark.width() * 0.43, mark.top() + mark.height() * 0.72);
        tick.lineTo(mark.left() + mark.width() * 0.77, mark.top() + mark.height() * 0.3);
        painter.setPen(QPen(Qt::white, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    painter.restore();
}

void RoomHeading::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The style's header drawing leaves the painter clipped to nothing: keep its state apart.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (model())
        paintMark(*painter, rect,
                  model()->headerData(logicalIndex, Qt::Vertical, CalendarModel::HousekeepingRole).toString());
}
