/*
 * Compares the size of the running executable with the size the server announces for the same
 * program and, when they differ, leads on to the signature, the question, the download and the
 * install. run() hands over to offerUpdate() and that to download(); each either ends the check
 * with a Result or passes on what it has fetched, so the install works with the size, signature
 * and key that were checked earlier. An update that is refused or declined gives Continue and the
 * program starts as it is, while a failed request, signature check or install is shown and gives
 * End.
 */
#include "app/UpdateCheck.h"

#include "app/Minisign.h"
#include "app/SizeText.h"
#include "app/UpdateInstaller.h"
#include "platform/Dialogs.h"
#include "platform/HttpClient.h"
#include "platform/ProcessLock.h"
#include "platform/VelmorError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace {

// Goes to standard error, so the text of a failure can still be read there once its dialog is
// closed.
void logLine(const QString &text)
{
    std::fprintf(stderr, "velmor: %s\n", qPrintable(text));
}

}   // namespace

// The client and the dialogs are held by reference and must outlive this object; the settings
// become its own copy.
UpdateCheck::UpdateCheck(HttpClient &http, Dialogs &dialogs, Settings settings, QObject *parent)
    : QObject(parent), m_http(http), m_dialogs(dialogs), m_settings(std::move(settings))
{ }

UpdateCheck::Result UpdateCheck::run()
{
    if (m_settings.baseUrl.trimmed().isEmpty())
        return Result::Continue;

    // The configured address may come with or without its last slash: "host/updates" and
    // "host/updates/" both lead to "host/updates/Velmor" for a program named Velmor.
    QString base = m_settings.baseUrl.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const UpdateInstaller installer(m_settings.executablePath);
    const QString url = base + installer.serverFileName();

    qint64 remoteSize = -1;
    try {
        remoteSize = m_http.head(QUrl(url)).contentLength;
    } catch (const VelmorError &e) {
        logLine(e.message());
        m_dialogs.message(tr("No Internet provided! Application is unable to connect to server!"),
                          Dialogs::Icon::Critical);
        return Result::End;
    }

    // The running program's own file, wherever the program was started from.
    const QFileInfo executable(m_settings.executablePath);
    // A missing executable gives -1, which differs from any real size, so the check goes on. If
    // the remote size is -1 as well, the two count as equal and the program just starts.
    const qint64 localSize = executable.exists() ? executable.size() : -1;
    // Only an equal size ends the check here. A smaller remote file goes on too: the size merely
    // shows that the files differ, and the signed version decides later which one is newer.
    if (localSize == remoteSize)
        return Result::Continue;
    return offerUpdate(url, remoteSize);
}

// The cheap refusals come first (package, key, size), then the small signature download, then the
// version. The question is put last, so the user is asked only about a version that can be
// offered.
UpdateCheck::Result UpdateCheck::offerUpdate(const QString &url, qint64 remoteSize)
{
    const UpdateInstaller installer(m_settings.executablePath);
    Q_EMIT statusChanged(tr("Update found!"));

    if (installer.packageManaged()) {
        // Replacing a file the package manager owns would break the package: leave it to the
        // package manager, and say so once per published version.
        if (!noticeGiven(remoteSize)) {
            m_dialogs.message(tr("A new version of Velmor is available. This copy was installed by the package "
                                 "manager, which updates it."),
                              Dialogs::Icon::Information);
            // Stored after the dialog has returned, so a run that ends before that shows the
            // message again next time.
            rememberNotice(remoteSize);
        }
        return Result::Continue;
    }

    // Parsed before the signature is requested: a key that does not parse rules out an install but
    // not a normal start, hence Continue and not End.
    Minisign::PublicKey key;
    try {
        key = Minisign::parsePublicKey(m_settings.publicKey);
    } catch (const VelmorError &e) {
        m_dialogs.message(e.message() + QLatin1Char('\n')
                              + tr("The new version cannot be verified and is not installed."),
                          Dialogs::Icon::Warning);
        return Result::Continue;
    }
    // The download is held to the size announced: without one it could be of any size.
    if (remoteSize < 0) {
        m_dialogs.message(tr("The update server does not say how large the new version is: it is not installed."),
                          Dialogs::Icon::Warning);
        return Result::Continue;
    }

    // The signature first: its signed trusted comment says which version is offered.
    QByteArray signature;
    QString version;
    // The inner handler adds the signature's address to a network failure and throws again, so
    // that failures of the download and of the trusted comment are logged and shown in one place,
    // the outer handler.
    try {
        const QString signatureUrl = url + QStringLiteral(".minisig");
        try {
            signature = m_http.get(QUrl(signatureUrl), {}, HttpLimits{0, kMaxSignatureBytes}).body;
        } catch (const VelmorError &e) {
            throw VelmorError(tr("The signature %1 could not be downloaded (%2).").arg(signatureUrl, e.message()));
        }
        version = versionOf(Minisign::trustedComment(key, signature));
    } catch (const VelmorError &e) {
        logLine(e.message());
        m_dialogs.message(tr("The update failed: %1").arg(e.message()), Dialogs::Icon::Critical);
        return Result::End;
    }
    if (version.isEmpty()) {
        m_dialogs.message(tr("The update's signature names no version (\"version:\" in its trusted comment): it is "
                             "not installed."),
                          Dialogs::Icon::Warning);
        return Result::Continue;
    }
    // Equal versions and texts that are not versions fail this test as well. The reversed call
    // below picks out the older offer, such as 1.4.0 to a running 1.5.0, and only that one brings
    // up a dialog; the others are just logged.
    if (!isNewer(version, m_settings.currentVersion)) {
        // The same version built another way is no update; an older one is refused, saying so.
        logLine(QStringLiteral("the update server offers version %1; this is version %2")
                    .arg(version, m_settings.currentVersion));
        if (isNewer(m_settings.currentVersion, version))
            m_dialogs.message(tr("The update server offers version %1, older than this version %2: it is not "
                                 "installed.")
                                  .arg(version, m_settings.currentVersion),
                              Dialogs::Icon::Warning);
        return Result::Continue;
    }

    if (!m_dialogs.ask(tr("New version found. Do you want to update?"), Dialogs::Icon::Information))
        return Result::Continue;
    return download(url, remoteSize, signature, key);
}

UpdateCheck::Result UpdateCheck::download(const QString &url, qint64 remoteSize, const QByteArray &signature,
                                          const Minisign::PublicKey &key)
{
    const UpdateInstaller installer(m_settings.executablePath);
    Q_EMIT statusChanged(tr("Downloading: ") + QString::number(remoteSize));
    try {
        // Held until the new version replaced this one (or the attempt failed).
        const std::unique_ptr<ProcessLock> lock = installer.lock();
        if (!lock) {
            m_dialogs.message(tr("Another copy of Velmor is installing an update right now; this copy starts as "
                                 "it is."),
                              Dialogs::Icon::Information);
            return Result::Continue;
        }
        {
            const std::unique_ptr<QTemporaryFile> file = installer.newDownload();
            {
                // Connected for this one transfer, because the client belongs to the caller and
                // may serve other requests whose progress must not appear as a download.
                const auto connection =
                    connect(&m_http, &HttpClient::progress, this, [this](qint64 done, qint64 total) {
                        Q_EMIT statusChanged(tr("Downloading: ") + sizeText(done));
                        Q_EMIT downloadProgress(done, total);
                    });
                // Runs when the block is left, also when download() throws, so no connection
                // outlives the transfer.
                const auto disconnectProgress = qScopeGuard([connection] { disconnect(connection); });
                m_http.download(QUrl(url), *file, HttpLimits{0, remoteSize});
            }
            // Says only that the bytes have arrived: the signature over them is checked in
            // install(), which may still throw.
            Q_EMIT downloadFinished();
            installer.install(*file, signature, key);
        }   // the download's file is let go of: the new program can be started
        // A restarter from the settings returns here, so the result has to be reported. Without
        // one, installer.restart() below replaces the process or throws, which is why no return
        // follows it.
        if (m_settings.restart) {
            m_settings.restart(installer.executablePath(), m_settings.arguments);
            return Result::Restarted;
        }
        installer.restart(m_settings.arguments);
    } catch (const VelmorError &e) {
        // A failed restart ends up here too; by then the new file is already in place and the next
        // start runs it.
        logLine(e.message());
        m_dialogs.message(tr("The update failed: %1").arg(e.message()), Dialogs::Icon::Critical);
        return Result::End;
    }
}

QString UpdateCheck::versionOf(const QByteArray &trustedComment)
{
    // For "timestamp:1", "file:Velmor" and "version: 1.4.0" joined by tabs, the third field
    // matches, mid(8) drops "version:" and trimmed() the blank, leaving "1.4.0". The first
    // matching field wins.
    for (const QByteArray &field : trustedComment.split('\t')) {
        if (field.startsWith("version:"))
            return QString::fromUtf8(field.mid(8)).trimmed();
    }
    return {};
}

namespace {

// The numbers of "X.Y.Z"; empty when the text is no such version.
QList<int> versionNumbers(const QString &text)
{
    QList<int> numbers;
    for (const QString &part : text.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // toInt() alone would accept "+3", so the first character must be a digit. One bad part
        // voids the whole text: "1.4.0-rc1" fails at "0-rc1", and a number too large for int fails
        // likewise.
        if (!ok || n < 0 || part.isEmpty() || !part.at(0).isDigit())
            return {};
        numbers << n;
    }
    return numbers;
}

}   // namespace

bool UpdateCheck::isNewer(const QString &candidate, const QString &current)
{
    const QList<int> a = versionNumbers(candidate), b = versionNumbers(current);
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The first difference decides: 2.0 against 1.9.9 ends at i = 0 with 2 > 1. Past the end of
    // the shorter list value(i) gives 0, so 1.4 and 1.4.0 run through and neither is newer.
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int x = a.value(i), y = b.value(i);
        if (x != y)
            return x > y;
    }
    return false;
}

QString UpdateCheck::noticeFile() const
{
    if (!m_settings.noticeFile.isEmpty())
        return m_settings.noticeFile;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("velmor/package-update-notice"));
}

// The published size stands for the version here, so a file of another size brings the message
// once more. A missing or unreadable file counts as not given.
bool UpdateCheck::noticeGiven(qint64 remoteSize) const
{
    QFile file(noticeFile());
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == QByteArray::number(remoteSize);
}

void UpdateCheck::rememberNotice(qint64 remoteSize) const
{
    const QString path = noticeFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The old content stays until commit() replaces it. When the file cannot be written nothing is
    // reported; the user merely sees the notice again at the next start.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(remoteSize) + '\n');
        file.commit();
    }
}
