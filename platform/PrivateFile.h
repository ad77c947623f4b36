#pragma once

#include <QByteArray>
#include <QString>

// Files that hold a guest's data, a token or a held error, and the folder for scratch files:
// readable by their owner only, never under a fixed name in the shared temporary folder.
namespace PrivateFile {

// Writes `data` to `path` as a file only its owner may read and write (0600), replacing an
// existing file in one step (the permissions of a file it replaces are not taken over).
// Throws VelmorError naming the file.
void write(const QString &path, const QByteArray &data);

// Reads `path` only when it is a regular file (not a link) owned by this user that no other user
// may read or write; the checks and the read go through one open descriptor, so the file cannot
// be swapped in between. Throws VelmorError saying what is wrong and how to mend it.
QByteArray readOwnerOnly(const QString &path);

// Why no other user may have changed `path`: empty when it is owned by this user (or by root) and
// neither its group nor others may write it; otherwise a sentence naming the file and the fault.
QString whyOthersMayWrite(const QString &path);

// This user's folder for scratch files (0700): "velmor" in $XDG_RUNTIME_DIR when that is this
// user's private folder, otherwise a folder with a unique name made in the temporary folder for
// the life of the process. Throws VelmorError when neither can be made.
QString scratchFolder();

}   // namespace PrivateFile
