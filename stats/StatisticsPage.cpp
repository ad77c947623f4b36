/*
 * Builds a row of buttons above one chart view and turns a click into a picture. A click leads to
 * draw(), which opens the chart's dataset, converts the rows to points and hands them to the Gantt
 * item, a pie or a stacked bar series. The series are made once and looked up by object name,
 * which must equal the series name in the chart's definition. Old axes go before rendering,
 * because the bar and Gantt paths each add a new pair, and showOnly() comes last to detach the
 * series shown before.
 */
#include "stats/StatisticsPage.h"

#include "data/AppContext.h"
#include "data/DateWindowState.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "stats/BarMarks.h"
#include "stats/ChartLook.h"
#include "stats/GanttSeries.h"
#include "ui/FlatButton.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// In pixels. Buttons start at x = 8, 120, 232 and so on (108 + 4 per step), and the row is 38 + 2
// * 8 = 54 high.
constexpr int kButtonWidth = 108;
constexpr int kButtonHeight = 38;
constexpr int kButtonGap = 4;
constexpr int kMargin = 8;

// Category labels must differ from one another; two empty labels (a NULL and an empty staff
// name) are told apart by invisible zero-width spaces. The axis skips a null text, which would
// shift every later bar under the next label, so a NULL gets an empty one.
QStringList distinctLabels(const QList<ChartPoint> &points)
{
    QStringList labels;
    for (const ChartPoint &p : points) {
        QString label = p.label.isNull() ? QStringLiteral("") : p.label;
        // Repeated until unique, for any repeated text: three rows labelled "Ann" become "Ann",
        // "Ann" plus one space and "Ann" plus two.
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    return labels;
}

}   // namespace

StatisticsPage::StatisticsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("StatisticsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *buttonRow = new QWidget(this);
    buttonRow->setObjectName(QStringLiteral("ChartButtons"));
    buttonRow->setFixedHeight(kButtonHeight + 2 * kMargin);
    int left = kMargin;
    for (const ChartDefinition &chart : chartDefinitions()) {
        auto *button = new FlatButton(tr(chart.caption), buttonRow);
        button->setObjectName(QLatin1String(chart.buttonName));
        button->setGeometry(left, kMargin, kButtonWidth, kButtonHeight);
        button->setFont(openSans(13, true));
        left += kButtonWidth + kButtonGap;
        // The handler keeps a reference to the definition, not a copy, so the list behind
        // chartDefinitions() must outlive the button.
        connect(button, &QPushButton::clicked, this,
                [this, button, &chart] { guarded(m_ctx.errors, button, [this, &chart] { draw(chart); }); });
        // runChart() indexes this list by the enum's number, so the definitions must stand in the
        // order of Chart.
        m_buttons << button;
    }
    layout->addWidget(buttonRow);

    auto *chart = new QChart;
    DBChart1 = new QChartView(chart, this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setAccessibleName(tr("Charts"));
    ChartLook::apply(DBChart1);
    layout->addWidget(DBChart1, 1);

    Series1 = new GanttSeries(chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    // Pies and bar series start as children of the page, outside the chart. draw() adds one to the
    // chart when it is needed.
    auto pie = [&](const char *name) {
        auto *s = new QPieSeries(this);
        s->setObjectName(QLatin1String(name));
        s->setPieSize(0.7);
        m_chartSeries.insert(s->objectName(), s);
        return s;
    };
    auto bars = [&](const char *name) {
        auto *s = new QStackedBarSeries(this);
        s->setObjectName(QLatin1String(name));
        s->setBarWidth(0.7);
        m_chartSeries.insert(s->objectName(), s);
        return s;
    };
    Series2 = pie("Series2");
    Series3 = bars("Series3");
    Series4 = pie("Series4");
    Series5 = bars("Series5");
    Series6 = pie("Series6");
    Series7 = bars("Series7");
    Series8 = bars("Series8");
    Series9 = bars("Series9");
    Series10 = bars("Series10");
    Series11 = bars("Series11");
    Series12 = bars("Series12");
    // A series is visible by default; without this isSeriesVisible() would answer true before
    // anything was drawn.
    for (QAbstractSeries *s : std::as_const(m_chartSeries))
        s->setVisible(false);
    m_marks = new BarMarks(chart);
}

void StatisticsPage::draw(const ChartDefinition &chart)
{
    TDataModule &module = m_ctx.data;
    Dataset &rows = *module.dataset(QLatin1String(chart.dataset));
    const QString &hid = m_ctx.login.hid;
    // Closed before the room count runs, so a failure there also leaves no rows of the previous
    // drawing open.
    rows.close();
    int rooms = 0;
    if (chart.countsRooms) {
        module.qTemp1->openWith(roomCountStatement(module.db(), hid));
        rooms = module.qTemp1->recordCount();
    }
    rows.openWith(chartStatement(module.db(), chart, hid, m_ctx.dateWindow.from(), m_ctx.dateWindow.to(), rooms));

    const QString name = QLatin1String(chart.series);
    // The points are read before the chart is touched, so a statement that throws above leaves the
    // old picture whole.
    const QList<ChartPoint> points = chartPoints(chart, rows);
    removeAxes();
    m_marks->clear();
    // Only the shown series stays in the chart: the chart lays out every bar series it holds side
    // by side, hidden or not.
    if (QAbstractSeries *shown = m_chartSeries.value(name); shown && !shown->chart())
        DBChart1->chart()->addSeries(shown);
    // The casts are unchecked: chart.kind must agree with the class the constructor made under
    // that name. The Gantt series is not in the map, so its name added nothing to the chart above.
    switch (chart.kind) {
    case ChartKind::Gantt: Series1->setPoints(points); break;
    case ChartKind::Pie: renderPie(chart, static_cast<QPieSeries *>(m_chartSeries.value(name)), points); break;
    case ChartKind::Bar: renderBars(chart, static_cast<QStackedBarSeries *>(m_chartSeries.value(name)), points); break;
    }
    m_points.insert(name, points);
    showOnly(name);
}

bool StatisticsPage::runChart(Chart chart)
{
    const ChartDefinition &definition = chartDefinition(chart);
    return guarded(m_ctx.errors, m_buttons.at(int(chart)), [this, &definition] { draw(definition); });
}

void StatisticsPage::renderPie(const ChartDefinition &chart, QPieSeries *series, const QList<ChartPoint> &points)
{
    series->clear();
    // With -1 no index matches below and no slice is pulled out. Of the values 3, 7, 7 only the
    // slice at index 1 is.
    const int largest = chart.explodeLargest ? largestPoint(points) : -1;
    const QFont font(QStringLiteral("Verdana"), 8);
    QList<QPieSlice *> slices;
    slices.reserve(points.size());
    for (int i = 0; i < points.size(); ++i) {
        auto *slice = new QPieSlice(points.at(i).markText(), points.at(i).value);
        slice->setColor(pointColor(i));
        slice->setBorderColor(ChartLook::background);
        slice->setLabelVisible(chart.marks);
        slice->setLabelColor(ChartLook::label);
        slice->setLabelFont(font);
        slice->setExploded(i == largest);
        slice->setExplodeDistanceFactor(0.1);
        slices << slice;
    }
    series->append(slices);   // at once: the pie lays itself out again after every append
}

void StatisticsPage::renderBars(const ChartDefinition &chart, QStackedBarSeries *series,
                                const QList<ChartPoint> &points)
{
    // A bar set has one colour; each point gets a set of its own, holding its value at its own
    // place and nothing elsewhere.
    series->clear();
    const int n = int(points.size());
    QList<QBarSet *> barSets;
    barSets.reserve(n);
    // Starting both at 0 keeps the zero line on the axis, even when all values lie on one side of
    // it.
    double low = 0, high = 0;
    for (int i = 0; i < n; ++i) {
        const double v = points.at(i).value;
        auto *set = new QBarSet(QString());
        set->setColor(pointColor(i));
        set->setBorderColor(pointColor(i).darker(130));
        // Values 5, 2, 4 give the sets {5,0,0}, {0,2,0} and {0,0,4}. Stacked, the zeros add no
        // height, so each category shows one bar of full width. The cost is n * n stored numbers.
        QList<qreal> values(n, 0.0);
        values[i] = v;
        set->append(values);
        barSets << set;
        low = qMin(low, v);
        high = qMax(high, v);
    }
    series->append(barSets);
    series->setLabelsVisible(false);

    QChart *c = DBChart1->chart();
    auto *categories = new QBarCategoryAxis;
    categories->append(distinctLabels(points));
    auto *values = new QValueAxis;
    // A tenth of headroom above the highest bar: 40 gives 0 to 44, which applyNiceNumbers() then
    // rounds outward. With no points, or only zeros, the range is 0 to 1 instead of empty.
    values->setRange(low, high > low ? high * 1.1 : low + 1);
    values->applyNiceNumbers();
    ChartLook::styleAxis(categories);
    ChartLook::styleAxis(values);
    c->addAxis(categories, Qt::AlignBottom);
    c->addAxis(values, Qt::AlignLeft);
    // Attaching works only once the series and the axis are both in the chart; draw() added the
    // series before calling here.
    series->attachAxis(categories);
    series->attachAxis(values);
    if (chart.marks)
        m_marks->setMarks(series, points);
}

void StatisticsPage::removeAxes()
{
    QChart *c = DBChart1->chart();
    // axes() returns a list of its own, so removing while looping is fine. removeAxis() hands the
    // axis back to the caller, hence the delete. After a pie there is nothing to remove.
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
}

void StatisticsPage::showOnly(const QString &name)
{
    Series1->setVisible(name == Series1->objectName());
    for (auto it = m_chartSeries.cbegin(); it != m_chartSeries.cend(); ++it) {
        QAbstractSeries *s = it.value();
        s->setVisible(it.key() == name);
        // removeSeries() gives up ownership, so the page takes the series back as its child; the
        // pointer in the map stays valid for the next drawing.
        if (it.key() != name && s->chart()) {
            DBChart1->chart()->removeSeries(s);
            s->setParent(this);
        }
    }
    m_marks->update();
}

bool StatisticsPage::isSeriesVisible(const QString &name) const
{
    if (name == Series1->objectName())
        return Series1->isVisible();
    const QAbstractSeries *s = m_chartSeries.value(name);
    // An unknown name finds a null pointer and counts as not visible.
    return s && s->isVisible();
}

QObject *StatisticsPage::series(const QString &name) const
{
    if (name == Series1->objectName())
        return Series1;
    return m_chartSeries.value(name);
}

int StatisticsPage::markCount() const
{
    return m_marks->count();
}
