#pragma once

#include "stats/ChartDefinitions.h"
#include "stats/ChartPoints.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QAbstractSeries;
class QChartView;
class QPieSeries;
class QStackedBarSeries;
class BarMarks;
class FlatButton;
class GanttSeries;
struct AppContext;

// The Charts page: twelve buttons above the chart `DBChart1`. Each button runs its statement
// for the property and the window of the pickers into its dataset and shows its series alone.
class StatisticsPage : public QWidget
{
    Q_OBJECT
public:
    // The charts run over the context's date window.
    StatisticsPage(AppContext &ctx, QWidget *parent = nullptr);

    // Runs a chart (what its button does, without the error guard): throws when a statement
    // fails, leaving the chart's dataset closed and the series shown as before.
    void draw(const ChartDefinition &chart);
    // What the chart's button does: draw() with a failure reported as that button's. Returns
    // whether the chart was drawn.
    bool runChart(Chart chart);

    QChartView *chartView() const { return DBChart1; }
    // The points a series shows now (empty before its first drawing).
    QList<ChartPoint> points(const QString &series) const { return m_points.value(series); }
    bool isSeriesVisible(const QString &series) const;
    QObject *series(const QString &name) const;   // the Gantt series, a pie or a bar series
    int markCount() const;                        // captions drawn over the bars now

private:
    void renderPie(const ChartDefinition &chart, QPieSeries *series, const QList<ChartPoint> &points);
    void renderBars(const ChartDefinition &chart, QStackedBarSeries *series, const QList<ChartPoint> &points);
    void removeAxes();
    void showOnly(const QString &series);

    AppContext &m_ctx;
    QList<FlatButton *> m_buttons;
    QChartView *DBChart1;
    GanttSeries *Series1;
    QPieSeries *Series2, *Series4, *Series6;
    QStackedBarSeries *Series3, *Series5, *Series7, *Series8, *Series9, *Series10, *Series11, *Series12;
    QHash<QString, QAbstractSeries *> m_chartSeries;   // every series but the Gantt one, by name
    QHash<QString, QList<ChartPoint>> m_points;
    BarMarks *m_marks;
};
