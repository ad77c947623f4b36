/*
 * Paints a cell from its text alone: the text picks the fill, and an empty one gets just the
 * background. The base class is not called, so no selection or focus shows.
 */
#include "availability/CalendarCellDelegate.h"

#include "availability/CalendarRules.h"

#include <QPainter>

void CalendarCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data().toString();
    painter->save();
    painter->fillRect(option.rect, Calendar::dayCellFill(text));
    if (!text.isEmpty()) {
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter->restore();
}
