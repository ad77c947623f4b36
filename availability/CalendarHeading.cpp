#include "availability/CalendarHeading.h"

#include "availability/CalendarRules.h"
#include "platform/Colors.h"

#include <QPainter>

CalendarHeading::CalendarHeading(std::function<QDate()> today, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_today(std::move(today))
{ }

void CalendarHeading::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The style's header drawing leaves the painter clipped to nothing: keep its state apart.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    // The month and day decide, whatever the year: a long window marks every such column.
    if (text.isEmpty() || text != Calendar::heading(m_today()))
        return;
    painter->save();
    painter->fillRect(rect, Colors::orange);
    painter->setPen(Qt::black);
    painter->setFont(font());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}
