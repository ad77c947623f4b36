#pragma once

#include "app/TMainForm.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsKey.h"
#include "tests/support/ScriptedDialogs.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

struct AppContext;

// The main window and the data module on a given database, every seam scripted: a fixed
// clock, recorded dialogs and desktop, a settings key in a temporary folder and an in-memory
// credential store. `configure` may change the configuration before the window is made.
class ScriptedApp
{
public:
    ScriptedApp(const ConnectionSettings &database, const QDateTime &now,
                const std::function<void(Config &)> &configure);
    virtual ~ScriptedApp();

    AppContext &ctx() { return window->context(); }
    // Sets the "From:" and "To:" pickers, as a user does by hand (nothing is refreshed).
    void setDateWindow(const QDate &from, const QDate &to);

    Config config;
    FixedClock clock;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    QTemporaryDir dir;
    std::unique_ptr<QSettingsKey> key;
    MemoryCredentialStore credentials;
    std::unique_ptr<TMainForm> window;
    std::unique_ptr<TDataModule> data;
};
