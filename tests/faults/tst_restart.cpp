#include "OrderWork.h"

#include "app/ErrorCapture.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/EmbeddedServer.h"
#include "data/Schema.h"
#include "data/TDataModule.h"
#include "tests/support/ScriptedApp.h"
#include "ui/FlatButton.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2015, 8, 10), QTime(12, 0));

// Rows of the errors table, oldest first, as "reporter message" without the order's name.
QStringList errorRows(Database &db)
{
    QStringList out;
    for (const QVariantList &row : db.query(u"select exception from errors order by id"_s).rows)
        out << row.value(0).toString();
    return out;
}

}   // namespace

// The database server stops and starts again while the program runs, on a private server of
// this test's own (stopping the run's shared one would fail every other test).
class tst_Restart : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<EmbeddedServer> server;
    ConnectionSettings settings;

    void click(ScriptedApp &app, const char *name)
    {
        auto *button = app.window->findChild<FlatButton *>(QLatin1String(name));
        QVERIFY2(button && button->isEnabled(), name);
        button->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        server = std::make_unique<EmbeddedServer>(dir.path());
        server->start();
        settings.socket = server->socketPath();
        settings.user = u"root"_s;
        settings.connectTimeoutSeconds = 5;
        Database setup(settings);
        setup.open();
        setup.execute(u"CREATE DATABASE velmor CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"_s);
        settings.database = u"velmor"_s;
        Database db(settings);
        db.open();
        Schema::create(db);
        OrderWork::prepare(db);
    }

    void cleanup() { server->start(); }   // a failed test leaves the server running for the next
    void cleanupTestCase() { server.reset(); }

    // While the server is away, each failing action shows its error once and its row waits;
    // once the server is back the waiting rows are written in order before the next one, and
    // the next action works without a word.
    void downThenBackMidSession()
    {
        ScriptedApp app(settings, kNow, {});
        OrderWork work(app);
        app.window->showLoggedInLook();
        work.round(1);
        QCOMPARE(app.dialogs.messages, QStringList());
        Dataset &list = *app.data->UniQuery1;

        server->stop();
        click(app, "cxButton26");   // Month +
        QCOMPARE(app.dialogs.messages.size(), 1);
        const QString lost = app.dialogs.messages.first();
        QVERIFY2(!lost.isEmpty(), "the message names the failure");
        QVERIFY(!list.isOpen());
        click(app, "cxButton41");   // check-out Today
        QCOMPARE(app.dialogs.messages.size(), 2);
        QCOMPARE(app.window->errorCapture().heldRows(), 2);

        server->start();
        click(app, "cxButton26");
        QCOMPARE(app.dialogs.messages.size(), 2);
        QVERIFY(list.isOpen());
        QCOMPARE(list.recordCount(), 1);
        QCOMPARE(list.text(u"name"_s), u"Guest 1"_s);
        QCOMPARE(app.window->errorCapture().heldRows(), 0);

        // The work goes on where it stopped, its own error report after the held ones.
        work.round(2);
        QCOMPARE(app.dialogs.messages.mid(2), QStringList{u"Failure of round 2"_s});
        Database check(settings);
        check.open();
        const QStringList rows = errorRows(check);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), u": FlatButton "_s + lost);
        QVERIFY2(rows.at(1).startsWith(u": FlatButton "_s), qPrintable(rows.at(1)));
        QCOMPARE(rows.at(2), u": OrderWork Failure of round 2"_s);
        QCOMPARE(check.query(u"select count(*) from orders where hotel_id = 42"_s).rows.value(0).value(0).toInt(), 2);
    }

    // A restart between two actions costs the user nothing: the lost connection is opened again
    // and the action runs.
    void restartBetweenActionsIsUnseen()
    {
        ScriptedApp app(settings, kNow, {});
        OrderWork work(app);
        app.window->showLoggedInLook();
        click(app, "cxButton26");
        QVERIFY(app.data->UniQuery1->isOpen());
        const int before = app.data->UniQuery1->recordCount();
        QVERIFY(before > 0);

        server->stop();
        server->start();
        click(app, "cxButton26");
        QCOMPARE(app.dialogs.messages, QStringList());
        QCOMPARE(app.data->UniQuery1->recordCount(), before);
        QVERIFY(app.data->db().counters().reconnects > 0);
    }
};

QTEST_MAIN(tst_Restart)
#include "tst_restart.moc"
