#pragma once

#include "app/Minisign.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;
class HttpClient;

// The check for a newer version at start: HEAD of the program's file on the update server, its
// content length against the size of the running executable, the minisign signature (at most
// kMaxSignatureBytes) and the version its trusted comment carries, the question, the download
// of the file (at most the size the HEAD announced, streamed to a file of a unique name beside
// the executable, under the installers' lock) and the install (UpdateInstaller). Only a version
// newer than the running one, in a file whose signature verifies against the configured public
// key, is ever installed. Widget-free: the status texts and the progress go out as signals.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    enum class Result {
        Continue,    // no update, declined, or none can be installed here: start as usual
        End,         // the error has been shown; the program ends
        Restarted,   // the new version was installed and started (only with a test restarter)
    };

    static constexpr qint64 kMaxSignatureBytes = 4096;

    struct Settings
    {
        QString baseUrl;          // [service] update_url; empty: no check
        QString publicKey;        // [service] update_public_key
        QString executablePath;   // the running executable
        QString currentVersion;   // the running program's version (X.Y.Z, as --version says)
        QStringList arguments;    // the program's arguments, for the restart
        // Remembers that the user was told once that the package manager updates the program.
        // Empty: a file in the user's data folder.
        QString noticeFile;
        // Starts the new version; by default replaces this process (UpdateInstaller::restart).
        std::function<void(const QString &executable, const QStringList &arguments)> restart;
    };

    UpdateCheck(HttpClient &http, Dialogs &dialogs, Settings settings, QObject *parent = nullptr);

    Result run();

    // The "version:" field of a trusted comment (tab-separated fields, as minisign writes
    // "timestamp:" and "file:"); empty when there is none.
    static QString versionOf(const QByteArray &trustedComment);
    // Whether `candidate` is a later version than `current`, number by number (1.10.0 after
    // 1.9.2; a missing number counts as 0). False when either is no version.
    static bool isNewer(const QString &candidate, const QString &current);

Q_SIGNALS:
    void statusChanged(const QString &text);
    void downloadProgress(qint64 done, qint64 total);
    void downloadFinished();

private:
    Result offerUpdate(const QString &url, qint64 remoteSize);
    Result download(const QString &url, qint64 remoteSize, const QByteArray &signature, const Minisign::PublicKey &key);
    bool noticeGiven(qint64 remoteSize) const;
    void rememberNotice(qint64 remoteSize) const;
    QString noticeFile() const;

    HttpClient &m_http;
    Dialogs &m_dialogs;
    Settings m_settings;
};
