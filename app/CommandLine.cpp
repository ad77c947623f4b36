/*
 * Handles the arguments in two stages. answerWithoutWindow() scans the raw argv while no
 * application object exists yet, and serves provisioning, help and version under a short-lived
 * QCoreApplication. parse() checks an argument list and rewrites it in one fixed spelling, or
 * reports an error with an exit code. Both fill their QCommandLineParser through describe(), so
 * the help text and the accepted options stay in step.
 */
#include "app/CommandLine.h"

#include "app/ProvisionCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#ifndef VELMOR_VERSION
// A build that defines no version still compiles and reports 0. The macro has to be a string
// literal, because it is pasted into QStringLiteral.
#define VELMOR_VERSION "0"
#endif

namespace {

// The parser wants these names without dashes. parse() writes the dashed spellings out by hand, so
// a renamed option has to change there too.
const QString kConfig = QStringLiteral("config");
const QString kNoKeyring = QStringLiteral("no-keyring");
const QString kExitWhenShown = QStringLiteral("exit-when-shown");

void describe(QCommandLineParser &parser)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMOR_VERSION));
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine",
                                    "Velmor: bookings, rooms and guests of small hotels, guest houses, "
                                    "hostels and apartments, on one shared MariaDB database."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({kConfig,
                      QCoreApplication::translate("CommandLine",
                                                  "Read the configuration from <file> (default: "
                                                  "$VELMOR_CONFIG, else ~/.config/velmor/velmor.conf)."),
                      QStringLiteral("file")});
    parser.addOption({kNoKeyring,
                      QCoreApplication::translate("CommandLine",
                                                  "Do not remember the password in the "
                                                  "desktop's credential store.")});
    QCommandLineOption exitWhenShown(kExitWhenShown, QStringLiteral("End once the login page is shown."));
    exitWhenShown.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(exitWhenShown);
    parser.addOption({QStringLiteral("provision-property"),
                      QCoreApplication::translate("CommandLine",
                                                  "Give property <id> a database account and schema of its own, "
                                                  "with --admin-config <file> naming the server and an account "
                                                  "that may create them (see the README)."),
                      QStringLiteral("id")});
}

// Compares whole arguments, so "--versions" does not count and is left for parse() to reject as
// unknown. It works on plain argv because QCommandLineParser::process() needs an application
// object.
bool asksForHelpOrVersion(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *flag : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], flag) == 0)
                return true;
        }
    }
    return false;
}

}   // namespace

QString CommandLine::version()
{
    return QStringLiteral(VELMOR_VERSION);
}

std::optional<int> CommandLine::answerWithoutWindow(int &argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        // The 20 characters are the length of the option itself, so both "--provision-property 7"
        // and "--provision-property=7" match. This test comes before the help test: with both on
        // the line, ProvisionCommand gets the arguments.
        if (std::strncmp(argv[i], "--provision-property", 20) == 0) {
            QCoreApplication core(argc, argv);
            return ProvisionCommand::run(QCoreApplication::arguments());
        }
    }
    // No application object has been made on this path, which leaves the caller free to create its
    // own; Qt allows one at a time.
    if (!asksForHelpOrVersion(argc, argv))
        return std::nullopt;
    QCoreApplication core(argc, argv);
    // Help and version output print this name; otherwise Qt would use the name of the executable.
    QCoreApplication::setApplicationName(QStringLiteral("velmor"));
    QCommandLineParser parser;
    describe(parser);
    // Prints the help or the version and ends the process.
    parser.process(QCoreApplication::arguments());
    return 0;
}

CommandLine::Parsed CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    Parsed result;
    // Unlike process(), parse() returns on an error instead of ending the process. Stray words are
    // no error to the parser and leave errorText() empty, so "velmor foo bar" gets the message
    // built here, naming 'foo bar'.
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.errorText().isEmpty()
            ? QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.")
                  .arg(parser.positionalArguments().join(QLatin1Char(' ')))
            : parser.errorText();
        std::fprintf(stderr, "velmor: %s\nTry 'velmor --help'.\n", qPrintable(error));
        result.exitCode = 2;
        return result;
    }
    result.arguments << arguments.value(0, QStringLiteral("velmor"));
    // value() gives the last one when the option is repeated: "--config a --config=b" becomes
    // "--config", "b".
    if (parser.isSet(kConfig))
        result.arguments << QStringLiteral("--config") << parser.value(kConfig);
    if (parser.isSet(kNoKeyring))
        result.arguments << QStringLiteral("--no-keyring");
    if (parser.isSet(kExitWhenShown))
        result.arguments << QStringLiteral("--exit-when-shown");
    return result;
}
