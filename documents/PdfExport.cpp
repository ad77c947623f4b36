/*
 * Renders a prepared document to PDF bytes in two stages: Qt draws the pages, then qpdf works over
 * the result. formItems() picks for each page the drawings that can go on top; drawPages() is told
 * to pass over them and finish() puts them back through placeForms(), so both must get the same
 * lists. finish() also fills in the document information, unpacks the page contents and adds the
 * links. The forms of the drawings are kept for the whole process and shared between documents.
 * Places come in as millimetres from the top left corner and go out as points from the bottom left
 * one.
 */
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

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PdfExport", text);
}

// A drawing of the documents (an SVG picture) drawn once per program on a PDF page of its own,
// which each document shows as a form: drawn again for every document, a drawing with text
// (outlines) made the largest part of each page's content. The form's content is kept
// uncompressed, as the pages' contents are.
struct DrawingForm
{
    DocumentPicture picture;   // holds the drawing, so that its key is not taken by another
    std::shared_ptr<QPDF> pdf;
    QPDFObjectHandle form;
};

// Makes the form on the first use of a drawing and finds it by key afterwards. The returned
// reference stays good while other drawings are added, because std::map does not move its entries.
// A throw on the way stores nothing, so the next call tries again.
DrawingForm &drawingForm(const DocumentPicture &picture)
{
    // Kept to the end of the process, never destroyed: the library's own state may be gone
    // before static objects are.
    static auto &forms = *new std::map<const void *, DrawingForm>;
    const auto found = forms.find(picture.drawingKey());
    if (found != forms.end())
        return found->second;

    QByteArray drawn;
    {
        QBuffer buffer(&drawn);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        const QSizeF size = picture.naturalSizeMm();
        writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            throw VelmorError(tr("The PDF writer cannot start."));
        // The painter counts in the writer's dots: at 1200 dpi a millimetre is 1200 / 25.4, about
        // 47.2 of them. The page has the picture's natural size, so the drawing fills it without a
        // border.
        const double dotsPerMm = writer.logicalDpiX() / 25.4;
        picture.draw(painter, QRectF(QPointF(), size * dotsPerMm), PictureFit::Stretch, dotsPerMm);
        painter.end();
    }
    DrawingForm f{picture, std::make_shared<QPDF>(), {}};
    f.pdf->processMemoryFile("drawing", drawn.constData(), size_t(drawn.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*f.pdf).getAllPages();
    if (pages.empty())
        throw VelmorError(tr("The PDF writer drew no page."));
    f.form = pages.front().getFormXObjectForPage();
    f.form.replaceStreamData(f.form.getStreamData(qpdf_dl_generalized), QPDFObjectHandle::newNull(),
                             QPDFObjectHandle::newNull());
    return forms.emplace(picture.drawingKey(), std::move(f)).first->second;
}

// The drawings of a page that go on it as forms, after everything else: those that nothing
// drawn later on the page overlaps (the others are drawn in their place).
QList<int> formItems(const PreparedPage &page)
{
    QList<int> forms;
    QList<QRectF> drawnLater;
    // Goes from the topmost item down, so drawnLater holds the later items that stay in the page
    // content. Chosen forms are not added to it: they are placed in item order, so two overlapping
    // forms still stack as the template has them.
    for (int i = int(page.items.size()) - 1; i >= 0; --i) {
        const PreparedItem &item = page.items.at(i);
        const bool drawing = item.object.kind == TemplateObject::Kind::Picture && item.picture.isDrawing();
        const QRectF &rect = item.object.rect;
        const bool covered = std::any_of(drawnLater.cbegin(), drawnLater.cend(),
                                         [&rect](const QRectF &later) { return later.intersects(rect); });
        // A covered drawing joins drawnLater itself, which keeps a drawing beneath it in place
        // too. A level line has a rect without height, and QRectF::intersects() finds no overlap
        // with such a rect, so lines are grown by 1 mm on each side: 100 x 0 at (10, 50) becomes
        // 102 x 2 at (9, 49).
        if (drawing && !covered)
            forms.prepend(i);
        else
            drawnLater << (item.object.kind == TemplateObject::Kind::Line ? rect.normalized().adjusted(-1, -1, 1, 1)
                                                                          : rect);
    }
    return forms;
}

// Fixed decimals, because numbers in PDF content have no exponent form: 0.00002 goes out as
// 0.0000, not as 2e-05.
QString number(double v)
{
    return QString::number(v, 'f', 4);
}

// Puts the page's form items on it: the page's own content wrapped in q/Q, then each drawing
// clipped to its slot, its form scaled onto the place draw() would give it.
void placeForms(QPDF &pdf, QPDFPageObjectHelper &page, const PreparedDocument &doc, const PreparedPage &prepared,
                const QList<int> &items)
{
    if (items.isEmpty())
        return;
    QPDFObjectHandle pageObject = page.getObjectHandle();
    const QPDFObjectHandle::Rectangle media = page.getMediaBox().getArrayAsRectangle();
    const double ptPerMmX = (media.urx - media.llx) / doc.paper.width();
    const double ptPerMmY = (media.ury - media.lly) / doc.paper.height();
    // On a page 842 pt and 297 mm high, a rect from 10 to 30 mm below the top edge gets y = 842 -
    // 30 * 2.835 = 756.95 and the height 56.7: y is the lower edge here.
    const auto toPt = [&](const QRectF &mm) {
        // PDF space grows upwards from the bottom left corner.
        return QRectF(QPointF(media.llx + mm.left() * ptPerMmX, media.ury - mm.bottom() * ptPerMmY),
                      QSizeF(mm.width() * ptPerMmX, mm.height() * ptPerMmY));
    };

    // Both dictionaries are copied before they are changed, since pages may share them. The form
    // names are built from the item's index and can repeat from page to page, so in a shared
    // dictionary one page's drawing could replace another's.
    QPDFObjectHandle resources = pageObject.getKey("/Resources");
    resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    pageObject.replaceKey("/Resources", resources);
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);

    QString content = QStringLiteral("Q\n");
    for (int i : items) {
        const PreparedItem &item = prepared.items.at(i);
        const QRectF slotMm = doc.paperRect(item.object);
        const QRectF placed = toPt(item.picture.placement(slotMm, item.object.fit, 1.0));
        if (placed.isEmpty())
            continue;
        DrawingForm &f = drawingForm(item.picture);
        const std::string name = "/VelmorDrawing" + std::to_string(i);
        // qpdf remembers what it has copied from a foreign file, so a drawing shown on several
        // pages is stored once in the document.
        xobjects.replaceKey(name, pdf.copyForeignObject(f.form));
        const QPDFObjectHandle::Rectangle box = f.form.getDict().getKey("/BBox").getArrayAsRectangle();
        // The scale divides by the box's sides, so an empty box must not get past this point.
        if (box.urx <= box.llx || box.ury <= box.lly)
            continue;
        // The offset takes the box's own corner into account: a box from 10 to 110 placed 50 pt
        // wide at x = 200 gets the scale 0.5 and the offset 200 - 10 * 0.5 = 195, and its left
        // edge lands on 10 * 0.5 + 195 = 200.
        const double sx = placed.width() / (box.urx - box.llx), sy = placed.height() / (box.ury - box.lly);
        const QRectF clip = toPt(slotMm);
        content += QStringLiteral("q %1 %2 %3 %4 re W n %5 0 0 %6 %7 %8 cm %9 Do Q\n")
                       .arg(number(clip.x()), number(clip.y()), number(clip.width()), number(clip.height()), number(sx),
                            number(sy), number(placed.x() - box.llx * sx), number(placed.y() - box.lly * sy),
                            QString::fromStdString(name));
    }
    // The "q" goes in front of the page's own content and the "Q" that opens `content` follows it.
    // This undoes any scaling or clipping the page content leaves behind; without the pair the
    // forms would be placed in those coordinates instead of plain points.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, content.toStdString()), false);
}

// The forms of each page, by page.
using Forms = QList<QList<int>>;

QByteArray drawPages(const PreparedDocument &doc, const Forms &forms)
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
        // The callback names the items that placeForms() adds later; drawn here as well, they
        // would appear twice. For a page without a list, value() gives an empty one.
        DocumentRenderer::renderPages(painter, writer, doc, 0, -1,
                                      [&forms](int page, int item) { return forms.value(page).contains(item); });
        // Ending the painter writes the closing part of the file; before that the bytes are no
        // complete PDF.
        painter.end();
    }
    return pdf;
}

// Expects a rectangle already in PDF points, where top() is the lower edge, so the numbers come
// out as left, lower, right, upper.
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
    // Three zeros mean no border; without the entry a link's border is one point wide by default.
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
    // The two nulls remove the filter entries together with the compression, or a reader would try
    // to unpack plain bytes.
    for (QPDFObjectHandle &stream : streams)
        if (stream.isStream())
            stream.replaceStreamData(stream.getStreamData(qpdf_dl_generalized), QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
}

QByteArray finish(const QByteArray &drawn, const PreparedDocument &doc, const Forms &forms)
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
    // Pages are matched by position, and the shorter of the two lists sets the end.
    for (size_t p = 0; p < pages.size() && p < size_t(doc.pages.size()); ++p) {
        QPDFObjectHandle page = pages[p].getObjectHandle();
        uncompressContents(page);
        placeForms(pdf, pages[p], doc, doc.pages.at(int(p)), forms.value(int(p)));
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
            // The array is made at the first link, so a page without links gets none. It can be
            // appended to after it is set on the page because the handle refers to that same
            // array.
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                page.replaceKey("/Annots", annots);
            }
            annots.appendItem(linkAnnotation(pdf, pt, item.link));
        }
    }

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Without this the writer would compress the streams that were just unpacked.
    writer.setCompressStreams(false);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(out->getBuffer()), qsizetype(out->getSize()));
}

}   // namespace

QByteArray PdfExport::render(const PreparedDocument &doc)
{
    Forms forms;
    for (const PreparedPage &page : doc.pages)
        forms << formItems(page);
    const QByteArray drawn = drawPages(doc, forms);
    // qpdf reports its errors as exceptions derived from std::exception; they leave here as
    // VelmorError, so callers need not know the library.
    try {
        return finish(drawn, doc, forms);
    } catch (const std::exception &e) {
        throw VelmorError(tr("The PDF file cannot be finished: %1").arg(QString::fromUtf8(e.what())));
    }
}

// render() is done before the file is touched, so a document that fails to render leaves an
// earlier file in place.
void PdfExport::write(const PreparedDocument &doc, const QString &path)
{
    // The document names the guest: readable by its owner only.
    PrivateFile::write(path, render(doc));
}
