#include "documents/InvoicePreview.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"
#include "documents/DocumentPreview.h"
#include "documents/InvoiceDocuments.h"
#include "platform/PrivateFile.h"

#include <QDir>
#include <QScreen>

InvoicePreview::InvoicePreview(AppContext &ctx, QWidget *parent) : m_ctx(ctx), m_parent(parent) { }

void InvoicePreview::showModal(DocumentPreview &preview)
{
    // The screen's whole work area first: a desktop without a window manager ignores the
    // maximised state, and the pages should still be readable there.
    if (const QScreen *screen = preview.screen())
        preview.setGeometry(screen->availableGeometry());
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

void InvoicePreview::run()
{
    // A pending change of the current order is stored first; the list is not read again.
    Dataset &list = *m_ctx.data.UniQuery1;
    if (list.isEditing())
        list.post();

    InvoiceDocuments documents(m_ctx);
    documents.prepareData();
    {
        DocumentPreview preview(m_ctx, m_parent);
        preview.setDocument(documents.prepareInvoice(QDir::currentPath(), InvoiceDocuments::PictureFailure::Throw),
                            QStringLiteral("Invoice.pdf"));
        m_presenter(preview);
    }
    if (documents.receiptWanted()) {
        DocumentPreview preview(m_ctx, m_parent);
        preview.setDocument(documents.prepareReceipt(PrivateFile::scratchFolder()), QStringLiteral("FR508.pdf"));
        m_presenter(preview);
    }
}
