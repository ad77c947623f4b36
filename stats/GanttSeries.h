#pragma once

#include "stats/ChartPoints.h"

#include <QList>
#include <QObject>

class QChart;
class QDateTimeAxis;
class QCategoryAxis;
class QLineSeries;

// The Gantt series of the chart: one horizontal bar per point from its start to its end date on a
// date axis, one lane per label (the room title) in the order of first appearance, top down,
// each bar in its own colour. Each bar is a two-point line series drawn as thick as its lane
// allows.
class GanttSeries : public QObject
{
    Q_OBJECT
public:
    GanttSeries(QChart *chart, QObject *parent = nullptr);

    // Replaces the bars; makes and attaches the two axes to the chart.
    void setPoints(const QList<ChartPoint> &points);
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    int barCount() const { return int(m_bars.size()); }
    QStringList lanes() const { return m_lanes; }

private:
    void clear();
    void fitBarWidth();

    QChart *m_chart;
    QList<QLineSeries *> m_bars;
    QStringList m_lanes;
    bool m_visible = false;
};
