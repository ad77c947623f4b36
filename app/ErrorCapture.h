#pragma once

#include "platform/ErrorSink.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Clock;
class Config;
class Dataset;
class Dialogs;
class TDataModule;
struct LoginState;

// One row of the `errors` table: an error or a login record.
struct ErrorRow
{
    QVariant hotelId;   // null before any login attempt
    QString ip;
    QString user;
    QDateTime created;
    QString exception;
};

// The application-wide handler of errors that no code on their way caught. Each error becomes
// a row of `errors` (property, address, user, time, and the reporter's class before the
// message), then its message is shown unchanged in a plain message box. Secrets never reach
// either: a secret that the database server quotes back from a statement is blotted out first
// (scrub()); the rest of the message is left exactly as it was.
//
// A row that cannot be written (the database is down) is held in memory; the held rows are
// written, in order, right after the next statement that succeeds.
class ErrorCapture final : public ErrorSink
{
public:
    struct Sources
    {
        TDataModule &data;
        LoginState &login;
        const Clock &clock;
        std::function<QString()> user;          // the login page's e-mail text
        std::function<QStringList()> secrets;   // texts that must never be logged or shown
    };

    explicit ErrorCapture(Dialogs &dialogs);
    ~ErrorCapture() override;
    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

    // Until this runs (the data module does not exist yet) errors are only shown.
    void attach(Sources sources);

    void report(const QString &reporter, const QString &message) override;

    // A secret known for the rest of the run (a password typed for a login).
    void addSecret(const QString &secret);
    // `text` with every quoted literal that spells a secret (as written, or as a statement
    // escapes it) replaced by "*****"; nothing else changes.
    QString scrub(const QString &text) const;
    static QStringList secretsOf(const Config &config);

    int heldRows() const { return int(m_held.size()); }
    // Writes the held rows in order, stopping at the first that fails.
    void writeHeld();

    // Appends `row` to the errors dataset and posts it, opening the dataset first when it is
    // closed (on an empty selection). Throws VelmorError; a row that failed is dropped again.
    static void append(Dataset &errors, const ErrorRow &row);

private:
    Dialogs &m_dialogs;
    std::optional<Sources> m_sources;
    QStringList m_knownSecrets;
    QList<ErrorRow> m_held;
    bool m_writing = false;
};
