#include "data/Database.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/VelmorError.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LatencyProxy.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeOut = 2;   // seconds

ConnectionSettings throughProxy(const TestDatabase &database, const LatencyProxy &proxy)
{
    ConnectionSettings s = database.settings();
    s.socket.clear();
    s.host = u"127.0.0.1"_s;
    s.port = proxy.port();
    s.timeoutSeconds = kTimeOut;
    s.connectTimeoutSeconds = kTimeOut;
    return s;
}

}   // namespace

// A server that accepts the connection and then never answers (a dropped VPN, a black-holed
// route): the wait ends after the time-out, reads report it, and a write is neither lost nor
// stored twice.
class tst_Timeouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSilentServerIsReportedWithinTheTimeOut()
    {
        TestDatabase database;
        LatencyProxy proxy(TestDatabase::socket(), 0);
        Database db(throughProxy(database, proxy));
        db.open();
        QCOMPARE(db.query(u"SELECT 1"_s).size(), 1);

        proxy.setSilent(true);
        QElapsedTimer waited;
        waited.start();
        QString error;
        try {
            db.query(u"SELECT 2"_s);
        } catch (const VelmorError &e) {
            error = e.message();
        }
        const qint64 ms = waited.elapsed();
        QVERIFY2(error.contains(u"did not answer within 2 seconds"_s), qPrintable(error));
        QVERIFY2(ms >= kTimeOut * 1000 - 300 && ms < kTimeOut * 1000 + 1500, qPrintable(QString::number(ms)));

        // Once the server answers again, so does the connection.
        proxy.setSilent(false);
        QCOMPARE(db.query(u"SELECT 3"_s).size(), 1);
    }

    // The order reaches the server, its answer does not: the save reports, the row stays to be
    // saved again, and saving it again stores it once.
    void aWriteWithoutAnswerIsStoredOnce()
    {
        TestDatabase database;
        Fixtures::addHotel(database.admin(), {});
        const qlonglong room = Fixtures::addRoom(database.admin(), {});
        LatencyProxy proxy(TestDatabase::socket(), 0);
        LoginState login;
        login.hid = u"42"_s;
        FixedClock clock(QDate(2015, 8, 10));
        TDataModule data(throughProxy(database, proxy), login, std::nullopt, clock);
        Dataset &orders = *data.UniQuery1;
        orders.openWith(u"SELECT * FROM orders WHERE hotel_id = 42"_s);
        QVERIFY(!data.db().onClusterNode());   // asked once, before the server falls silent
        orders.append();
        orders.setValue(u"invoice"_s, 1);
        orders.setValue(u"room_id"_s, room);
        orders.setValue(u"checkin"_s, QDate(2015, 9, 1));
        orders.setValue(u"checkout"_s, QDate(2015, 9, 3));
        orders.setValue(u"price"_s, 50);
        orders.setValue(u"nights"_s, 2);
        orders.setValue(u"total"_s, 100);
        orders.setValue(u"prepay"_s, 0);
        orders.setText(u"status"_s, u"New"_s);

        proxy.setSilent(true);
        QString error;
        try {
            orders.post();
        } catch (const VelmorError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(u"did not answer"_s), qPrintable(error));
        QCOMPARE(orders.state(), Dataset::State::Insert);
        QCOMPARE(database.scalar(u"SELECT COUNT(*) FROM orders"_s).toInt(), 1);   // it did arrive

        // The manager corrects the stay before saving again: stored once, as now entered.
        proxy.setSilent(false);
        orders.setValue(u"checkout"_s, QDate(2015, 9, 4));
        orders.post();
        QCOMPARE(orders.state(), Dataset::State::Browse);
        QCOMPARE(database.scalar(u"SELECT COUNT(*) FROM orders"_s).toInt(), 1);
        QCOMPARE(database.scalar(u"SELECT checkout FROM orders"_s).toDate(), QDate(2015, 9, 4));
        QCOMPARE(orders.value(u"order_id"_s).toLongLong(),
                 database.scalar(u"SELECT order_id FROM orders"_s).toLongLong());
    }
};

QTEST_GUILESS_MAIN(tst_Timeouts)
#include "tst_timeouts.moc"
