/*
 * Checks the order grid on three levels: cell painters drawing into an in-memory image, static
 * text functions of the model, and a complete logged-in window over a test database. The painter
 * tests compare whole images, so a wrong background, picture or position fails alike. The window
 * tests insert orders first, load them into UniQuery1 with openOrders, and then read the grid
 * model, the footer or the dataset's current row. Mouse and key events sent to the view must move
 * the dataset's cursor, and moving that cursor must move the view.
 */
#include "data/AppContext.h"
#include "data/Dataset.h"
#include "orders/OrderCellPainters.h"
#include "orders/OrderGridModel.h"
#include "orders/OrderGridView.h"
#include "platform/Colors.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// How the order list is drawn: the pictures of the drawn cells, the worked-out texts, the
// footer, and a grid whose focused row is always the list's current row.
class tst_OrderGrid : public QObject
{
    Q_OBJECT

    static std::unique_ptr<TestApp> loggedIn()
    {
        // The property id 42 appears three times and has to agree: in the hotel added here, in the
        // login, and in the statement of openOrders. The model testers below belong to the window,
        // so they watch both models until it is destroyed and turn a broken model signal into a
        // test failure.
        auto app = std::make_unique<TestApp>(QDate(2015, 8, 10));
        Fixtures::addHotel(app->db.admin(), {42});
        app->window->login().hid = QStringLiteral("42");
        app->window->showLoggedInLook();
        // The grid's model and the orders under it stay consistent through every change.
        for (QAbstractItemModel *m : {static_cast<QAbstractItemModel *>(&app->window->orderGrid()->gridModel()),
                                      static_cast<QAbstractItemModel *>(app->data->UniQuery1)})
            new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, app->window.get());
        return app;
    }
    static void openOrders(TestApp &app)
    {
        // Sorting by invoice fixes the row numbers the tests rely on: the order with the lowest
        // invoice is row 0, whatever the order of insertion.
        app.data->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 order by invoice"));
    }
    static QPoint centreOf(OrderGridView &grid, int row)
    {
        // visualRect answers in viewport coordinates, so the callers send their mouse events to
        // grid.viewport() and not to the grid itself.
        return grid.visualRect(grid.model()->index(row, OrderGridModel::Customer)).center();
    }
    // A double click as a mouse makes it: a click, then the second press.
    static void doubleClick(OrderGridView &grid, int row)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(grid, row));
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centreOf(grid, row));
    }
    // What a drawn cell must look like: the background, and a picture at its place.
    static QImage expected(const QSize &size, const QColor &background, const ImageList &pictures, int picture,
                           const QPoint &at)
    {
        // The format matches the images the painters draw into, because two QImages of different
        // formats do not compare as equal.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter p(&image);
        // An index of -1 means no picture; callers pass it when the cell must show nothing but its
        // background.
        pictures.draw(p, at, picture);
        return image;
    }

private Q_SLOTS:
    void picturesFollowTheValues_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("picture");
        // The values sit on both sides of each step: 8 to 10 give picture 2, 4 to 7 picture 1, 0
        // to 3 picture 0. Values just outside the scale, 11 and -1, and an empty value give none,
        // so an unrated order is not drawn like one rated 0.
        QTest::newRow("rating 10") << u"rating"_s << QVariant(10) << 2;
        QTest::newRow("rating 9") << u"rating"_s << QVariant(9) << 2;
        QTest::newRow("rating 8") << u"rating"_s << QVariant(8) << 2;
        QTest::newRow("rating 7") << u"rating"_s << QVariant(7) << 1;
        QTest::newRow("rating 4") << u"rating"_s << QVariant(4) << 1;
        QTest::newRow("rating 3") << u"rating"_s << QVariant(3) << 0;
        QTest::newRow("rating 0") << u"rating"_s << QVariant(0) << 0;
        QTest::newRow("rating 11") << u"rating"_s << QVariant(11) << -1;
        QTest::newRow("rating -1") << u"rating"_s << QVariant(-1) << -1;
        QTest::newRow("rating empty") << u"rating"_s << QVariant() << -1;
        // Null and empty text count the same, as no card; a text with a number in it gives the
        // other picture.
        QTest::newRow("card null") << u"card"_s << QVariant() << 4;
        QTest::newRow("card empty text") << u"card"_s << QVariant(QString()) << 4;
        QTest::newRow("card number") << u"card"_s << QVariant(QStringLiteral("4111111111111111")) << 3;
        // The status is compared as a whole word: Completed starts with Complete but gets no
        // picture.
        QTest::newRow("status Complete") << u"status"_s << QVariant(QStringLiteral("Complete")) << 5;
        QTest::newRow("status Completed") << u"status"_s << QVariant(QStringLiteral("Completed")) << -1;
        QTest::newRow("status New") << u"status"_s << QVariant(QStringLiteral("New")) << -1;
    }
    void picturesFollowTheValues()
    {
        QFETCH(QString, cell);
        QFETCH(QVariant, value);
        QFETCH(int, picture);
        ImageList pictures;
        // The table above refers to pictures 0 to 5, so a list of another length would make its
        // numbers meaningless.
        QCOMPARE(pictures.count(), 6);
        const QRect rect(0, 0, 61, 60);
        QImage drawn(rect.size(), QImage::Format_ARGB32_Premultiplied);
        // Black is a colour the cell must not show: if a painter left part of the rectangle
        // uncovered, black pixels would remain and the comparison below would fail.
        drawn.fill(Qt::black);
        QPainter p(&drawn);
        QPoint at;
        if (cell == QLatin1String("rating")) {
            // The rating and card painters are checked twice, first for the index they choose and
            // then for what they draw. The status cell is checked through its drawing alone.
            QCOMPARE(RatingCellPainter::pictureFor(value), picture);
            RatingCellPainter(pictures).paint(p, rect, Colors::peach, value);
            // The place of the picture is fixed per column: left offsets of 9, 16 and 1, each with
            // a top offset of 9. They are measured from the cell's corner, not centred; centring
            // 32 pixels in a width of 61 would give about 14.
            at = QPoint(9, 9);
        } else if (cell == QLatin1String("card")) {
            QCOMPARE(CardCellPainter::pictureFor(value), picture);
            CardCellPainter(pictures).paint(p, rect, Colors::peach, value);
            at = QPoint(16, 9);
        } else {
            StatusCellPainter(pictures).paint(p, rect, Colors::peach, value.toString());
            at = QPoint(1, 9);
        }
        // The painter is ended before the image is read, so the comparison sees finished drawing
        // and no painter is still active on it.
        p.end();
        QCOMPARE(drawn, expected(rect.size(), Colors::peach, pictures, picture, at));
    }

    void picturesAreDistinctAndTransparent()
    {
        ImageList pictures;
        for (int i = 0; i < pictures.count(); ++i) {
            const QImage a = pictures.picture(i).toImage();
            QCOMPARE(a.size(), QSize(32, 32));
            // A fully transparent corner pixel shows that the cell's background comes through
            // around the picture, which rows of different colours depend on.
            QVERIFY2(a.hasAlphaChannel() && qAlpha(a.pixel(0, 0)) == 0, qPrintable(QString::number(i)));
            // Comparing each picture only with the earlier ones covers every pair once and never
            // compares a picture with itself.
            for (int j = 0; j < i; ++j)
                QVERIFY(a != pictures.picture(j).toImage());
        }
    }

    void blockedStatusStaysDarkRedWhenSelected_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("block");
        QTest::newRow("Canceled") << u"Canceled"_s << true;
        QTest::newRow("Declined") << u"Declined"_s << true;
        QTest::newRow("No_show") << u"No_show"_s << true;
        QTest::newRow("Approved") << u"Approved"_s << false;
    }
    void blockedStatusStaysDarkRedWhenSelected()
    {
        QFETCH(QString, status);
        QFETCH(bool, block);
        ImageList pictures;
        // Orange is the background handed to the painter. A Block status must replace it with dark
        // red over the whole cell, while Approved leaves it as given; none of the four statuses
        // draws a picture.
        QCOMPARE(StatusCellPainter::lookFor(status) == StatusCellPainter::Look::Block, block);
        QImage drawn(32, 60, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&drawn);
        StatusCellPainter(pictures).paint(p, drawn.rect(), Colors::orange, status);
        p.end();
        QCOMPARE(drawn, expected(drawn.size(), block ? Colors::darkRed : Colors::orange, pictures, -1, {}));
    }

    void balanceIsTotalMinusPaid_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QVariant>("paid");
        QTest::addColumn<QString>("text");
        QTest::newRow("overpaid") << QVariant(150.0) << QVariant(200.0) << u"-50"_s;
        QTest::newRow("owing") << QVariant(150.0) << QVariant(20.0) << u"130"_s;
        QTest::newRow("fraction") << QVariant(100.5) << QVariant(88.0) << u"12.5"_s;
        // In binary floating point 0.3 - 0.1 is 0.19999999999999998, so the text has to be rounded
        // before it is shown.
        QTest::newRow("no float noise") << QVariant(0.3) << QVariant(0.1) << u"0.2"_s;
        // An empty amount on either side empties the balance; it is not taken as zero, which would
        // give -20 here and 150 in the next row.
        QTest::newRow("total empty") << QVariant() << QVariant(20.0) << u""_s;
        QTest::newRow("paid empty") << QVariant(150.0) << QVariant() << u""_s;
        // When an amount cannot be read as a number, the third argument of balanceText comes back
        // unchanged.
        QTest::newRow("unreadable") << QVariant(QStringLiteral("x")) << QVariant(1.0) << u"as given"_s;
    }
    void balanceIsTotalMinusPaid()
    {
        QFETCH(QVariant, total);
        QFETCH(QVariant, paid);
        QFETCH(QString, text);
        QCOMPARE(OrderGridModel::balanceText(total, paid, QStringLiteral("as given")), text);
    }

    void wholeNumbersRound_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Halves round away from zero, so 10.5 gives 11 and -2.5 gives -3. A small negative such
        // as -0.4 must read 0, without a minus sign.
        QTest::newRow("down") << 150.4 << u"150"_s;
        QTest::newRow("half up") << 10.5 << u"11"_s;
        QTest::newRow("negative") << -0.4 << u"0"_s;
        QTest::newRow("negative half") << -2.5 << u"-3"_s;
    }
    void wholeNumbersRound()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(OrderGridModel::wholeNumber(value), text);
    }

    void cellsShowTheirColumns()
    {
        auto app = loggedIn();
        Database &db = app->db.admin();
        // The first order points to this room, the second to id 999, which matches no room, so one
        // test covers both a found and a missing title.
        const qlonglong suite = Fixtures::addRoom(db, {.title = QStringLiteral("Suite")});
        Fixtures::addOrder(db,
                           {.roomId = suite,
                            .invoice = 1,
                            .checkin = {2015, 8, 1},
                            .checkout = {2015, 8, 4},
                            .name = QStringLiteral("Anna"),
                            .price = 50,
                            .nights = 3,
                            .total = 150,
                            .prepay = 200,
                            .referral = QStringLiteral("Booking")});
        Fixtures::addOrder(
            db, {.roomId = 999, .invoice = 2, .name = QStringLiteral("Bob"), .total = 100.4, .prepay = 10.5});
        // The Room column takes its title from this second dataset, so the rooms have to be loaded
        // before the texts are read.
        app->data->UniQuery20->openWith(QStringLiteral("SELECT * FROM room where hotel_id = 42"));
        openOrders(*app);
        OrderGridView &grid = *app->window->orderGrid();
        const OrderGridModel &m = grid.gridModel();

        QStringList captions;
        for (int c = 0; c < m.columnCount(); ++c)
            captions << m.headerData(c, Qt::Horizontal).toString();
        // The captions are compared in column order, so inserting or moving a column means
        // changing this list too. The last column has an empty caption.
        QCOMPARE(captions,
                 (QStringList{u"Customer"_s, u"Rating"_s, u"CC"_s, u"Check-In"_s, u"Check-Out"_s, u"Price"_s,
                              u"Nights"_s, u"Total"_s, u"Paid"_s, u"Balance"_s, u"Room"_s, u"Address"_s, u"Comment"_s,
                              u"Referral"_s, u"ID"_s, u"Staff"_s, u"Invoice Nr"_s, u""_s}));
        QCOMPARE(m.headerData(OrderGridModel::Referral, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Customer refferer"));

        auto text = [&m](int row, int column) { return m.index(row, column).data().toString(); };
        // Dates read month first, then day: the check-in of 1 August 2015 is 08.01 and the
        // check-out of 4 August is 08.04.
        QCOMPARE(text(0, OrderGridModel::CheckIn), QStringLiteral("08.01"));
        QCOMPARE(text(0, OrderGridModel::CheckOut), QStringLiteral("08.04"));
        QCOMPARE(text(0, OrderGridModel::Balance), QStringLiteral("-50"));
        QCOMPARE(text(0, OrderGridModel::Room), QStringLiteral("Suite"));
        QCOMPARE(text(1, OrderGridModel::Room), QString());     // a room the property no longer has
        QCOMPARE(text(0, OrderGridModel::Rating), QString());   // drawn, never written
        QCOMPARE(text(0, OrderGridModel::InvoiceNr), QStringLiteral("1"));
        QCOMPARE(m.index(0, OrderGridModel::Customer).data(Qt::FontRole).value<QFont>().bold(), true);
        QCOMPARE(m.index(0, OrderGridModel::Address).data(Qt::FontRole).value<QFont>().pixelSize(), 13);
        QCOMPARE(m.index(0, OrderGridModel::Price).data(Qt::FontRole).value<QFont>().pixelSize(), 15);
        QCOMPARE(m.rowColor(0), Colors::peach);
        QVERIFY(m.rowColor(1) != Colors::peach);

        // A renamed room type shows at once.
        app->data->UniQuery20->setText(QStringLiteral("title"), QStringLiteral("Royal suite"));
        QCOMPARE(text(0, OrderGridModel::Room), QStringLiteral("Royal suite"));

        // The Customer footer counts rows. The sums are rounded to whole numbers: 150 + 100.4 =
        // 250.4 gives 250, and 200 + 10.5 = 210.5 gives 211. Price has no sum.
        QCOMPARE(grid.footer().text(OrderGridModel::Customer), QStringLiteral("2"));
        QCOMPARE(grid.footer().text(OrderGridModel::Total), QStringLiteral("250"));
        QCOMPARE(grid.footer().text(OrderGridModel::Paid), QStringLiteral("211"));
        QCOMPARE(grid.footer().text(OrderGridModel::Price), QString());
        // The edit lands on the current row, which is row 0 after opening: its 200 becomes 150,
        // and 150 + 10.5 = 160.5 rounds to 161.
        app->data->UniQuery1->setValue(QStringLiteral("prepay"), 150);   // the footer follows edits
        QCOMPARE(grid.footer().text(OrderGridModel::Paid), QStringLiteral("161"));
    }

    void gridLayout()
    {
        auto app = loggedIn();
        app->window->show();
        // The column widths are measured against the viewport, so the window has to be on screen
        // and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        OrderGridView &grid = *app->window->orderGrid();
        QCOMPARE(grid.objectName(), QStringLiteral("cxGrid1DBTableView1"));
        QCOMPARE(grid.horizontalHeader()->height(), 40);
        QCOMPARE(grid.verticalHeader()->defaultSectionSize(), 60);
        QVERIFY(!grid.showGrid());
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        int sum = 0;
        for (int c = 0; c < OrderGridModel::ColumnCount; ++c)
            sum += grid.horizontalHeader()->sectionSize(c);
        // The columns fill the viewport exactly, leaving neither a strip at the right nor a need
        // to scroll sideways.
        QCOMPARE(sum, grid.viewport()->width());
        const double share = double(grid.horizontalHeader()->sectionSize(OrderGridModel::Comment))
            / grid.horizontalHeader()->sectionSize(OrderGridModel::Price);
        // Comment and Price share the width as 135 to 42, about 3.21. Section widths are whole
        // pixels, so the measured ratio may differ a little and gets a tolerance of 0.1.
        QVERIFY2(qAbs(share - 135.0 / 42.0) < 0.1, qPrintable(QString::number(share)));
    }

    void gridFollowsTheListAndTheListFollowsTheGrid()
    {
        auto app = loggedIn();
        for (int i = 1; i <= 3; ++i)
            Fixtures::addOrder(app->db.admin(), {.invoice = i, .name = QStringLiteral("Guest %1").arg(i)});
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        openOrders(*app);
        Dataset &orders = *app->data->UniQuery1;
        OrderGridView &grid = *app->window->orderGrid();

        // The first steps alternate the direction: a click moves the dataset to row 2, the dataset
        // moves the grid to row 0, and the Down key starts from there and moves the dataset to row
        // 1.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(grid, 2));
        QCOMPARE(orders.currentRow(), 2);
        orders.setCurrentRow(0);
        QCOMPARE(grid.currentIndex().row(), 0);
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(orders.currentRow(), 1);

        // Leaving a row that cannot be posted: the error is shown and the focus stays.
        orders.setText(QStringLiteral("status"), QString());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(grid, 2));
        QCOMPARE(app->dialogs.messages, QStringList{u"Field 'status' must have a value"_s});
        QCOMPARE(orders.currentRow(), 1);
        QCOMPARE(grid.currentIndex().row(), 1);
        // Current index and selection are separate states in a Qt view, so the refused click must
        // leave both on row 1, with no second row selected.
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid.selectionModel()->selectedRows().first().row(), 1);
        // The keyboard is a second way out of the row and must be refused in the same way, with a
        // second message.
        QTest::keyClick(&grid, Qt::Key_Up);
        QCOMPARE(app->dialogs.messages.size(), 2);
        QCOMPARE(grid.currentIndex().row(), 1);
        // Each refused move also writes one row to the errors table, so the click and the key
        // together make two.
        QCOMPARE(app->db.scalar(QStringLiteral("select count(*) from errors")).toInt(), 2);
    }

    void doubleClickOpensTheRowsOrder()
    {
        auto app = loggedIn();
        Fixtures::addOrder(app->db.admin(), {.invoice = 1});
        const qlonglong second = Fixtures::addOrder(app->db.admin(), {.invoice = 2});
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        openOrders(*app);
        OrderGridView &grid = *app->window->orderGrid();
        QSignalSpy opened(&grid, &OrderGridView::openOrderRequested);

        doubleClick(grid, 1);
        // The double click contains a single click as well, and the two together must ask for the
        // order just once.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(app->window->login().oid, QString::number(second));

        // A new row that was never saved opens with an empty id.
        app->data->UniQuery1->append();
        app->data->UniQuery1->setText(QStringLiteral("name"), QStringLiteral("Copy"));
        // append puts the new row after rows 0 and 1 and makes it current, in the dataset and in
        // the grid.
        QCOMPARE(grid.currentIndex().row(), 2);
        doubleClick(grid, 2);
        QCOMPARE(opened.size(), 2);
        // The id of the previously opened order must be overwritten with an empty one; left in
        // place, it would make the new row open another order.
        QCOMPARE(app->window->login().oid, QString());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it; without that the meta-object is undefined when linking.
QTEST_MAIN(tst_OrderGrid)
#include "tst_ordergrid.moc"
