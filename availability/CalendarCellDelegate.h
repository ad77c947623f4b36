#pragma once

#include <QStyledItemDelegate>

// Draws a night: lime green when free, peach when nothing is left to pay, orange otherwise,
// with the text at the very top-left corner of the cell.
class CalendarCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
