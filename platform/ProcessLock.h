#pragma once

#include <QString>

// An exclusive lock on a file, held by this process until release() or its end. The kernel
// drops it however the process ends (flock(2)), so a copy that crashed never leaves it behind.
class ProcessLock
{
public:
    // `create`: the lock file is made when missing and opened for writing; otherwise `path` must
    // exist and is only opened for reading (any file can carry the lock, a running program too).
    explicit ProcessLock(QString path, bool create = true);
    ~ProcessLock();
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // True when this process holds the lock now (it already did, or took it just now); false
    // when another process holds it. Throws VelmorError when the file cannot be opened.
    bool tryLock();
    void release();
    bool held() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_create;
    int m_fd = -1;
};
