#include "documents/PdfExport.h"

#include "documents/DocumentRenderer.h"
#include "documents/PreparedDocument.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PdfExport", text);
}

QByteArray drawPages(const PreparedDocument &doc)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QLatin1String(PdfExport::kAuthor));
        writer.setTitle(doc.name);
        // The painter starts at the paper's corner: the template places everything itself.
        writer.setPageLayout(QPageLayout(QPageSize(doc.paper, QPageSize::Millimeter), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            throw VelmorError(tr("The PDF writer cannot start."));
        DocumentRenderer::renderPages(painter, writer, doc);
        painter.end();
    }
    return pdf;
}

QPDFObjectHandle rectangle(const QRectF &r)
{
    QPDFObjectHandle a = QPDFObjectHandle::newArray();
    for (double v : {r.left(), r.top(), r.right(), r.bottom()})
        a.appendItem(QPDFObjectHandle::newReal(v, 2));
    return a;
}

QPDFObjectHandle linkAnnotation(QPDF &pdf, const QRectF &rectPt, const QString &url)
{
    QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/Type", QPDFObjectHandle::newName("/Action"));
    action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
    action.replaceKey("/URI", QPDFObjectHandle::newString(url.toStdString()));

    QPDFObjectHandle border = QPDFObjectHandle::newArray();
    for (int i = 0; i < 3; ++i)
        border.appendItem(QPDFObjectHandle::newInteger(0));

    QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
    annotation.replaceKey("/Rect", rectangle(rectPt));
    annotation.replaceKey("/Border", border);
    annotation.replaceKey("/A", action);
    return pdf.makeIndirectObject(annotation);
}

// Page contents stay readable: decoded here and written without compression.
void uncompressContents(QPDFObjectHandle page)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream())
        streams.push_back(contents);
    else if (contents.isArray())
        streams = contents.getArrayAsVector();
    for (QPDFObjectHandle &stream : streams)
        if (stream.isStream())
            stream.replaceStreamData(stream.getStreamData(qpdf_dl_generalized), QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
}

QByteArray finish(const QByteArray &drawn, const PreparedDocument &doc)
{
    QPDF pdf;
    pdf.processMemoryFile("document", drawn.constData(), size_t(drawn.size()));

    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(PdfExport::kAuthor));
    info.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(PdfExport::kSubject));

    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (size_t p = 0; p < pages.size() && p < size_t(doc.pages.size()); ++p) {
        QPDFObjectHandle page = pages[p].getObjectHandle();
        uncompressContents(page);
        const QPDFObjectHandle::Rectangle media = pages[p].getMediaBox().getArrayAsRectangle();
        const double ptPerMmX = (media.urx - media.llx) / doc.paper.width();
        const double ptPerMmY = (media.ury - media.lly) / doc.paper.height();
        QPDFObjectHandle annots = page.getKey("/Annots");
        for (const PreparedItem &item : doc.pages.at(int(p)).items) {
            if (item.link.isEmpty())
                continue;
            const QRectF mm = doc.paperRect(item.object);
            // PDF space grows upwards from the bottom left corner.
            const QRectF pt(QPointF(media.llx + mm.left() * ptPerMmX, media.ury - mm.bottom() * ptPerMmY),
                            QPointF(media.llx + mm.right() * ptPerMmX, media.ury - mm.top() * ptPerMmY));
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                page.replaceKey("/Annots", annots);
            }
            annots.appendItem(linkAnnotation(pdf, pt, item.link));
        }
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(out->getBuffer()), qsizetype(out->getSize()));
}

}   // namespace

QByteArray PdfExport::render(const PreparedDocument &doc)
{
    const QByteArray drawn = drawPages(doc);
    try {
        return finish(drawn, doc);
    } catch (const std::exception &e) {
        throw VelmorError(tr("The PDF file cannot be finished: %1").arg(QString::fromUtf8(e.what())));
    }
}

void PdfExport::write(const PreparedDocument &doc, const QString &path)
{
    // The document names the guest: readable by its owner only.
    PrivateFile::write(path, render(doc));
}
