#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct FtpAccount
{
    QString host;
    int port = 21;
    QString user;
    QString password;
    bool allowPlainLogin = false;   // the password may go to a server that offers no TLS
};

// Uploads files by FTP with libcurl: binary transfers, active mode (the client never asks for
// passive mode), TLS with the certificate verified. A password goes only over TLS ("AUTH TLS"
// refused: nothing is sent and the upload fails saying why) unless the account allows a plain
// log-in, for old servers. Each upload opens its own connection and closes it at the end.
class FtpTransport
{
public:
    explicit FtpTransport(FtpAccount account);

    // Stores `data` as `fileName` in the folder `folders` (one name per level, below the login
    // folder), creating the folders that are missing and replacing a file of that name.
    // Throws VelmorError with the reason when the transfer fails.
    void upload(const QStringList &folders, const QString &fileName, const QByteArray &data);

    // Whether TLS also covers the data connection (it always covers the log-in when the server
    // offers it). False with libcurl versions that cannot encrypt an active-mode data connection.
    static bool encryptsData();

    // An extra CA bundle for servers whose certificate the system does not know.
    void setCaFile(const QString &path) { m_caFile = path; }
    // Time-out for connecting and for each answer of the server, in seconds.
    void setTimeout(int seconds) { m_timeoutSeconds = seconds; }

private:
    FtpAccount m_account;
    QString m_caFile;
    int m_timeoutSeconds = 30;
};
