#include "tests/support/ScriptedApp.h"

ScriptedApp::ScriptedApp(const ConnectionSettings &database, const QDateTime &now,
                         const std::function<void(Config &)> &configure)
    : clock(now)
{
    if (configure)
        configure(config);
    key = std::make_unique<QSettingsKey>(dir.filePath(QStringLiteral("key.ini")));
    window = std::make_unique<TMainForm>(TMainForm::Services{config, clock, dialogs, desktop, *key, credentials});
    data = std::make_unique<TDataModule>(database, window->login(), config.operatorHotelId, clock);
    window->attachDataModule(*data);
}

ScriptedApp::~ScriptedApp()
{
    window.reset();
    data.reset();
}
