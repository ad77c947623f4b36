/*
 * Reads one order from the database, gathers everything the templates may ask for and produces the
 * invoice and receipt as prepared documents or PDF files. prepareData() has to run first: it
 * leaves its results in the shared queries UniQuery13 and UniQuery3, which values() reads later,
 * so reopening either of them in between changes what is printed. prepareInvoice() and
 * prepareReceipt() each write a built-in template to disk, load it back and fill it with those
 * values; exportPdfs() builds on both.
 */
#include "documents/InvoiceDocuments.h"

#include "data/AppContext.h"
#include "data/LoginState.h"
#include "data/OrderColumns.h"
#include "data/TDataModule.h"
#include "documents/DocumentFonts.h"
#include "documents/DocumentTemplate.h"
#include "documents/DocumentValues.h"
#include "documents/FixedPictures.h"
#include "documents/InvoiceAmounts.h"
#include "documents/PdfExport.h"
#include "documents/SlotPictures.h"
#include "documents/TemplateFiller.h"
#include "platform/Config.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QDir>
#include <QUrl>

InvoiceDocuments::InvoiceDocuments(AppContext &ctx) : m_ctx(ctx) { }

void InvoiceDocuments::prepareData()
{
    const Dataset &list = *m_ctx.data.UniQuery1;
    // A closed list or one without a current row passes on an empty id, leaving the refusal to the
    // overload.
    prepareData(list.isOpen() && list.currentRow() >= 0 ? list.text(QStringLiteral("order_id")) : QString());
}

void InvoiceDocuments::prepareData(const QString &orderId)
{
    TDataModule &data = m_ctx.data;
    const QVariant order = Database::idValue(orderId);
    // Cleared before anything can throw, so a failed call does not leave the status of an earlier
    // order behind.
    m_status.clear();
    if (order.isNull())
        throw VelmorError(tr("There is no saved order to make the documents for."));

    Database &db = data.db();
    // Both in one round trip.
    const QString extras =
        db.format(QStringLiteral("SELECT sum(price) FROM orders_service where order_id = ?"), {order});
    db.readAlong({extras});
    // The left joins keep the order even when its hotel or room row is gone. Filtering on the
    // logged-in hotel as well means that another property's order id finds no row and is reported
    // as not found.
    data.UniQuery13->openWith(
        db.format(QStringLiteral("SELECT ") + OrderColumns::selectList()
                      + QStringLiteral(
                          ", hotel.*, room.* FROM orders left join hotel on hotel.hotel_id = orders.hotel_id left join "
                          "room on room.room_id = orders.room_id where orders.hotel_id = ? and orders.order_id = ?"),
                  {Database::idValue(m_ctx.login.hid), order}));
    data.UniQuery3->openWith(extras);
    if (data.UniQuery13->isEmpty())
        throw VelmorError(tr("The order %1 was not found.").arg(order.toString()));
    m_status = data.UniQuery13->text(QStringLiteral("status"));
}

QString InvoiceDocuments::productUrl(const QString &configured, const QString &webSite)
{
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("https://") + (webSite.isEmpty() ? QStringLiteral("velmor.example") : webSite);
}

DocumentValues InvoiceDocuments::values() const
{
    const TDataModule &data = m_ctx.data;
    if (!data.UniQuery13->isOpen() || data.UniQuery13->isEmpty())
        throw VelmorError(tr("The document data has not been read."));
    DocumentValues v;
    v.addRow(*data.UniQuery13);
    // In SQL, sum() over no rows still returns one row holding NULL, so an order without extras
    // arrives here as an empty value, which amount() counts as 0. The name is set even when there
    // is nothing to read, so that a placeholder for it stays known.
    v.set(QStringLiteral("sum(price)"),
          data.UniQuery3->isOpen() && !data.UniQuery3->isEmpty() ? data.UniQuery3->value(QStringLiteral("sum(price)"))
                                                                 : QVariant());
    // Has to follow the two steps above, since it reads the order's total and VAT rate and the sum
    // of extras from v.
    InvoiceAmounts::addTo(v);

    const DocumentSettings &d = m_ctx.config.documents;
    const QString product = productUrl(d.productUrl, m_ctx.config.webSite);
    const QUrl productAddress = QUrl::fromUserInput(product);
    // set() replaces an existing entry, so from here on these values win over an order, hotel or
    // room column of the same name.
    v.set(QStringLiteral("product_url"), product);
    v.set(QStringLiteral("product_address"), productAddress.host().isEmpty() ? product : productAddress.host());
    v.set(QStringLiteral("referral_url"), d.referralUrl);
    v.set(QStringLiteral("seller_name"), d.sellerName);
    v.set(QStringLiteral("seller_certificate"), d.sellerCertificate);
    v.set(QStringLiteral("receipt_note"), d.receiptNote);
    v.set(QStringLiteral("receipt_footnote_1"), d.receiptFootnote1);
    v.set(QStringLiteral("receipt_footnote_2"), d.receiptFootnote2);
    v.set(QStringLiteral("receipt_footnote_3"), d.receiptFootnote3);
    return v;
}

bool InvoiceDocuments::receiptWanted() const
{
    return m_ctx.login.operatorProperty;
}

PreparedDocument InvoiceDocuments::prepareInvoice(const QString &templateFolder, PictureFailure onPictureFailure)
{
    registerDocumentFonts();
    const DocumentTemplate tmpl = DocumentTemplate::loadFile(
        DocumentTemplate::writeBuiltIn(QStringLiteral("INVOICE"), templateFolder, QStringLiteral("Invoice.fr3")));
    // Taken before the pictures are fetched, so that missing order data throws without a request
    // to the photo server.
    const DocumentValues v = values();
    const SlotPictures fetched =
        SlotPictures::fetch(m_ctx.http, m_ctx.config.photos.httpBase, m_ctx.login.htype, m_ctx.login.hid);
    // Unless the caller asked for an exception, the user is told and filling goes on with the
    // pictures that did arrive.
    if (!fetched.failure.isEmpty()) {
        if (onPictureFailure == PictureFailure::Throw)
            throw VelmorError(fetched.failure);
        m_ctx.dialogs.message(tr("Please upload your photos !"));
    }
    FixedPictures fixed(m_ctx.config.documents);
    return TemplateFiller::fill(tmpl, v, fixed, fetched.pictures);
}

PreparedDocument InvoiceDocuments::prepareReceipt(const QString &templateFolder)
{
    registerDocumentFonts();
    const DocumentTemplate tmpl = DocumentTemplate::loadFile(
        DocumentTemplate::writeBuiltIn(QStringLiteral("FR508"), templateFolder, QStringLiteral("FR508.fr3")));
    FixedPictures fixed(m_ctx.config.documents);
    // No slot pictures are passed, so the receipt does not depend on the photo server.
    return TemplateFiller::fill(tmpl, values(), fixed);
}

QStringList InvoiceDocuments::exportPdfs(PictureFailure onPictureFailure, const QString &folder)
{
    const QDir target(folder.isEmpty() ? QDir::currentPath() : folder);
    QStringList paths;
    // The file is written before the viewer opens it, and its path is listed only after both
    // steps. The receipt goes through here before the invoice is even prepared, so an error in the
    // invoice leaves a finished FR508.pdf in the folder.
    auto exportOne = [&](const PreparedDocument &doc, const QString &fileName) {
        const QString path = target.absoluteFilePath(fileName);
        PdfExport::write(doc, path);
        m_ctx.desktop.open(path);
        paths << path;
    };
    if (receiptWanted())
        exportOne(prepareReceipt(PrivateFile::scratchFolder()), QStringLiteral("FR508.pdf"));
    exportOne(prepareInvoice(PrivateFile::scratchFolder(), onPictureFailure), QStringLiteral("Invoice.pdf"));
    return paths;
}
