#pragma once

#include "documents/MailComposition.h"
#include "orders/OrderMailing.h"

#include <QCoreApplication>
#include <QString>

class OrderCommands;
struct AppContext;

// The invoice and approval mails to the guest of an order of the list, started from the main
// window's "Invoice" and "Approval  " buttons or from the order editor's SAVE tile. Each runs
// SAVE first and then works on the order SAVE stored, even when the re-read list no longer
// holds it. Errors (mail server, log-in, documents) are thrown to the caller, whose handler
// reports them; after a failed send no status changes and SAVE does not run again.
class DocumentMailing final : public OrderMailing
{
    Q_DECLARE_TR_FUNCTIONS(DocumentMailing)
public:
    enum class Origin { MainWindow, Editor };

    DocumentMailing(AppContext &ctx, OrderCommands &commands);

    // Where "Approval.pdf" is read and the invoice documents are written; empty for the
    // program's working folder.
    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const;

    // The invoice ("Invoice.pdf", and "FR508.pdf" first for the operator's property). Sent from
    // the main window it says so and turns a "New" or "Approved" order into "Completed".
    void invoice(Origin origin);
    // The booking confirmation with the prepared "Approval.pdf"; no status changes here.
    void approval();

    void sendApproval() override { approval(); }
    void sendInvoice() override { invoice(Origin::Editor); }

    // The property's own mail settings, sender and texts as the data module holds them now.
    PropertyMailSettings propertySettings() const;
    MailSender sender() const;

private:
    QString saveOrder();
    bool demoProperty();
    QString guestAddress(const QString &orderId) const;
    void send(MailKind kind, const QString &to, QList<MailAttachment> attachments);
    void markCompleted(const QString &orderId);

    AppContext &m_ctx;
    OrderCommands &m_commands;
    QString m_folder;
};
