#include "data/CardRetention.h"
#include "data/Database.h"
#include "data/LoginState.h"
#include "data/OrderHistory.h"
#include "data/TDataModule.h"
#include "platform/CardNumbers.h"
#include "platform/Clock.h"
#include "platform/VelmorError.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One desk of property 42: a data module on a connection of its own, its manager and address
// set as at login.
struct Desk
{
    Desk(const ConnectionSettings &settings, const QString &manager, const QString &ip)
        : data(settings, login, std::nullopt, clock)
    {
        login.hid = u"42"_s;
        OrderHistory::setAuthor(data.db(), manager, ip);
        data.UniQuery1->openWith(u"SELECT * FROM orders WHERE hotel_id = 42 ORDER BY order_id"_s);
    }
    Dataset &orders() { return *data.UniQuery1; }
    LoginState login;
    FixedClock clock{QDateTime(QDate(2015, 8, 10), QTime(14, 30))};
    TDataModule data;
};

}   // namespace

// The history of an order's changes and the clearing of card data.
class tst_OrderHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    qlonglong m_room = 0;
    qlonglong m_order = 0;

    // field|old|new|manager|ip|source of the order's history rows, oldest first.
    QStringList history(qlonglong order, const QString &action = u"update"_s)
    {
        const ResultSet rs = m_db->admin().query(
            u"SELECT field, old_value, new_value, manager, ip, source FROM order_history WHERE order_id = %1 "
            "AND action = '%2' ORDER BY id"_s.arg(order)
                .arg(action));
        QStringList out;
        for (const QVariantList &row : rs.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? u"-"_s : v.toString());
            out << cells.join(u'|');
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        Fixtures::addHotel(m_db->admin(), {});
        m_room = Fixtures::addRoom(m_db->admin(), {});
        m_order = Fixtures::addOrder(
            m_db->admin(), {.roomId = m_room, .price = 100, .total = 300, .prepay = 20, .cc = u"4111111111111111"_s});
    }
    void cleanup() { m_db.reset(); }

    // Two desks change two fields of one order, then the same field: each change is one row by
    // its author, and the save that meets the other desk's change writes nothing. The history
    // costs no round trip: the author's variables ride on the update's own text.
    void editsAtTwoDesks()
    {
        Desk a(m_db->settings(), u"anna@hotel.test"_s, u"10.0.0.1"_s);
        Desk b(m_db->settings(), u"ben@hotel.test"_s, u"10.0.0.2"_s);
        a.data.db().resetCounters();
        a.orders().setValue(u"prepay"_s, 80.5);
        a.orders().post();
        QCOMPARE(a.data.db().counters().roundTrips, 1);
        b.orders().setValue(u"phone"_s, u"+370 600 00000"_s);
        b.orders().post();
        QCOMPARE(history(m_order),
                 (QStringList{u"prepay|20.00|80.50|anna@hotel.test|10.0.0.1|-"_s,
                              u"phone|-|+370 600 00000|ben@hotel.test|10.0.0.2|-"_s}));

        a.orders().setValue(u"total"_s, 310);
        a.orders().post();
        b.orders().setValue(u"total"_s, 320);
        QVERIFY_THROWS_EXCEPTION(VelmorError, b.orders().post());
        QCOMPARE(history(m_order).size(), 3);
        QCOMPARE(history(m_order).last(), u"total|300.00|310.00|anna@hotel.test|10.0.0.1|-"_s);

        // Amounts at whole cents: a price of 12345.67 (stored as 12345.669921875) reads so.
        a.orders().setValue(u"price"_s, 12345.67);
        a.orders().post();
        QCOMPARE(history(m_order).last(), u"price|100.00|12345.67|anna@hotel.test|10.0.0.1|-"_s);
    }

    // A new order and a deleted one are rows of their own; adding costs the same round trips
    // with the author's variables riding along as without them.
    void insertAndDelete()
    {
        Desk a(m_db->settings(), u"anna@hotel.test"_s, u"10.0.0.1"_s);
        const auto add = [&a, this](int invoice, bool newAuthor) {
            if (newAuthor)
                OrderHistory::setAuthor(a.data.db(), u"anna@hotel.test"_s, u"10.0.0.1"_s);
            Dataset &list = a.orders();
            list.append();
            list.setValue(u"invoice"_s, invoice);
            list.setValue(u"room_id"_s, m_room);
            list.setValue(u"checkin"_s, QDate(2015, 9, 1));
            list.setValue(u"checkout"_s, QDate(2015, 9, 3));
            list.setValue(u"price"_s, 40);
            list.setValue(u"nights"_s, 2);
            list.setValue(u"total"_s, 80);
            list.setValue(u"prepay"_s, 0);
            list.setValue(u"status"_s, u"New"_s);
            a.data.db().resetCounters();
            list.post();
            return std::pair(list.value(u"order_id"_s).toLongLong(), a.data.db().counters().roundTrips);
        };
        add(6, false);   // the first insert of a connection asks once what server it is on
        const auto [first, withAuthor] = add(7, true);
        const auto [second, plain] = add(8, false);
        QCOMPARE(withAuthor, plain);
        QCOMPARE(history(first, u"insert"_s),
                 QStringList{u"-|-|7 2015-09-01 2015-09-03 80.00 New|anna@hotel.test|10.0.0.1|-"_s});
        a.orders().remove();
        QCOMPARE(history(second, u"delete"_s),
                 QStringList{u"-|8 2015-09-01 2015-09-03 80.00 New|-|anna@hotel.test|10.0.0.1|-"_s});
    }

    // Writes the manager did not type are named by what made them; the name holds only while it
    // lives, and an extra's changes are the order's too.
    void sourcesAndExtras()
    {
        Desk a(m_db->settings(), u"anna@hotel.test"_s, u"10.0.0.1"_s);
        {
            const OrderHistory::Source mailing(a.data.db(), u"mailing"_s);
            a.orders().setValue(u"status"_s, u"Completed"_s);
            a.orders().post();
        }
        a.orders().setValue(u"staff"_s, u"Lina"_s);
        a.orders().post();
        QCOMPARE(history(m_order),
                 (QStringList{u"status|New|Completed|anna@hotel.test|10.0.0.1|mailing"_s,
                              u"staff|-|Lina|anna@hotel.test|10.0.0.1|-"_s}));

        m_db->exec(u"INSERT INTO additional_service (additional_service_id, hotel_id, title, price) "
                   "VALUES (5, 42, 'Parking', 7)"_s);
        a.data.db().execute(
            u"INSERT INTO orders_service (order_id, service_id, price) VALUES (%1, 5, 7)"_s.arg(m_order));
        a.data.db().execute(u"UPDATE orders_service SET price = 9.5 WHERE order_id = %1"_s.arg(m_order));
        QCOMPARE(history(m_order, u"insert"_s).size(), 2);   // the order, then its extra
        QVERIFY(history(m_order, u"insert"_s).last().contains(u"Parking 7.00|anna@hotel.test"_s));
        QVERIFY(history(m_order).last().endsWith(u"price|7.00|9.50|anna@hotel.test|10.0.0.1|-"_s));
        // The editor's list: newest first.
        const ResultSet list = a.data.db().query(OrderHistory::listStatement(a.data.db(), m_order));
        QVERIFY(list.value(0, u"field"_s).toString().endsWith(u" price"_s));
        QCOMPARE(list.value(list.size() - 1, u"action"_s).toString(), u"insert"_s);
        QCOMPARE(list.value(list.size() - 2, u"field"_s).toString(), u"status"_s);
    }

    // The clearing at four ages, run twice: the second run changes nothing and writes no history.
    // Another property's card data stays. History never holds a full card number or a code.
    void clearingCardData()
    {
        const QDateTime now(QDate(2015, 8, 10), QTime(12, 0));
        struct Case
        {
            const char *status;
            QDateTime created;
            QDate checkout;
            int hotel;
            bool cvvKept, numberKept;
        };
        const QList<Case> cases = {
            {"Approved", now.addSecs(-3600), QDate(2015, 8, 20), 42, false, true},   // confirmed
            {"New", now.addSecs(-25 * 3600), QDate(2015, 8, 20), 42, false, true},   // 25 h old
            {"New", now.addSecs(-2 * 3600), QDate(2015, 8, 20), 42, true, true},     // 2 h old
            {"Completed", now.addDays(-40), QDate(2015, 7, 10), 42, false, false},   // out 31 days
            {"Completed", now.addDays(-40), QDate(2015, 7, 12), 42, false, true},    // out 29 days
            {"New", now.addDays(-40), QDate(2015, 7, 1), 43, true, true},            // another property
        };
        QList<qlonglong> ids;
        for (const Case &c : cases) {
            const qlonglong id = Fixtures::addOrder(m_db->admin(),
                                                    {.hotelId = c.hotel,
                                                     .roomId = m_room,
                                                     .checkin = c.checkout.addDays(-2),
                                                     .checkout = c.checkout,
                                                     .status = QLatin1String(c.status),
                                                     .cc = u"4000000000000002"_s});
            m_db->exec(u"UPDATE orders SET cv = '987', cd = '07/2017', created = '%1' WHERE order_id = %2"_s
                           .arg(c.created.toString(u"yyyy-MM-dd hh:mm:ss"_s))
                           .arg(id));
            ids << id;
        }
        const qlonglong before = m_db->scalar(u"SELECT COUNT(*) FROM order_history"_s).toLongLong();

        Desk a(m_db->settings(), u"anna@hotel.test"_s, u"10.0.0.1"_s);
        a.clock.set(now);
        CardRetention retention(a.data.db(), a.clock, CardSettings{});
        // At login the clearing rides on the property's next statement.
        a.data.db().resetCounters();
        retention.startFor(42);
        a.data.db().query(u"SELECT 1"_s);
        QCOMPARE(a.data.db().counters().roundTrips, 1);
        for (int i = 0; i < cases.size(); ++i) {
            const QString where = u" FROM orders WHERE order_id = %1"_s.arg(ids.at(i));
            QCOMPARE(!m_db->scalar(u"SELECT cv"_s + where).isNull(), cases.at(i).cvvKept);
            QCOMPARE(!m_db->scalar(u"SELECT cc"_s + where).isNull(), cases.at(i).numberKept);
            QCOMPARE(!m_db->scalar(u"SELECT cd"_s + where).isNull(), cases.at(i).numberKept);
        }
        const qlonglong cleared = m_db->scalar(u"SELECT COUNT(*) FROM order_history"_s).toLongLong();
        QCOMPARE(cleared - before, 4 + 2);   // four codes; one number with its expiry
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM order_history WHERE source = 'clearing' "
                              "AND manager = 'anna@hotel.test'"_s)
                     .toLongLong(),
                 cleared - before);
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM order_history WHERE CONCAT_WS('', old_value, new_value) "
                              "LIKE '%0000000000%' OR CONCAT_WS('', old_value, new_value) LIKE '%987%'"_s)
                     .toLongLong(),
                 0);
        // A write after the clearing is the manager's own again.
        a.orders().setValue(u"staff"_s, u"Lina"_s);
        a.orders().post();
        QCOMPARE(history(m_order).last(), u"staff|-|Lina|anna@hotel.test|10.0.0.1|-"_s);

        // The same day: nothing runs; the next day the code of the order that was 2 hours old
        // goes, in one round trip.
        retention.runIfDue();
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM order_history"_s).toLongLong(), cleared + 1);
        a.clock.set(now.addDays(1));
        a.data.db().resetCounters();
        retention.runIfDue();
        QCOMPARE(a.data.db().counters().roundTrips, 1);
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM order_history"_s).toLongLong(), cleared + 2);
        QVERIFY(m_db->scalar(u"SELECT cv FROM orders WHERE order_id = %1"_s.arg(ids.at(2))).isNull());
        const QString again = CardRetention::statement(a.data.db(), 42, now.addDays(1), CardSettings{});
        QCOMPARE(a.data.db().execute(again).affectedRows, 0);
    }

    // Confirming an order clears its security code in the confirming statement itself, at any
    // desk; the number stays, and a code on an order that stays new is kept.
    void confirmingClearsTheCode()
    {
        m_db->exec(u"UPDATE orders SET cv = '321' WHERE order_id = %1"_s.arg(m_order));
        Desk a(m_db->settings(), u"anna@hotel.test"_s, u"10.0.0.1"_s);
        Desk b(m_db->settings(), u"ben@hotel.test"_s, u"10.0.0.2"_s);   // has the code loaded
        const QString cv = u"SELECT cv FROM orders WHERE order_id = %1"_s.arg(m_order);
        a.orders().setValue(u"staff"_s, u"Lina"_s);
        a.orders().post();
        QCOMPARE(m_db->scalar(cv).toString(), u"321"_s);
        a.data.db().resetCounters();
        a.orders().setValue(u"status"_s, u"Approved"_s);
        a.orders().post();
        QCOMPARE(a.data.db().counters().roundTrips, 1);
        QVERIFY(m_db->scalar(cv).isNull());
        QVERIFY(!m_db->scalar(u"SELECT cc FROM orders WHERE order_id = %1"_s.arg(m_order)).isNull());
        QCOMPARE(history(m_order).mid(2),
                 (QStringList{u"status|New|Approved|anna@hotel.test|10.0.0.1|-"_s,
                              u"cv|***|-|anna@hotel.test|10.0.0.1|-"_s}));
        // The other desk, which loaded the order with its code, saves a field of its own: the
        // code it still holds is not written back.
        b.orders().setValue(u"phone"_s, u"+370 600 00000"_s);
        b.orders().post();
        QVERIFY(m_db->scalar(cv).isNull());
    }

    void cardNumbersMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"card 4111111111111111 refused"_s << u"card **** 1111 refused"_s;
        QTest::newRow("grouped") << u"4111 1111 1111 1111"_s << u"**** 1111"_s;
        QTest::newRow("in quotes") << u"near '5555-5555-5555-4444' at line 1"_s << u"near '**** 4444' at line 1"_s;
        QTest::newRow("a digit after it") << u"near '4111 1111 1111 1111 2'"_s << u"near '**** 1111 2'"_s;
        QTest::newRow("no check digit") << u"order 1234567890123"_s << u"order 1234567890123"_s;
        QTest::newRow("too short") << u"invoice 411111111111"_s << u"invoice 411111111111"_s;
    }
    void cardNumbersMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(CardNumbers::maskAll(text), shown);
    }
};

QTEST_GUILESS_MAIN(tst_OrderHistory)
#include "tst_orderhistory.moc"
