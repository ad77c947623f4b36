/*
 * Turns a key into a lock file path and tries once, in the constructor, to take that lock; the
 * outcome is not returned but read afterwards through isLocked().
 */
#include "app/InstanceLock.h"

#include "platform/VelmorError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

InstanceLock::InstanceLock(const QString &key, const QString &folder) : m_lock(pathFor(key, folder))
{
    m_lock.tryLock();
}

QString InstanceLock::pathFor(const QString &key, const QString &folder)
{
    const QString dir = folder.isEmpty() ? defaultFolder() : folder;
    if (!QDir().mkpath(dir))
        throw VelmorError(QStringLiteral("Cannot create the folder %1").arg(dir));
    // Hashing gives a file name of fixed length that is valid even when the key is a path with
    // slashes; 32 hex digits keep 128 bits.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QDir(dir).filePath(QStringLiteral("velmor-%1.lock").arg(QString::fromLatin1(hash)));
}

QString InstanceLock::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("velmor"));
}

QString InstanceLock::keyForFile(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist. The cleaned absolute path then
    // serves, without resolving symbolic links.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
