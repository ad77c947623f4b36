// The availability calendar and the twelve charts.
#include "bench/BenchHarness.h"

#include "availability/AvailabilityCalendar.h"
#include "availability/CalendarFill.h"
#include "data/Database.h"
#include "stats/ChartDefinitions.h"
#include "stats/StatisticsPage.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStackedWidget>

namespace {

void setWindow(BenchContext &c, const QDate &from, const QDate &to)
{
    c.setDateWindow(from, to);
}

// Takes the date from the context's clock: 17 May gives 1 May.
QDate monthStart(const BenchContext &c)
{
    const QDate today = c.clock.today();
    return QDate(today.year(), today.month(), 1);
}

// The fill that ends a refresh while the Availability page is shown: 200 rooms, from the
// current month or a whole year of the 20,000 orders.
BenchAction calendar(const QString &name, int days)
{
    return {
        name,
        [days](BenchContext &c) {
            c.enterProperty();
            c.window->pages()->setCurrentIndex(TMainForm::AvailabilityPage);
            const QDate from = monthStart(c);
            // Both ends belong to the window, hence the day taken off: 365 days end 364 days after
            // the first. Zero days stands for the whole current month, so 1 May runs to 31 May.
            setWindow(c, from, days ? from.addDays(days - 1) : from.addMonths(1).addDays(-1));
        },
        [name](BenchContext &c) {
            c.window->runCalendarFillIfActive();
            const CalendarContent &content = c.window->findChild<AvailabilityCalendar *>()->content();
            // One row more than the 200 rooms, and at least one column more than the 28 days of
            // the shortest month. A fill that came out empty or partial stops the run instead of
            // passing as a fast one.
            if (content.rowCount() != 201 || content.columnCount() < 29)
                qFatal("%s: %d x %d cells", qPrintable(name), content.rowCount(), content.columnCount());
        },
    };
}

// The server's share of a calendar fill: the execution time of its window statement as the
// server reports it (ANALYZE FORMAT=JSON, r_total_time_ms), on a direct connection.
BenchCustomRegistration::Sample serverShare(int days)
{
    return [days](BenchEnv &env) {
        Database db(env.direct);
        db.open();
        const QDate from(env.today.year(), env.today.month(), 1);
        // The statement takes a number of days where the calendar action takes a last date; both
        // describe the same window, with zero again meaning the month.
        const int count = days ? days : from.daysInMonth();
        const ResultSet plan =
            db.query(QStringLiteral("ANALYZE FORMAT=JSON ")
                     + Calendar::windowStatement(db, QString::number(BenchEnv::kHotelId), from, count));
        // The plan is the first cell of the first row. With no row or unreadable JSON this becomes
        // an empty object, which ends in the qFatal below.
        const QJsonObject json = QJsonDocument::fromJson(plan.rows.value(0).value(0).toString().toUtf8()).object();
        BenchSample s;
        s.statements = 1;
        const QJsonObject block = json.value(QLatin1String("query_block")).toObject();
        // -1 marks a missing time, since 0 could be a real measurement.
        s.ms = block.value(QLatin1String("r_total_time_ms")).toDouble(-1);
        // The stays and the booking sites' nights come as a union: the time of its parts.
        const QJsonArray parts = block.value(QLatin1String("union_result"))
                                     .toObject()
                                     .value(QLatin1String("query_specifications"))
                                     .toArray();
        for (const QJsonValue &part : parts) {
            const double ms = part.toObject()
                                  .value(QLatin1String("query_block"))
                                  .toObject()
                                  .value(QLatin1String("r_total_time_ms"))
                                  .toDouble(-1);
            // qMax lifts the -1 marker to 0 before the first part is added: without a time on the
            // outer block, parts of 3.5 and 1.25 ms give 4.75, not 3.75.
            if (ms >= 0)
                s.ms = qMax(s.ms, 0.0) + ms;
        }
        if (s.ms < 0)
            qFatal("calendar: no execution time in the server's plan");
        return s;
    };
}

// Each fill is paired with its server share over the same window, so the two results can be
// compared. The objects register themselves in their constructors while globals are initialised.
BenchRegistration calendarMonth(calendar(QStringLiteral("calendar-month"), 0));
BenchCustomRegistration calendarMonthServer(QStringLiteral("calendar-month-server"), serverShare(0));
BenchRegistration calendarYear(calendar(QStringLiteral("calendar-year"), 365));
BenchCustomRegistration calendarYearServer(QStringLiteral("calendar-year-server"), serverShare(365));

// One chart button over the current month: chart-week-ocup, chart-business, ...
struct ChartActions
{
    ChartActions()
    {
        // Also runs while globals are initialised, so chartDefinitions() must not depend on
        // another file's globals being ready. The lambdas keep a reference to each chart, so the
        // list has to outlive this loop.
        for (const ChartDefinition &chart : chartDefinitions()) {
            // A caption such as "Week ocup." becomes chart-week-ocup: lower case, dots removed,
            // each run of white space turned into one hyphen.
            const QString name = QStringLiteral("chart-")
                + QString::fromLatin1(chart.caption)
                      .toLower()
                      .remove(QLatin1Char('.'))
                      .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("-"));
            // The temporary is gone after this statement; registering has to be complete when its
            // constructor returns.
            BenchRegistration({
                name,
                [](BenchContext &c) {
                    c.enterProperty();
                    c.window->pages()->setCurrentIndex(TMainForm::ChartsPage);
                    setWindow(c, monthStart(c), monthStart(c).addMonths(1).addDays(-1));
                },
                [name, &chart](BenchContext &c) {
                    auto *page = c.window->findChild<StatisticsPage *>();
                    page->findChild<QAbstractButton *>(QLatin1String(chart.buttonName))->click();
                    // A dialog, a hidden series or a series without points each mean that the
                    // click drew no chart, and its time would say nothing.
                    if (!c.dialogs.messages.isEmpty() || !page->isSeriesVisible(QLatin1String(chart.series))
                        || page->points(QLatin1String(chart.series)).isEmpty())
                        qFatal("%s: the chart was not drawn %s", qPrintable(name),
                               qPrintable(c.dialogs.messages.join(QLatin1Char(' '))));
                },
            });
        }
    }
} chartActions;

}   // namespace
