/*
 * Clicks the real Export button in a main window on a test database and reads the resulting .xls
 * back cell by cell through readWorkbook(). A test first adds its orders, then opens the order
 * list, then clicks; the sheet follows that list and the grid's visible columns, with a header row
 * above and a footer row below the orders. ExportFixture holds the window, the folder and the
 * helpers the tests share. Row numbers in the checks count from the header as 0, so the first
 * order is row 1.
 */
#include "tests/documents/MailServer.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "documents/DocumentButtons.h"
#include "orders/OrderGridView.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The main window on a fresh database, logged in as property 42 with two rooms, its document
// buttons writing into a folder of the test's own.
struct ExportFixture
{
    // The order of steps matters: hotel and rooms must exist before the room list is opened, or
    // the export could not turn room numbers into titles. The buttons are looked up in the
    // finished window and pointed to the temporary folder before a test can click them.
    ExportFixture()
    {
        Fixtures::addHotel(db(), {});
        doubleRoom = Fixtures::addRoom(db(), {.title = QStringLiteral("Double")});
        singleRoom = Fixtures::addRoom(db(), {.title = QStringLiteral("Single")});
        app.window->login().hid = QStringLiteral("42");
        app.window->showLoggedInLook();
        app.data->UniQuery20->openWith(QStringLiteral("select * from room where hotel_id = 42 order by room_id"));
        buttons = app.window->findChild<DocumentButtons *>();
        buttons->setFolder(folder.path());
    }

    Database &db() { return app.db.admin(); }
    // The dataset behind the order list. openList() refills it, and a test may open it directly
    // when it needs another order of rows.
    Dataset &orders() { return *app.data->UniQuery1; }
    QString file() const { return folder.filePath(QStringLiteral("export.xls")); }
    // `condition` is put in after the WHERE clause, so it has to begin with "and". Sorting by
    // check-in and then order_id gives each order a fixed row, which the checks rely on.
    void openList(const QString &condition = {})
    {
        orders().openWith(
            QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 %1 order by checkin, order_id").arg(condition));
    }
    // The captions of the visible columns from left to right, which is what the sheet's header row
    // must hold. It asks the grid at each call, so after a column is hidden the result is shorter.
    QStringList captions() const
    {
        QStringList out;
        for (int c = 0; c < OrderGridModel::ColumnCount; ++c)
            if (!app.window->orderGrid()->isColumnHidden(c))
                out << app.window->orderGrid()->gridModel().headerData(c, Qt::Horizontal).toString();
        return out;
    }

    TestApp app;
    QTemporaryDir folder;
    // Belongs to the window, which deletes it; the fixture only points to it.
    DocumentButtons *buttons = nullptr;
    qlonglong doubleRoom = 0;
    qlonglong singleRoom = 0;
};

// A row or column outside the sheet gives an empty object instead of a crash, also for the -1 of a
// caption that wasn't found. Its "type" is then an empty text, which differs from the "empty" that
// xlrd's reader reports for a blank cell.
QJsonObject at(const QJsonObject &book, int row, int column)
{
    return book.value(u"rows"_s).toArray().at(row).toArray().at(column).toObject();
}

// Goes through QVariant so that numbers turn into text too; QJsonValue::toString() would give an
// empty text for them.
QStringList rowTexts(const QJsonObject &book, int row)
{
    QStringList out;
    for (const QJsonValue &cell : book.value(u"rows"_s).toArray().at(row).toArray())
        out << cell.toObject().value(u"value"_s).toVariant().toString();
    return out;
}

}   // namespace

// "Export" writes the order list as the list shows it into export.xls, read back with xlrd.
class tst_Export : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The four buttons sit beside the command tiles in their look, inside the band and clear
    // of everything else on it.
    void documentButtons()
    {
        ExportFixture f;
        QWidget *band = f.app.window->toolbarBand();
        const QList<FlatButton *> buttons{f.buttons->invoiceButton(), f.buttons->approvalButton(),
                                          f.buttons->printButton(), f.buttons->exportButton()};
        // The caption of "Approval" ends in two blanks, while the accessible name read out to
        // users must come without them.
        QCOMPARE((QStringList{buttons[0]->text(), buttons[1]->text(), buttons[2]->text(), buttons[3]->text()}),
                 (QStringList{u"Invoice"_s, u"Approval  "_s, u"Print"_s, u"Export"_s}));
        QCOMPARE((QStringList{buttons[0]->accessibleName(), buttons[1]->accessibleName(), buttons[2]->accessibleName(),
                              buttons[3]->accessibleName()}),
                 (QStringList{u"Invoice"_s, u"Approval"_s, u"Print"_s, u"Export"_s}));
        // One of the command tiles serves as the model for font and colour.
        const auto *tile = band->findChild<FlatButton *>(QStringLiteral("cxButton65"));
        for (FlatButton *b : buttons) {
            // Checked first because geometry() is relative to the parent: the comparisons with the
            // band's rectangle and with its other children make sense only if the band is the
            // parent.
            QCOMPARE(b->parentWidget(), band);
            QVERIFY(band->rect().contains(b->geometry()));
            QCOMPARE(b->font(), tile->font());
            QCOMPARE(b->idleColor(), tile->idleColor());
            // Only direct children share the band's coordinates. isVisibleTo() leaves out widgets
            // that are hidden on purpose but still works if the window itself isn't on screen.
            for (QWidget *other : band->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (other != b && other->isVisibleTo(band))
                    QVERIFY2(!other->geometry().intersects(b->geometry()), qPrintable(other->objectName()));
        }
    }

    void exportWritesTheListAsShown()
    {
        ExportFixture f;
        // 8 characters times 800 are 6400, and letters such as "Ą" need two bytes per character,
        // so the text takes 12800 bytes. A record in an .xls file holds at most 8224, so the
        // comment must be split and joined again without loss.
        const QString comment = QStringLiteral("Ąžuolas ").repeated(800);   // longer than one record
        // Paid more than it costs, 200 against 150, so that the balance is negative.
        Fixtures::addOrder(f.db(),
                           {.roomId = f.doubleRoom,
                            .invoice = 7,
                            .checkin = {2015, 8, 1},
                            .checkout = {2015, 8, 4},
                            .name = QStringLiteral("Žydrūnė Čiurlionytė"),
                            .status = QStringLiteral("Complete"),
                            .price = 50,
                            .nights = 3,
                            .total = 150,
                            .prepay = 200,
                            .referral = QStringLiteral("Booking"),
                            .referralOrderId = QStringLiteral("B-1"),
                            .comment = comment,
                            .address = QStringLiteral("Vilnius"),
                            .staff = QStringLiteral("Ann"),
                            .rating = 9,
                            .cc = QStringLiteral("4111111111111111")});
        // A canceled order without rating or card, and with a total that isn't a whole number. It
        // still counts in the footer.
        Fixtures::addOrder(f.db(),
                           {.roomId = f.singleRoom,
                            .invoice = 8,
                            .checkin = {2015, 8, 2},
                            .checkout = {2015, 8, 3},
                            .name = QStringLiteral("Guest Two"),
                            .status = QStringLiteral("Canceled"),
                            .price = 99.5,
                            .nights = 1,
                            .total = 99.5,
                            .prepay = 0});
        // Total of 0 and a rating above what the stars can show: values at the edge that must come
        // out as numbers, not as blanks.
        Fixtures::addOrder(f.db(),
                           {.roomId = f.doubleRoom,
                            .invoice = 9,
                            .checkin = {2015, 8, 3},
                            .checkout = {2015, 8, 4},
                            .name = QStringLiteral("Guest Three"),
                            .total = 0,
                            .rating = 11,
                            .cc = QString(u""_s)});
        f.openList();

        f.buttons->exportButton()->click();
        QCOMPARE(f.app.dialogs.messages, QStringList{QStringLiteral("Export done !")});
        QCOMPARE(f.app.desktop.opened, QStringList{f.file()});
        // It lists guests: readable by its owner alone.
        QCOMPARE(QFile::permissions(f.file()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QJsonObject book = readWorkbook(f.file());
        QVERIFY2(!book.contains(u"error"_s), qPrintable(book.value(u"error"_s).toString()));
        // One header row, three orders and one footer row.
        QCOMPARE(book.value(u"rows"_s).toArray().size(), 1 + 3 + 1);

        const QStringList captions = f.captions();
        // No column is hidden yet, so a caption's place in the list equals its column number in
        // the grid model. The lookups by caption and by OrderGridModel constant below can be mixed
        // only because of that.
        QCOMPARE(captions.size(), int(OrderGridModel::ColumnCount));
        QCOMPARE(rowTexts(book, 0), captions);
        auto cell = [&](int row, const char *caption) {
            return at(book, row, captions.indexOf(QLatin1String(caption)));
        };
        auto status = [&](int row) { return at(book, row, OrderGridModel::StatusColumn); };

        QCOMPARE(cell(1, "Customer").value(u"value"_s).toString(), QStringLiteral("Žydrūnė Čiurlionytė"));
        QCOMPARE(cell(1, "Comment").value(u"value"_s).toString(), comment);
        const struct
        {
            const char *caption;
            double value;
        } numbers[] = {{"Rating", 9}, {"Price", 50},    {"Nights", 3},    {"Total", 150},
                       {"Paid", 200}, {"Balance", -50}, {"Invoice Nr", 7}};
        // The type is checked besides the value, because a number stored as text would look right
        // but couldn't be added up in a spreadsheet. The balance is 150 - 200 = -50.
        for (const auto &n : numbers) {
            QCOMPARE(cell(1, n.caption).value(u"type"_s).toString(), QStringLiteral("number"));
            QCOMPARE(cell(1, n.caption).value(u"value"_s).toDouble(), n.value);
        }
        // Dates too must be real date cells, which xlrd tells from plain numbers by the cell's
        // format.
        for (const auto &[caption, day] : {std::pair{"Check-In", 1}, std::pair{"Check-Out", 4}}) {
            QCOMPARE(cell(1, caption).value(u"type"_s).toString(), QStringLiteral("date"));
            QCOMPARE(cell(1, caption).value(u"date"_s).toVariant().toList(), (QVariantList{2015, 8, day}));
        }
        QCOMPARE(cell(1, "ID").value(u"type"_s).toString(), QStringLiteral("text"));
        QCOMPARE(cell(1, "Room").value(u"value"_s).toString(), QStringLiteral("Double"));
        QCOMPARE(cell(2, "Room").value(u"value"_s).toString(), QStringLiteral("Single"));
        // The card: whether one is given, never its number.
        QCOMPARE(cell(1, "CC").value(u"value"_s).toString(), QStringLiteral("Yes"));
        QCOMPARE(cell(2, "CC").value(u"value"_s).toString(), QStringLiteral("No"));
        QCOMPARE(cell(3, "CC").value(u"value"_s).toString(), QStringLiteral("No"));
        // Searches the raw file as well, since a card number could be stored somewhere that no
        // cell shows.
        QFile raw(f.file());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(!bytes.contains("4111111111111111"));
        // The same 16 digits as two-byte characters, hence 32 bytes; text in an .xls file may be
        // stored with one or two bytes per character.
        QVERIFY(!bytes.contains(
            QByteArray(reinterpret_cast<const char *>(QStringLiteral("4111111111111111").utf16()), 32)));
        // The rating as its number, also outside the range of the stars; none is blank.
        QCOMPARE(cell(2, "Rating").value(u"type"_s).toString(), QStringLiteral("empty"));
        QCOMPARE(cell(3, "Rating").value(u"value"_s).toDouble(), 11.0);
        QCOMPARE(status(1).value(u"value"_s).toString(), QStringLiteral("Complete"));
        QCOMPARE(status(2).value(u"value"_s).toString(), QStringLiteral("Canceled"));
        QCOMPARE(cell(3, "Balance").value(u"value"_s).toDouble(), 0.0);

        // The footer: the count under "Customer", the sums under "Total" and "Paid", shown whole.
        QCOMPARE(cell(4, "Customer").value(u"value"_s).toDouble(), 3.0);
        // 150 + 99.5 + 0 = 249.5. The format "0" checked below only rounds what is displayed; the
        // cell keeps the exact sum.
        QCOMPARE(cell(4, "Total").value(u"value"_s).toDouble(), 249.5);
        QCOMPARE(cell(4, "Paid").value(u"value"_s).toDouble(), 200.0);
        QCOMPARE(cell(4, "Total").value(u"format"_s).toString(), QStringLiteral("0"));
        // Columns without a sum stay blank in the footer.
        QCOMPARE(cell(4, "Price").value(u"type"_s).toString(), QStringLiteral("empty"));

        // Another date window and a hidden column: the second export replaces the file.
        f.app.window->orderGrid()->setColumnHidden(OrderGridModel::Comment, true);
        // The first order, of 1 August, drops out and two remain, so the footer moves up from row
        // 4 to row 3. The rows are read with at() and column 0, because `cell` is bound to the
        // first workbook and its captions.
        f.openList(QStringLiteral("and checkin >= '2015-08-02'"));
        f.buttons->exportButton()->click();
        // The recorder keeps earlier messages, so the list now holds one from each export.
        QCOMPARE(f.app.dialogs.messages,
                 (QStringList{QStringLiteral("Export done !"), QStringLiteral("Export done !")}));
        const QJsonObject second = readWorkbook(f.file());
        QCOMPARE(rowTexts(second, 0), f.captions());
        QVERIFY(!f.captions().contains(QStringLiteral("Comment")));
        QCOMPARE(second.value(u"rows"_s).toArray().size(), 1 + 2 + 1);
        QCOMPARE(at(second, 1, 0).value(u"value"_s).toString(), QStringLiteral("Guest Two"));
        QCOMPARE(at(second, 3, 0).value(u"value"_s).toDouble(), 2.0);
    }

    void failedWriteOpensNothing()
    {
        ExportFixture f;
        Fixtures::addOrder(f.db(), {.roomId = f.doubleRoom});
        f.openList();
        // A folder can't be replaced by a file, which makes the write fail on any system without
        // touching permissions.
        QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("export.xls")));   // the name is taken by a folder
        f.buttons->exportButton()->click();
        // One message to the user with the file's name, one row in the errors table, and no
        // attempt to open a file that was never written.
        QCOMPARE(f.app.dialogs.messages.size(), 1);
        QVERIFY2(f.app.dialogs.messages.first().contains(QStringLiteral("export.xls")),
                 qPrintable(f.app.dialogs.messages.first()));
        QVERIFY(f.app.desktop.opened.isEmpty());
        QCOMPARE(
            f.app.db.scalar(QStringLiteral("select count(*) from errors where exception like '%export.xls%'")).toInt(),
            1);
        // Lists files only, so the folder named export.xls doesn't count; a leftover temporary
        // file would.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList());   // nothing half-written is left
    }

    void twentyThousandOrders()
    {
        ExportFixture f;
        // The query below counts to 20000 by recursion, so the limit must allow that many steps.
        // The setting holds for this connection only, hence both statements go through the same
        // one.
        f.app.db.exec(QStringLiteral("SET SESSION max_recursive_iterations = 20000"));
        // The values follow from seq, so they can be worked out: seq 1 gives a price of 41, 2
        // nights, a total of 82, 10 paid and a stay from 2 to 4 January 2015. The other % signs
        // are followed by a blank, so arg() fills in %1 alone.
        f.app.db.exec(
            QStringLiteral(
                "INSERT INTO orders (invoice, hotel_id, room_id, checkin, checkout, name, price, nights, total, "
                "prepay, status) "
                "SELECT seq, 42, %1, '2015-01-01' + INTERVAL (seq % 700) DAY, '2015-01-03' + INTERVAL (seq % 700) DAY, "
                "CONCAT('Gäst ', seq), 40 + seq % 9, 2, 80 + 2 * (seq % 9), seq % 5 * 10, 'New' "
                "FROM (WITH RECURSIVE s(seq) AS (SELECT 1 UNION ALL SELECT seq + 1 FROM s WHERE seq < 20000) "
                "SELECT seq FROM s) AS numbers")
                .arg(f.doubleRoom));
        // Sorted by invoice and not through openList(): check-in dates repeat after 700 orders,
        // while the invoice number equals seq and puts "Gäst 1" in row 1 and "Gäst 20000" in row
        // 20000.
        f.orders().openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 order by invoice"));
        QCOMPARE(f.orders().recordCount(), 20000);

        f.buttons->exportButton()->click();
        QCOMPARE(f.app.dialogs.messages, QStringList{QStringLiteral("Export done !")});
        const QJsonObject book = readWorkbook(f.file());
        QVERIFY2(!book.contains(u"error"_s), qPrintable(book.value(u"error"_s).toString()));
        const QJsonArray rows = book.value(u"rows"_s).toArray();
        // 20000 orders plus the header and the footer.
        QCOMPARE(rows.size(), 20002);
        // Every name survives the shared string table's record boundaries.
        for (int r = 1; r <= 20000; ++r)
            QCOMPARE(rows.at(r).toArray().at(0).toObject().value(u"value"_s).toString(),
                     QStringLiteral("Gäst %1").arg(r));
        // Row 20000 is the last order, so its date shows that the cell formats reach down to the
        // end; row 20001 is the footer.
        QCOMPARE(at(book, 20000, OrderGridModel::CheckIn).value(u"type"_s).toString(), QStringLiteral("date"));
        QCOMPARE(at(book, 20001, OrderGridModel::Customer).value(u"value"_s).toDouble(), 20000.0);
        // Checked against the database's own sum. For these orders it is 20000 x 80 plus twice the
        // sum of seq % 9, which is 79995, so 1759990; the sum paid is 4000 rounds of 100, so
        // 400000.
        QCOMPARE(at(book, 20001, OrderGridModel::Total).value(u"value"_s).toDouble(),
                 f.app.db.scalar(QStringLiteral("select sum(total) from orders")).toDouble());
        QCOMPARE(at(book, 20001, OrderGridModel::Paid).value(u"value"_s).toDouble(),
                 f.app.db.scalar(QStringLiteral("select sum(prepay) from orders")).toDouble());
    }
};

// As the test class stands in this .cpp file, the code moc generates for it is included below.
QTEST_MAIN(tst_Export)
#include "tst_export.moc"
