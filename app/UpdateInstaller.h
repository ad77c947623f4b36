#pragma once

#include "app/Minisign.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class ProcessLock;
class QTemporaryFile;

// Puts a downloaded, signed program in place of the running executable: the names, the
// leftover clean-up, the lock, the download file, the install (verify the downloaded file, make
// it executable, rename it over the executable) and the restart. Widget-free; failures throw
// VelmorError and leave the executable as it was.
class UpdateInstaller
{
public:
    explicit UpdateInstaller(QString executablePath);

    // The executable's base name up to its first dot, first character kept and the rest in
    // lower case ("Velmor.x86_64" -> "Velmor").
    QString programName() const;
    // The program's file on the update server: the program name and the platform's
    // executable extension.
    QString serverFileName() const;
    // Where downloads go: <name>.XXXXXX.tmp beside the executable, the X's making each name
    // unique (QTemporaryFile's template).
    QString downloadTemplate() const;
    QString executablePath() const { return m_executable; }

    // Removes downloads left by interrupted updates, unless an installer is at work right now.
    void removeLeftover() const;

    // True when the program is installed where only the package manager should change it: a
    // folder this user cannot write, or the system's own program folders.
    bool packageManaged() const;

    // The lock an installer holds from its download to the end of its install, so that two
    // copies of the program never replace it at once: taken on the executable file itself
    // (held by this process, released when it ends). Null when another installer holds it.
    std::unique_ptr<ProcessLock> lock() const;
    // A new, empty file for the download beside the executable (owner-only, a unique name). It
    // is removed when it goes, unless install() put it in place.
    std::unique_ptr<QTemporaryFile> newDownload() const;

    // Checks `signature` (a .minisig file) over what `download` holds against `key`, makes it
    // executable and renames it over the executable. On failure the executable is untouched.
    // The new program starts only once `download` is gone: a file still open for writing cannot
    // be run (QTemporaryFile lets go of its descriptor only when destroyed).
    void install(QTemporaryFile &download, const QByteArray &signature, const Minisign::PublicKey &key) const;

    // Replaces this process with the executable, started with `arguments` (without the program
    // itself). Returns only by throwing.
    [[noreturn]] void restart(const QStringList &arguments) const;

private:
    QString m_executable;
};
