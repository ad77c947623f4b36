// The front desk's day and the search as you type, over the 200 rooms and 20,000 orders of the
// benchmark property.
#include "bench/BenchHarness.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "frontdesk/ArrivalsWindow.h"
#include "orders/OrderGridView.h"
#include "orders/OrderList.h"
#include "ui/FlatButton.h"

#include <QLineEdit>
#include <QTest>

namespace {

ArrivalsWindow &sheetWindow(BenchContext &c)
{
    auto *w = c.window->findChild<ArrivalsWindow *>();
    if (!w)
        qFatal("arrivals-sheet: no sheet window");
    return *w;
}

// "ARRIVALS" on the morning of the day: the sheet with its rows and the rooms' states, the day's
// check-outs turning their rooms dirty in the same round trip (each run meets the rooms as the
// data set has them: the run's writes are undone).
BenchRegistration arrivalsSheet({
    QStringLiteral("arrivals-sheet"),
    [](BenchContext &c) {
        c.enterProperty();
        sheetWindow(c).setPresenter({});
    },
    [](BenchContext &c) {
        c.window->orderList()->arrivalsButton()->click();
        const ArrivalsModel &model = sheetWindow(c).model();
        if (!c.dialogs.messages.isEmpty())
            qFatal("arrivals-sheet: %s", qPrintable(c.dialogs.messages.join(QLatin1String(" | "))));
        if (model.rowCount() < 20 || model.sheet().rooms().size() != 200 || model.sheet().cleaningList().isEmpty())
            qFatal("arrivals-sheet: %d lines, %d rooms, %d to clean", model.rowCount(),
                   int(model.sheet().rooms().size()), int(model.sheet().cleaningList().size()));
    },
    {},
    false,
    [](BenchContext &c) {
        Database db(c.env.direct);
        db.open();
        db.execute(QStringLiteral("DELETE FROM room_housekeeping"));
    },
});

// One keystroke in the search box over a list of 20,000 orders, the grid drawn again: a letter
// every row holds ("guest..."), so the grid shows all of them again. The rows' keys are made in
// idle time once the list is read (before the run, as while the manager looks at the list).
BenchRegistration searchAsYouType({
    QStringLiteral("search-as-you-type"),
    [](BenchContext &c) {
        c.enterProperty();
        c.window->show();
        c.setDateWindow(c.env.today.addDays(-400), c.env.today.addDays(400));
        OrderList *list = c.window->orderList();
        list->searchBox()->clear();
        list->SearchClick();
        if (c.data->UniQuery1->recordCount() != 20000)
            qFatal("search-as-you-type: %d orders listed", c.data->UniQuery1->recordCount());
        const OrderSearchFilter &shown = c.window->orderGrid()->shownRows();
        while (!shown.keysMade())
            QCoreApplication::processEvents();
    },
    [](BenchContext &c) {
        QTest::keyClick(c.window->orderList()->searchBox(), Qt::Key_G);
        QCoreApplication::processEvents();   // the grid drawn again
        const int shown = c.window->orderGrid()->model()->rowCount();
        if (shown != 20000 || !c.window->orderGrid()->shownRows().isFiltering())
            qFatal("search-as-you-type: %d rows shown", shown);
    },
});

}   // namespace
