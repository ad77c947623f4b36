/*
 * Answers the command line in two stages, before and after the application object exists, and
 * otherwise starts the program. The first stage must precede QApplication, which needs a display
 * to be created.
 */
#include "app/CommandLine.h"
#include "app/Startup.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    if (const auto code = CommandLine::answerWithoutWindow(argc, argv))
        return *code;
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("velmor"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("velmor")));
    const CommandLine::Parsed command = CommandLine::parse(QApplication::arguments());
    if (command.exitCode)
        return *command.exitCode;
    StartupOptions options;
    options.arguments = command.arguments;
    return runVelmor(options);
}
