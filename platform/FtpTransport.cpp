#include "platform/FtpTransport.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Source
{
    const QByteArray &data;
    qsizetype sent = 0;
};

size_t readChunk(char *buffer, size_t size, size_t count, void *userData)
{
    auto *source = static_cast<Source *>(userData);
    const size_t left = size_t(source->data.size() - source->sent);
    const size_t n = qMin(left, size * count);
    std::memcpy(buffer, source->data.constData() + source->sent, n);
    source->sent += qsizetype(n);
    return n;
}

QString segment(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString tr(const char *text)
{
    return QCoreApplication::translate("FtpTransport", text);
}

struct Transfer
{
    QByteArray url;
    QByteArray user;
    QByteArray password;
    QByteArray caFile;
    long timeoutSeconds = 30;
    const QByteArray &data;
};

// One connection: log in, change into the folders (creating the missing ones), store the file.
CURLcode perform(const Transfer &t, long useSsl, QString &reason)
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw VelmorError(tr("The FTP client could not be started"));
    char errorText[CURL_ERROR_SIZE] = {};
    Source source{t.data};
    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, t.user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, t.password.constData());
    curl_easy_setopt(h, CURLOPT_USE_SSL, useSsl);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, t.caFile.constData());
    curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, t.timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, t.timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, t.timeoutSeconds * 1000L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &readChunk);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(t.data.size()));

    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK)
        reason = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
    return result;
}

}   // namespace

FtpTransport::FtpTransport(FtpAccount account) : m_account(std::move(account)) { }

bool FtpTransport::encryptsData()
{
    // libcurl 7.87 and 7.88 lost the TLS layer of an active-mode data connection: after "PROT P"
    // they send the file in clear, and the server refuses it (mended in 8.0.0).
    initialiseCurl();
    const unsigned int version = curl_version_info(CURLVERSION_NOW)->version_num;
    return version < 0x075700 || version >= 0x080000;
}

void FtpTransport::upload(const QStringList &folders, const QString &fileName, const QByteArray &data)
{
    if (m_account.host.isEmpty())
        throw VelmorError(tr("No FTP server is configured"));
    // Names are percent-encoded one level at a time, so a slash inside a name cannot add a level.
    QString path;
    for (const QString &folder : folders)
        path += QLatin1Char('/') + segment(folder);
    path += QLatin1Char('/') + segment(fileName);
    const Transfer transfer{QStringLiteral("ftp://%1:%2%3").arg(m_account.host).arg(m_account.port).arg(path).toUtf8(),
                            m_account.user.toUtf8(),
                            m_account.password.toUtf8(),
                            m_caFile.toLocal8Bit(),
                            long(m_timeoutSeconds),
                            data};

    initialiseCurl();
    QString reason;
    CURLcode result;
    if (!m_account.password.isEmpty() && !m_account.allowPlainLogin) {
        // The password goes only over TLS; a server that refuses "AUTH TLS" (or an attacker who
        // answers for it) gets nothing, not even the user name.
        result = perform(transfer, encryptsData() ? CURLUSESSL_ALL : CURLUSESSL_CONTROL, reason);
        if (result == CURLE_USE_SSL_FAILED)
            reason = tr("the server offers no TLS, and the password is not sent in the clear ([photos] "
                        "allow_plain_login allows it for old servers)");
    } else if (encryptsData()) {
        // No password, or a plain log-in allowed: TLS when the server offers it.
        result = perform(transfer, CURLUSESSL_TRY, reason);
    } else {
        // Where the data connection cannot be encrypted, TLS protects the log-in on the control
        // connection and the data connection is declared clear ("PROT C"); the pictures are
        // published over HTTP anyway. A server without TLS refuses that before the log-in, and
        // the upload then runs plain, as it would with TLS only tried (the account allows it).
        result = perform(transfer, CURLUSESSL_CONTROL, reason);
        if (result == CURLE_USE_SSL_FAILED)
            result = perform(transfer, CURLUSESSL_NONE, reason);
    }
    if (result != CURLE_OK)
        throw VelmorError(tr("FTP upload of %1 failed: %2").arg(fileName, reason));
}
