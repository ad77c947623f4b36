// The documents: the invoice mailing of an approved order to a mail server on loopback, and
// the order list of 20,000 orders written to export.xls.
#include "bench/BenchHarness.h"

#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "documents/DocumentButtons.h"
#include "platform/Config.h"
#include "tests/documents/MailServer.h"
#include "ui/FlatButton.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

DocumentButtons &buttons(BenchContext &c)
{
    auto *b = c.window->findChild<DocumentButtons *>();
    if (!b)
        qFatal("no document buttons");
    return *b;
}

qint64 residentBefore = 0;

MailServer &mailServer()
{
    static MailServer server({{{QStringLiteral("invoices"), QStringLiteral("bench-pass")}}});
    if (server.port <= 0)
        qFatal("no mail server on loopback");
    return server;
}

// The whole invoice mailing from the "Invoice" button: SAVE, the documents, the PDF files, the
// mail through the server and the order's new status, for an approved order of this month.
BenchRegistration invoiceMail({
    QStringLiteral("invoice-mail"),
    [](BenchContext &c) {
        mailServer().events(0);
        c.enterProperty();
        c.window->findChild<FlatButton *>(QStringLiteral("cxButton25"))->click();
        Dataset &list = *c.data->UniQuery1;
        int row = 0;
        while (row < list.recordCount() && list.text(row, QStringLiteral("status")) != QLatin1String("Approved"))
            ++row;
        if (row == list.recordCount())
            qFatal("invoice-mail: no approved order left this month");
        list.setCurrentRow(row);
        buttons(c).setFolder(c.env.workFolder);
    },
    [](BenchContext &c) {
        buttons(c).invoiceButton()->click();
        if (c.dialogs.messages != QStringList{QStringLiteral("Invoice successfully sent !")})
            qFatal("invoice-mail: %s", qPrintable(c.dialogs.messages.join(QLatin1String(" | "))));
    },
    [](Config &config) {
        config.mail.host = QStringLiteral("127.0.0.1");
        config.mail.port = mailServer().port;
        config.mail.invoiceUser = QStringLiteral("invoices");
        config.mail.invoicePassword = QStringLiteral("bench-pass");
        config.mail.allowPlainLogin = true;   // the bench's mail server on loopback offers no TLS
    },
});

BenchRegistration export20000({
    QStringLiteral("export-20000"),
    [](BenchContext &c) {
        c.enterProperty();
        c.data->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 1"));
        if (c.data->UniQuery1->recordCount() != 20000)
            qFatal("export-20000: %d rows", c.data->UniQuery1->recordCount());
        buttons(c).setFolder(c.env.workFolder);
        QFile::remove(c.env.workFolder + QStringLiteral("/export.xls"));
        resetPeakMemory();
        residentBefore = statusKb("VmRSS");
    },
    [](BenchContext &c) {
        buttons(c).exportButton()->click();
        if (c.dialogs.messages != QStringList{QStringLiteral("Export done !")} || c.desktop.opened.size() != 1)
            qFatal("export-20000: %s", qPrintable(c.dialogs.messages.join(QLatin1String(" | "))));
        std::fprintf(stderr, "bench: export-20000 peak extra memory %.1f MB, file %.1f MB\n",
                     double(statusKb("VmHWM") - residentBefore) / 1024.0,
                     double(QFile(c.env.workFolder + QStringLiteral("/export.xls")).size()) / 1048576.0);
    },
});

}   // namespace
