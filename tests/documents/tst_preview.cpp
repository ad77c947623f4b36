#include "DocumentsFixture.h"

#include "documents/DocumentPreview.h"
#include "documents/InvoicePreview.h"
#include "platform/Config.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QString pdfText(const QString &path)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

}   // namespace

// "Print": the preview window with its commands, the second preview of the operator's receipt,
// and a picture failure that stops it.
class tst_Preview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;

    std::unique_ptr<TestApp> app(const QString &photoBase)
    {
        return std::make_unique<TestApp>(QDate(2015, 8, 10), [photoBase](Config &c) { c.photos.httpBase = photoBase; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(QDir::setCurrent(m_work.path()));
    }
    // Objects a closed preview leaves for deletion go now, as the event loop would do.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The real modal windows: maximised, the invoice document first, the receipt after it closes.
    void operatorGetsTwoPreviewsInTurn()
    {
        PhotoServer photos;
        auto a = app(photos.base());
        DocumentOrder order;
        order.operatorProperty = true;
        enterOrder(*a, order);
        struct Seen
        {
            QString title;
            bool maximised;
            int pages;
        };
        QList<Seen> seen;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&seen] {
            auto *preview = qobject_cast<DocumentPreview *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            seen << Seen{preview->windowTitle(), preview->isMaximized(), preview->pdf()->pageCount()};
            preview->close();
        });
        closer.start(20);
        InvoicePreview(a->ctx()).run();
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0].title.contains(QStringLiteral("Invoice.pdf")) && seen[0].maximised && seen[0].pages == 2);
        QVERIFY(seen[1].title.contains(QStringLiteral("FR508.pdf")) && seen[1].maximised && seen[1].pages == 1);
        // The invoice template goes to the working folder, the receipt's to the user's scratch folder.
        QVERIFY(QFile::exists(m_work.filePath(QStringLiteral("Invoice.fr3"))));
        QVERIFY(QFile::exists(QDir(PrivateFile::scratchFolder()).filePath(QStringLiteral("FR508.fr3"))));
        QVERIFY(a->desktop.opened.isEmpty());
    }

    // Navigation, zoom, search, export, printing and opening an exported file.
    void previewCommands()
    {
        PhotoServer photos;
        auto a = app(photos.base());
        enterOrder(*a, {});
        QTemporaryDir out;
        int shown = 0;
        InvoicePreview print(a->ctx());
        print.setPresenter([&](DocumentPreview &p) {
            ++shown;
            QCOMPARE(p.pdf()->pageCount(), 2);

            p.findChild<QAction *>(QStringLiteral("LastPageAction"))->trigger();
            QCOMPARE(p.currentPage(), 1);
            QCOMPARE(p.findChild<QLabel *>(QStringLiteral("PageLabel"))->text(), QStringLiteral("Page 2 of 2"));
            p.findChild<QAction *>(QStringLiteral("PreviousPageAction"))->trigger();
            QCOMPARE(p.currentPage(), 0);
            const double zoom = p.view()->zoomFactor();
            p.findChild<QAction *>(QStringLiteral("ZoomInAction"))->trigger();
            QVERIFY(p.view()->zoomFactor() > zoom);

            // A text of the invoice page: found there, and "Find next" goes to it.
            p.searchBox()->setText(QStringLiteral("Additional services"));
            QTRY_COMPARE(p.results()->count(), 1);
            QVERIFY(p.results()->item(0)->text().startsWith(QStringLiteral("Page 2:")));
            p.findChild<QAction *>(QStringLiteral("FindNextAction"))->trigger();
            QCOMPARE(p.currentPage(), 1);
            p.searchBox()->setText(QStringLiteral("Čiurlionytė"));
            QTRY_COMPARE(p.results()->count(), 2);   // the greeting and the "To:" box

            // Export writes the pages shown; printing draws the same pages.
            const QString exported = out.filePath(QStringLiteral("copy.pdf"));
            a->dialogs.files << exported;
            p.findChild<QAction *>(QStringLiteral("ExportAction"))->trigger();
            QVERIFY(a->dialogs.fileRequests.last().endsWith(QStringLiteral("|Invoice.pdf")));
            QVERIFY(pdfText(exported).contains(QStringLiteral("Dear Žydrūnė Čiurlionytė,")));
            QCOMPARE(QFile::permissions(exported) & kAnyone, kOwnerReadWrite);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.filePath(QStringLiteral("printed.pdf")));
            p.print(printer);
            QCOMPARE(pdfText(printer.outputFileName()), pdfText(exported));

            // A file that is no PDF is refused and the pages stay; an exported one opens.
            QFile junk(out.filePath(QStringLiteral("junk.pdf")));
            QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("junk") == 4);
            junk.close();
            a->dialogs.files << junk.fileName();
            p.findChild<QAction *>(QStringLiteral("OpenAction"))->trigger();
            QCOMPARE(p.pdf()->pageCount(), 2);
            QVERIFY(a->dialogs.messages.last().contains(QStringLiteral("junk.pdf")));
            a->dialogs.files << exported;
            p.findChild<QAction *>(QStringLiteral("OpenAction"))->trigger();
            QVERIFY(p.windowTitle().contains(QStringLiteral("copy.pdf")));
            QCOMPARE(p.pdf()->pageCount(), 2);
            // An opened file has no prepared pages: it prints as pictures of its pages.
            printer.setOutputFileName(out.filePath(QStringLiteral("reprinted.pdf")));
            p.print(printer);
            QPdfDocument reprinted;
            reprinted.load(printer.outputFileName());
            QCOMPARE(reprinted.pageCount(), 2);
            QVERIFY(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), printer.outputFileName()})
                        .count(QStringLiteral(" image "))
                    >= 2);
        });
        print.run();
        QCOMPARE(shown, 1);   // not the operator: no receipt
    }

    // A pending edit of the order is stored before the documents are read.
    void pendingEditIsStoredFirst()
    {
        auto a = app(QString());
        const qlonglong id = enterOrder(*a, {});
        a->ctx().data.UniQuery1->setValue(QStringLiteral("name"), QStringLiteral("Jonas Petraitis"));
        QString greeting;
        InvoicePreview print(a->ctx());
        print.setPresenter([&greeting](DocumentPreview &p) { greeting = p.pdf()->getAllText(0).text(); });
        print.run();
        QVERIFY2(greeting.contains(QStringLiteral("Dear Jonas Petraitis,")), qPrintable(greeting));
        QCOMPARE(a->db.scalar(QStringLiteral("select name from orders where order_id = %1").arg(id)).toString(),
                 QStringLiteral("Jonas Petraitis"));
    }

    // A picture that cannot be fetched stops Print with the error; no preview opens.
    void failingPictureStopsPrint()
    {
        PhotoServer photos;
        photos.missing << QStringLiteral("logo.jpg");
        auto a = app(photos.base());
        DocumentOrder order;
        order.operatorProperty = true;
        enterOrder(*a, order);
        int shown = 0;
        InvoicePreview print(a->ctx());
        print.setPresenter([&shown](DocumentPreview &) { ++shown; });
        try {
            print.run();
            QFAIL("Print went on without the logo");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("logo.jpg")) && e.message().contains(QStringLiteral("404")),
                     qPrintable(e.message()));
        }
        QCOMPARE(shown, 0);
        QCOMPARE(photos.requests.size(), 1);
        QVERIFY(a->dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(tst_Preview)
#include "tst_preview.moc"
