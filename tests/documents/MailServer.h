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
// STARTTLS and requires it (or, with `implicitTls`, speaks TLS from the first byte, as on port
// 465); with accounts it requires a log-in.
class MailServer
{
public:
    struct Options
    {
        QJsonObject accounts;     // user -> password
        QString tlsCertificate;   // PEM files of the server's certificate and key
        QString tlsKey;
        bool implicitTls = false;
        QStringList withoutMechanisms;   // login methods not offered (of LOGIN, PLAIN)
        bool ownMechanism = false;       // also offers XVELMOR, a method no client knows
    };

    MailServer();
    explicit MailServer(const Options &options);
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

// Between a client and a mail server: a proxy on loopback that passes everything on but hides
// the server's STARTTLS offer from the client, as an attacker on the way would. It logs the
// first word of every line the client sends (never the rest, which may carry a password).
class StartTlsStripper
{
public:
    explicit StartTlsStripper(int serverPort);
    ~StartTlsStripper();
    StartTlsStripper(const StartTlsStripper &) = delete;
    StartTlsStripper &operator=(const StartTlsStripper &) = delete;

    // The commands the client sent so far, in upper case.
    QStringList commands() const;

    int port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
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
