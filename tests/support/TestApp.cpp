/*
 * Makes the window, then a data module on the test database with that window's login, and attaches
 * them; teardown removes the window before the data module it is attached to.
 */
#include "tests/support/TestApp.h"

TestApp::TestApp(const QDate &today, const std::function<void(Config &)> &configure) : clock(today)
{
    if (configure)
        configure(config);
    key = std::make_unique<QSettingsKey>(dir.filePath(QStringLiteral("key.ini")));
    window = std::make_unique<TMainForm>(TMainForm::Services{config, clock, dialogs, desktop, *key, credentials});
    data = std::make_unique<TDataModule>(db.settings(), window->login(), config.operatorHotelId, clock);
    window->attachDataModule(*data);
}

TestApp::~TestApp()
{
    window.reset();
    data.reset();
}
