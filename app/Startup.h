#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Clock;
class CredentialStore;
class Dialogs;
class Desktop;
class SettingsKey;
class TMainForm;

// The start-up sequence of the program. Every seam can be replaced (tests); what is left empty
// gets its production form.
struct StartupOptions
{
    QStringList arguments;
    Dialogs *dialogs = nullptr;
    Clock *clock = nullptr;
    Desktop *desktop = nullptr;
    SettingsKey *settingsKey = nullptr;
    CredentialStore *credentials = nullptr;
    QString embeddedFolder;   // empty: the user's data folder
    // Called once the main window is shown. Without it the event loop runs until the window closes;
    // with it, the call decides (return false to end at once with exit code 0).
    std::function<bool(TMainForm &)> onShown;
};

// Runs the program; returns its exit code. Needs a QApplication.
int runVelmor(const StartupOptions &options);
