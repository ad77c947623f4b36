#pragma once

#include "platform/SmtpTransport.h"

#include <QString>

struct MailSettings;

// The two mails sent to the guest of an order.
enum class MailKind { Invoice, Approval };

// A property's own mail settings (its `hotel_smtp` row) as text; any of them may be empty.
struct PropertyMailSettings
{
    QString host;
    QString username;
    QString password;
    QString port;
    QString signature;
    QString approvalText;
    QString invoiceText;
    bool allowPlainLogin = false;   // the property's own server may take the password without TLS
};

// The sender of a mail: the property's title and address.
struct MailSender
{
    QString title;
    QString email;
};

// How a mail to a guest is made up and through which account it goes.
namespace MailComposition {

// A property that names its own server logs in there with its own user name and password only
// (none: no log-in), under its own plain log-in setting: the default account's password never
// goes to a server a property chose. Without a server of its own the default server is used, and
// its user name and password each fall back on their own to the default log-in of the mail kind,
// under [mail] allow_plain_login. An empty port is the default account's port. Throws VelmorError
// for a port that is no port number.
SmtpAccount chooseAccount(MailKind kind, const PropertyMailSettings &own, const MailSettings &defaults);

// The text part: the mail's text, an empty line, then the signature.
QString mailText(const QString &text, const QString &signature);

QString subject(MailKind kind);

// The whole mail: the kind's text and subject, From the property's title, Sender, Reply-To and
// envelope sender the property's address, To the guest's address(es), the attachments in order.
MailMessage compose(MailKind kind, const MailSender &sender, const PropertyMailSettings &own, const QString &to,
                    QList<MailAttachment> attachments);

}   // namespace MailComposition
