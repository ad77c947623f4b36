/*
 * Paints a caption box at the end of each bar, as a child item of the chart. setMarks keeps the
 * series and its points, and paint asks the chart for each position anew.
 */
#include "stats/BarMarks.h"

#include <QAbstractSeries>
#include <QChart>
#include <QFontMetrics>
#include <QPainter>

BarMarks::BarMarks(QChart *chart) : QGraphicsItem(chart), m_chart(chart)
{
    setZValue(100);
}

// The series is not owned and paint reads it, so call clear before deleting it.
void BarMarks::setMarks(QAbstractSeries *series, const QList<ChartPoint> &points)
{
    m_series = series;
    m_points = points;
    update();
}

void BarMarks::clear()
{
    setMarks(nullptr, {});
}

QRectF BarMarks::boundingRect() const
{
    return m_chart->boundingRect();
}

void BarMarks::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_series || !m_series->isVisible() || m_points.isEmpty())
        return;
    const QFont font(QStringLiteral("Verdana"), 7);
    const QFontMetrics metrics(font);
    painter->save();
    painter->setFont(font);
    painter->setClipRect(m_chart->boundingRect());
    for (int i = 0; i < m_points.size(); ++i) {
        const ChartPoint &p = m_points.at(i);
        // The list index is the x value, so the points must be in the bars' order.
        const QPointF top = m_chart->mapToPosition(QPointF(i, p.value), m_series);
        const QString text = p.markText();
        QRectF box(0, 0, metrics.horizontalAdvance(text) + 6, metrics.height() + 2);
        // Leaves a gap of 3: with the bar's end at y 100 and a box 14 high, the box spans 83 to
        // 97, or 103 to 117 for a negative value.
        box.moveCenter(QPointF(top.x(), p.value < 0 ? top.y() + box.height() / 2 + 3 : top.y() - box.height() / 2 - 3));
        painter->setPen(QColor(0x40, 0x40, 0x40));
        painter->setBrush(QColor(0xFF, 0xFF, 0xE1));
        painter->drawRect(box);
        painter->setPen(Qt::black);
        painter->drawText(box, Qt::AlignCenter, text);
    }
    painter->restore();
}
