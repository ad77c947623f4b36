/*
 * Writes and reads files meant for the current user alone, and finds a private folder for
 * temporary ones. Reading opens the file first and then examines the open descriptor, so the
 * checks and the contents concern the same file. whyOthersMayWrite returns its reason instead of
 * throwing, and an empty text when it finds none. scratchFolder prefers a folder under the runtime
 * directory and falls back to a temporary one kept for the life of the process.
 */
#include "platform/PrivateFile.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString tr(const char *text)
{
    return QCoreApplication::translate("PrivateFile", text);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder of this user's that no one else may enter, never a link. `own`: the program's own
// folder, made when missing and closed to others when it is not; any other folder is only
// checked.
bool privateFolder(const QString &path, bool own)
{
    const QByteArray name = QFile::encodeName(path);
    // An existing entry is no failure yet: the lstat below decides whether it will do.
    if (own && ::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // 077 covers the group and other bits: 0750 leaves 050, so the program's own folder is closed
    // with chmod and a foreign one is turned down.
    return (st.st_mode & 077) == 0 || (own && ::chmod(name.constData(), 0700) == 0);
}

}   // namespace

namespace PrivateFile {

void write(const QString &path, const QByteArray &data)
{
    // The data goes to a temporary file that commit renames over `path`; if an earlier step fails,
    // the old file stays as it was.
    QSaveFile file(path);
    // The new file is made owner-only before anything is written into it; QSaveFile would
    // otherwise take over the permissions of the file it replaces.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write(data) != data.size()
        || !file.commit())
        throw VelmorError(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

QByteArray readOwnerOnly(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // O_NOFOLLOW makes a link as the last part of the path fail with ELOOP, and O_NONBLOCK keeps a
    // FIFO from holding the open until a writer comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        if (error == ELOOP)
            throw VelmorError(tr("%1 is a link to another file and is not used. Delete it.").arg(shown));
        throw VelmorError(tr("Cannot read %1: %2").arg(shown, systemError(error)));
    }
    // The guard closes the descriptor on each way out, exceptions included; DontCloseHandle below
    // keeps QFile from closing it as well.
    const auto closeDescriptor = qScopeGuard([fd] { ::close(fd); });
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        throw VelmorError(tr("Cannot read %1: %2").arg(shown, systemError(errno)));
    if (!S_ISREG(st.st_mode))
        throw VelmorError(tr("%1 is not a plain file and is not used. Delete it.").arg(shown));
    if (st.st_uid != ::geteuid())
        throw VelmorError(tr("%1 belongs to another user and is not used. Delete it.").arg(shown));
    if ((st.st_mode & 077) != 0)
        throw VelmorError(tr("%1 may be read or changed by other users and is not used. Delete it, or make it "
                             "private with: chmod 600 %1")
                              .arg(shown));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw VelmorError(tr("Cannot read %1: %2").arg(shown, file.errorString()));
    return file.readAll();
}

QString whyOthersMayWrite(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    struct stat st = {};
    // stat follows links, unlike the open in readOwnerOnly, so owner and mode are those of the
    // target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return tr("%1 cannot be checked: %2").arg(shown, systemError(errno));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return tr("%1 belongs to another user").arg(shown);
    // Reading by others is accepted: 0644 passes, while 0664 gives a reason.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return tr("other users may change %1 (make it private with: chmod 600 %1)").arg(shown);
    return {};
}

QString scratchFolder()
{
    static std::mutex mutex;
    static std::unique_ptr<QTemporaryDir> own;
    // Held to the end, so that two threads cannot both make the fallback folder.
    const std::lock_guard<std::mutex> lock(mutex);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && privateFolder(runtime, false)) {
        const QString folder = QDir(runtime).filePath(QStringLiteral("velmor"));
        if (privateFolder(folder, true))
            return folder;
    }
    // mkdtemp(3) makes the folder with a name no one could guess and for this user alone.
    if (!own) {
        own = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("velmor-XXXXXX")));
        if (!own->isValid()) {
            const QString reason = own->errorString();
            // Dropping the invalid object lets the next call try again; its error text is copied
            // first.
            own.reset();
            throw VelmorError(tr("Cannot make a private folder for temporary files: %1").arg(reason));
        }
    }
    return own->path();
}

}   // namespace PrivateFile
