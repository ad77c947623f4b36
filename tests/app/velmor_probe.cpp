// The program as it starts for a user, with the one difference that message boxes and
// questions are written to standard output and answered from $VELMOR_PROBE_ANSWERS
// ("yes,no,..."), so tests can run it as a real process. Once the main window is shown it
// prints "shown" and reads commands from standard input: "statement" runs a statement on
// its database connection, "quit" (or the end of the input) ends the program.
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "data/AppContext.h"
#include "data/Database.h"
#include "data/TDataModule.h"
#include "platform/CredentialStore.h"
#include "platform/Dialogs.h"
#include "platform/SettingsKey.h"
#include "platform/VelmorError.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

class PrintingDialogs final : public Dialogs
{
public:
    PrintingDialogs()
    {
        for (const QString &a :
             qEnvironmentVariable("VELMOR_PROBE_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_answers << (a.trimmed() == QLatin1String("yes"));
    }
    void message(const QString &text, Icon) override { say("message", text); }
    bool ask(const QString &text, Icon) override
    {
        say("question", text);
        return m_answers.isEmpty() ? false : m_answers.takeFirst();
    }
    QString openFile(const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }

private:
    static void say(const char *kind, const QString &text)
    {
        std::printf("%s: %s\n", kind, qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
    }
    QList<bool> m_answers;
};

void serveCommands(TMainForm &window)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
    QObject::connect(input, &QSocketNotifier::activated, &window, [&window, input] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input->setEnabled(false);
            QApplication::quit();
            return;
        }
        const QByteArray command = QByteArray(line, n).trimmed();
        if (command == "statement") {
            try {
                const ResultSet r = window.context().data.db().query(QStringLiteral("select count(*) from hotel"));
                std::printf("statement ok %s\n", qPrintable(r.rows.value(0).value(0).toString()));
            } catch (const VelmorError &e) {
                std::printf("statement failed %s\n", qPrintable(e.message()));
            }
        } else if (command == "quit") {
            QApplication::quit();
        }
        std::fflush(stdout);
    });
}

}   // namespace

int main(int argc, char *argv[])
{
    if (const auto code = CommandLine::answerWithoutWindow(argc, argv))
        return *code;
    QApplication application(argc, argv);
    const CommandLine::Parsed command = CommandLine::parse(QApplication::arguments());
    if (command.exitCode)
        return *command.exitCode;

    QTemporaryDir keyFolder;
    PrintingDialogs dialogs;
    MemoryCredentialStore credentials;
    QSettingsKey key(keyFolder.filePath(QStringLiteral("key.ini")));
    StartupOptions options;
    options.arguments = command.arguments;
    options.dialogs = &dialogs;
    options.credentials = &credentials;
    options.settingsKey = &key;
    options.onShown = [](TMainForm &window) {
        std::printf("shown\n");
        std::fflush(stdout);
        serveCommands(window);
        return true;
    };
    const int code = runVelmor(options);
    std::printf("ended %d\n", code);
    return code;
}
