#include "ConnectionKiller.h"
#include "OrderWork.h"

#include "data/Database.h"
#include "data/TDataModule.h"
#include "tests/support/LatencyProxy.h"
#include "tests/support/ScriptedApp.h"
#include "tests/support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2015, 8, 10), QTime(12, 0));

// A database account of the test's own, so that the killer finds the program's connections
// (and only those) by their user.
struct Account
{
    Account(Database &server, const QString &database)
        : admin(server), user(u"fk%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(database.section(u'_', -1)))
    {
        admin.execute(u"CREATE USER '%1'@'localhost' IDENTIFIED BY '%2'"_s.arg(user, password));
        admin.execute(u"GRANT ALL ON `%1`.* TO '%2'@'localhost'"_s.arg(database, user));
    }
    ~Account()
    {
        try {
            admin.execute(u"DROP USER '%1'@'localhost'"_s.arg(user));
        } catch (...) { }
    }
    Database &admin;
    QString user;
    QString password = u"fault-pass"_s;
};

}   // namespace

// The program's own work (the data module, the order commands, the editor's actions, the
// settings' Save, the error log) while its connection is killed at random moments; then every
// row is compared with the same work done without faults.
class tst_Kills : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hundredKillsLoseAndDoubleNothing()
    {
        const unsigned seed = qEnvironmentVariableIsSet("VELMOR_FAULT_SEED")
            ? qEnvironmentVariable("VELMOR_FAULT_SEED").toUInt()
            : QRandomGenerator::global()->generate();
        qInfo("seed %u (VELMOR_FAULT_SEED repeats a run)", seed);

        TestDatabase faulty;
        OrderWork::prepare(faulty.admin());
        Account account(faulty.admin(), faulty.name());
        // Answers wait 2 ms on their way back, and an answer on its way when the server's side
        // closes is lost: a kill often lands after a write was done and before its answer arrived.
        LatencyProxy proxy(TestDatabase::socket(), 2);
        proxy.setDropsAnswersOnClose(true);
        ConnectionSettings settings = faulty.settings();
        settings.socket.clear();
        settings.host = u"127.0.0.1"_s;
        settings.port = proxy.port();
        settings.user = account.user;
        settings.password = account.password;

        int rounds = 0;
        QStringList messages;
        Database::Counters counters;
        {
            ScriptedApp app(settings, kNow, {});
            OrderWork work(app);
            ConnectionKiller killer(TestDatabase::serverSettings(), account.user, 100, 20, seed);
            const QDeadlineTimer deadline(std::chrono::minutes(4));
            while (!killer.done() && !deadline.hasExpired())
                work.round(++rounds);
            killer.stop();
            QVERIFY2(killer.error().isEmpty(), qPrintable(killer.error()));
            QCOMPARE(killer.kills(), 100);
            messages = app.dialogs.messages;
            counters = app.data->db().counters();
        }

        const OrderWork::Reference reference = OrderWork::reference(rounds, kNow);
        const QStringList &expected = reference.picture;
        const QStringList &expectedMessages = reference.messages;
        const QStringList diff = OrderWork::difference(expected, OrderWork::picture(faulty.admin()));
        qInfo("%d rounds, 100 kills, %lld reconnects, %lld rows compared", rounds, counters.reconnects,
              qint64(expected.size()));
        QVERIFY2(diff.isEmpty(), qPrintable(u"rows lost (-) or doubled (+):\n"_s + diff.join(u'\n')));
        QCOMPARE(messages, expectedMessages);
    }
};

QTEST_MAIN(tst_Kills)
#include "tst_kills.moc"
