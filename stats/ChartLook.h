#pragma once

#include <QColor>

class QAbstractAxis;
class QChart;
class QChartView;

// The fixed look of the statistics chart: flat dark grey, no title, legend, frame or depth;
// grey axis lines, light grey grid, white Verdana labels.
namespace ChartLook {

inline const QColor background{0x2E, 0x2E, 0x2E};
inline const QColor axisLine{0x40, 0x40, 0x40};
inline const QColor grid{0xA9, 0xA9, 0xA9};
inline const QColor label{Qt::white};

void apply(QChartView *view);
void styleAxis(QAbstractAxis *axis);

}   // namespace ChartLook
