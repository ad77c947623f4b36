#pragma once

#include "documents/PreparedDocument.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

struct AppContext;
class DocumentValues;

// The documents of the current order of the list: the invoice document (thank-you page and
// invoice page) and, for the operator's own property, the sales receipt. Reads the order with
// its property and room, fills the templates and writes the PDF files.
class InvoiceDocuments
{
    Q_DECLARE_TR_FUNCTIONS(InvoiceDocuments)
public:
    explicit InvoiceDocuments(AppContext &ctx);

    // What happens when a picture of the photo server cannot be fetched or read: the mailing
    // says "Please upload your photos !" once and the remaining slots keep the template's
    // pictures; the preview stops with the error.
    enum class PictureFailure { WarnOnceAndContinue, Throw };

    // Reads the current order of the list joined with its property and room (UniQuery13) and
    // the sum of its extras (UniQuery3). Throws VelmorError when there is no such order.
    void prepareData();
    // The same for the order `orderId`, which need not be in the list (the order a SAVE stored).
    void prepareData(const QString &orderId);
    // The order's status as prepareData() read it.
    QString preparedStatus() const { return m_status; }

    // Writes FR508.pdf (operator's property only, first) and Invoice.pdf into `folder` (default:
    // the working folder), owner-only, the templates into the user's scratch folder, and opens
    // each PDF in the desktop's viewer. Returns the paths in the order the files are attached.
    QStringList exportPdfs(PictureFailure onPictureFailure, const QString &folder = QString());

    // The filled invoice document, its template written to `templateFolder`/Invoice.fr3 and
    // loaded from there, the pictures fetched from the photo server.
    PreparedDocument prepareInvoice(const QString &templateFolder, PictureFailure onPictureFailure);
    // The filled receipt, its template written to `templateFolder`/FR508.fr3.
    PreparedDocument prepareReceipt(const QString &templateFolder);
    // Whether the logged-in property gets the receipt beside the invoice.
    bool receiptWanted() const;

    // The values the templates are filled from (after prepareData()).
    DocumentValues values() const;
    // The product web site behind the documents' footer links.
    static QString productUrl(const QString &configured, const QString &webSite);

private:
    AppContext &m_ctx;
    QString m_status;
};
