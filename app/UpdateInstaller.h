#pragma once

#include "app/Minisign.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Puts a downloaded, signed program in place of the running executable: the names, the
// leftover clean-up, the install (write <name>.tmp beside the executable, verify it, make it
// executable, rename it over the executable) and the restart. Widget-free; failures throw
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
    QString temporaryPath() const;
    QString executablePath() const { return m_executable; }

    // Removes a <name>.tmp left by an interrupted update.
    void removeLeftover() const;

    // True when the program is installed where only the package manager should change it: a
    // folder this user cannot write, or the system's own program folders.
    bool packageManaged() const;

    // Writes `program` to <name>.tmp, checks `signature` (a .minisig file) over the written
    // file against `key`, and replaces the executable with it. On any failure the .tmp is
    // removed and the executable is untouched.
    void install(const QByteArray &program, const QByteArray &signature, const Minisign::PublicKey &key) const;

    // Replaces this process with the executable, started with `arguments` (without the program
    // itself). Returns only by throwing.
    [[noreturn]] void restart(const QStringList &arguments) const;

private:
    QString m_executable;
};
