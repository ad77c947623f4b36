#pragma once

#include "stats/ChartPoints.h"

#include <QGraphicsItem>
#include <QList>

class QAbstractSeries;
class QChart;

// The marks of a bar series: a small caption on top of each bar. Drawn where the chart places
// the bars at paint time, so they follow every change of size.
class BarMarks : public QGraphicsItem
{
public:
    explicit BarMarks(QChart *chart);

    void setMarks(QAbstractSeries *series, const QList<ChartPoint> &points);
    void clear();
    int count() const { return int(m_points.size()); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QChart *m_chart;
    QAbstractSeries *m_series = nullptr;
    QList<ChartPoint> m_points;
};
