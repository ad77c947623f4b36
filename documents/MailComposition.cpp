/*
 * Decides which mail account sends an invoice or approval mail and puts the message itself
 * together. chooseAccount() merges the property's own settings with the program's defaults, while
 * compose() takes sender, text and signature from the property; neither uses the other's result,
 * and nothing is sent here.
 */
#include "documents/MailComposition.h"

#include "platform/Config.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>

namespace MailComposition {

SmtpAccount chooseAccount(MailKind kind, const PropertyMailSettings &own, const MailSettings &defaults)
{
    const bool invoice = kind == MailKind::Invoice;
    SmtpAccount account;
    // A property with its own host gets only its own login, even if that is empty, so the default
    // user and password do not go to that server.
    if (!own.host.trimmed().isEmpty()) {
        account.host = own.host.trimmed();
        account.user = own.username;
        account.password = own.password;
        account.allowPlainLogin = own.allowPlainLogin;
    } else {
        account.host = defaults.host;
        // On the default host, user and password fall back separately, each to the default for
        // this kind of mail.
        account.user = own.username.isEmpty() ? (invoice ? defaults.invoiceUser : defaults.approvalUser) : own.username;
        account.password =
            own.password.isEmpty() ? (invoice ? defaults.invoicePassword : defaults.approvalPassword) : own.password;
        account.allowPlainLogin = defaults.allowPlainLogin;
    }
    account.port = defaults.port;
    // The port is overridden independently of the host: " 465 " gives 465 even on the default
    // server, while "abc", "0" and "70000" throw.
    if (!own.port.trimmed().isEmpty()) {
        bool ok = false;
        account.port = own.port.trimmed().toInt(&ok);
        if (!ok || account.port < 1 || account.port > 65535)
            throw VelmorError(
                QCoreApplication::translate("MailComposition", "Invalid mail server port: %1").arg(own.port));
    }
    return account;
}

QString mailText(const QString &text, const QString &signature)
{
    // The line breaks put one blank line between text and signature, and they stay when the
    // signature is empty.
    return text + QLatin1String("\n\n") + signature;
}

QString subject(MailKind kind)
{
    return kind == MailKind::Invoice ? QCoreApplication::translate("MailComposition", "Invoice")
                                     : QCoreApplication::translate("MailComposition", "Approval");
}

MailMessage compose(MailKind kind, const MailSender &sender, const PropertyMailSettings &own, const QString &to,
                    QList<MailAttachment> attachments)
{
    MailMessage m;
    m.fromName = sender.title;
    // The sender's address is trimmed, but the recipient is passed on exactly as given.
    m.fromAddress = sender.email.trimmed();
    m.to = to;
    m.subject = subject(kind);
    m.text = mailText(kind == MailKind::Invoice ? own.invoiceText : own.approvalText, own.signature);
    m.attachments = std::move(attachments);
    return m;
}

}   // namespace MailComposition
