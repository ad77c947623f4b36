#include "documents/DocumentMailing.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/OrderHistory.h"
#include "data/OrderStatus.h"
#include "data/TDataModule.h"
#include "documents/InvoiceDocuments.h"
#include "orders/OrderCommands.h"
#include "platform/Config.h"
#include "platform/Dialogs.h"
#include "platform/HttpClient.h"
#include "platform/SmtpTransport.h"
#include "platform/VelmorError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString field(const Dataset *dataset, const char *name)
{
    if (!dataset || !dataset->isOpen() || dataset->currentRow() < 0)
        return {};
    return dataset->text(QLatin1String(name));
}

bool flag(const Dataset *dataset, const char *name)
{
    if (!dataset || !dataset->isOpen() || dataset->currentRow() < 0)
        return false;
    return dataset->value(QLatin1String(name)).toBool();
}

MailAttachment readAttachment(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmorError(
            DocumentMailing::tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return {QFileInfo(path).fileName(), file.readAll()};
}

}   // namespace

DocumentMailing::DocumentMailing(AppContext &ctx, OrderCommands &commands) : m_ctx(ctx), m_commands(commands) { }

QString DocumentMailing::folder() const
{
    return m_folder.isEmpty() ? QDir::currentPath() : m_folder;
}

PropertyMailSettings DocumentMailing::propertySettings() const
{
    const Dataset *smtp = m_ctx.data.uSMTP;
    // A server whose table has no allow_plain_login column allows no plain log-in.
    return {field(smtp, "host"),         field(smtp, "username"),        field(smtp, "password"),
            field(smtp, "port"),         field(smtp, "signature"),       field(smtp, "approval_text"),
            field(smtp, "invoice_text"), flag(smtp, "allow_plain_login")};
}

MailSender DocumentMailing::sender() const
{
    return {field(m_ctx.data.uHotel, "title"), field(m_ctx.data.uHotel, "email")};
}

// SAVE, then the order it stored (or the current one when there was nothing to store). A refused
// save ends the mailing here: no document is made from a row that was not stored.
QString DocumentMailing::saveOrder()
{
    m_commands.store();
    return m_commands.savedOrderId();
}

bool DocumentMailing::demoProperty()
{
    if (m_ctx.login.hid != QLatin1String("0"))
        return false;
    m_ctx.dialogs.message(tr("DEMO MODE - please join us"), Dialogs::Icon::None);
    return true;
}

QString DocumentMailing::guestAddress(const QString &orderId) const
{
    Dataset &list = *m_ctx.data.UniQuery1;
    if (orderId.isEmpty())
        return field(&list, "email");
    const int row = list.isOpen() ? list.findRow(QStringLiteral("order_id"), orderId) : -1;
    if (row >= 0)
        return list.text(row, QStringLiteral("email"));
    // SAVE's re-read dropped the order (its new status or balance no longer matches the list's
    // filter): its address is read back from the database.
    Database &db = m_ctx.data.db();
    Dataset &scratch = *m_ctx.data.qTemp1;
    scratch.openWith(db.format(QStringLiteral("select email from orders where hotel_id = ? and order_id = ?"),
                               {Database::idValue(m_ctx.login.hid), Database::idValue(orderId)}));
    return scratch.isEmpty() ? QString() : scratch.text(0, QStringLiteral("email"));
}

void DocumentMailing::send(MailKind kind, const QString &to, QList<MailAttachment> attachments)
{
    const PropertyMailSettings own = propertySettings();
    const MailMessage message = MailComposition::compose(kind, sender(), own, to, std::move(attachments));
    SmtpTransport transport(MailComposition::chooseAccount(kind, own, m_ctx.config.mail));
    transport.setCaFile(m_ctx.config.mail.caFile);
    // The send reports on the same signals as the program's web transfers.
    HttpClient &http = m_ctx.http;
    transport.setProgress([&http](qint64 sent, qint64 total) { Q_EMIT http.progress(sent, total); });
    Q_EMIT http.transferStarted();
    try {
        transport.send(message);
    } catch (...) {
        Q_EMIT http.transferFinished();
        throw;
    }
    Q_EMIT http.transferFinished();
}

void DocumentMailing::approval()
{
    const QString orderId = saveOrder();
    if (demoProperty())
        return;
    const QString path = QDir(folder()).filePath(QStringLiteral("Approval.pdf"));
    if (!QFileInfo(path).isFile()) {
        m_ctx.dialogs.message(tr("Can`t find approval file: Approval.pdf"), Dialogs::Icon::None);
        return;
    }
    send(MailKind::Approval, guestAddress(orderId), {readAttachment(path)});
}

void DocumentMailing::markCompleted(const QString &orderId)
{
    Dataset &list = *m_ctx.data.UniQuery1;
    const int row = list.isOpen() ? list.findRow(QStringLiteral("order_id"), orderId) : -1;
    if (row < 0)
        throw VelmorError(tr("The invoice of order %1 was sent, but the order is no longer in the list: its status "
                             "was not changed.")
                              .arg(orderId));
    const OrderHistory::Source source(m_ctx.data.db(), QStringLiteral("mailing"));
    list.setCurrentRow(row);
    list.setText(QStringLiteral("status"), OrderStatuses::text(OrderStatus::Completed));
    // Moving on to the next order stores the change; the last order is stored in place.
    if (row + 1 < list.recordCount())
        list.setCurrentRow(row + 1);
    else
        list.post();
}

void DocumentMailing::invoice(Origin origin)
{
    const QString orderId = saveOrder();
    if (demoProperty())
        return;
    // The documents are made for the order just saved, also when the list's re-read no longer
    // holds it and another order became current.
    InvoiceDocuments documents(m_ctx);
    if (orderId.isEmpty())
        documents.prepareData();
    else
        documents.prepareData(orderId);
    const QString preparedOrder = m_ctx.data.UniQuery13->text(QStringLiteral("order_id"));
    const QString status = documents.preparedStatus();
    QList<MailAttachment> attachments;
    for (const QString &path : documents.exportPdfs(InvoiceDocuments::PictureFailure::WarnOnceAndContinue, folder()))
        attachments << readAttachment(path);
    send(MailKind::Invoice, guestAddress(preparedOrder), std::move(attachments));

    if (origin == Origin::MainWindow)
        m_ctx.dialogs.message(tr("Invoice successfully sent !"), Dialogs::Icon::None);
    if (OrderStatuses::is(status, OrderStatus::Approved) || OrderStatuses::is(status, OrderStatus::New)) {
        // SAVE's re-read of the list goes in the round trip of the new status.
        const Dataset &list = *m_ctx.data.UniQuery1;
        if (list.isOpen())
            m_ctx.data.db().readAlong({list.sql()});
        markCompleted(preparedOrder);
    }
    m_commands.store();
}
