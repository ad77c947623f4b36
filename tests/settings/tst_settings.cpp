/*
 * Drives the application's Settings tab through clicks, keys and grid edits, then compares
 * widgets, datasets and database rows with the expected result. A test calls app() for a fresh
 * TestApp with two hotels, adds the rows it needs and logs in through loginForSettings(), after
 * which the side buttons switch between the pages. SQL run through a.db after the login plays
 * another client working on the same tables. Messages do not block the run: they collect in
 * a.dialogs, so a test can check that one appeared or that a refused Save stayed silent. cleanup()
 * destroys the application before the next test.
 */
#include "SettingsFixture.h"

#include "data/SessionEvents.h"
#include "integrations/ChannelActions.h"
#include "settings/ChannelManagerPage.h"
#include "settings/DatasetGrid.h"
#include "settings/GoogleContactsPage.h"
#include "settings/GridPage.h"
#include "settings/PhotosPage.h"
#include "tests/support/Fixtures.h"
#include "ui/FlatButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The operator's hotel id. app() puts it in the configuration by default and adds a hotel row for
// it, so a login as this property differs from one as hotel 42.
constexpr int kOperator = 100001;

// Finds a tool button by its object name. Several pages have a SaveButton, so the search starts at
// the page and not at the window. In debug builds the assertion stops at a wrong name, before a
// click through a null pointer.
QToolButton *tool(QWidget *page, const char *name)
{
    auto *b = page->findChild<QToolButton *>(QLatin1String(name));
    Q_ASSERT(b);
    return b;
}

// Types into an entry control as a user would: everything selected, then the keys.
void typeInto(QWidget *control, const QString &text)
{
    // With the old text selected, the first key replaces it; otherwise the keys would go in at the
    // cursor. An empty text sends no keys at all, so this helper cannot clear a field.
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->selectAll();
    QTest::keyClicks(control, text);
}

// Writes a grid cell through the grid's own model, as the cell editor does.
void setCell(DatasetGrid *grid, int row, const QString &field, const QVariant &value, int role = Qt::EditRole)
{
    // The column is looked up by field name, so the tests do not depend on the order of the
    // columns. Rows count from 0 in the order the grid shows them.
    const QModelIndex at = grid->model()->index(row, grid->columns()->columnOf(field));
    // The cell is made current before it is written, as it would be when a user edits it.
    grid->setCurrentIndex(at);
    // A failing QVERIFY returns from this helper only. The test is then marked as failed, but the
    // caller's next lines still run.
    QVERIFY(grid->model()->setData(at, value, role));
}

// Stands in for the real channel actions: it notes the calls and answers at once with fixed texts,
// so no server is needed. The signals it emits are inherited from ChannelActions, which is why it
// needs no Q_OBJECT of its own.
class RecordingChannel final : public ChannelActions
{
public:
    QString test() override
    {
        calls << QStringLiteral("test");
        return QStringLiteral("<HelloWorldResponse/>");
    }
    // Unlike test(), which returns its answer, this one answers through two signals, one for the
    // bookings and one for the card data. Both are emitted before the call returns, so a test can
    // compare the memos right after the click.
    void importNewOrders() override
    {
        calls << QStringLiteral("import");
        Q_EMIT serverResponse(QStringLiteral("<BookingListResponse/>"));
        Q_EMIT cardResponse(QStringLiteral("<BookingPaymentDownloadResponse/>"));
    }
    bool importWaiting() const override { return false; }
    // The actions in the order they were called; comparing the whole list also catches a call made
    // twice.
    QStringList calls;
};

}   // namespace

// The Settings tab against a real database: the login gates, the posting rules as the pages
// drive them, the Save/Add/Remove differences and the error log.
class tst_Settings : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestApp> m_app;

    // Builds the application for one test on a fixed date, so that results do not change with the
    // day of the run. Call it first: the reference it returns stays valid until cleanup() or
    // another call. Passing std::nullopt leaves the configuration without an operator id.
    TestApp &app(std::optional<int> operatorId = kOperator)
    {
        m_app =
            std::make_unique<TestApp>(QDate(2015, 8, 10), [operatorId](Config &c) { c.operatorHotelId = operatorId; });
        // Hotel 42 is the ordinary property of these tests. Its type "Hotel" and its title "Old
        // title" are starting values that later tests read or overwrite.
        Fixtures::addHotel(m_app->db.admin(), {42, QStringLiteral("Hotel"), QStringLiteral("Old title")});
        Fixtures::addHotel(m_app->db.admin(), {kOperator, QStringLiteral("Hotel"), QStringLiteral("Operator")});
        m_app->window->show();
        return *m_app;
    }

private Q_SLOTS:
    // Qt Test calls this after every test function and after each data row, so no window or
    // dataset outlives its test.
    void cleanup() { m_app.reset(); }

    // Both rows type 99 as the new manager's hotel_id. Property 42 gets its own id stored (99
    // becomes 42), while the operator may create managers for others, so 99 stays 99.
    void managerRowsFollowTheOperatorGate_data()
    {
        QTest::addColumn<int>("hid");
        QTest::addColumn<bool>("isOperator");
        QTest::addColumn<int>("stored");
        QTest::newRow("other property") << 42 << false << 42;
        QTest::newRow("operator") << kOperator << true << 99;
    }
    void managerRowsFollowTheOperatorGate()
    {
        QFETCH(int, hid);
        QFETCH(bool, isOperator);
        QFETCH(int, stored);
        TestApp &a = app();
        // The third argument logs in as operator, the fourth as the demo property.
        SettingsPages *settings = loginForSettings(a, hid, isOperator, false);
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // as long as the Settings tab is not the one on show.
        QCOMPARE(settings->sideButton(SettingsPages::ChannelManager)->isHidden(), !isOperator);
        QCOMPARE(settings->sideButton(SettingsPages::Errors)->isHidden(), !isOperator);
        QVERIFY(!settings->sideButton(SettingsPages::Managers)->isHidden());

        // The new row offered at login is filled in the grid with another property's id.
        settings->sideButton(SettingsPages::Managers)->click();
        DatasetGrid *grid = settings->managers()->grid();
        setCell(grid, 0, QStringLiteral("hotel_id"), 99);
        setCell(grid, 0, QStringLiteral("email"), QStringLiteral("new@test"));
        setCell(grid, 0, QStringLiteral("password"), QStringLiteral("pw"));
        // The owner column is a check box, so its value goes in through the check state role and
        // not as edited text.
        setCell(grid, 0, QStringLiteral("owner"), Qt::Checked, Qt::CheckStateRole);
        tool(settings->managers(), "SaveButton")->click();
        QCOMPARE(a.db.scalar(QStringLiteral("select hotel_id from manager where email = 'new@test'")).toInt(), stored);
        // Nobody typed created_ip: it is filled in on the way to the database.
        QCOMPARE(a.db.scalar(QStringLiteral("select created_ip from manager where email = 'new@test'")).toString(),
                 QStringLiteral("localhost"));
        QVERIFY(a.dialogs.messages.isEmpty());
    }

    // The demo property is the one with hotel id 0. Its Remove button and its photo uploads are
    // disabled, but Save and Add work as elsewhere, so one manager is edited and a second one
    // added.
    void demoPropertyCanAddAndEditManagersButNotRemoveThem()
    {
        TestApp &a = app();
        Fixtures::addHotel(a.db.admin(), {0, QStringLiteral("Hotel"), QStringLiteral("Demo")});
        Fixtures::addManager(a.db.admin(), {0, QStringLiteral("DEMO"), QStringLiteral("DEMO")});
        SettingsPages *settings = loginForSettings(a, 0, false, true);
        GridPage *managers = settings->managers();
        QVERIFY(!managers->removeButton()->isEnabled());
        for (FlatButton *upload : settings->photos()->uploadButtons())
            QVERIFY(!upload->isEnabled());

        settings->sideButton(SettingsPages::Managers)->click();
        // Row 0 is the stored DEMO manager, so this Save updates a row. The Add below puts its new
        // row at index 1, and the second Save inserts it.
        setCell(managers->grid(), 0, QStringLiteral("password"), QStringLiteral("changed"));
        tool(managers, "SaveButton")->click();
        tool(managers, "AddButton")->click();
        setCell(managers->grid(), 1, QStringLiteral("email"), QStringLiteral("second@demo"));
        setCell(managers->grid(), 1, QStringLiteral("password"), QStringLiteral("pw"));
        setCell(managers->grid(), 1, QStringLiteral("owner"), Qt::Unchecked, Qt::CheckStateRole);
        tool(managers, "SaveButton")->click();
        QCOMPARE(a.db.scalar(QStringLiteral("select password from manager where email = 'DEMO'")).toString(),
                 QStringLiteral("changed"));
        QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from manager where hotel_id = 0")).toInt(), 2);
        // The password shows as stars in the grid.
        const QModelIndex password =
            managers->grid()->model()->index(0, managers->grid()->columns()->columnOf(QStringLiteral("password")));
        // data() without a role gives the display text: seven stars, although the database holds
        // the seven letters of "changed".
        QCOMPARE(password.data().toString(), QStringLiteral("*******"));
    }

    void saveWritesOnlyChangedRowsOfTheSharedHotelRow()
    {
        TestApp &a = app();
        SettingsPages *settings = loginForSettings(a, 42, false, false);
        openSettingsTab(a);
        QCOMPARE(settings->currentPage(), int(SettingsPages::PropertyInformation));
        Database &db = a.ctx().data.db();

        // Nothing changed, and the untouched new row that the login offers on an empty list:
        // Save does nothing.
        const qint64 before = db.counters().statements;
        // Unchanged data in the table would not prove that Save did nothing, as a needless update
        // leaves the same values. The statement counter does, and it also covers the switch to the
        // Additional services page in between.
        tool(settings->page(SettingsPages::PropertyInformation), "SaveButton")->click();
        settings->sideButton(SettingsPages::AdditionalServices)->click();
        // The offered row is already in the Insert state, so Save has to tell an untouched new row
        // from a filled one, or an empty service would be stored.
        QCOMPARE(a.ctx().data.UniQuery11->state(), Dataset::State::Insert);
        tool(settings->page(SettingsPages::AdditionalServices), "SaveButton")->click();
        QCOMPARE(db.counters().statements, before);
        QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from additional_service")).toInt(), 0);

        // The title typed on page 0 is stored by the Save of the Invoice page.
        settings->sideButton(SettingsPages::PropertyInformation)->click();
        auto *title =
            settings->page(SettingsPages::PropertyInformation)->findChild<QLineEdit *>(QStringLiteral("title"));
        // Typed after page 0 is on show, because showing that page reads the hotel row again and
        // would drop earlier typing.
        typeInto(title, QStringLiteral("New title"));
        settings->sideButton(SettingsPages::Invoice)->click();
        auto *vat = settings->page(SettingsPages::Invoice)->findChild<QLineEdit *>(QStringLiteral("vat"));
        typeInto(vat, QStringLiteral("21"));
        // The pages edit one hotel row in a shared dataset, so this single Save has to write both
        // the title from page 0 and the VAT from this page.
        tool(settings->page(SettingsPages::Invoice), "SaveButton")->click();
        QCOMPARE(a.db.scalar(QStringLiteral("select title from hotel where hotel_id = 42")).toString(),
                 QStringLiteral("New title"));
        QCOMPARE(a.db.scalar(QStringLiteral("select vat from hotel where hotel_id = 42")).toInt(), 21);
        QVERIFY(a.dialogs.messages.isEmpty());
    }

    void showingPageZeroDropsUnsavedHotelChanges()
    {
        TestApp &a = app();
        // Logged in as hotel 42 but with the operator flag, as the Channel manager button is
        // hidden from other logins.
        SettingsPages *settings = loginForSettings(a, 42, true, false);
        openSettingsTab(a);
        settings->sideButton(SettingsPages::ChannelManager)->click();
        auto *user =
            settings->page(SettingsPages::ChannelManager)->findChild<QLineEdit *>(QStringLiteral("ch_user_id"));
        typeInto(user, QStringLiteral("unsaved"));
        // Typing on the Channel manager page has put the shared hotel dataset into editing;
        // nothing is stored yet.
        QVERIFY(a.ctx().data.uHotel->isEditing());
        // Leaving the tab and coming back shows page 0, which reads the row again.
        a.window->findChild<QAbstractButton *>(QStringLiteral("cxButton50"))->click();
        openSettingsTab(a);
        QCOMPARE(settings->currentPage(), int(SettingsPages::PropertyInformation));
        QVERIFY(!a.ctx().data.uHotel->isEditing());
        // The field is empty again because the stored value is null, as the query below confirms:
        // the typed text was neither kept in the control nor written to the database.
        QCOMPARE(user->text(), QString());
        QVERIFY(a.db.scalar(QStringLiteral("select ch_user_id from hotel where hotel_id = 42")).isNull());

        // Page 1 reads the rooms again when shown.
        Fixtures::addRoom(a.db.admin(), {42, QStringLiteral("Added elsewhere")});
        settings->sideButton(SettingsPages::RoomsAndPrices)->click();
        auto *rooms = settings->page(SettingsPages::RoomsAndPrices)->findChild<DatasetGrid *>();
        // The room was inserted after the login, so it can be in the grid only if showing the page
        // ran the query again.
        QCOMPARE(rooms->model()->rowCount(), 1);
        QCOMPARE(rooms->model()->index(0, 0).data().toString(), QStringLiteral("Added elsewhere"));
        // The headers are captions for the user and not the field names; the code finds columns by
        // field name through columnOf().
        QCOMPARE(rooms->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Room title"));
        QCOMPARE(rooms->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("channel_id (optional)"));
    }

    void failedSavesReportedOrSilentByPage()
    {
        TestApp &a = app();
        SettingsPages *settings = loginForSettings(a, 42, false, false);
        openSettingsTab(a);
        SettingsPageBase *property = settings->page(SettingsPages::PropertyInformation);
        auto *country = property->findChild<QLineEdit *>(QStringLiteral("country"));
        // Cleared with Backspace because typeInto() with an empty text would send no key and leave
        // the old country in place.
        country->selectAll();
        QTest::keyClick(country, Qt::Key_Backspace);
        tool(property, "SaveButton")->click();
        QCOMPARE(a.dialogs.messages, QStringList{QStringLiteral("Field 'country' must have a value")});
        // The refused edit stays open, so the user can fill in the country and save again without
        // retyping the rest.
        QVERIFY(a.ctx().data.uHotel->isEditing());

        // The managers' Save ignores the refusal; the row stays in editing.
        a.dialogs.messages.clear();
        settings->sideButton(SettingsPages::Managers)->click();
        // Only the email is filled in. The missing password makes the row impossible to store, and
        // the Insert state checked below shows that it was not.
        setCell(settings->managers()->grid(), 0, QStringLiteral("email"), QStringLiteral("no-password@test"));
        tool(settings->managers(), "SaveButton")->click();
        QVERIFY(a.dialogs.messages.isEmpty());
        QCOMPARE(a.ctx().data.UniQuery16->state(), Dataset::State::Insert);

        // The SMTP page: the icon Save reports, the captioned Save stays silent.
        SettingsPageBase *smtp = settings->page(SettingsPages::Smtp);
        settings->sideButton(SettingsPages::Smtp)->click();
        // Another client stored the property's mail settings meanwhile: the insert is refused.
        a.db.exec(QStringLiteral("insert into hotel_smtp (hotel_id, host) values (42, 'other.test')"));
        typeInto(smtp->findChild<QLineEdit *>(QStringLiteral("host")), QStringLiteral("smtp.test"));
        smtp->findChild<QPushButton *>(QStringLiteral("SaveCaptionButton"))->click();
        QVERIFY(a.dialogs.messages.isEmpty());
        // The captioned Save left the row in the Insert state, so the icon tries the same refused
        // insert again. One message in total therefore belongs to this click, not to the first.
        tool(smtp, "SaveButton")->click();
        QCOMPARE(a.dialogs.messages.size(), 1);
        QCOMPARE(a.ctx().data.uSMTP->state(), Dataset::State::Insert);
    }

    // The property's own choice whether its mail server may take the password without TLS is
    // stored with its account, in its own row only (another desk's change of the row meanwhile
    // does not stop it), also in the row the first Save adds. A shared table without the column
    // offers no choice and still takes the rest.
    void smtpPlainLoginIsTheAccountsOwnChoice()
    {
        TestApp &a = app();
        // Hotel 43 has mail settings of its own, so a Save that reached beyond its own row would
        // show up there.
        Fixtures::addHotel(a.db.admin(), {43});
        a.db.exec(QStringLiteral("insert into hotel_smtp (hotel_id, host, signature) values (42, 'smtp.hotel.test', "
                                 "'Reception'), (43, 'smtp.other.test', 'Other')"));
        SettingsPages *settings = loginForSettings(a, 42, false, false);
        openSettingsTab(a);
        settings->sideButton(SettingsPages::Smtp)->click();
        SettingsPageBase *smtp = settings->page(SettingsPages::Smtp);
        auto *plain = smtp->findChild<QCheckBox *>(QStringLiteral("allow_plain_login"));
        // isVisibleTo() asks whether the box would show if its page did, regardless of the window.
        // It starts unchecked because the insert above named no choice and the column holds 0.
        QVERIFY(plain && plain->isVisibleTo(smtp) && !plain->isChecked());
        // Asks the database again at each call, so every check sees what is stored and not what
        // the page holds.
        const auto stored = [&](int hotel) {
            return a.db.scalar(
                QStringLiteral("select allow_plain_login from hotel_smtp where hotel_id = %1").arg(hotel));
        };
        QCOMPARE(stored(42).toInt(), 0);

        // The other desk changes the row this desk has loaded.
        a.db.exec(QStringLiteral("update hotel_smtp set signature = 'Front desk' where hotel_id = 42"));
        plain->click();
        tool(smtp, "SaveButton")->click();
        // An update that looked for the row by all its loaded values would not find it: the
        // signature was loaded as 'Reception' and is now 'Front desk'.
        QVERIFY2(a.dialogs.messages.isEmpty(), qPrintable(a.dialogs.messages.join(QLatin1Char('\n'))));
        QCOMPARE(stored(42).toInt(), 1);
        QCOMPARE(stored(43).toInt(), 0);

        // A property without a row: the first Save adds it, with the choice as the box shows it.
        a.db.exec(QStringLiteral("delete from hotel_smtp where hotel_id = 42"));
        // The dataset is opened on no rows and given a new one by hand, which puts it where a
        // property without mail settings starts.
        Dataset &row = *a.ctx().data.uSMTP;
        row.openWith(QStringLiteral("select * from hotel_smtp where hotel_id = 42"));
        row.append();
        typeInto(smtp->findChild<QLineEdit *>(QStringLiteral("host")), QStringLiteral("smtp.new.test"));
        tool(smtp, "SaveButton")->click();
        QVERIFY2(a.dialogs.messages.isEmpty(), qPrintable(a.dialogs.messages.join(QLatin1Char('\n'))));
        // A null also converts to 0, so this line alone would pass if the choice had not been
        // written. The next one makes sure that a real 0 is stored.
        QCOMPARE(stored(42).toInt(), 0);
        QVERIFY(!stored(42).isNull());

        // A table without the column: no choice offered, and a new row still goes in.
        a.db.exec(QStringLiteral("delete from hotel_smtp where hotel_id = 42"));
        a.db.exec(QStringLiteral("alter table hotel_smtp drop column allow_plain_login"));
        // Opened again after the column is dropped, so that the dataset's fields match the changed
        // table.
        row.openWith(QStringLiteral("select * from hotel_smtp where hotel_id = 42"));
        row.append();
        // Leaves the SMTP page and shows it again, so that the check box is tested on a page shown
        // after the column went away.
        settings->sideButton(SettingsPages::PropertyInformation)->click();
        settings->sideButton(SettingsPages::Smtp)->click();
        QVERIFY(!plain->isVisibleTo(smtp));
        typeInto(smtp->findChild<QLineEdit *>(QStringLiteral("host")), QStringLiteral("smtp.old.test"));
        tool(smtp, "SaveButton")->click();
        QVERIFY2(a.dialogs.messages.isEmpty(), qPrintable(a.dialogs.messages.join(QLatin1Char('\n'))));
        QCOMPARE(a.db.scalar(QStringLiteral("select host from hotel_smtp where hotel_id = 42")).toString(),
                 QStringLiteral("smtp.old.test"));
    }

    void removeDiscardsNewRowsAndRefusesEmptyLists()
    {
        TestApp &a = app();
        // The id given by the database is kept, so the test can later ask for exactly this row.
        const qlonglong sauna = a.db.admin()
                                    .execute(QStringLiteral("insert into additional_service (hotel_id, title, price) "
                                                            "values (42, 'Sauna', 10)"))
                                    .lastInsertId.toLongLong();
        SettingsPages *settings = loginForSettings(a, 42, false, false);
        settings->sideButton(SettingsPages::AdditionalServices)->click();
        auto *services = static_cast<GridPage *>(settings->page(SettingsPages::AdditionalServices));
        tool(services, "AddButton")->click();
        // The stored Sauna row and the new one. With a stored service in the list, login offers no
        // empty row that would make it three.
        QCOMPARE(services->grid()->model()->rowCount(), 2);
        services->removeButton()->click();   // the new row only goes away
        QCOMPARE(services->grid()->model()->rowCount(), 1);
        // The database still has the Sauna row: removing a row that was never saved must not touch
        // its stored neighbour.
        QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from additional_service")).toInt(), 1);
        services->removeButton()->click();   // the stored row is deleted at once, without asking
        QVERIFY(a.db.scalar(QStringLiteral("select count(*) from additional_service where additional_service_id = %1")
                                .arg(sauna))
                    .toInt()
                == 0);
        QVERIFY(a.dialogs.questions.isEmpty());
        // click() does nothing on a disabled button, so the message also shows that Remove stays
        // enabled on an empty list and that the refusal comes after the click.
        services->removeButton()->click();   // nothing left: refused through the handler
        QCOMPARE(a.dialogs.messages.size(), 1);
        QVERIFY(a.dialogs.messages.first().contains(QStringLiteral("empty")));
    }

    void errorPageListsEveryPropertyNewestFirstAndActsOnOneRow()
    {
        TestApp &a = app();
        // Neither the property nor the time alone identifies an error: property 2 has two rows,
        // and the two 'middle' rows share time, ip, user and text. The rows are inserted out of
        // order so that the sorting is tested too.
        const char *const rows[][3] = {{"1", "2015-08-01 10:00:00", "older"},
                                       {"2", "2015-08-03 10:00:00", "newest"},
                                       {"42", "2015-08-02 10:00:00", "middle"},
                                       {"2", "2015-08-02 10:00:00", "middle"}};
        for (const auto &r : rows)
            a.db.exec(QStringLiteral("insert into errors (hotel_id, ip, user, created, exception) "
                                     "values (%1, 'ip', 'u', '%2', '%3')")
                          .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2])));
        SettingsPages *settings = loginForSettings(a, kOperator, true, false);
        settings->sideButton(SettingsPages::Errors)->click();
        QCOMPARE(settings->currentPage(), int(SettingsPages::Errors));
        GridPage *errors = settings->errors();
        QAbstractItemModel *grid = errors->grid()->model();
        QCOMPARE(grid->rowCount(), 4);
        const int exception = errors->grid()->columns()->columnOf(QStringLiteral("exception"));
        QCOMPARE(grid->index(0, exception).data().toString(), QStringLiteral("newest"));
        QCOMPARE(grid->index(3, exception).data().toString(), QStringLiteral("older"));

        // Row 1 and row 2 look alike but for their property; removing one leaves the other.
        const int hotel = errors->grid()->columns()->columnOf(QStringLiteral("hotel_id"));
        // The two 'middle' rows have the same time, so either may come first. The test notes which
        // property it is about to remove instead of expecting one.
        const QString removedHotel = grid->index(1, hotel).data().toString();
        // Remove works on the grid's current row; the column chosen here does not matter.
        errors->grid()->setCurrentIndex(grid->index(1, 0));
        errors->removeButton()->click();
        QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from errors")).toInt(), 3);
        QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from errors where exception = 'middle'")).toInt(), 1);
        QVERIFY(a.db.scalar(QStringLiteral("select hotel_id from errors where exception = 'middle'")).toString()
                != removedHotel);

        // Saving an edited row updates that row alone.
        setCell(errors->grid(), 0, QStringLiteral("exception"), QStringLiteral("read"));
        tool(errors, "SaveButton")->click();
        // The new text must be in one row and the total must stay three, so an update that hit
        // several rows or an insert in place of an update would fail.
        QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from errors where exception = 'read'")).toInt(), 1);
        QCOMPARE(a.db.scalar(QStringLiteral("select count(*) from errors")).toInt(), 3);
    }

    void pagesShowTheirFieldsAndCommands()
    {
        TestApp &a = app();
        SettingsPages *settings = loginForSettings(a, 42, true, false);
        // Side buttons top to bottom.
        QStringList order;
        // The order is read from the layout and not from the page numbers, so it is the one the
        // user sees. Layout items without a widget, such as spacers, give a null pointer and are
        // skipped.
        QLayout *column = settings->layout()->itemAt(0)->layout();
        for (int i = 0; i < column->count(); ++i)
            if (auto *b = qobject_cast<FlatButton *>(column->itemAt(i)->widget()))
                order << b->text();
        QCOMPARE(order,
                 (QStringList{u"Property information"_s, u"Rooms and prices"_s, u"Property photos"_s,
                              u"Additional services"_s, u"Approval / Invoice"_s, u"Facilities"_s, u"SMTP settings"_s,
                              u"Managers"_s, u"Google Contacts"_s, u"Channel manager"_s, u"Errors"_s}));

        auto *type = settings->page(SettingsPages::PropertyInformation)->findChild<QComboBox *>(QStringLiteral("type"));
        QCOMPARE(type->count(), 5);
        // Editable, so a property type outside the five offered can still be typed.
        QVERIFY(type->isEditable());
        QCOMPARE(type->currentText(), QStringLiteral("Hotel"));
        for (const auto &[page, field] :
             {std::pair{SettingsPages::Smtp, "password"}, std::pair{SettingsPages::ChannelManager, "ch_user_pasw"},
              std::pair{SettingsPages::ChannelManager, "ch_vendor_password"},
              std::pair{SettingsPages::ChannelManager, "ch_cc_pasw"}})
            QCOMPARE(settings->page(page)->findChild<QLineEdit *>(QLatin1String(field))->echoMode(),
                     QLineEdit::Password);
        GridColumns *managers = settings->managers()->grid()->columns();
        // The grid shows these three fields but does not let the user edit them. Row 0 exists
        // because login offers a new row on an empty list.
        for (const char *field : {"manager_id", "last_ip", "last_login"})
            QVERIFY(
                !(managers->flags(managers->index(0, managers->columnOf(QLatin1String(field)))) & Qt::ItemIsEditable));

        ChannelManagerPage *channel = settings->channelManager();
        // Before any command has run, the memos hold only their captions; the first answer
        // replaces them.
        QCOMPARE(channel->Memo1->toPlainText(), QStringLiteral("Server response:"));
        QCOMPARE(channel->Memo2->toPlainText(), QStringLiteral("CC:"));
        GoogleContactsPage *contacts = settings->googleContacts();
        // At the start only this one of the four buttons can be pressed.
        QVERIFY(contacts->Button36->isEnabled());
        QVERIFY(!contacts->Button35->isEnabled() && !contacts->Button37->isEnabled()
                && !contacts->Button3->isEnabled());
        QCOMPARE(contacts->Label40->text(), QStringLiteral("Contacts found"));
    }

    void channelButtonsShowTheAnswersOfTheChannelActions()
    {
        TestApp &a = app();
        SettingsPages *settings = loginForSettings(a, 42, true, false);
        ChannelManagerPage *page = settings->channelManager();
        RecordingChannel channel;
        // Set before the clicks, which then reach the recorder. It is a local object, so no
        // channel command may be pressed after this function returns.
        settings->setChannelActions(&channel);
        // The answer returned by test() goes to Memo1, and Memo2 keeps its caption.
        page->Button2->click();
        QCOMPARE(page->Memo1->toPlainText(), QStringLiteral("<HelloWorldResponse/>"));
        QCOMPARE(page->Memo2->toPlainText(), QStringLiteral("CC:"));
        // The import returns nothing; its two signals fill one memo each. Memo1 ends with the new
        // answer alone, so an answer replaces the previous one and is not added to it.
        page->Button1->click();
        QCOMPARE(channel.calls, (QStringList{u"test"_s, u"import"_s}));
        QCOMPARE(page->Memo1->toPlainText(), QStringLiteral("<BookingListResponse/>"));
        QCOMPARE(page->Memo2->toPlainText(), QStringLiteral("<BookingPaymentDownloadResponse/>"));
    }
};

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
