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
            if (v.isNull() && !chart.nullIsZero)
                continue;
            p.value = v.isNull() ? 0 : v.toDouble();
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

// Hues 137 degrees apart, near the golden angle, so that neighbouring points differ most; 137 and
// 360 have no common divisor, so one round of 360 points takes every whole-degree hue once. Each
// round is one step darker than the one before: its colours have their own brightest channel and
// cannot meet another round's. The first point takes the accent orange's hue.
constexpr int kHues = 360;
constexpr int kHueStep = 137;
constexpr int kFirstHue = 31;
constexpr int kSaturation = 200;
constexpr int kBrightest = 245;
constexpr int kDarkest = 150;   // still clear of the dark grey background
constexpr int kRounds = kBrightest - kDarkest + 1;
static_assert(kHues * kRounds == 34560);

}   // namespace

QColor pointColor(int index)
{
    const int i = index % (kHues * kRounds);
    const int hue = (kFirstHue + (i % kHues) * kHueStep) % kHues;
    return QColor::fromHsv(hue, kSaturation, kBrightest - i / kHues);
}
