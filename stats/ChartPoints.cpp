#include "stats/ChartPoints.h"

#include "data/Dataset.h"

#include <algorithm>

QString ChartPoint::markText() const
{
    return label.isEmpty() ? QString::number(value, 'g', 10) : label;
}

QList<ChartPoint> chartPoints(const ChartDefinition &chart, const Dataset &rows)
{
    QList<ChartPoint> points;
    points.reserve(rows.recordCount());
    const QString label = QLatin1String(chart.labelColumn);
    const QString value = QLatin1String(chart.valueColumn);
    for (int r = 0; r < rows.recordCount(); ++r) {
        ChartPoint p;
        p.label = Dataset::displayText(rows.value(r, label));
        if (chart.kind == ChartKind::Gantt) {
            p.start = rows.value(r, value).toDate();
            p.end = rows.value(r, QLatin1String(chart.endColumn)).toDate();
            p.value = p.start.daysTo(p.end);
        } else {
            const QVariant v = rows.value(r, value);
            if (v.isNull())
                continue;
            p.value = v.toDouble();
        }
        points << p;
    }
    if (chart.sortByValue)
        std::stable_sort(points.begin(), points.end(),
                         [](const ChartPoint &a, const ChartPoint &b) { return a.value < b.value; });
    return points;
}

int largestPoint(const QList<ChartPoint> &points)
{
    int best = -1;
    for (int i = 0; i < points.size(); ++i)
        if (best < 0 || points.at(i).value > points.at(best).value)
            best = i;
    return best;
}

namespace {
const QColor kPalette[] = {
    {0xF6, 0x8D, 0x1F}, {0x4E, 0xA8, 0xDE}, {0x8B, 0xC3, 0x4A}, {0xE5, 0x39, 0x35}, {0xFF, 0xD5, 0x4F},
    {0xAB, 0x47, 0xBC}, {0x26, 0xA6, 0x9A}, {0xF0, 0x62, 0x92}, {0x9C, 0xCC, 0x65}, {0x5C, 0x6B, 0xC0},
    {0xFF, 0xA7, 0x26}, {0x29, 0xB6, 0xF6}, {0xD4, 0xE1, 0x57}, {0x8D, 0x6E, 0x63}, {0xEC, 0x40, 0x7A},
    {0x78, 0x90, 0x9C},
};
} // namespace

int paletteSize()
{
    return int(std::size(kPalette));
}

QColor pointColor(int index)
{
    return kPalette[index % paletteSize()];
}
