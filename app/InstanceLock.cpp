#include "app/InstanceLock.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString &key, const QString &folder)
{
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    if (!QDir().mkpath(dir))
        throw VelmorError(QStringLiteral("Cannot create the folder %1").arg(dir));
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    m_path = QDir(dir).filePath(QStringLiteral("velmor-%1.lock").arg(QString::fromLatin1(hash)));

    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw VelmorError(QStringLiteral("Cannot open the lock file %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return;
        throw VelmorError(QStringLiteral("Cannot lock %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(error))));
    }
    m_fd = fd;
    // For a person looking at the folder: who holds the lock, and for what.
    const QByteArray note = QByteArray::number(QCoreApplication::applicationPid()) + '\n' + key.toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, note.constData(), static_cast<size_t>(note.size())) < 0) {
        // The note is informational only; the lock itself is held.
    }
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // closing drops the flock
}

QString InstanceLock::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("velmor"));
}

QString InstanceLock::keyForFile(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
