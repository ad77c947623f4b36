/*
 * Enters an order into a test database, lets InvoiceDocuments turn it into an invoice and, for the
 * operator's own property, a receipt, and checks what comes out. The invoice's lines are compared
 * as prepared text, before any PDF exists. The exported PDF files are read back with outside tools
 * for text, fonts and links, and with Qt for colours at given places. Tests that export call
 * prepareData() first and exportPdfs() after it, on the same InvoiceDocuments object. Dialog
 * messages and opened files are recorded by the TestApp, so a test can also prove that nothing was
 * shown or opened.
 */
#include "DocumentsFixture.h"

#include "documents/DocumentTemplate.h"
#include "documents/InvoiceDocuments.h"
#include "documents/PdfExport.h"
#include "documents/SlotPictures.h"
#include "platform/Config.h"
#include "platform/HttpClient.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QPdfDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The colour at a place of a PDF page (mm from the paper's corner), read by Qt's own PDF reader.
QColor colourAt(const QString &pdfPath, int page, const QPointF &mm)
{
    // Here `page` counts from 0, while pdfText() counts from 1: the invoice's first page is
    // colourAt(..., 0, ...) but pdfText(..., 1).
    QPdfDocument doc;
    doc.load(pdfPath);
    constexpr double pxPerMm = 3;
    // The whole A4 page is drawn at 3 pixels per mm, so the image is 630 x 891 pixels and the
    // place (15, 15) mm is pixel (45, 45).
    const QImage image = doc.render(page, QSize(qRound(210 * pxPerMm), qRound(297 * pxPerMm)));
    return image.pixelColor((mm * pxPerMm).toPoint());
}

// Compares with some slack, because scaling and compressing a picture shift its colours slightly.
// Each channel may differ by up to 15: a red of 200 matches 215 but not 216.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 && qAbs(a.blue() - b.blue()) < 16;
}

// Centre of a photo slot (paper coordinates, mm); slots overlap by 4 mm, so a little left of it.
QPointF photoSlot(int column, int row)
{
    // The first 10 in each coordinate is the page margin, 90 is where the photo rows begin below
    // it, and a row is 42 mm high. Column 1, row 0 gives 10 + 62 + 30 = 102 and 10 + 90 + 20 = 120
    // mm.
    return {10.0 + column * 62 + 30, 10.0 + 90 + row * 42 + 20};
}

// A page's text with every run of white space as one blank (lines wrap inside their boxes).
QString pdfText(const QString &path, int page)
{
    // The same number for -f and -l limits pdftotext to one page, and the final "-" sends the text
    // to standard output, where runTool picks it up. simplified() lets a test look for a sentence
    // without knowing where its box wraps it.
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), path,
                    QStringLiteral("-")})
        .simplified();
}

}   // namespace

// The invoice document and the receipt: their data, the invoice's amounts, the PDF files read
// back by poppler and by Qt, and the pictures from a photo server on loopback.
class tst_Documents : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;

    // Without a photo base the pictures in the documents stay those of the template, so only tests
    // about photos need a PhotoServer. The date is fixed so that results don't depend on the day
    // the test runs. The lambda keeps its own copy of photoBase.
    std::unique_ptr<TestApp> app(const QString &photoBase = QString())
    {
        return std::make_unique<TestApp>(QDate(2015, 8, 10), [photoBase](Config &c) {
            c.photos.httpBase = photoBase;
            c.webSite = QStringLiteral("velmor.test");
        });
    }

private Q_SLOTS:
    // Amounts and month names are compared as English text, such as "$100.00" and "01 August
    // 2015", so the default locale must not come from the machine. The working directory moves to
    // the temporary folder so that a file written under a relative name lands there.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(QDir::setCurrent(m_work.path()));
    }

    // The invoice page filled from the database: the room line, extras, the VAT row and the total.
    void invoicePage_data()
    {
        // Each row is worked out from a room line of $100.00. With services of 12 and 8 the net
        // sum is 120, VAT at 21% is 25.20 and the total 145.20. Without services the row
        // "Additional services:" stays with $0.00, VAT is 21.00 and the total 121.00.
        QTest::addColumn<int>("vat");
        QTest::addColumn<QList<double>>("services");
        QTest::addColumn<QString>("hotelTitle");
        QTest::addColumn<QString>("roomTitle");
        QTest::addColumn<QStringList>("lines");   // expected in this order
        QTest::addColumn<QString>("absent");
        QTest::newRow("vat 21") << 21 << QList<double>{12, 8} << u"Amber House"_s << u"Double"_s
                                << QStringList{u"Double"_s, u"$100.00"_s,    u"Additional services:"_s,
                                               u"$20.00"_s, u"VAT (21%):"_s, u"$25.20"_s,
                                               u"Total:"_s, u"$145.20"_s}
                                << u""_s;
        // At a rate of 0 the VAT row is left out altogether rather than shown with $0.00. The
        // expected list therefore goes straight from the services to the total, and "VAT (" may
        // appear nowhere on the page.
        QTest::newRow("vat 0") << 0 << QList<double>{12, 8} << u"Amber House"_s << u"Double"_s
                               << QStringList{u"Double"_s, u"$100.00"_s, u"Additional services:"_s,
                                              u"$20.00"_s, u"Total:"_s,  u"$120.00"_s}
                               << u"VAT ("_s;
        QTest::newRow("no services") << 21 << QList<double>{} << u"Amber House"_s << u"Double"_s
                                     << QStringList{u"Double"_s, u"$100.00"_s,    u"Additional services:"_s,
                                                    u"$0.00"_s,  u"VAT (21%):"_s, u"$21.00"_s,
                                                    u"Total:"_s, u"$121.00"_s}
                                     << u""_s;
        // Hotel and room share one title here, which proves that the lookup in invoicePage() finds
        // the room line and not the hotel's name.
        QTest::newRow("same titles") << 0 << QList<double>{} << u"Amber"_s << u"Amber"_s
                                     << QStringList{u"Amber"_s, u"$100.00"_s, u"Additional services:"_s,
                                                    u"$0.00"_s, u"Total:"_s,  u"$100.00"_s}
                                     << u"VAT ("_s;
    }
    void invoicePage()
    {
        QFETCH(int, vat);
        QFETCH(QList<double>, services);
        QFETCH(QString, hotelTitle);
        QFETCH(QString, roomTitle);
        QFETCH(QStringList, lines);
        QFETCH(QString, absent);
        // A new TestApp for each data row keeps the orders of the other rows out of this one.
        auto a = app();
        DocumentOrder order;
        order.vat = vat;
        order.services = services;
        order.hotelTitle = hotelTitle;
        order.roomTitle = roomTitle;
        enterOrder(*a, order);
        InvoiceDocuments docs(a->ctx());
        // Loads the current order into `docs`; prepareInvoice() below builds its pages from that.
        // The order's status is available from then on too.
        docs.prepareData();
        QCOMPARE(docs.preparedStatus(), QStringLiteral("New"));
        const PreparedDocument doc = docs.prepareInvoice(m_work.path(), InvoiceDocuments::PictureFailure::Throw);
        // Page 0 is the letter of thanks with the pictures, page 1 the invoice proper.
        QCOMPARE(doc.pages.size(), 2);
        QVERIFY(doc.pageText(0).contains(QStringLiteral("THANK YOU FOR CHOOSING ") + hotelTitle));
        const QStringList page = doc.pageText(1).split(QLatin1Char('\n'));
        // Looks for the room title as a whole line and only from "Booking ID:" on, so an equal
        // hotel title further up is passed over. If "Booking ID:" were missing, the inner call
        // would give -1, which makes the outer search begin at the last line; the check below
        // would then fail unless that line were the title.
        const qsizetype room = page.indexOf(roomTitle, page.indexOf(QStringLiteral("Booking ID:")));
        QVERIFY2(room > 0, qPrintable(page.join(QLatin1Char('|'))));
        // Compares an unbroken run of lines, not just their presence: one extra row between the
        // services and the total would shift the rest and fail the test.
        QCOMPARE(page.mid(room, lines.size()), lines);
        // contains() finds an empty text in any string, so the check is made only for rows that
        // name something to be absent.
        if (!absent.isEmpty())
            QVERIFY(!doc.pageText(1).contains(absent));
        QVERIFY(a->dialogs.messages.isEmpty());
    }

    void noCurrentOrderMakesNoDocument()
    {
        auto a = app();
        enterOrder(*a, {});
        // Reopens the order list with a condition no row can meet. The order is still in the
        // database, but the list has no current one, and that is what both calls have to refuse.
        a->ctx().data.UniQuery1->openWith(QStringLiteral("select * from orders where 1 = 0"));
        InvoiceDocuments docs(a->ctx());
        QVERIFY_THROWS_EXCEPTION(VelmorError, docs.prepareData());
        // The export has to refuse by itself as well, not only after a successful prepareData(),
        // and must do so before it leaves an invoice in the folder.
        QVERIFY_THROWS_EXCEPTION(VelmorError, docs.exportPdfs(InvoiceDocuments::PictureFailure::Throw, m_work.path()));
        QVERIFY(!QFile::exists(m_work.filePath(QStringLiteral("Invoice.pdf"))));
    }

    // Both documents of the operator's property as PDF files, read back by poppler, qpdf and Qt.
    void operatorPdfs()
    {
        // The server has to run before app(), because its address goes into the configuration.
        PhotoServer photos;
        auto a = app(photos.base());
        DocumentOrder order;
        // Makes the export write the receipt as well as the invoice; with the default order it
        // writes the invoice alone.
        order.operatorProperty = true;
        enterOrder(*a, order);
        QTemporaryDir out;
        // A file already stands under the invoice's name while the receipt's is free, so the
        // permission check below covers both a replaced file and a new one.
        QFile stale(out.filePath(QStringLiteral("Invoice.pdf")));
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("old") == 3);
        stale.close();

        InvoiceDocuments docs(a->ctx());
        docs.prepareData();
        const QStringList paths = docs.exportPdfs(InvoiceDocuments::PictureFailure::Throw, out.path());
        const QString receipt = out.filePath(QStringLiteral("FR508.pdf"));
        const QString invoice = out.filePath(QStringLiteral("Invoice.pdf"));
        // The order is part of the contract: the receipt comes first. configuredFixedParts()
        // relies on it when it takes first() for the receipt.
        QCOMPARE(paths, (QStringList{receipt, invoice}));
        QCOMPARE(a->desktop.opened, paths);
        QVERIFY(a->dialogs.messages.isEmpty());
        // The documents and their templates (in the user's own scratch folder, never under a fixed
        // name in the shared temporary folder) are readable by their owner only, also where a file
        // readable by all was replaced.
        const QDir scratch(PrivateFile::scratchFolder());
        // The scratch folder has to be a folder of its own, not the shared temporary folder
        // itself.
        QVERIFY(scratch.absolutePath() != QDir(QDir::tempPath()).absolutePath());
        for (const QString &path : {receipt, invoice, scratch.filePath(QStringLiteral("Invoice.fr3")),
                                    scratch.filePath(QStringLiteral("FR508.fr3"))})
            QCOMPARE(QFile::permissions(path) & kAnyone, kOwnerReadWrite);
        // The exact list also proves that the logo is fetched once, although two slots show it,
        // and that the photos are asked for in slot order.
        QCOMPARE(photos.requests,
                 (QStringList{u"Hotel/42/logo.jpg"_s, u"Hotel/42/photo1.jpg"_s, u"Hotel/42/photo2.jpg"_s,
                              u"Hotel/42/photo3.jpg"_s, u"Hotel/42/photo4.jpg"_s, u"Hotel/42/photo5.jpg"_s}));

        const QString thanks = pdfText(invoice, 1);
        for (const char *text : {"Dear Žydrūnė Čiurlionytė,", "THANK YOU FOR CHOOSING Amber House",
                                 "Gedimino pr. 1, Vilnius", "Help us to improve our business and please leave a review",
                                 "Recommend Amber House and get 10% of discount for you and your friends",
                                 "Smart, fast, flexible, easy & free", "velmor.test"})
            QVERIFY2(thanks.contains(QString::fromUtf8(text)), text);
        // Two nights at $50.00 make the room line, services of $20.00 bring it to $120.00, and VAT
        // at 21% adds the $25.20 looked for here.
        const QString invoicePage = pdfText(invoice, 2);
        for (const char *text :
             {"INVOICE No: AB 7", "01 August 2015", "From:", "To:", "Laisvės al. 5, Kaunas", "guest@test.lt",
              "Booking ID:", "2 nights", "from 14:00", "03 August 2015", "until 11:00", "VAT (21%):", "$25.20",
              "$145.20", "Payment by bank transfer within 7 days."})
            QVERIFY2(invoicePage.contains(QString::fromUtf8(text)), text);
        const QString receiptText = pdfText(receipt, 1);
        for (const char *text :
             {"FR0508 forma patvirtinta", "PREKIŲ (PASLAUGŲ) PIRKIMO–PARDAVIMO KVITAS NR. : 7", "2015 August 01",
              "Prekės (paslaugos) pavadinimas", "Kiekis", "Apgyvendinimo paslaugos", "$50.00", "$100.00",
              "Žydrūnė Čiurlionytė", "Įmonės pavadinimas", "J. Jonaitis",
              "* Nurodoma pirkėjo ar paslaugos gavėjo pageidavimu.", "2 egz. – prekių (paslaugų) pardavėjui."})
            QVERIFY2(receiptText.contains(QString::fromUtf8(text)), text);

        for (const QString &path : paths) {
            const QString info = runTool(QStringLiteral("pdfinfo"), {path});
            QVERIFY(info.contains(QRegularExpression(QStringLiteral("Author:\\s+VELMORDESK\n"))));
            QVERIFY(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+PDF export\n"))));
            // A4 is 210 x 297 mm, about 595 x 842 points at 72 points to the inch. The decimals
            // are optional in the pattern.
            QVERIFY(info.contains(
                QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)"))));
            // Starts at -1, so the 0 demanded below can only come from runTool(). qpdf also ends
            // with a code other than 0 when it has mere warnings, and these fail the test too.
            int exit = -1;
            const QString check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &exit);
            QVERIFY2(exit == 0 && check.contains(QStringLiteral("No syntax or stream encoding errors")),
                     qPrintable(check));
            // Every font is embedded (the "emb" column).
            const QStringList fonts =
                runTool(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
            // The two heading lines of pdffonts are cut off above. Without this check a PDF with
            // no fonts would pass, since the loop below would have nothing to look at.
            QVERIFY(!fonts.isEmpty());
            // The pattern is tied to the end of the line because the name and type columns can
            // contain blanks. In a line ending in "yes yes no 12 0" the columns are embedded,
            // subset, unicode and the two object numbers; only the first must be "yes".
            for (const QString &font : fonts)
                QVERIFY2(font.contains(
                             QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))),
                         qPrintable(font));
            QVERIFY(fonts.join(QString()).contains(path == invoice ? QStringLiteral("OpenSans")
                                                                   : QStringLiteral("LiberationSans")));
        }

        // Live links over the pictures and the footer texts, with their targets.
        const QStringList links = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-url"), invoice})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList targets;
        for (const QString &line : links.mid(1))
            targets << line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty) + QLatin1Char(' ')
                    + line.section(QLatin1Char(' '), -1, -1, QString::SectionSkipEmpty);
        targets.sort();
        QCOMPARE(targets,
                 (QStringList{u"1 http://www.amber.test/direct"_s, u"1 https://reviews.test/amber"_s,
                              u"1 https://stays.example/invite/velmor"_s, u"1 https://velmor.test"_s,
                              u"1 https://velmor.test"_s, u"1 https://velmor.test"_s, u"2 https://velmor.test"_s,
                              u"2 https://velmor.test"_s, u"2 https://velmor.test"_s}));

        // Each slot shows its picture from the photo server: the logo in both logo slots.
        QVERIFY(near(colourAt(invoice, 0, {15, 15}), PhotoServer::colourOf(u"logo.jpg"_s)));
        QVERIFY(near(colourAt(invoice, 1, {15, 15}), PhotoServer::colourOf(u"logo.jpg"_s)));
        const char *const photoFiles[] = {"photo1.jpg", "photo2.jpg", "photo3.jpg", "photo4.jpg", "photo5.jpg"};
        // Photos fill the grid row by row, three to a row: photo4.jpg is i = 3, so column 0 and
        // row 1, and photo5.jpg is i = 4, so column 1 and row 1.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(near(colourAt(invoice, 0, photoSlot(i % 3, i / 3)),
                          PhotoServer::colourOf(QLatin1String(photoFiles[i]))),
                     photoFiles[i]);
    }

    // A picture that cannot be had: the mailing's policy says so once and keeps the template's
    // pictures from there on; the preview's policy stops with the error.
    void pictureFailure_data()
    {
        // Both rows must end the same way: a file the server doesn't have and a file that arrives
        // but can't be read as a picture are one kind of failure to the export.
        QTest::addColumn<bool>("missing");
        QTest::newRow("missing on the server") << true;
        QTest::newRow("not a picture") << false;
    }
    void pictureFailure()
    {
        QFETCH(bool, missing);
        PhotoServer photos;
        (missing ? photos.missing : photos.broken) << QStringLiteral("photo3.jpg");
        auto a = app(photos.base());
        enterOrder(*a, {});
        InvoiceDocuments docs(a->ctx());
        docs.prepareData();

        QTemporaryDir out;
        try {
            // The error has to name the picture, and the loop of photos must stop before anything
            // reaches the user: no PDF is left in the folder and none is opened.
            docs.exportPdfs(InvoiceDocuments::PictureFailure::Throw, out.path());
            QFAIL("the export did not stop");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("photo3.jpg")), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(out.filePath(QStringLiteral("Invoice.pdf"))));
        QVERIFY(a->desktop.opened.isEmpty());

        // Forgets the requests of the first export, so that the count below belongs to the second
        // one alone. The same `docs` is used again without another prepareData(), so a stopped
        // export must leave the prepared data usable.
        photos.requests.clear();
        const QStringList paths = docs.exportPdfs(InvoiceDocuments::PictureFailure::WarnOnceAndContinue, out.path());
        QCOMPARE(a->dialogs.messages, QStringList{QStringLiteral("Please upload your photos !")});
        QCOMPARE(paths, QStringList{out.filePath(QStringLiteral("Invoice.pdf"))});
        QCOMPARE(photos.requests.size(), 4);   // logo, photos 1 to 3; nothing after the failure
        // Pictures fetched before the failure are kept: photo 2 is in its slot although photo 3
        // failed.
        QVERIFY(near(colourAt(paths.first(), 0, photoSlot(1, 0)), PhotoServer::colourOf(u"photo2.jpg"_s)));
        // The slots of photos 3, 4 and 5. Photos 4 and 5 could have been had but were never asked
        // for, so none of the three may show a picture from the server, and none may be blank.
        for (const QPointF &slot : {photoSlot(2, 0), photoSlot(0, 1), photoSlot(1, 1)}) {
            const QColor shown = colourAt(paths.first(), 0, slot);
            for (const char *file : {"photo3.jpg", "photo4.jpg", "photo5.jpg"})
                QVERIFY(!near(shown, PhotoServer::colourOf(QLatin1String(file))));
            QVERIFY(shown != QColor(Qt::white));   // the template's sample picture
        }
    }

    // With no photo server configured nothing is fetched and nothing fails.
    void noPhotoServer()
    {
        HttpClient http;
        int transfers = 0;
        // Counting transfers shows that no request is even begun, which an empty result alone
        // would not prove.
        connect(&http, &HttpClient::transferStarted, this, [&transfers] { ++transfers; });
        const SlotPictures none = SlotPictures::fetch(http, QString(), QStringLiteral("Hotel"), QStringLiteral("42"));
        QVERIFY(none.pictures.isEmpty() && none.failure.isEmpty());
        QCOMPARE(transfers, 0);

        auto a = app();
        enterOrder(*a, {});
        InvoiceDocuments docs(a->ctx());
        docs.prepareData();
        QTemporaryDir out;
        // Throw is the strict policy, so an export that passes under it shows that a missing photo
        // server doesn't count as a failed picture.
        const QStringList paths = docs.exportPdfs(InvoiceDocuments::PictureFailure::Throw, out.path());
        QCOMPARE(paths.size(), 1);
        QVERIFY(a->dialogs.messages.isEmpty());
        QVERIFY(colourAt(paths.first(), 0, photoSlot(0, 0)) != QColor(Qt::white));
    }

    // The built-in drawings are drawn once per program and put on each document's page from
    // there: in their slots, upright, in every document.
    void drawingsStandInTheirSlots()
    {
        auto a = app();
        enterOrder(*a, {});
        InvoiceDocuments docs(a->ctx());
        docs.prepareData();
        // The promotional picture (250 x 151 in its own units) fills the width of its slot at
        // (134, 142) mm, 66 mm wide, and is centred in its height.
        const auto promo = [](double x, double y) {
            // One unit is 66 / 250 = 0.264 mm, so the drawing is 39.864 mm high in a 40 mm slot
            // and starts 0.068 mm below its top. promo(50, 86) is then about (147.2, 164.8) mm.
            const double scale = 66.0 / 250;
            return QPointF(134 + x * scale, 142 + (40 - 151 * scale) / 2 + y * scale);
        };
        // The second export has to use the drawing kept from the first, so a drawing that was used
        // up or altered the first time would show here.
        for (int run = 0; run < 2; ++run) {
            QTemporaryDir out;
            const QString invoice = docs.exportPdfs(InvoiceDocuments::PictureFailure::Throw, out.path()).first();
            // The white handle above the orange bag, the dark ground below it.
            QVERIFY(near(colourAt(invoice, 0, promo(37, 53)), Qt::white));
            // The three places also prove that the picture is upright: 53 and 98 mirror each other
            // in a height of 151, so upside down the white handle and the dark ground would change
            // places.
            QVERIFY(near(colourAt(invoice, 0, promo(50, 86)), QColor(0xf6, 0x8d, 0x1f)));
            QVERIFY(near(colourAt(invoice, 0, promo(37, 98)), QColor(0x08, 0x30, 0x2d)));
        }
    }

    // The receipt's fixed parts come from the configuration file: texts, and pictures that
    // replace the built-in drawings; a picture file that cannot be read stops with its name.
    void configuredFixedParts()
    {
        QTemporaryDir dir;
        // One plain colour makes the picture easy to recognise wherever in its slot the page is
        // sampled.
        QImage red(300, 110, QImage::Format_RGB32);
        red.fill(QColor(200, 30, 30));
        const QString signature = dir.filePath(QStringLiteral("signature.png"));
        QVERIFY(red.save(signature));
        const QString conf = dir.filePath(QStringLiteral("velmor.conf"));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as UTF-8, with letters outside ASCII, so the test also covers how the
        // configuration file is decoded.
        file.write(QStringLiteral("[documents]\nseller_name=Rūta Pardavėja\nseller_certificate=VL-123456\n"
                                  "receipt_note=FR0508 forma patvirtinta Nr. 379\nsignature=%1\n")
                       .arg(signature)
                       .toUtf8());
        file.close();
        const Config loaded = Config::load({conf, true});
        // One key that the file sets and one that it leaves out: the latter must keep its default.
        QCOMPARE(loaded.documents.sellerCertificate, QStringLiteral("VL-123456"));
        QCOMPARE(loaded.documents.referralUrl, Config().documents.referralUrl);

        // The same configuration is used twice, the second time with the signature pointing to a
        // file that doesn't exist. Only the first round gets as far as reading the receipt.
        for (const bool readable : {true, false}) {
            TestApp a(QDate(2015, 8, 10), [&](Config &c) {
                c.documents = loaded.documents;
                if (!readable)
                    c.documents.signature = dir.filePath(QStringLiteral("missing.png"));
            });
            DocumentOrder order;
            // The receipt, which carries the configured texts and the signature, is made only for
            // such an order.
            order.operatorProperty = true;
            enterOrder(a, order);
            InvoiceDocuments docs(a.ctx());
            docs.prepareData();
            QTemporaryDir out;
            if (!readable) {
                try {
                    docs.exportPdfs(InvoiceDocuments::PictureFailure::Throw, out.path());
                    QFAIL("a missing picture file was passed over");
                } catch (const VelmorError &e) {
                    QVERIFY(e.message().contains(QStringLiteral("missing.png")));
                }
                continue;
            }
            const QString receipt = docs.exportPdfs(InvoiceDocuments::PictureFailure::Throw, out.path()).first();
            const QString text = pdfText(receipt, 1);
            for (const char *expected :
                 {"pavardė: Rūta Pardavėja", "Verslo liudijimo Nr.***: VL-123456", "FR0508 forma patvirtinta Nr. 379"})
                QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
            // A place in the signature's slot, given as the 10 mm margin plus the position inside
            // it: (47, 224.5) mm. The configured red there means that the built-in drawing was
            // replaced.
            QVERIFY(near(colourAt(receipt, 0, {10 + 37, 10 + 214.5}), QColor(200, 30, 30)));
        }
    }

    // The template goes to its file and is read from there; a damaged file is refused by name.
    void templateFiles()
    {
        QTemporaryDir dir;
        const QString path =
            DocumentTemplate::writeBuiltIn(QStringLiteral("INVOICE"), dir.path(), QStringLiteral("Invoice.fr3"));
        QCOMPARE(path, dir.filePath(QStringLiteral("Invoice.fr3")));
        // Reads back what writeBuiltIn() wrote, so the two must agree on the format. Paper size
        // and margins matter to this file as well: colourAt() and photoSlot() count on 210 x 297
        // mm and 10 mm.
        const DocumentTemplate invoice = DocumentTemplate::loadFile(path);
        QCOMPARE(invoice.pages.size(), 2);
        QCOMPARE(invoice.paper, QSizeF(210, 297));
        QCOMPARE(invoice.margins, QMarginsF(10, 10, 10, 10));
        QCOMPARE(DocumentTemplate::loadFile(
                     DocumentTemplate::writeBuiltIn(QStringLiteral("FR508"), dir.path(), QStringLiteral("FR508.fr3")))
                     .fontFamily,
                 QStringLiteral("Liberation Sans"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text is well-formed JSON with a format and a version; what can't be used is the
        // object type "circle". The error has to name both the file and that type, so that whoever
        // edited the template can find the place.
        file.write(
            R"({"format": "velmor-document-template", "version": 1, "pages": [{"objects": [{"type": "circle"}]}]})");
        file.close();
        try {
            DocumentTemplate::loadFile(path);
            QFAIL("a damaged template was loaded");
        } catch (const VelmorError &e) {
            QVERIFY(e.message().contains(path) && e.message().contains(QStringLiteral("circle")));
        }
    }
};

// tst_Documents has Q_OBJECT in a .cpp file, so the code moc generates for it has to be included
// here, after the class.
QTEST_MAIN(tst_Documents)
#include "tst_documents.moc"
