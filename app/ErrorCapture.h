#pragma once

#include "data/ErrorLog.h"
#include "platform/ErrorSink.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Clock;
struct ConnectionSettings;
class Config;
class Dataset;
class Dialogs;
class TDataModule;
struct LoginState;

// The application-wide handler of errors that no code on their way caught. Each error becomes
// a row of `errors` (property, address, user, time, and the reporter's class before the
// message), then its message is shown unchanged in a plain message box. Secrets never reach
// either: a secret that the database server quotes back from a statement is blotted out first
// (scrub()); the rest of the message is left exactly as it was.
//
// A row that cannot be written (the database is down) is held, in memory and in a file of the
// user's own (owner-only, one per database); the held rows are written, in order, right after
// the next statement that succeeds, also in the next run of the program when this one ended
// first. Each goes with a token of its own into `client_writes` in the same transaction, so a
// row whose answer was lost, or whose file outlived the write, is never stored twice.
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
        QString heldFile;                       // where held rows wait; empty: only in memory
        // The first name of the guest of the booking the import took last (empty before any),
        // which starts each recorded error.
        std::function<QString()> importedGuest = {};
    };

    explicit ErrorCapture(Dialogs &dialogs);
    ~ErrorCapture() override;
    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

    // Until this runs (the data module does not exist yet) errors are only shown. Takes over the
    // rows an earlier run left in `heldFile`.
    void attach(Sources sources);
    // The file of held rows for the database of `settings`, in the user's data folder.
    static QString heldFileFor(const ConnectionSettings &settings);

    void report(const QString &reporter, const QString &message) override;

    void addSecret(const QString &secret) override;
    // `text` with every quoted literal that spells a secret (as written, or as a statement
    // escapes it) replaced by "*****"; nothing else changes.
    QString scrub(const QString &text) const;

    int heldRows() const { return int(m_held.size()); }
    // Writes the held rows in order, stopping at the first that fails.
    void writeHeld();

private:
    struct HeldRow
    {
        QString token;
        ErrorRow row;
    };
    void hold(const ErrorRow &row);
    void loadHeld();
    void saveHeld();
    bool writeOne(const HeldRow &held);

    Dialogs &m_dialogs;
    std::optional<Sources> m_sources;
    QStringList m_knownSecrets;
    QList<HeldRow> m_held;
    bool m_writing = false;
    bool m_tokens = true;   // false once the server turns out to lack client_writes
};
