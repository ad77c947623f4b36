#include "stats/GanttSeries.h"

#include "stats/ChartLook.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QPainter>

namespace {

// Above the grid and the axes, as the chart's own series are.
constexpr qreal kSeriesZ = 4;

}   // namespace

GanttSeries::GanttSeries(QChart *chart) : QGraphicsObject(chart), m_chart(chart)
{
    setZValue(kSeriesZ);
    setVisible(false);
    m_plotArea = m_chart->plotArea();
    connect(m_chart, &QChart::plotAreaChanged, this, &GanttSeries::plotAreaChanged);
}

void GanttSeries::plotAreaChanged()
{
    prepareGeometryChange();
    m_plotArea = m_chart->plotArea();
    update();
}

void GanttSeries::setPoints(const QList<ChartPoint> &points)
{
    m_bars.clear();
    m_lanes.clear();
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
    m_bars.reserve(points.size());
    for (int i = 0; i < points.size(); ++i) {
        const ChartPoint &p = points.at(i);
        m_bars.append({qreal(p.start.startOfDay().toMSecsSinceEpoch()), qreal(p.end.startOfDay().toMSecsSinceEpoch()),
                       qreal(laneCount - 1 - m_lanes.indexOf(p.label)), pointColor(i)});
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
    m_first = qreal(first.startOfDay().toMSecsSinceEpoch());
    m_last = qreal(last.startOfDay().toMSecsSinceEpoch());
    update();
}

QRectF GanttSeries::barRect(int index) const
{
    // The axes map their ranges linearly onto the plot area: dates left to right, lanes bottom
    // up, each lane one unit high centred on its number. A bar is 60% of its lane, within 2 to
    // 28 pixels.
    const Bar &bar = m_bars.at(index);
    const qreal lanes = qMax<qsizetype>(m_lanes.size(), 1);
    const qreal laneHeight = m_plotArea.height() / lanes;
    const qreal thickness = qBound<qreal>(2, laneHeight * 0.6, 28);
    auto x = [this](qreal ms) { return m_plotArea.left() + (ms - m_first) / (m_last - m_first) * m_plotArea.width(); };
    const qreal y = m_plotArea.bottom() - (bar.lane + 0.5) * laneHeight;
    return QRectF(QPointF(x(bar.start), y - thickness / 2), QPointF(x(bar.end), y + thickness / 2));
}

QRectF GanttSeries::boundingRect() const
{
    return QRectF(m_plotArea.toAlignedRect());
}

void GanttSeries::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_bars.isEmpty() || m_plotArea.isEmpty())
        return;
    painter->save();
    // Cut at the plot area widened to whole pixels, so that a bar along its edge keeps the
    // smoothed pixel it shares with the axis line.
    painter->setClipRect(QRectF(m_plotArea.toAlignedRect()));
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < m_bars.size(); ++i) {
        painter->setBrush(m_bars.at(i).color);
        painter->drawRect(barRect(i));
    }
    painter->restore();
}
