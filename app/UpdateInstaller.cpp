/*
 * Derives every name and folder from the one executable path it holds, and swaps that file for a
 * verified download. The calls build on each other: packageManaged() tells whether to try at all,
 * lock() is held throughout, newDownload() gives the file to fill, install() checks and renames
 * it, and restart() runs the result once the download object is destroyed. Each failure before the
 * rename leaves the temporary file to remove itself.
 */
#include "app/UpdateInstaller.h"

#include "platform/ProcessLock.h"
#include "platform/VelmorError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Reads errno, so it must be called right after the failing system call, before another call can
// change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}   // namespace

UpdateInstaller::UpdateInstaller(QString executablePath) : m_executable(std::move(executablePath)) { }

// "VELMOR.x86_64" is cut at the first dot to "VELMOR" and becomes "V" + "elmor". Both the server's
// file name and the download names are built from this, so a renamed executable asks for another
// file.
QString UpdateInstaller::programName() const
{
    const QString base = QFileInfo(m_executable).fileName().section(QLatin1Char('.'), 0, 0);
    return base.left(1) + base.mid(1).toLower();
}

QString UpdateInstaller::serverFileName() const
{
#ifdef Q_OS_WIN
    return programName() + QStringLiteral(".exe");
#else
    return programName();
#endif
}

// The same folder as the executable, because rename() in install() cannot move a file from one
// file system to another.
QString UpdateInstaller::downloadTemplate() const
{
    return QFileInfo(m_executable).dir().filePath(programName() + QStringLiteral(".XXXXXX.tmp"));
}

void UpdateInstaller::removeLeftover() const
{
    // An installer at work holds the lock: its download is not a leftover.
    std::unique_ptr<ProcessLock> held;
    try {
        // Held until this function returns, so no other installer can begin a download while the
        // files are being listed and removed.
        held = lock();
    } catch (const VelmorError &) {
        return;   // no executable to lock: nothing was installed beside it
    }
    if (!held)
        return;
    const QDir folder = QFileInfo(m_executable).dir();
    // Canonical paths are compared, so a link in the folder that leads to the program is spared as
    // well.
    const QString program = QFileInfo(m_executable).canonicalFilePath();
    // The names of this program's downloads only (and the single name of earlier versions).
    const QStringList names{programName() + QStringLiteral(".??????.tmp"), programName() + QStringLiteral(".tmp")};
    for (const QString &name : folder.entryList(names, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder.filePath(name);
        // Never the program itself, whatever it is called.
        if (QFileInfo(path).canonicalFilePath() != program)
            QFile::remove(path);
    }
}

std::unique_ptr<ProcessLock> UpdateInstaller::lock() const
{
    auto held = std::make_unique<ProcessLock>(m_executable, false);
    if (!held->tryLock())
        return nullptr;
    return held;
}

std::unique_ptr<QTemporaryFile> UpdateInstaller::newDownload() const
{
    auto file = std::make_unique<QTemporaryFile>(downloadTemplate());
    if (!file->open())
        throw VelmorError(
            QStringLiteral("Cannot write the update beside %1: %2").arg(m_executable, file->errorString()));
    return file;
}

bool UpdateInstaller::packageManaged() const
{
    const QString folder = QFileInfo(m_executable).absolutePath();
    static const QStringList systemFolders = {QStringLiteral("/usr/bin"),   QStringLiteral("/usr/sbin"),
                                              QStringLiteral("/bin"),       QStringLiteral("/sbin"),
                                              QStringLiteral("/usr/games"), QStringLiteral("/usr/libexec")};
    // The folder is tested both as given and with links resolved: a path through a link to
    // /usr/bin is recognised by its canonical form.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (systemFolders.contains(folder) || systemFolders.contains(canonical))
        return true;
    // Write access to the folder is what counts, not to the file, since creating the download and
    // renaming it both change the folder. A folder that does not exist also gives true.
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

void UpdateInstaller::install(QTemporaryFile &download, const QByteArray &signature,
                              const Minisign::PublicKey &key) const
{
    const QString tmp = download.fileName();
    // flush() hands Qt's buffer to the system and fsync() brings it to the disk. Without them the
    // rename could put an incomplete file in place after a crash.
    if (!download.flush() || ::fsync(download.handle()) != 0)
        throw VelmorError(QStringLiteral("Cannot write %1: %2").arg(tmp, download.errorString()));
    // Check what lies on the disk, which is what will run.
    Minisign::verify(key, download, signature);

    // Comes after the verification, which throws on a mismatch, so a file that fails it never
    // becomes executable.
    if (!download.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                 | QFileDevice::ExeOther))
        throw VelmorError(QStringLiteral("Cannot make %1 executable: %2").arg(tmp, download.errorString()));
    // rename() replaces the executable in one step: a reader sees the old or the new file, never
    // a part of one. The running program keeps its old, now unlinked, file.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(m_executable).constData()) != 0)
        throw VelmorError(QStringLiteral("Cannot replace %1: %2").arg(m_executable, systemError()));
    // Only now, after the rename: with each earlier throw the file must still delete itself.
    download.setAutoRemove(false);
}

void UpdateInstaller::restart(const QStringList &arguments) const
{
    const QByteArray program = QFile::encodeName(m_executable);
    // Owns the bytes argv points into, so it must live until execv(). The pointers are taken after
    // the last push_back, when the strings no longer move.
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(arguments.size()) + 1);
    storage.push_back(program);
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv() discards this process's memory, and with it any output still buffered.
    std::fflush(nullptr);
    ::execv(program.constData(), argv.data());
    // Reached only when execv() failed, as it does not return otherwise.
    throw VelmorError(QStringLiteral("Cannot start the new version %1: %2").arg(m_executable, systemError()));
}
