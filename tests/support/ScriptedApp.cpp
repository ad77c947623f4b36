/*
 * Builds a main window and a data module on scripted services and ties them together. The window
 * comes first because the data module is made from its login, and attachDataModule() then joins
 * the two.
 */
#include "tests/support/ScriptedApp.h"

#include <QDateEdit>

ScriptedApp::ScriptedApp(const ConnectionSettings &database, const QDateTime &now,
                         const std::function<void(Config &)> &configure)
    : clock(now)
{
    // Calling an empty std::function throws, so a caller may pass none and keep the default
    // configuration.
    if (configure)
        configure(config);
    key = std::make_unique<QSettingsKey>(dir.filePath(QStringLiteral("key.ini")));
    window = std::make_unique<TMainForm>(TMainForm::Services{config, clock, dialogs, desktop, *key, credentials});
    data = std::make_unique<TDataModule>(database, window->login(), config.operatorHotelId, clock);
    window->attachDataModule(*data);
}

ScriptedApp::~ScriptedApp()
{
    // Members are destroyed in reverse order of declaration, which would take the data module
    // first. The window is attached to it, so it has to go before.
    window.reset();
    data.reset();
}

void ScriptedApp::setDateWindow(const QDate &from, const QDate &to)
{
    // The pickers are found by object name and used unchecked, so the window must contain both
    // names.
    window->findChild<QDateEdit *>(QStringLiteral("DateTimePicker1"))->setDate(from);
    window->findChild<QDateEdit *>(QStringLiteral("DateTimePicker2"))->setDate(to);
}
