#pragma once

#include "stats/ChartPoints.h"

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QStringList>

class QChart;

// The Gantt series of the chart: one horizontal bar per point from its start to its end date on a
// date axis, one lane per label (the room title) in the order of first appearance, top down,
// each bar in its own colour. One item paints every bar where the chart's plot area puts it, so
// a chart of hundreds of stays costs one item, not a series per stay.
class GanttSeries : public QGraphicsObject
{
    Q_OBJECT
public:
    // Hidden until shown; the chart owns the item.
    explicit GanttSeries(QChart *chart);

    // Replaces the bars; makes and attaches the two axes to the chart.
    void setPoints(const QList<ChartPoint> &points);
    int barCount() const { return int(m_bars.size()); }
    QStringList lanes() const { return m_lanes; }
    // Where bar `index` is painted, in the chart's coordinates, and its colour.
    QRectF barRect(int index) const;
    QColor barColor(int index) const { return m_bars.at(index).color; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    struct Bar
    {
        qreal start;   // milliseconds since the epoch, as the date axis counts
        qreal end;
        qreal lane;   // 0 for the bottom lane
        QColor color;
    };
    void plotAreaChanged();

    QChart *m_chart;
    QList<Bar> m_bars;
    QStringList m_lanes;
    qreal m_first = 0;   // the date axis' range
    qreal m_last = 1;
    QRectF m_plotArea;
};
