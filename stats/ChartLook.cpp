/*
 * Gives a chart and its view their fixed colours and fonts; apply does not touch the axes, so
 * styleAxis must be called for each one.
 */
#include "stats/ChartLook.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>

namespace ChartLook {

void apply(QChartView *view)
{
    QChart *chart = view->chart();
    chart->setTitle(QString());
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(background);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setPlotAreaBackgroundVisible(false);
    view->setFrameShape(QFrame::NoFrame);
    // The view gets the same colour as the chart, so no border shows around it; the square corners
    // above serve the same end.
    view->setBackgroundBrush(background);
    view->setRenderHint(QPainter::Antialiasing);
}

void styleAxis(QAbstractAxis *axis)
{
    axis->setLinePenColor(axisLine);
    axis->setGridLineColor(grid);
    axis->setLabelsColor(label);
    axis->setLabelsFont(QFont(QStringLiteral("Verdana"), 8));
    axis->setShadesVisible(false);
    axis->setTitleVisible(false);
    axis->setMinorGridLineVisible(false);
}

}   // namespace ChartLook
