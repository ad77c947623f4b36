#pragma once

#include "data/AppContext.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/VelmorError.h"
#include "settings/DatasetGrid.h"
#include "settings/SettingsPages.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QtTest>

// Logs a property in the way the login does (datasets loaded, empty lists offered a new row,
// gates announced), without the login page.
inline SettingsPages *loginForSettings(ScriptedApp &app, int hid, bool operatorProperty, bool demoProperty,
                                       const QString &htype = QStringLiteral("Hotel"))
{
    AppContext &ctx = app.ctx();
    ctx.login.hid = QString::number(hid);
    ctx.login.htype = htype;
    ctx.login.operatorProperty = operatorProperty;
    ctx.login.demoProperty = demoProperty;
    ctx.login.loggedIn = true;
    TDataModule &d = ctx.data;
    const QString id = ctx.login.hid;
    d.uHotel->openWith(QStringLiteral("SELECT * FROM hotel where hotel_id = ") + id);
    const std::pair<Dataset *, const char *> lists[] = {{d.UniQuery20, "room"},
                                                        {d.UniQuery11, "additional_service"},
                                                        {d.uSMTP, "hotel_smtp"},
                                                        {d.UniQuery16, "manager"}};
    for (const auto &[dataset, table] : lists) {
        dataset->openWith(QStringLiteral("select * from %1 where hotel_id = %2").arg(QLatin1String(table), id));
        if (dataset->isEmpty())
            dataset->append();
    }
    Q_EMIT ctx.events.loggedIn();
    app.window->showLoggedInLook();
    // The settings grids' column models stay consistent through every change a test makes.
    for (DatasetGrid *grid : app.window->findChildren<DatasetGrid *>())
        new QAbstractItemModelTester(grid->columns(), QAbstractItemModelTester::FailureReportingMode::QtTest, grid);
    return app.window->findChild<SettingsPages *>();
}

// The SETTINGS navigation button.
inline void openSettingsTab(TestApp &app)
{
    app.window->findChild<QAbstractButton *>(QStringLiteral("cxButton54"))->click();
}
