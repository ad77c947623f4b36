#include "stats/GanttSeries.h"

#include "stats/ChartLook.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPen>

GanttSeries::GanttSeries(QChart *chart, QObject *parent) : QObject(parent), m_chart(chart)
{
    connect(m_chart, &QChart::plotAreaChanged, this, &GanttSeries::fitBarWidth);
}

void GanttSeries::clear()
{
    for (QLineSeries *bar : std::as_const(m_bars)) {
        m_chart->removeSeries(bar);
        delete bar;
    }
    m_bars.clear();
    m_lanes.clear();
}

void GanttSeries::setPoints(const QList<ChartPoint> &points)
{
    clear();
    for (const ChartPoint &p : points)
        if (!m_lanes.contains(p.label))
            m_lanes << p.label;

    auto *dates = new QDateTimeAxis;
    dates->setFormat(QStringLiteral("yyyy-MM-dd"));
    auto *lanes = new QCategoryAxis;
    lanes->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    ChartLook::styleAxis(dates);
    ChartLook::styleAxis(lanes);
    m_chart->addAxis(dates, Qt::AlignBottom);
    m_chart->addAxis(lanes, Qt::AlignLeft);

    const int laneCount = int(m_lanes.size());
    lanes->setStartValue(-0.5);
    for (int l = 0; l < laneCount; ++l)
        lanes->append(m_lanes.at(laneCount - 1 - l), l + 0.5);
    lanes->setRange(-0.5, qMax(laneCount, 1) - 0.5);

    QDate first, last;
    for (int i = 0; i < points.size(); ++i) {
        const ChartPoint &p = points.at(i);
        const double lane = laneCount - 1 - m_lanes.indexOf(p.label);
        auto *bar = new QLineSeries;
        bar->setName(p.label);
        bar->append(p.start.startOfDay().toMSecsSinceEpoch(), lane);
        bar->append(p.end.startOfDay().toMSecsSinceEpoch(), lane);
        QPen pen(pointColor(i));
        pen.setCapStyle(Qt::FlatCap);
        bar->setPen(pen);
        bar->setPointsVisible(false);
        m_chart->addSeries(bar);
        bar->attachAxis(dates);
        bar->attachAxis(lanes);
        bar->setVisible(m_visible);
        m_bars << bar;
        if (!first.isValid() || p.start < first)
            first = p.start;
        if (!last.isValid() || p.end > last)
            last = p.end;
    }
    if (!first.isValid())
        first = last = QDate::currentDate();
    if (last <= first)
        last = first.addDays(1);
    dates->setRange(first.startOfDay(), last.startOfDay());
    dates->setTickCount(int(qBound(2LL, first.daysTo(last) + 1, 9LL)));
    fitBarWidth();
}

void GanttSeries::setVisible(bool visible)
{
    m_visible = visible;
    for (QLineSeries *bar : std::as_const(m_bars))
        bar->setVisible(visible);
}

void GanttSeries::fitBarWidth()
{
    if (m_bars.isEmpty())
        return;
    const qreal laneHeight = m_chart->plotArea().height() / qMax<qsizetype>(m_lanes.size(), 1);
    const qreal width = qBound<qreal>(2, laneHeight * 0.6, 28);
    for (QLineSeries *bar : std::as_const(m_bars)) {
        QPen pen = bar->pen();
        pen.setWidthF(width);
        bar->setPen(pen);
    }
}
