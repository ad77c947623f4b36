#include "app/UpdateInstaller.h"

#include "platform/VelmorError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Removes the temporary file unless it was handed over.
class TemporaryFile
{
public:
    explicit TemporaryFile(QString path) : m_path(std::move(path)) { }
    ~TemporaryFile()
    {
        if (!m_kept)
            QFile::remove(m_path);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

}   // namespace

UpdateInstaller::UpdateInstaller(QString executablePath) : m_executable(std::move(executablePath)) { }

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

QString UpdateInstaller::temporaryPath() const
{
    return QFileInfo(m_executable).dir().filePath(programName() + QStringLiteral(".tmp"));
}

void UpdateInstaller::removeLeftover() const
{
    const QString tmp = temporaryPath();
    // Never the program itself, whatever it is called.
    if (QFileInfo(tmp).canonicalFilePath() != QFileInfo(m_executable).canonicalFilePath())
        QFile::remove(tmp);
}

bool UpdateInstaller::packageManaged() const
{
    const QString folder = QFileInfo(m_executable).absolutePath();
    static const QStringList systemFolders = {QStringLiteral("/usr/bin"),   QStringLiteral("/usr/sbin"),
                                              QStringLiteral("/bin"),       QStringLiteral("/sbin"),
                                              QStringLiteral("/usr/games"), QStringLiteral("/usr/libexec")};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (systemFolders.contains(folder) || systemFolders.contains(canonical))
        return true;
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

void UpdateInstaller::install(const QByteArray &program, const QByteArray &signature,
                              const Minisign::PublicKey &key) const
{
    const QString tmp = temporaryPath();
    QFile::remove(tmp);
    TemporaryFile guard(tmp);
    QFile file(tmp);
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        throw VelmorError(QStringLiteral("Cannot write %1: %2").arg(tmp, file.errorString()));
    if (file.write(program) != program.size() || !file.flush() || ::fsync(file.handle()) != 0)
        throw VelmorError(QStringLiteral("Cannot write %1: %2").arg(tmp, file.errorString()));

    // Check what lies on the disk, which is what will run.
    file.seek(0);
    const QByteArray written = file.readAll();
    file.close();
    if (written != program)
        throw VelmorError(QStringLiteral("Cannot write %1: the file reads back differently.").arg(tmp));
    Minisign::verify(key, written, signature);

    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                             | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                             | QFileDevice::ExeOther))
        throw VelmorError(QStringLiteral("Cannot make %1 executable: %2").arg(tmp, file.errorString()));
    // rename() replaces the executable in one step: a reader sees the old or the new file, never
    // a part of one. The running program keeps its old, now unlinked, file.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(m_executable).constData()) != 0)
        throw VelmorError(QStringLiteral("Cannot replace %1: %2").arg(m_executable, systemError()));
    guard.keep();
}

void UpdateInstaller::restart(const QStringList &arguments) const
{
    const QByteArray program = QFile::encodeName(m_executable);
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(arguments.size()) + 1);
    storage.push_back(program);
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    ::execv(program.constData(), argv.data());
    throw VelmorError(QStringLiteral("Cannot start the new version %1: %2").arg(m_executable, systemError()));
}
