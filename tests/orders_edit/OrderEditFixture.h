#pragma once

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "orders/OrderCommands.h"
#include "orders/OrderMailing.h"
#include "orders/OrderTiles.h"
#include "orders/TOrderInfo.h"
#include "orders/TOrderInfoBoxes.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QtTest>

#include <memory>

// Records which mail the SAVE tile asked for.
class RecordingMailing final : public OrderMailing
{
public:
    void sendApproval() override { sent << QStringLiteral("approval"); }
    void sendInvoice() override { sent << QStringLiteral("invoice"); }
    QStringList sent;
};

// The main window on a fresh database, logged in as property 42 with two rooms and two extras,
// the order list open on all of the property's orders in check-in order.
struct OrderEditFixture
{
    static QString listStatement()
    {
        return QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 order by checkin, order_id");
    }

    OrderEditFixture()
    {
        Database &db = app.db.admin();
        Fixtures::addHotel(db, {});
        double1 = Fixtures::addRoom(db, {.title = QStringLiteral("Double"), .priceDay = 45.5});
        single = Fixtures::addRoom(db, {.title = QStringLiteral("Single"), .priceDay = 44.5});
        db.execute(
            QStringLiteral("insert into additional_service (hotel_id, title, price) values (42, 'Breakfast', 7.5), "
                           "(42, 'Parking', 12)"));
        login().hid = QStringLiteral("42");
        app.window->showLoggedInLook();   // the toolbar band is enabled from login on
        data().UniQuery20->openWith(QStringLiteral("select * from room where hotel_id = 42 order by room_id"));
        data().UniQuery11->openWith(QStringLiteral("select * from additional_service where hotel_id = 42 order by 1"));

        commands = app.window->findChild<OrderCommands *>();
        if (!commands) {
            commands = new OrderCommands(app.ctx(), app.window.get());
            new OrderTiles(*commands, app.ctx().errors, app.window->toolbarBand());
        }
        editor = app.window->findChild<TOrderInfo *>();
        if (!editor) {
            editor = new TOrderInfo(app.ctx(), *commands, app.window.get());
            QObject::connect(commands, &OrderCommands::editorRequested, editor, &TOrderInfo::showEditor);
        }
        editor->setMailing(&mailing);
    }

    TDataModule &data() { return *app.data; }
    LoginState &login() { return app.window->login(); }
    Dataset &orders() { return *app.data->UniQuery1; }
    Database &db() { return app.db.admin(); }
    void openList() { orders().openWith(listStatement()); }

    FlatButton *tile(const char *name)
    {
        return app.window->toolbarBand()->findChild<FlatButton *>(QLatin1String(name));
    }
    template<class T = QWidget>
    T *box(const char *name)
    {
        return editor->findChild<T *>(QLatin1String(name));
    }

    // The list on the order, shown in the editor the way a double click in the list does it.
    void openOrder(qlonglong orderId)
    {
        openList();
        orders().setCurrentRow(orders().findRow(QStringLiteral("order_id"), orderId));
        login().oid = QString::number(orderId);
        editor->showEditor();
    }

    // Typing into a box and pressing Enter, as the user does.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void type(const char *boxName, const QString &text)
    {
        if (auto *date = box<DateBox>(boxName))
            type(date->lineEdit(), text);
        else if (auto *combo = box<QComboBox>(boxName); combo && combo->isEditable())
            type(combo->lineEdit(), text);
        else
            type(box<QLineEdit>(boxName), text);
    }

    // Opens the "Type:" list, moves to the room and takes it with Enter.
    void chooseRoom(qlonglong roomId)
    {
        auto *list = box<ListBox>("TypeBox");
        list->showPopup();
        const int row = data().UniQuery20->findRow(QStringLiteral("room_id"), roomId);
        QAbstractItemView *view = list->view();
        view->setCurrentIndex(view->model()->index(row, list->modelColumn()));
        QTest::keyClick(view, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    TestApp app;
    qlonglong double1 = 0;
    qlonglong single = 0;
    OrderCommands *commands = nullptr;
    TOrderInfo *editor = nullptr;
    RecordingMailing mailing;
};
