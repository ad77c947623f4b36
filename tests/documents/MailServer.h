#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class Config;

// A real SMTP server on loopback (aiosmtpd) that reads every mail it receives with Python's
// own e-mail parser and logs what it found as one JSON line: envelope, decoded headers and
// parts. It also logs a line for every log-in attempt. The log is a file, so a large mail
// never waits for the test to read it. With `tlsCertificate` it offers
// STARTTLS and requires it; with accounts it requires a log-in.
class MailServer
{
public:
    struct Options
    {
        QJsonObject accounts;     // user -> password
        QString tlsCertificate;   // PEM files of the server's certificate and key
        QString tlsKey;
    };

    explicit MailServer(const Options &options = {});
    ~MailServer();
    MailServer(const MailServer &) = delete;
    MailServer &operator=(const MailServer &) = delete;

    // The lines logged since the last call, waiting up to `waitMs` for the first one.
    QList<QJsonObject> events(int waitMs = 300);
    // The mails among `events()`.
    QList<QJsonObject> mails(int waitMs = 300);

    int port = 0;

private:
    QTemporaryDir m_dir;
    QFile m_log;
    QProcess m_process;
    QByteArray m_pending;
};

// A certificate authority made for one test, and a server certificate it signed for
// 127.0.0.1 and localhost.
struct TestCertificates
{
    TestCertificates();
    bool ok = false;
    QTemporaryDir dir;
    QString ca, certificate, key;
};

// Reads an .xls file with xlrd and gives every cell: {"rows": [[{"type", "value", "format",
// "date"}...]...]}; "date" is [y, m, d] for a date cell. An "error" member says why it failed.
QJsonObject readWorkbook(const QString &path);
