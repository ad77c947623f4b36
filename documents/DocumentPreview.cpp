/*
 * Shows a PDF held in memory in a dialog and lets the user page, zoom, search, print and export
 * it. setDocument() and openPdf() both end in showPdf(), which loads m_bytes through m_buffer into
 * the one QPdfDocument that the view and the search model share. Printing depends on where the
 * pages came from: with m_doc set the prepared pages are drawn again, without it the loaded PDF's
 * pages are printed as pictures. Tool bar actions run through guardedAction(), so the commands
 * report failure by throwing.
 */
#include "documents/DocumentPreview.h"

#include "data/AppContext.h"
#include "documents/DocumentRenderer.h"
#include "documents/PdfExport.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfPageRenderer>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QPrintDialog>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Zooming out multiplies by the reciprocal, so a step in and a step out give the old factor back
// unless a limit in zoomBy() cuts in.
constexpr double kZoomStep = 1.25;
constexpr int kLoadedPagePrintDpi = 300;

}   // namespace

DocumentPreview::DocumentPreview(AppContext &ctx, QWidget *parent)
    : QDialog(parent),
      m_ctx(ctx),
      m_printer(QPrinter::HighResolution),
      m_pdf(new QPdfDocument(this)),
      m_search(new QPdfSearchModel(this)),
      m_view(new QPdfView(this))
{
    setObjectName(QStringLiteral("DocumentPreview"));
    setWindowTitle(tr("Preview"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The renderer places everything from the paper's corner; the template keeps the margins.
    m_printer.setFullPage(true);
    m_printer.setPageSize(QPageSize(QPageSize::A4));

    m_view->setObjectName(QStringLiteral("PreviewPages"));
    m_view->setAccessibleName(tr("Pages"));
    m_view->setDocument(m_pdf);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(12);
    m_search->setDocument(m_pdf);

    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("SearchResults"));
    m_results->setAccessibleName(tr("Search results"));
    connect(m_results, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { jumpToResult(m_results->row(item)); });
    connect(m_results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { jumpToResult(m_results->row(item)); });
    // Hits can arrive in several batches as well as by a reset, and either signal rebuilds the
    // whole list from the model.
    connect(m_search, &QAbstractItemModel::modelReset, this, &DocumentPreview::fillResults);
    connect(m_search, &QAbstractItemModel::rowsInserted, this, &DocumentPreview::fillResults);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &DocumentPreview::updatePageLabel);
    connect(m_pdf, &QPdfDocument::pageCountChanged, this, &DocumentPreview::updatePageLabel);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_view);
    splitter->addWidget(m_results);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildToolBar() creates m_pageLabel and m_searchBox, which updatePageLabel() and showPdf()
    // use without a null check, so it has to run before a document is loaded.
    layout->addWidget(buildToolBar());
    layout->addWidget(splitter, 1);
}

DocumentPreview::~DocumentPreview()
{
    // The search and the view read the document until they go.
    m_search->setDocument(nullptr);
    m_view->setDocument(nullptr);
    // m_buffer and m_bytes are members and are destroyed before the child object m_pdf, which the
    // base class deletes later. Closing here makes the document let go of the buffer while it
    // still exists.
    m_pdf->close();
    // The view's page renderer does not free its render thread (Qt 6.4); leaving the threaded
    // mode ends and frees it.
    for (QPdfPageRenderer *renderer : m_view->findChildren<QPdfPageRenderer *>())
        renderer->setRenderMode(QPdfPageRenderer::RenderMode::SingleThreaded);
}

// Passes a handler to guarded() together with the context's error sink and this dialog. The
// template can be defined here because it is private and used in this file alone.
template<class F>
void DocumentPreview::guardedAction(F &&f)
{
    guarded(m_ctx.errors, this, std::forward<F>(f));
}

QToolBar *DocumentPreview::buildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    bar->setAccessibleName(tr("Preview tools"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The handler is copied into the connection, so the lambdas passed below may be temporaries;
    // they capture only the dialog, which is also the connection's context object.
    auto add = [this, bar](const char *name, const QString &text, const QKeySequence &keys, auto handler) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [this, handler] { guardedAction(handler); });
        return a;
    };
    add("PrintAction", tr("Print..."), QKeySequence::Print, [this] { printDialog(); });
    add("PageSetupAction", tr("Page setup..."), QKeySequence(), [this] { pageSetupDialog(); });
    bar->addSeparator();
    add("ZoomInAction", tr("Zoom in"), QKeySequence::ZoomIn, [this] { zoomBy(kZoomStep); });
    add("ZoomOutAction", tr("Zoom out"), QKeySequence::ZoomOut, [this] { zoomBy(1 / kZoomStep); });
    add("FitWidthAction", tr("Page width"), QKeySequence(),
        [this] { m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    add("WholePageAction", tr("Whole page"), QKeySequence(),
        [this] { m_view->setZoomMode(QPdfView::ZoomMode::FitInView); });
    bar->addSeparator();
    add("FirstPageAction", tr("First"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(0); });
    add("PreviousPageAction", tr("Previous"), QKeySequence(Qt::Key_PageUp), [this] { goToPage(currentPage() - 1); });
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setMargin(6);
    bar->addWidget(m_pageLabel);
    add("NextPageAction", tr("Next"), QKeySequence(Qt::Key_PageDown), [this] { goToPage(currentPage() + 1); });
    add("LastPageAction", tr("Last"), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { goToPage(m_pdf->pageCount() - 1); });
    bar->addSeparator();
    add("ExportAction", tr("Export to PDF..."), QKeySequence::SaveAs, [this] { exportDialog(); });
    add("OpenAction", tr("Open PDF..."), QKeySequence::Open, [this] { openDialog(); });
    bar->addSeparator();
    m_searchBox = new QLineEdit(bar);
    m_searchBox->setObjectName(QStringLiteral("SearchBox"));
    m_searchBox->setPlaceholderText(tr("Search"));
    m_searchBox->setAccessibleName(tr("Search"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->setMaximumWidth(260);
    bar->addWidget(m_searchBox);
    // A changed text makes the old hit number meaningless; -1 lets the next findNext() start at
    // the first hit.
    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_resultIndex = -1;
        m_search->setSearchString(text);
    });
    connect(m_searchBox, &QLineEdit::returnPressed, this, &DocumentPreview::findNext);
    add("FindNextAction", tr("Find next"), QKeySequence::FindNext, [this] { findNext(); });
    return bar;
}

// Keeps a copy of the prepared document beside the PDF made from it: the PDF serves the view, the
// search and the export, the copy serves print().
void DocumentPreview::setDocument(const PreparedDocument &doc, const QString &fileName)
{
    m_doc = doc;
    m_fileName = fileName;
    setWindowTitle(tr("Preview - %1").arg(fileName));
    showPdf(PdfExport::render(doc));
}

// Replaces the shown document only if the new one loads with at least one page. The cheap check of
// the first bytes turns away other files before the current document is touched.
void DocumentPreview::openPdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmorError(tr("Cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF-"))
        throw VelmorError(tr("%1 is not a PDF document that can be shown.").arg(path));
    // showPdf() overwrites m_bytes, so the old bytes are held here for the way back. m_doc, the
    // file name and the title are changed only after success and therefore still match the
    // restored pages.
    const QByteArray shown = m_bytes;
    showPdf(bytes);
    if (m_pdf->status() != QPdfDocument::Status::Ready || m_pdf->pageCount() == 0) {
        showPdf(shown);
        throw VelmorError(tr("%1 is not a PDF document that can be shown.").arg(path));
    }
    // Without this print() would draw the earlier prepared document instead of the opened file.
    m_doc.reset();
    m_fileName = QFileInfo(path).fileName();
    setWindowTitle(tr("Preview - %1").arg(m_fileName));
}

// Swaps the shown bytes. The order matters: the document reads from m_buffer and m_buffer points
// at m_bytes, so both are closed before the bytes change, and QBuffer ignores setBuffer() while it
// is open. Empty bytes, as when openPdf() goes back to a preview that showed nothing, leave zero
// pages and an empty page label.
void DocumentPreview::showPdf(const QByteArray &pdf)
{
    m_search->setSearchString(QString());
    m_pdf->close();
    m_buffer.close();
    m_bytes = pdf;
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_pdf->load(&m_buffer);
    m_resultIndex = -1;
    // The search was emptied before the old document closed; a text still in the box is now
    // searched in the new one.
    if (!m_searchBox->text().isEmpty())
        m_search->setSearchString(m_searchBox->text());
    goToPage(0);
    updatePageLabel();
}

int DocumentPreview::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

// Pages outside the document are limited to its ends, so the tool bar can pass currentPage() - 1
// on the first page (-1 becomes 0) and currentPage() + 1 on the last. The zoom factor is handed on
// unchanged.
void DocumentPreview::goToPage(int page)
{
    if (m_pdf->pageCount() <= 0)
        return;
    m_view->pageNavigator()->jump(qBound(0, page, m_pdf->pageCount() - 1), QPointF(), m_view->zoomFactor());
}

void DocumentPreview::zoomBy(double factor)
{
    // The view applies a set factor only in Custom mode, so this leaves "Page width" and "Whole
    // page". The result stays between 0.1 and 8: from 7.0 a step in would give 8.75 and stops at
    // 8.
    const double current = m_view->zoomFactor();
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(qBound(0.1, current * factor, 8.0));
}

void DocumentPreview::updatePageLabel()
{
    const int pages = m_pdf->pageCount();
    m_pageLabel->setText(pages > 0 ? tr("Page %1 of %2").arg(currentPage() + 1).arg(pages) : QString());
}

// Row n of the list must stay row n of the search model, because jumpToResult() uses one number
// for both. Hence the list is emptied first and filled without skipping or sorting.
void DocumentPreview::fillResults()
{
    m_results->clear();
    const int count = m_search->rowCount({});
    for (int i = 0; i < count; ++i) {
        const QModelIndex index = m_search->index(i);
        const int page = m_search->data(index, int(QPdfSearchModel::Role::Page)).toInt();
        const QString before = m_search->data(index, int(QPdfSearchModel::Role::ContextBefore)).toString();
        const QString after = m_search->data(index, int(QPdfSearchModel::Role::ContextAfter)).toString();
        QString context = before + m_search->searchString() + after;
        // Marks and control characters become blanks, which simplified() then joins, so each hit
        // takes one line.
        for (QChar &c : context)
            if (c == QChar(0x23CE) || !c.isPrint())   // the search's mark for a line end
                c = QLatin1Char(' ');
        m_results->addItem(tr("Page %1: %2").arg(page + 1).arg(context.simplified()));
    }
}

// Remembers the hit it jumps to, so findNext() goes on from a hit the user clicked. A number that
// no longer exists in the model is ignored.
void DocumentPreview::jumpToResult(int index)
{
    if (index < 0 || index >= m_search->rowCount({}))
        return;
    m_resultIndex = index;
    m_results->setCurrentRow(index);
    m_view->pageNavigator()->jump(m_search->resultAtIndex(index));
}

void DocumentPreview::findNext()
{
    const int count = m_search->rowCount({});
    // With three hits the index runs from -1 to 0, 1, 2 and back to 0.
    if (count > 0)
        jumpToResult((m_resultIndex + 1) % count);
}

// Prints the range chosen in `printer`, or all pages when none is set. A QPrinter counts pages
// from 1 and gives 0 for "not set", so a choice of 2 to 3 becomes 1 to 2 here, and no choice
// becomes 0 to the last page.
void DocumentPreview::print(QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw VelmorError(tr("The printer cannot be started."));
    const int pages = m_pdf->pageCount();
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : pages - 1;
    if (m_doc) {
        DocumentRenderer::renderPages(painter, printer, *m_doc, from, to);
        return;
    }
    // A PDF opened from a file has no prepared pages: print pictures of its pages.
    for (int page = from; page <= qMin(to, pages - 1); ++page) {
        // The painter already stands on a fresh page after begin(), so only later pages ask for a
        // new one.
        if (page > from)
            printer.newPage();
        const QSizeF points = m_pdf->pagePointSize(page);
        // A page of 595 x 842 points is rendered at 300 dpi as 2479 x 3508 pixels. The target
        // rectangle uses the printer's own resolution, so the page prints at its true size from
        // the paper's corner and is not fitted to the paper; at 1200 dpi the picture is enlarged
        // fourfold.
        const QSize pixels = (points * kLoadedPagePrintDpi / 72.0).toSize();
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        painter.drawImage(QRectF(paper.topLeft(), points * printer.resolution() / 72.0), m_pdf->render(page, pixels));
    }
}

// Writes the very bytes on view, so an opened PDF is exported unchanged and a prepared one is not
// rendered again.
void DocumentPreview::exportPdf(const QString &path)
{
    PrivateFile::write(path, m_bytes);
}

void DocumentPreview::printDialog()
{
    QPrintDialog dialog(&m_printer, this);
    // The upper limit stays at least 1, which keeps the range valid when no page is loaded.
    dialog.setMinMax(1, qMax(1, m_pdf->pageCount()));
    if (dialog.exec() == QDialog::Accepted)
        print(m_printer);
}

// The settings stay in m_printer, where printDialog() finds them; the pages on view are not laid
// out again.
void DocumentPreview::pageSetupDialog()
{
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

void DocumentPreview::exportDialog()
{
    // An empty path means there is nothing to write, and the command ends without an error.
    const QString path = m_ctx.dialogs.saveFile(tr("Export to PDF"), tr("PDF documents (*.pdf)"), m_fileName);
    if (!path.isEmpty())
        exportPdf(path);
}

void DocumentPreview::openDialog()
{
    const QString path = m_ctx.dialogs.openFile(tr("Open PDF"), tr("PDF documents (*.pdf)"));
    if (!path.isEmpty())
        openPdf(path);
}
