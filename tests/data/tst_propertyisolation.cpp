/*
 * Runs statements, datasets, screen queries and a login on a MySQL account that was provisioned
 * for one property, and checks through the admin connection what really reached the shared tables.
 * For each test, init() fills a database with twin data for hotels 42 and 43 and provisions an
 * account and a schema for each. The test then connects with the settings accountOf() builds,
 * usually as 42, and uses 43's rows as the thing that must stay out of sight or unchanged. The
 * admin connection supplies the ids, the counter-checks and the final state. cleanup() has to drop
 * the accounts and schemas while that connection still exists.
 */
#include "availability/CalendarFill.h"
#include "data/Database.h"
#include "data/LoginState.h"
#include "data/OrderHistory.h"
#include "data/PropertyProvisioning.h"
#include "data/TDataModule.h"
#include "frontdesk/ArrivalsSheet.h"
#include "integrations/RoomFeedStore.h"
#include "orders/OrderListStatements.h"
#include "platform/Clock.h"
#include "platform/VelmorError.h"
#include "settings/SettingsStatements.h"
#include "stats/ChartDefinitions.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ScriptedApp.h"
#include "tests/support/TestDatabase.h"
#include "ui/FlatButton.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Two properties, each with an account and a schema of views of its own: statements run with
// property 42's account see and change only property 42's rows, and the shared account works
// as before.
class tst_PropertyIsolation : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Kept from init() because the password is handed out when the account is first made;
    // provisioning the same property again returns an empty one. dropProvisioned() also takes the
    // names to drop from here.
    PropertyProvisioning::Result m_a, m_b;
    // Ids are known once init() has run. Statements aimed at the other property's order take
    // m_orderB through the {orderB} placeholder.
    qlonglong m_orderA = 0, m_orderB = 0;

    // Keeps the test server's connection settings and swaps in the account's user, password and
    // schema. With that schema as the default database, a plain table name such as orders means
    // the property's view, not the shared table.
    ConnectionSettings accountOf(const PropertyProvisioning::Result &r) const
    {
        ConnectionSettings s = TestDatabase::serverSettings();
        s.user = r.user;
        s.password = r.password;
        s.database = r.schema;
        return s;
    }
    // Works through the admin connection of m_db, so it must run before m_db is reset. IF EXISTS
    // lets it meet a user or schema that is already gone without an error.
    void dropProvisioned()
    {
        if (!m_db)
            return;
        // An empty user name marks a result that provisioning has not filled, which leaves nothing
        // to drop.
        for (const PropertyProvisioning::Result *r : {&m_a, &m_b}) {
            if (r->user.isEmpty())
                continue;
            // The host is part of a MySQL account's identity, so 'localhost' here has to match the
            // host given to provision() in init().
            m_db->exec(u"DROP USER IF EXISTS '%1'@'localhost'"_s.arg(r->user));
            m_db->exec(u"DROP DATABASE IF EXISTS `%1`"_s.arg(r->schema));
        }
    }

private Q_SLOTS:
    // Builds the same set of rows for both properties, with values that show their owner, so that
    // a foreign row in a result is recognised by its text alone.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        Database &db = m_db->admin();
        qlonglong rooms[2] = {};
        for (int i = 0; i < 2; ++i) {
            // The first pass makes hotel 42 with m42@test, 'Extra 42' and smtp42; the second makes
            // hotel 43 with m43@test, 'Extra 43' and smtp43. The tests compare against these texts
            // literally.
            const int hotel = 42 + i;
            Fixtures::addHotel(db, {.id = hotel});
            Fixtures::addManager(db, {.hotelId = hotel, .email = u"m%1@test"_s.arg(hotel)});
            rooms[i] = Fixtures::addRoom(db, {.hotelId = hotel});
            db.execute(
                u"INSERT INTO additional_service (hotel_id, title, price) VALUES (%1, 'Extra %1', 5)"_s.arg(hotel));
            db.execute(u"INSERT INTO hotel_smtp (hotel_id, host) VALUES (%1, 'smtp%1')"_s.arg(hotel));
            db.execute(u"INSERT INTO errors (hotel_id, exception) VALUES (%1, 'error of %1')"_s.arg(hotel));
        }
        m_orderA =
            Fixtures::addOrder(db, {.hotelId = 42, .roomId = rooms[0], .name = u"Guest A"_s, .address = u"Vilnius"_s});
        m_orderB =
            Fixtures::addOrder(db, {.hotelId = 43, .roomId = rooms[1], .name = u"Guest B"_s, .address = u"Riga"_s});
        // One extra on each order makes two orders_service rows in the shared table: property 42
        // must count one of them, and the admin connection two.
        for (qlonglong order : {m_orderA, m_orderB})
            db.execute(u"INSERT INTO orders_service (order_id, service_id, price) VALUES (%1, 1, 3)"_s.arg(order));
        // Both properties get an account, so 42's isolation is tested beside a second provisioned
        // property, not just beside foreign rows.
        m_a = PropertyProvisioning::provision(db, 42, u"localhost"_s);
        m_b = PropertyProvisioning::provision(db, 43, u"localhost"_s);
    }
    // The order matters: dropping the accounts needs the connection that the reset destroys.
    void cleanup()
    {
        dropProvisioned();
        m_db.reset();
    }

    // Every table the client reads, as property 42: its own rows only; errors are written, never
    // read back; the shared tables themselves are out of reach.
    void readsShowOnlyTheProperty_data()
    {
        // Qt Test calls a _data function before init(), so no database exists while these rows are
        // made. What depends on it, here the shared schema's name, stands as {shared} and is
        // filled in by the test itself.
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected");   // the rows, one value each; "refused" when denied
        QTest::newRow("orders") << u"SELECT name FROM orders"_s << u"Guest A"_s;
        // There is no DISTINCT, so a room of the other property would show as "42,43" and fail the
        // comparison.
        QTest::newRow("rooms") << u"SELECT hotel_id FROM room"_s << u"42"_s;
        QTest::newRow("property") << u"SELECT hotel_id FROM hotel"_s << u"42"_s;
        QTest::newRow("extras") << u"SELECT title FROM additional_service"_s << u"Extra 42"_s;
        QTest::newRow("mail settings") << u"SELECT host FROM hotel_smtp"_s << u"smtp42"_s;
        QTest::newRow("managers") << u"SELECT email FROM manager"_s << u"m42@test"_s;
        // 'secret' is the password loginOnThePropertyAccount() logs in with. The expected result
        // is empty because the manager's row is not visible to this account.
        QTest::newRow("login of another property's manager")
            << u"SELECT email FROM manager WHERE email = 'm43@test' AND CAST(password AS BINARY) = 'secret'"_s << u""_s;
        QTest::newRow("order extras") << u"SELECT COUNT(*) FROM orders_service"_s << u"1"_s;
        // init() inserts no history itself; the rows come from its adding orders and extras.
        // DISTINCT folds them into one value per property.
        QTest::newRow("history") << u"SELECT DISTINCT hotel_id FROM order_history"_s << u"42"_s;
        QTest::newRow("calendar join") << u"SELECT o.name FROM orders o JOIN room r ON r.room_id = o.room_id"_s
                                       << u"Guest A"_s;
        // The account may still insert into errors, which aDeskOnThePropertyAccount() checks;
        // reading is what the server denies here.
        QTest::newRow("errors") << u"SELECT * FROM errors"_s << u"refused"_s;
        QTest::newRow("shared table") << u"SELECT * FROM {shared}.orders"_s << u"refused"_s;
    }
    void readsShowOnlyTheProperty()
    {
        QFETCH(QString, select);
        QFETCH(QString, expected);
        Database a(accountOf(m_a));
        a.open();
        // A denied statement arrives as a VelmorError, so both outcomes are judged in this block.
        // If a statement expected to be refused runs after all, its rows are compared with the
        // word "refused" and the test fails.
        try {
            const ResultSet rs = a.query(QString(select).replace(u"{shared}"_s, m_db->name()));
            QStringList rows;
            // Only the first column counts, so each select in the table puts the value to be
            // compared first.
            for (const QVariantList &row : rs.rows)
                rows << row.value(0).toString();
            QCOMPARE(rows.join(u','), expected);
        } catch (const VelmorError &e) {
            // An error passes only if the row expects one and the server's message speaks of
            // denial. A misspelt table or a lost connection therefore fails the test and shows its
            // message.
            QVERIFY2(expected == u"refused"_s, qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"denied"_s), qPrintable(e.message()));
        }
    }

    // The screens' own statements (the list, the calendar, every chart, the arrivals sheet, the
    // settings pages), run on property 42's account: for its own id they find its rows; asked
    // for the other property's id they find nothing, where the shared account finds its rows.
    void screensSeeOnlyTheProperty()
    {
        using Build = std::function<QString(const Database &, const QString &)>;
        // This range, like the fixed dates in the calendar and arrivals entries below, has to
        // cover the fixture orders' stays. Otherwise the checks that expect rows would find none.
        const QDate from(2015, 7, 1), to(2015, 9, 30);
        QList<std::pair<QString, Build>> screens = {
            {u"order list"_s,
             [&](const Database &db, const QString &hid) {
                 return OrderListStatements::refresh(db, hid, from, to, QString());
             }},
            {u"calendar rooms"_s,
             [](const Database &db, const QString &hid) { return Calendar::roomsStatement(db, hid); }},
            {u"calendar stays"_s,
             [](const Database &db, const QString &hid) {
                 return Calendar::windowStatement(db, hid, QDate(2015, 7, 25), 30);
             }},
            {u"arrivals sheet"_s,
             [](const Database &db, const QString &hid) {
                 return ArrivalsStatements::sheet(db, hid, QDate(2015, 8, 1));
             }},
            {u"property settings"_s,
             [](const Database &db, const QString &hid) { return SettingsStatements::hotelRow(db, hid); }},
            {u"rooms settings"_s,
             [](const Database &db, const QString &hid) { return SettingsStatements::rooms(db, hid); }},
            {u"room count"_s, [](const Database &db, const QString &hid) { return roomCountStatement(db, hid); }},
        };
        // Every defined chart joins the list, so a new chart is covered without a change here. The
        // chart is captured by copy because the builder is called after this loop has ended; from
        // and to are captured by reference and live as long as the function.
        for (const ChartDefinition &chart : chartDefinitions())
            screens.append({QString::fromLatin1(chart.buttonName), [&, chart](const Database &db, const QString &hid) {
                                return chartStatement(db, chart, hid, from, to, 1);
                            }});
        Database a(accountOf(m_a));
        a.open();
        Database &shared = m_db->admin();
        for (const auto &[name, build] : screens) {
            const QByteArray what = name.toUtf8();
            // Three checks belong together: the account finds its own rows, the shared account
            // finds 43's rows with the same builder, and the account finds none for 43. Without
            // the second, the empty third result could simply mean that 43 has no matching data.
            QVERIFY2(a.query(build(a, u"42"_s)).size() > 0, what.constData());
            QVERIFY2(shared.query(build(shared, u"43"_s)).size() > 0, what.constData());
            // Here the statement itself asks for hotel 43, so its own hotel filter would let those
            // rows through; what empties the result is the view underneath.
            QVERIFY2(a.query(build(a, u"43"_s)).size() == 0, what.constData());
        }
    }

    // Writes that name the other property's rows, as property 42: refused by the server, or
    // finding nothing; the other property's rows stay as they were.
    void writesStayInTheProperty_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refused");   // false: runs and finds no row
        // Refused rows try to store something the property's view would not show, which WITH CHECK
        // OPTION turns into an error. The later rows with false address existing rows of 43; the
        // view hides those, so the statement runs and matches nothing.
        QTest::newRow("new order of 43") << u"INSERT INTO orders (invoice, hotel_id, room_id, checkin, checkout, "
                                            "price, nights, total, prepay, status) VALUES (9, 43, 1, '2015-08-01', "
                                            "'2015-08-02', 1, 1, 1, 0, 'New')"_s
                                         << true;
        // There is no WHERE, yet the statement reaches just the rows the view shows, which are
        // 42's own. The new hotel_id would take them out of the view, and that is what the server
        // refuses.
        QTest::newRow("order moved to 43") << u"UPDATE orders SET hotel_id = 43"_s << true;
        QTest::newRow("room of 43") << u"INSERT INTO room (hotel_id, title) VALUES (43, 'x')"_s << true;
        QTest::newRow("manager moved to 43") << u"UPDATE manager SET hotel_id = 43"_s << true;
        QTest::newRow("manager of 43") << u"INSERT INTO manager (hotel_id, owner, email, password, created, "
                                          "created_ip) VALUES (43, 1, 'x@test', 'x', NOW(), 'x')"_s
                                       << true;
        // orders_service is guarded through the order it points to: the row names no hotel, and
        // the order id alone makes it foreign.
        QTest::newRow("extra on 43's order") << u"INSERT INTO orders_service (order_id, service_id, price) VALUES "
                                                "({orderB}, 1, 1)"_s
                                             << true;
        QTest::newRow("history of 43") << u"INSERT INTO order_history (hotel_id, order_id, action, created) VALUES "
                                          "(43, {orderB}, 'shown', NOW())"_s
                                       << true;
        QTest::newRow("43's order changed") << u"UPDATE orders SET name = 'x' WHERE order_id = {orderB}"_s << false;
        QTest::newRow("43's order deleted") << u"DELETE FROM orders WHERE order_id = {orderB}"_s << false;
        QTest::newRow("43's mail settings") << u"UPDATE hotel_smtp SET host = 'x' WHERE hotel_id = 43"_s << false;
    }
    void writesStayInTheProperty()
    {
        QFETCH(QString, statement);
        QFETCH(bool, refused);
        Database a(accountOf(m_a));
        a.open();
        const QString sql = QString(statement).replace(u"{orderB}"_s, QString::number(m_orderB));
        if (refused) {
            // Any VelmorError satisfies this, so a statement added to the refused rows should be
            // valid in everything but the property it names.
            QVERIFY_THROWS_EXCEPTION(VelmorError, a.execute(sql));
        } else {
            QCOMPARE(a.execute(sql).affectedRows, 0);
        }
        // Checked on the admin connection after either outcome. A renamed or deleted order lowers
        // the first count, a manager moved or added to 43 raises the second from 1 to 2, and an
        // extra that slipped in makes the last one 3.
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM orders WHERE hotel_id = 43 AND name = 'Guest B'"_s).toInt(), 1);
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM manager WHERE hotel_id = 43"_s).toInt(), 1);
        QCOMPARE(m_db->scalar(u"SELECT host FROM hotel_smtp WHERE hotel_id = 43"_s).toString(), u"smtp43"_s);
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM orders_service"_s).toInt(), 2);
    }

    // A desk on property 42's account works as on the shared one: the order list, a new order
    // with its invoice number, an edit, the extras, the history and an error row; the shared
    // account sees both properties' rows.
    void aDeskOnThePropertyAccount()
    {
        LoginState login;
        login.hid = u"42"_s;
        FixedClock clock(QDateTime(QDate(2015, 8, 10), QTime(12, 0)));
        TDataModule data(accountOf(m_a), login, std::nullopt, clock);
        OrderHistory::setAuthor(data.db(), u"m42@test"_s, u"10.0.0.42"_s);
        Dataset &list = *data.UniQuery1;
        list.openWith(u"SELECT * FROM orders WHERE hotel_id = 42"_s);
        QCOMPARE(list.recordCount(), 1);
        list.append();
        list.setValue(u"invoice"_s, 1);   // taken: the server numbers it anew
        // The room id is read back from the database because the ids made in init() are local to
        // it.
        list.setValue(u"room_id"_s, m_db->scalar(u"SELECT room_id FROM room WHERE hotel_id = 42"_s));
        list.setValue(u"checkin"_s, QDate(2015, 9, 1));
        list.setValue(u"checkout"_s, QDate(2015, 9, 2));
        list.setValue(u"price"_s, 40);
        list.setValue(u"nights"_s, 1);
        list.setValue(u"total"_s, 40);
        list.setValue(u"prepay"_s, 0);
        list.setValue(u"status"_s, u"New"_s);
        list.post();
        const QVariant added = list.value(u"order_id"_s);
        QVERIFY(added.toLongLong() > 0);
        // The test sets no hotel_id on the new record, so the 42 read here was filled in on the
        // way to the server and back.
        QCOMPARE(list.value(u"hotel_id"_s).toInt(), 42);
        QCOMPARE(list.value(u"invoice"_s).toInt(), 2);
        // The record is already stored, so this second post is an update and adds a history row of
        // its own.
        list.setValue(u"name"_s, u"Walk-in"_s);
        list.post();
        data.db().execute(
            u"INSERT INTO orders_service (order_id, service_id, price) VALUES (%1, 1, 4)"_s.arg(added.toLongLong()));
        const ResultSet history = data.db().query(OrderHistory::listStatement(data.db(), added));
        // Added, renumbered by the server, renamed, and an extra added.
        QCOMPARE(history.size(), 4);
        // The list runs newest first: row 0 is the extra, row 1 the new name, row 2 the renumbered
        // invoice and row 3 the added order.
        QCOMPARE(history.value(0, u"manager"_s).toString(), u"m42@test"_s);
        QCOMPARE(history.value(2, u"field"_s).toString(), u"invoice"_s);
        QCOMPARE(history.value(1, u"new_value"_s).toString(), u"Walk-in"_s);
        data.db().execute(u"INSERT INTO errors (hotel_id, exception) VALUES (42, 'at the desk')"_s);
        // The admin connection does the counting because the property's account cannot read errors
        // back.
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM errors WHERE exception = 'at the desk'"_s).toInt(), 1);

        QCOMPARE(m_db->scalar(u"SELECT COUNT(DISTINCT hotel_id) FROM orders"_s).toInt(), 2);
        // Running it again keeps the account and its password and brings the views up to date.
        const PropertyProvisioning::Result again = PropertyProvisioning::provision(m_db->admin(), 42, u"localhost"_s);
        // An empty password tells the caller that the account existed and kept its old one. That
        // is why the next connection can still use m_a.
        QVERIFY(again.password.isEmpty());
        Database still(accountOf(m_a));
        still.open();
        // The two orders are the fixture's Guest A and the walk-in added above.
        QCOMPARE(still.query(u"SELECT COUNT(*) FROM orders"_s).rows.value(0).value(0).toInt(), 2);
    }

    // LOGIN on a desk whose configuration names property 42's account: its manager logs in and
    // the list shows its orders; the other property's manager is not known there.
    void loginOnThePropertyAccount()
    {
        // Each login gets a fresh application on 42's account. The foreign manager must leave hid
        // at "0", its value when nobody is logged in; the own manager must end at "42" with no
        // message shown.
        for (const QString &email : {u"m43@test"_s, u"m42@test"_s}) {
            ScriptedApp app(accountOf(m_a), QDateTime(QDate(2015, 8, 1), QTime(12, 0)), {});
            app.window->emailEdit()->setText(email);
            app.window->passwordEdit()->setText(u"secret"_s);
            app.window->findChild<FlatButton *>(u"LoginButton"_s)->click();
            if (email == u"m43@test"_s) {
                QCOMPARE(app.window->login().hid, u"0"_s);
                continue;
            }
            QCOMPARE(app.window->login().hid, u"42"_s);
            QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(app.dialogs.messages.join(u'\n')));
            QCOMPARE(app.data->UniQuery1->recordCount(), 1);
            QCOMPARE(app.data->UniQuery1->text(u"name"_s), u"Guest A"_s);
        }
        // Both logins together leave exactly one row under property 42 whose text starts with
        // Login. It is counted by the admin connection, as the account may not read the table.
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM errors WHERE hotel_id = 42 AND exception LIKE 'Login%'"_s).toInt(),
                 1);
    }

    // The rooms' calendars under property 42's account: a calendar added, its events and the
    // room's published digest written twice (their inserts update the rows they meet); a
    // calendar on the other property's room is refused.
    void roomCalendarsOnThePropertyAccount()
    {
        const qlonglong roomA = m_db->scalar(u"SELECT room_id FROM room WHERE hotel_id = 42"_s).toLongLong();
        const qlonglong roomB = m_db->scalar(u"SELECT room_id FROM room WHERE hotel_id = 43"_s).toLongLong();
        Database a(accountOf(m_a));
        a.open();
        FixedClock clock(QDateTime(QDate(2015, 8, 10), QTime(12, 0)));
        RoomFeedStore store(a, u"42"_s, clock);
        const qlonglong feed = store.addFeed(roomA, u"Site"_s, u"https://calendars.test/a.ics"_s);
        QCOMPARE(store.feeds(roomA).size(), 1);
        QVERIFY_THROWS_EXCEPTION(VelmorError, store.addFeed(roomB, u"Site"_s, u"https://calendars.test/b.ics"_s));
        // The first run inserts and the second meets the same keys and updates, so the account
        // needs both rights on these views. The counts of 1 below show that the second run added
        // no row.
        for (int run = 0; run < 2; ++run) {
            a.execute(u"INSERT INTO room_feed_event (feed_id, uid, hotel_id, room_id, checkin, checkout, summary, raw) "
                      "VALUES (%1, 'e1', 42, %2, '2015-08-11', '2015-08-12', 'x', 'raw') ON DUPLICATE KEY UPDATE "
                      "checkin = VALUES(checkin), summary = VALUES(summary), missing_since = NULL"_s.arg(feed)
                          .arg(roomA));
            a.execute(u"INSERT INTO room_calendar (room_id, hotel_id, content_hash, published) VALUES (%1, 42, 'h', "
                      "NOW()) ON DUPLICATE KEY UPDATE content_hash = VALUES(content_hash)"_s.arg(roomA));
        }
        // hotel_id is the property's own 42 here, so the hotel column gives no reason to refuse;
        // it is the room of 43 that does.
        QVERIFY_THROWS_EXCEPTION(VelmorError,
                                 a.execute(u"INSERT INTO room_calendar (room_id, hotel_id, content_hash, "
                                           "published) VALUES (%1, 42, 'h', NOW())"_s.arg(roomB)));
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM room_feed_event"_s).toInt(), 1);
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM room_calendar"_s).toInt(), 1);
        store.removeFeed(feed);
        // Zero rows show that the feed is gone and also that the refused calendar for the other
        // room left nothing behind.
        QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM room_feed"_s).toInt(), 0);
    }

    // Every table of the shared schema reaches the property's schema, and none is shown whole
    // (rows of every property) but those that belong to no property.
    void everyTableHasItsView()
    {
        const QString tables = u"SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables "
                               "WHERE table_schema = '%1'"_s;
        // information_schema.tables lists views too, so the names of the property's views can be
        // compared directly with those of the shared tables. Sorting inside GROUP_CONCAT makes the
        // two strings comparable.
        QCOMPARE(m_db->scalar(tables.arg(m_a.schema)).toString(), m_db->scalar(tables.arg(m_db->name())).toString());
        // A view whose definition has no where clause shows its table whole. QString::arg replaces
        // just numbered markers, so the percent signs around where reach the server as LIKE
        // wildcards.
        const QString whole = m_db->scalar(u"SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM "
                                           "information_schema.views WHERE table_schema = '%1' AND "
                                           "view_definition NOT LIKE '%where%'"_s.arg(m_a.schema))
                                  .toString();
        // With no such view GROUP_CONCAT gives NULL, which reads as an empty string. A table that
        // belongs to no property would appear here by name and has to be added to the expected
        // text.
        QCOMPARE(whole, QString());
    }

    // Tables added later are covered by their links: hotel_id and the foreign keys into the
    // property's tables together, a foreign key alone, a column named like a property table's
    // key; a table of no property is read only.
    void viewsFollowTheTables()
    {
        using PropertyProvisioning::Table;
        // Each entry gives the name, the columns, the key and the foreign keys as column to table
        // and column. Children stand before their parents on purpose of the check: room_calendar
        // precedes room and feed_event precedes room_feed, while the expected result has the
        // parents first, since a view can only select from one that already exists.
        const QList<Table> tables = {
            {u"room_calendar"_s, {u"id"_s, u"room_id"_s, u"day"_s}, {u"id"_s}, {}},
            {u"room"_s, {u"room_id"_s, u"hotel_id"_s}, {u"room_id"_s}, {}},
            {u"feed_event"_s, {u"id"_s, u"feed"_s}, {u"id"_s}, {{u"feed"_s, {u"room_feed"_s, u"feed_id"_s}}}},
            {u"room_feed"_s,
             {u"feed_id"_s, u"hotel_id"_s, u"room_id"_s},
             {u"feed_id"_s},
             {{u"room_id"_s, {u"room"_s, u"room_id"_s}}}},
            {u"country"_s, {u"code"_s, u"name"_s}, {u"code"_s}, {}},
        };
        QStringList made;
        // views() returns the statements as text, so nothing runs on a server here. section()
        // keeps all that follows the first WHERE; country has none, which leaves an empty part and
        // the two spaces in its expected line.
        for (const PropertyProvisioning::View &v : PropertyProvisioning::views(u"velmor"_s, u"velmor_p7"_s, 7, tables))
            made << v.table + u": "_s + v.create.section(u" WHERE "_s, 1) + u" / "_s + v.privileges;
        // The common ending of every view tied to a property: the check option and full rights.
        // country lacks both and gets SELECT alone.
        const QString all = u" WITH CHECK OPTION / SELECT, INSERT, UPDATE, DELETE"_s;
        QCOMPARE(made,
                 (QStringList{
                     u"room: hotel_id = 7"_s + all,
                     u"room_feed: hotel_id = 7 AND `room_id` IN (SELECT `room_id` FROM `velmor_p7`.`room`)"_s + all,
                     u"room_calendar: `room_id` IN (SELECT `room_id` FROM `velmor_p7`.`room`)"_s + all,
                     u"feed_event: `feed` IN (SELECT `feed_id` FROM `velmor_p7`.`room_feed`)"_s + all,
                     u"country:  / SELECT"_s,
                 }));
    }
};

// ScriptedApp opens a window with edits and buttons, so this test needs the main function that
// creates a GUI application, not the guiless one.
QTEST_MAIN(tst_PropertyIsolation)
#include "tst_propertyisolation.moc"
