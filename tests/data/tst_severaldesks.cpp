#include "data/Database.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "orders/OrderListStatements.h"
#include "platform/Clock.h"
#include "platform/VelmorError.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One desk: a data module of its own on a connection of its own, logged in to property 42.
struct Desk
{
    explicit Desk(const ConnectionSettings &settings) : data(settings, login, std::nullopt, clock)
    {
        login.hid = u"42"_s;
    }
    LoginState login;
    FixedClock clock{QDateTime(QDate(2015, 8, 10), QTime(14, 30, 5))};
    TDataModule data;
};

}   // namespace

// Two desks working on the same rows at once: an update writes only what its desk changed, and
// never over what another desk changed in the same field since it was loaded.
class tst_SeveralDesks : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    qlonglong m_order = 0;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        Database &db = m_db->admin();
        Fixtures::addHotel(db, {});
        const qlonglong room = Fixtures::addRoom(db, {});
        m_order = Fixtures::addOrder(db, {.roomId = room, .price = 100, .total = 300, .prepay = 20});
        m_db->exec(
            u"INSERT INTO orders_service (order_id, service_id, price, comment) VALUES (%1, 1, 5, 'a')"_s.arg(m_order));
        m_db->exec(u"INSERT INTO additional_service (hotel_id, title, price) VALUES (42, 'Parking', 7)"_s);
        m_db->exec(u"INSERT INTO hotel_smtp (hotel_id, host, signature) VALUES (42, 'smtp.old', 'Old')"_s);
        Fixtures::addManager(db, {});
    }
    void cleanup() { m_db.reset(); }

    // For each dataset that writes rows: desk A changes field `a`, desk B field `b`; then both
    // the same field.
    void twoDesks_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QVariant>("valueA");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QVariant>("valueB");
        QTest::newRow("orders") << u"UniQuery1"_s << u"SELECT * FROM orders WHERE hotel_id = 42"_s << u"prepay"_s
                                << QVariant(80.5) << u"phone"_s << QVariant(u"+370 600 00000"_s);
        QTest::newRow("order extras") << u"UniQuery5"_s << u"SELECT * FROM orders_service"_s << u"price"_s
                                      << QVariant(12.25) << u"comment"_s << QVariant(u"late"_s);
        QTest::newRow("rooms") << u"UniQuery20"_s << u"SELECT * FROM room WHERE hotel_id = 42"_s << u"price_day"_s
                               << QVariant(70.0) << u"title"_s << QVariant(u"Suite"_s);
        QTest::newRow("extras") << u"UniQuery11"_s << u"SELECT * FROM additional_service WHERE hotel_id = 42"_s
                                << u"price"_s << QVariant(9.99) << u"title"_s << QVariant(u"Garage"_s);
        QTest::newRow("property") << u"uHotel"_s << u"SELECT * FROM hotel WHERE hotel_id = 42"_s << u"phone"_s
                                  << QVariant(u"+1 555"_s) << u"title"_s << QVariant(u"New title"_s);
        // The settings page and the booking import's closing stamp at two desks.
        QTest::newRow("property and import stamp") << u"uHotel"_s << u"SELECT * FROM hotel WHERE hotel_id = 42"_s
                                                   << u"email"_s << QVariant(u"desk@hotel.test"_s) << u"ch_lastimport"_s
                                                   << QVariant(QDateTime(QDate(2015, 8, 10), QTime(14, 0)));
        QTest::newRow("mail account") << u"uSMTP"_s << u"SELECT * FROM hotel_smtp WHERE hotel_id = 42"_s << u"host"_s
                                      << QVariant(u"smtp.new"_s) << u"signature"_s << QVariant(u"Best"_s);
        // Every post stamps `created` again: the stamp never counts as another desk's change.
        QTest::newRow("managers") << u"UniQuery16"_s << u"SELECT * FROM manager WHERE hotel_id = 42"_s << u"email"_s
                                  << QVariant(u"new@test"_s) << u"password"_s << QVariant(u"Changed"_s);
    }
    void twoDesks()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, select);
        QFETCH(QString, a);
        QFETCH(QVariant, valueA);
        QFETCH(QString, b);
        QFETCH(QVariant, valueB);
        Desk deskA(m_db->settings()), deskB(m_db->settings());
        Dataset &rowA = *deskA.data.dataset(dataset);
        Dataset &rowB = *deskB.data.dataset(dataset);
        deskA.login.oid = deskB.login.oid = QString::number(m_order);
        rowA.openWith(select);
        rowB.openWith(select);
        const WriteRules &rules = rowA.writeRules();
        const QString read = u"SELECT %1 FROM %2 ORDER BY %3 LIMIT 1"_s;
        const auto storedValue = [&](const QString &column) {
            return Dataset::displayText(
                m_db->admin().query(read.arg(column, rules.table, rules.key)).rows.value(0).value(0));
        };
        const QVariant loadedA = rowA.value(a);

        // Different fields: both kept, no question.
        rowA.setValue(a, valueA);
        rowA.post();
        rowB.setValue(b, valueB);
        rowB.post();
        QCOMPARE(storedValue(a), Dataset::displayText(rowA.value(a)));
        QCOMPARE(storedValue(b), Dataset::displayText(rowB.value(b)));

        // The same field: nothing written, both values named.
        rowB.setValue(a, rowB.field(a)->type == FieldType::String ? QVariant(u"third"_s) : QVariant(3.5));
        try {
            rowB.post();
            QFAIL("an update over another desk's change was written");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(a) && e.message().contains(Dataset::displayText(rowA.value(a)))
                         && e.message().contains(Dataset::displayText(rowB.value(a))),
                     qPrintable(e.message()));
        }
        QCOMPARE(rowB.state(), Dataset::State::Edit);
        QCOMPARE(storedValue(a), Dataset::displayText(rowA.value(a)));

        // Asked, desk B keeps desk A's value; asked again after another change, it writes its own.
        QList<RowConflict> asked;
        rowB.setConflictResolver([&](const RowConflict &c) {
            asked << c;
            return asked.size() == 1 ? ConflictChoice::KeepTheirs : ConflictChoice::WriteMine;
        });
        rowB.post();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().fields.size(), 1);
        QCOMPARE(asked.first().fields.first().field, a);
        QCOMPARE(Dataset::displayText(rowB.value(a)), Dataset::displayText(rowA.value(a)));
        QCOMPARE(storedValue(a), Dataset::displayText(rowA.value(a)));

        rowA.setValue(a, loadedA);   // desk A puts the first value back...
        rowA.post();
        const QVariant mine = rowB.field(a)->type == FieldType::String ? QVariant(u"fourth"_s) : QVariant(4.75);
        rowB.setValue(a, mine);   // ...while desk B, holding desk A's earlier value, enters its own
        rowB.post();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(storedValue(a), Dataset::displayText(rowB.value(a)));

        // A field changed elsewhere and back to what this desk loaded is no conflict.
        const QVariant loadedB = rowA.value(b);
        rowB.setValue(b,
                      rowB.field(b)->type == FieldType::DateTime ? QVariant(QDateTime(QDate(2016, 1, 1), QTime()))
                                                                 : QVariant(u"changed"_s));
        rowB.post();
        rowB.setValue(b, loadedB);
        rowB.post();
        rowA.setValue(b,
                      rowA.field(b)->type == FieldType::DateTime ? QVariant(QDateTime(QDate(2017, 1, 1), QTime()))
                                                                 : QVariant(u"final"_s));
        rowA.post();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(storedValue(b), Dataset::displayText(rowA.value(b)));
    }

    // Amounts read and written back unchanged stay what they were, to the cent: the FLOAT columns
    // are read at full precision, and an unrelated edit writes none of them.
    void amountsStayExactThroughASave_data()
    {
        QTest::addColumn<QString>("amount");
        for (const char *a : {"12345.67", "1234567", "0.1", "99999.99", "0"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    void amountsStayExactThroughASave()
    {
        QFETCH(QString, amount);
        m_db->exec(u"UPDATE orders SET price = %1, total = %1, prepay = %1, balance = %1"_s.arg(amount));
        const QString bits = u"SELECT CONCAT_WS('|', HEX(CAST(price AS DOUBLE)), HEX(CAST(total AS DOUBLE)), "
                             u"HEX(CAST(prepay AS DOUBLE)), HEX(CAST(balance AS DOUBLE))) FROM orders"_s;
        const QString before = m_db->scalar(bits).toString();

        Desk desk(m_db->settings());
        Dataset &list = *desk.data.UniQuery1;
        list.openWith(
            OrderListStatements::refresh(desk.data.db(), u"42"_s, QDate(2015, 1, 1), QDate(2015, 12, 31), {}));
        QCOMPARE(list.recordCount(), 1);
        for (const char *column : {"price", "total", "prepay", "balance"})
            QCOMPARE(list.value(QLatin1String(column)).toDouble(), amount.toDouble());
        list.setText(u"name"_s, u"Renamed"_s);
        list.post();
        QCOMPARE(m_db->scalar(bits).toString(), before);

        // A new order storing the same amount stores the same value.
        list.append();
        for (const char *column : {"price", "total", "prepay", "balance"})
            list.setValue(QLatin1String(column), list.value(0, QLatin1String(column)));
        for (const char *column : {"invoice", "room_id", "checkin", "checkout", "nights", "status"})
            list.setValue(QLatin1String(column), list.value(0, QLatin1String(column)));
        list.post();
        QCOMPARE(
            m_db->scalar(u"SELECT COUNT(DISTINCT CONCAT_WS('|', HEX(CAST(price AS DOUBLE)), "
                         u"HEX(CAST(total AS DOUBLE)), HEX(CAST(prepay AS DOUBLE)), HEX(CAST(balance AS DOUBLE)))) "
                         u"FROM orders"_s)
                .toInt(),
            1);
    }
};

QTEST_GUILESS_MAIN(tst_SeveralDesks)
#include "tst_severaldesks.moc"
