// The documents of an order: Invoice.pdf written (with the pictures from a local photo server),
// and the pages of "Print" ready in the preview.
#include "bench/BenchHarness.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "documents/DocumentPreview.h"
#include "documents/InvoiceDocuments.h"
#include "documents/InvoicePreview.h"
#include "ui/FlatButton.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>

namespace {

// This month's orders in the list, an order of the list current; the working folder is the
// benchmark's own.
void orderOfThisMonth(BenchContext &c)
{
    QDir::setCurrent(c.env.workFolder);
    c.enterProperty();
    c.window->findChild<FlatButton *>(QStringLiteral("cxButton25"))->click();
    if (c.data->UniQuery1->recordCount() < 2)
        qFatal("the benchmark property has no orders this month");
    c.data->UniQuery1->setCurrentRow(1);
}

void withPhotoServer(Config &config)
{
    config.photos.httpBase = photoServerBase();
}

BenchRegistration invoicePdf({
    QStringLiteral("invoice-pdf"),
    orderOfThisMonth,
    [](BenchContext &c) {
        InvoiceDocuments documents(c.ctx());
        documents.prepareData();
        const QStringList paths = documents.exportPdfs(InvoiceDocuments::PictureFailure::Throw, c.env.workFolder);
        if (paths.size() != 1 || QFileInfo(paths.first()).size() == 0 || !c.dialogs.messages.isEmpty())
            qFatal("invoice-pdf: Invoice.pdf was not written");
    },
    withPhotoServer,
});

BenchRegistration printPrepare({
    QStringLiteral("print-prepare"),
    orderOfThisMonth,
    [](BenchContext &c) {
        InvoicePreview print(c.ctx());
        int pages = 0;
        print.setPresenter([&pages](DocumentPreview &preview) { pages = preview.pdf()->pageCount(); });
        print.run();
        if (pages != 2)
            qFatal("print-prepare: the preview holds %d pages", pages);
    },
    withPhotoServer,
});

}   // namespace
