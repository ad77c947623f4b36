#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct SmtpAccount
{
    QString host;   // "smtps://name" asks for TLS from the start, like port 465
    int port = 25;
    QString user;   // empty: no login
    QString password;
    bool allowPlainLogin = false;   // the password may go to a server that offers no TLS
};

struct MailAttachment
{
    QString fileName;
    QByteArray data;
};

// One mail as it goes out: multipart/mixed, a plain text part first, then the attachments.
struct MailMessage
{
    QString fromName;      // display name of From
    QString fromAddress;   // address of From, Sender and Reply-To, and the envelope sender
    QString to;            // one address, or several separated by commas
    QString subject;
    QString text;   // the whole text part
    QList<MailAttachment> attachments;
};

// Sends mail by SMTP with libcurl, over TLS whose certificate is verified: from the start on port
// 465 (or an "smtps://" host), otherwise by STARTTLS. With a user name the client logs in with
// AUTH PLAIN or LOGIN, as the server offers; the password goes only over TLS (a server without
// STARTTLS, or one whose offer was stripped on the way, gets nothing) unless the account allows a
// plain log-in, for old servers. Each send opens its own connection and closes it at the end.
class SmtpTransport
{
public:
    explicit SmtpTransport(SmtpAccount account);

    // Throws VelmorError with the reason when the mail cannot be sent; the reason never holds
    // the password.
    void send(const MailMessage &message);

    // An extra CA bundle for servers whose certificate the system does not know.
    void setCaFile(const QString &path) { m_caFile = path; }
    // Time-out for connecting and for each answer of the server, in seconds.
    void setTimeout(int seconds) { m_timeoutSeconds = seconds; }
    // Called while the message goes out (bytes sent, bytes in all; 0 while unknown). Pending
    // window events run between calls, so the windows keep painting.
    void setProgress(std::function<void(qint64 sent, qint64 total)> progress) { m_progress = std::move(progress); }

    // Whether the account speaks TLS from the start (port 465, or a host written "smtps://...").
    static bool implicitTls(const SmtpAccount &account);

    // The addresses of a "To" text: split at commas, trimmed, empty parts dropped. Throws
    // VelmorError for an address that could change the message or the protocol (line breaks,
    // control characters, blanks, angle brackets).
    static QStringList recipients(const QString &to);
    // The header lines of `message` (From, Sender, Reply-To, To, Subject, Date, Message-ID),
    // texts outside printable ASCII as RFC 2047 encoded words.
    static QList<QByteArray> headerLines(const MailMessage &message, const QDateTime &date);
    // `text` as RFC 2047 "B" encoded words of UTF-8, folded between words.
    static QByteArray encodedWords(const QString &text);

private:
    SmtpAccount m_account;
    QString m_caFile;
    int m_timeoutSeconds = 30;
    std::function<void(qint64, qint64)> m_progress;
};
