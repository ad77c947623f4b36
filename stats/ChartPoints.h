#pragma once

#include "stats/ChartDefinitions.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

class Dataset;

// One point of a chart, read from one row of its dataset.
struct ChartPoint
{
    QString label;
    double value = 0;   // a bar's height, a slice's size
    QDate start;        // a Gantt bar
    QDate end;

    // The caption drawn at the point: its label, or its value where the label is empty.
    QString markText() const;
    bool operator==(const ChartPoint &) const = default;
};

// The points of a chart from its open dataset: one per row in the rows' order (by value for a
// chart sorted by value). A row whose value is NULL gives a zero point on a chart that says so
// (the average of no ratings) and no point on the others (an occupancy divided by no rooms).
QList<ChartPoint> chartPoints(const ChartDefinition &chart, const Dataset &rows);

// The first point with the largest value; -1 when there is none.
int largestPoint(const QList<ChartPoint> &points);

// Each point's own colour, light enough for the dark background. No two of a chart's first
// 34,560 points share a colour; after that the colours come round again.
QColor pointColor(int index);
