#include "TwoWriters.h"

#include "data/Database.h"
#include "data/StatementKind.h"
#include "platform/VelmorError.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LatencyProxy.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(StatementKind)

// Writes whose answer is lost with the connection are stored once, never twice and never lost;
// invoice numbers stay unique under two writers.
class tst_Writes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statementKinds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<StatementKind>("kind");
        QTest::newRow("select") << u"  select * from orders"_s << StatementKind::Read;
        QTest::newRow("session setting") << u"SET SESSION wsrep_sync_wait = 1"_s << StatementKind::Read;
        QTest::newRow("global setting") << u"SET GLOBAL max_connections = 10"_s << StatementKind::Unknown;
        QTest::newRow("plain values")
            << u"UPDATE orders SET status = 'New', total = -12.5, cc = NULL WHERE order_id = 7"_s
            << StatementKind::AbsoluteUpdate;
        QTest::newRow("value naming a column, quoted")
            << u"UPDATE orders SET comment = 'total = total + 1' WHERE order_id = 7"_s << StatementKind::AbsoluteUpdate;
        QTest::newRow("adds to itself") << u"UPDATE orders SET prepay = prepay + 10 WHERE order_id = 7"_s
                                        << StatementKind::Unknown;
        QTest::newRow("adds after a plain one")
            << u"update orders set status = 'x', nights = nights+1 where order_id = 7"_s << StatementKind::Unknown;
        QTest::newRow("reads a clock") << u"UPDATE hotel SET last_login = NOW() WHERE hotel_id = 1"_s
                                       << StatementKind::Unknown;
        QTest::newRow("two tables") << u"UPDATE orders o JOIN room r ON r.room_id = o.room_id SET o.price = 1"_s
                                    << StatementKind::Unknown;
        QTest::newRow("delete") << u"DELETE FROM orders WHERE order_id = 7"_s << StatementKind::Delete;
        QTest::newRow("insert") << u"INSERT INTO errors (hotel_id, exception) VALUES (1, 'select; update x')"_s
                                << StatementKind::Insert;
        QTest::newRow("insert from a select")
            << u"INSERT INTO orders (invoice) SELECT MAX(invoice) + 1 FROM orders"_s << StatementKind::Unknown;
        QTest::newRow("insert that may update")
            << u"INSERT INTO room (room_id) VALUES (1) ON DUPLICATE KEY UPDATE quantity = quantity + 1"_s
            << StatementKind::Unknown;
        QTest::newRow("schema") << u"CREATE TABLE IF NOT EXISTS t (id INT)"_s << StatementKind::Schema;
        QTest::newRow("kill") << u"KILL 12"_s << StatementKind::Unknown;
    }
    void statementKinds()
    {
        QFETCH(QString, sql);
        QFETCH(StatementKind, kind);
        QCOMPARE(statementKind(sql), kind);
    }

    // Each kind of statement, its answer lost after the server ran it: the connection comes
    // back and the row is as one run leaves it, or the caller hears that the outcome is unknown.
    void lostAnswers_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("after");     // the table's rows after the statement
        QTest::addColumn<bool>("reported");     // the loss reaches the caller
        QTest::addColumn<bool>("doneBefore");   // found done by the first run
        QTest::newRow("insert") << u"INSERT INTO additional_service (hotel_id, title, price) VALUES (42, 'Sauna', 9)"_s
                                << u"Breakfast 7.5|Sauna 9"_s << false << true;
        QTest::newRow("update to values") << u"UPDATE additional_service SET price = 8 WHERE title = 'Breakfast'"_s
                                          << u"Breakfast 8"_s << false << false;
        QTest::newRow("delete") << u"DELETE FROM additional_service WHERE title = 'Breakfast'"_s << QString() << false
                                << true;
        QTest::newRow("update adding to itself")
            << u"UPDATE additional_service SET price = price + 1 WHERE title = 'Breakfast'"_s << u"Breakfast 8.5"_s
            << true << false;
    }
    void lostAnswers()
    {
        QFETCH(QString, sql);
        QFETCH(QString, after);
        QFETCH(bool, reported);
        QFETCH(bool, doneBefore);

        TestDatabase database;
        Fixtures::addHotel(database.admin(), {});
        database.exec(u"INSERT INTO additional_service (hotel_id, title, price) VALUES (42, 'Breakfast', 7.5)"_s);
        // The statement reaches the server after 150 ms and its answer the client after 300:
        // the proxy is cut in between.
        LatencyProxy proxy(TestDatabase::socket(), 150);
        ConnectionSettings settings = database.settings();
        settings.socket.clear();
        settings.host = u"127.0.0.1"_s;
        settings.port = proxy.port();
        Database db(settings);
        db.open();
        db.query(u"SELECT 1"_s);   // the first token write's housekeeping is not what is timed

        std::thread cutter([&proxy] {
            std::this_thread::sleep_for(std::chrono::milliseconds(230));
            proxy.cutAll();
        });
        QString error;
        ExecResult result;
        try {
            result = db.execute(sql);
        } catch (const VelmorError &e) {
            error = e.message();
        }
        cutter.join();
        QCOMPARE(db.counters().reconnects, 1);

        QStringList rows;
        for (const QVariantList &row :
             database.admin().query(u"SELECT title, price FROM additional_service ORDER BY title"_s).rows)
            rows << row.value(0).toString() + u' ' + row.value(1).toString();
        QCOMPARE(rows.join(u'|'), after);
        QCOMPARE(!error.isEmpty(), reported);
        if (!reported) {
            QCOMPARE(result.doneBeforeLoss, doneBefore);
            if (sql.startsWith(u"INSERT"_s)) {
                QCOMPARE(result.affectedRows, 1);
                QCOMPARE(
                    result.lastInsertId.toLongLong(),
                    database.scalar(u"SELECT additional_service_id FROM additional_service WHERE title = 'Sauna'"_s)
                        .toLongLong());
            }
        }
    }

    // An insert refused by the server leaves no transaction open on the connection: the next
    // write commits by itself and is seen by others.
    void refusedInsertLeavesNothingOpen()
    {
        TestDatabase database;
        Fixtures::addHotel(database.admin(), {});
        const int tokens = database.scalar(u"SELECT COUNT(*) FROM client_writes"_s).toInt();
        Database db(database.settings());
        db.open();
        QVERIFY_THROWS_EXCEPTION(VelmorError,
                                 db.execute(u"INSERT INTO hotel (hotel_id, country, city, address, type, "
                                            "ch_property_id) VALUES (42, 'x', 'x', 'x', 'x', 'x')"_s));
        QCOMPARE(db.query(u"SELECT @@in_transaction"_s).rows.value(0).value(0).toInt(), 0);
        db.execute(u"INSERT INTO additional_service (hotel_id, title, price) VALUES (42, 'Sauna', 9)"_s);
        QCOMPARE(database.scalar(u"SELECT COUNT(*) FROM additional_service"_s).toInt(), 1);
        QCOMPARE(database.scalar(u"SELECT COUNT(*) FROM client_writes"_s).toInt(), tokens + 1);
    }

    // Three clients add 400 orders each to one property at once: numbered the old way some
    // numbers come out twice; with the check none does, and no order is lost.
    // VELMOR_INVOICE_RUNS repeats the checked run.
    void invoiceNumbersUnderThreeWriters()
    {
        const int runs = qMax(1, qEnvironmentVariableIntValue("VELMOR_INVOICE_RUNS"));
        for (int run = 0; run <= runs; ++run) {
            const bool checked = run > 0;
            TestDatabase database;
            Fixtures::addHotel(database.admin(), {});
            Fixtures::addRoom(database.admin(), {});
            const int each = checked ? 400 : 100;
            const TwoWriters::Outcome out =
                TwoWriters::run({database.settings(), database.settings(), database.settings()}, each, checked);
            qInfo("one server, %s: %d orders, %d duplicate invoice numbers", checked ? "checked" : "old way",
                  out.orders, out.duplicates);
            QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
            QCOMPARE(out.orders, 3 * each);
            if (checked)
                QCOMPARE(out.duplicates, 0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Writes)
#include "tst_writes.moc"
