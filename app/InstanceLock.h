#pragma once

#include "platform/ProcessLock.h"

#include <QString>

// One running copy per user and key. The lock (a ProcessLock) is a file named after the key in
// the user's own runtime folder: other users have their own folder and are never counted, and
// the kernel drops the lock when the process ends however it ends, so a crashed copy leaves
// nothing that blocks the next start. The descriptor is closed on exec(), so a copy that
// replaces itself with a new version hands the lock on cleanly.
class InstanceLock
{
public:
    // Tries to take the lock for `key` in `folder` (empty: defaultFolder()). Throws VelmorError
    // when the lock file cannot be made.
    explicit InstanceLock(const QString &key, const QString &folder = {});

    // False: another copy holds the lock.
    bool isLocked() const { return m_lock.held(); }
    QString path() const { return m_lock.path(); }

    // The user's runtime folder ($XDG_RUNTIME_DIR), else a folder in the user's data folder.
    static QString defaultFolder();
    // The key of a file: its canonical path, so that two spellings of one file are one key.
    static QString keyForFile(const QString &path);

private:
    static QString pathFor(const QString &key, const QString &folder);

    ProcessLock m_lock;
};
