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
};

// The sender of a mail: the property's title and address.
struct MailSender
{
    QString title;
    QString email;
};

// How a mail to a guest is made up and through which account it goes.
namespace MailComposition {

// Server, user name and password each fall back on their own to the default account of the
// mail kind; an empty port is the default account's port. Throws VelmorError for a port that
// is no port number.
SmtpAccount chooseAccount(MailKind kind, const PropertyMailSettings &own, const MailSettings &defaults);

// The text part: the mail's text, an empty line, then the signature.
QString mailText(const QString &text, const QString &signature);

QString subject(MailKind kind);

// The whole mail: the kind's text and subject, From the property's title, Sender, Reply-To and
// envelope sender the property's address, To the guest's address(es), the attachments in order.
MailMessage compose(MailKind kind, const MailSender &sender, const PropertyMailSettings &own, const QString &to,
                    QList<MailAttachment> attachments);

}   // namespace MailComposition
