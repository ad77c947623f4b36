#pragma once

#include <QStringList>

#include <optional>

// The program's command line: --config FILE, --no-keyring, --help and --version (and the
// hidden --exit-when-shown that measures the start).
namespace CommandLine {

// Answers --help, --version and --provision-property without opening a window (they work
// without a display). Returns
// the exit code when the program should end.
std::optional<int> answerWithoutWindow(int &argc, char **argv);

// Reads the arguments left after the toolkit took its own. A wrong command line prints its
// error and gives exit code 2; otherwise the arguments in the one spelling the start-up reads
// ("--config FILE" for "--config=FILE" too).
struct Parsed
{
    QStringList arguments;
    std::optional<int> exitCode;
};
Parsed parse(const QStringList &arguments);

// The program's version, as --version prints it (X.Y.Z).
QString version();

}   // namespace CommandLine
