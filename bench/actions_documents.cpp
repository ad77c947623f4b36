// The documents: the order list of 20,000 orders written to export.xls.
#include "bench/BenchHarness.h"

#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "documents/DocumentButtons.h"
#include "platform/FlatButton.h"

#include <QFile>

#include <cstdio>

namespace {

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak of the resident memory from what the process holds now.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

DocumentButtons &buttons(BenchContext &c)
{
    auto *b = c.window->findChild<DocumentButtons *>();
    if (!b)
        qFatal("no document buttons");
    return *b;
}

qint64 residentBefore = 0;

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

} // namespace
