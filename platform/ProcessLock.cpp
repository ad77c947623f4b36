/*
 * Takes and drops an flock(2) lock through a single file descriptor. m_fd carries the whole state:
 * it stays -1 until tryLock() wins the lock, and release(), which the destructor also runs, closes
 * it and sets it back.
 */
#include "platform/ProcessLock.h"

#include "platform/VelmorError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ProcessLock::ProcessLock(QString path, bool create) : m_path(std::move(path)), m_create(create) { }

ProcessLock::~ProcessLock()
{
    release();
}

bool ProcessLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    // Close-on-exec: a child process (the database server) must not inherit, and so keep, the lock.
    const int fd = m_create ? ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                            : ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw VelmorError(QStringLiteral("Cannot open the lock file %1: %2")
                              .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    int result;
    // LOCK_NB makes a busy lock return at once instead of waiting; only a call broken off by a
    // signal is repeated.
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // close() may overwrite errno, so the reason is saved before the descriptor goes.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        throw VelmorError(
            QStringLiteral("Cannot lock the file %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(error))));
    }
    m_fd = fd;
    return true;
}

void ProcessLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);   // closing the only descriptor releases the lock
    m_fd = -1;
}
