/*
 * Runs the data module and its datasets against a database server and checks what really ends up
 * stored. Each test case gets its own database holding hotel 42, builds a module over it, sets the
 * login fields and then drives datasets through open, edit and post. Results are mostly read back
 * through the test database rather than through the module, so a value that merely sits in a
 * dataset's memory does not pass. The login state and the fixed clock are shared members: the
 * module sees login changes made after it was built. Other cases use the module's connection
 * directly for quoting, reconnects, round-trip counts, reads sent along and column types.
 */
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/VelmorError.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The data layer against a real server: stamping, refusals, keys, reconnects and literals.
class tst_DataLayer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Handed to the module when it is built, yet tests fill in hid and oid afterwards and still
    // expect them to be stamped. The module therefore works with this object, not with a snapshot
    // of it, and this object must outlive every module made from it.
    LoginState m_login;
    // A time that never moves lets a stored timestamp be compared for equality. It has whole
    // seconds only, so nothing is lost in a column that keeps no fractions.
    FixedClock m_clock{QDateTime(QDate(2015, 8, 10), QTime(14, 30, 5))};

    // Every dataset runs under Qt's model checker: each change a test makes must keep the model
    // consistent (rows, columns, indexes, and the signals around them).
    std::unique_ptr<TDataModule> module(std::optional<int> operatorId = std::nullopt)
    {
        // An absent operator id is the usual case here; only the manager test passes one, to set
        // it against the login's hid.
        auto dm = std::make_unique<TDataModule>(m_db->settings(), m_login, operatorId, m_clock);
        // The dataset is also the checker's parent, so the checker is deleted along with it and
        // needs no owner here. In QtTest mode a broken model is reported as a failure of the
        // running test instead of ending the process.
        for (Dataset *d : dm->datasets())
            new QAbstractItemModelTester(d, QAbstractItemModelTester::FailureReportingMode::QtTest, d);
        return dm;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each data row of one. Rows
    // therefore never see each other's inserts, which is why many checks below can select without
    // a where clause.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        // The test object lives through the whole run, so a hid or oid set by an earlier test
        // would otherwise still be there for the next one.
        m_login = LoginState();
        // The tests log in with hid "42" and open their datasets on hotel_id 42, so this row has
        // to exist before anything else is added.
        Fixtures::addHotel(m_db->admin(), {42, QStringLiteral("Hotel"), QStringLiteral("Old title")});
    }
    // Runs after the test function has returned, also when it failed. The module is a local of
    // that function, so it is gone before its database is dropped here.
    void cleanup() { m_db.reset(); }

    void startsWithOnlyTheExtrasOpen()
    {
        auto dm = module();
        // Both sides are booleans: for UniQuery5 the comparison expects true, and for each of the
        // others it expects false, so one line covers open and closed datasets.
        for (Dataset *d : dm->datasets())
            QCOMPARE(d->isOpen(), d == dm->UniQuery5);
        QCOMPARE(dm->UniQuery5->recordCount(), 0);
        // An extra can be appended before any order was opened.
        dm->UniQuery5->append();
        QCOMPARE(dm->UniQuery5->state(), Dataset::State::Insert);
    }

    // Datasets are named by text and looked up in the module at run time. The check statement
    // finds the new row by the very value typed into it, so it reads the hotel_id of that row and
    // no other.
    void stampsThePropertyOnEveryPost_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("check");
        QTest::newRow("rooms") << u"UniQuery20"_s << u"select * from room where hotel_id = 42"_s << u"title"_s
                               << u"Suite"_s << u"select hotel_id from room where title = 'Suite'"_s;
        QTest::newRow("extras") << u"UniQuery11"_s << u"select * from additional_service where hotel_id = 42"_s
                                << u"title"_s << u"Sauna"_s
                                << u"select hotel_id from additional_service where title = 'Sauna'"_s;
        QTest::newRow("mail") << u"uSMTP"_s << u"select * from hotel_smtp where hotel_id = 42"_s << u"host"_s
                              << u"smtp.test"_s << u"select hotel_id from hotel_smtp where host = 'smtp.test'"_s;
        // The condition that is never true opens the dataset without rows but with its columns
        // known, which is all that append needs.
        QTest::newRow("errors") << u"UniQuery2"_s << u"select * from errors where 1 = 0"_s << u"exception"_s
                                << u"boom"_s << u"select hotel_id from errors where exception = 'boom'"_s;
    }
    void stampsThePropertyOnEveryPost()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, select);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, check);
        auto dm = module();
        // Set after the module was built, on purpose: the stamp has to come from the login as it
        // stands when the row is posted.
        m_login.hid = QStringLiteral("42");
        Dataset *d = dm->dataset(dataset);
        d->openWith(select);
        d->append();
        d->setValue(QStringLiteral("hotel_id"), 7);   // typed by the user: overwritten
        d->setText(field, value);
        d->post();
        // The user typed 7, the login says 42, and the stored row must say 42. Reading the dataset
        // instead would not show what was sent.
        QCOMPARE(m_db->scalar(check).toInt(), 42);
    }

    void stampsOrdersAndTheHotelRow()
    {
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        // An order cannot be posted without a room_id, so a room is created first and its key is
        // used below.
        const qlonglong room = Fixtures::addRoom(m_db->admin(), {});
        dm->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42"));
        dm->UniQuery1->append();
        dm->UniQuery1->setValue(QStringLiteral("invoice"), 1);
        dm->UniQuery1->setValue(QStringLiteral("room_id"), room);
        dm->UniQuery1->setValue(QStringLiteral("checkin"), QDate(2015, 8, 1));
        dm->UniQuery1->setValue(QStringLiteral("checkout"), QDate(2015, 8, 3));
        for (const char *f : {"price", "nights", "total", "prepay"})
            dm->UniQuery1->setValue(QLatin1String(f), 2);
        dm->UniQuery1->setText(QStringLiteral("status"), QStringLiteral("New"));
        dm->UniQuery1->post();
        const qlonglong id = dm->UniQuery1->value(QStringLiteral("order_id")).toLongLong();
        QVERIFY(id > 0);   // the server's key is read back
        QCOMPARE(m_db->scalar(QStringLiteral("select hotel_id from orders where order_id = %1").arg(id)).toInt(), 42);

        // The hotel row already exists, so this part goes through an update where the order above
        // went through an insert. No edit() is called: setting a field on a row that is being
        // browsed starts the edit by itself.
        dm->uHotel->openWith(QStringLiteral("SELECT * FROM hotel where hotel_id = 42"));
        dm->uHotel->setText(QStringLiteral("title"), QStringLiteral("New title"));
        dm->uHotel->post();
        QCOMPARE(m_db->scalar(QStringLiteral("select title from hotel where hotel_id = 42")).toString(),
                 QStringLiteral("New title"));
    }

    // The word ORDER is a marker. The order's key is known only once the test body has inserted
    // it, so the body swaps the marker for the real number.
    void stampsExtrasWithTheCurrentOrder_data()
    {
        QTest::addColumn<QString>("oid");
        QTest::addColumn<QVariant>("stored");
        // The 1 is not compared with anything; it only has to be non-null, which sends the test to
        // the branch that compares with the real key.
        QTest::newRow("order set") << u"ORDER"_s << QVariant(1);
        // A default QVariant is null, and that picks the other branch: with no current order, the
        // extra is stored with a null order_id.
        QTest::newRow("empty oid stores null") << u""_s << QVariant();
    }
    void stampsExtrasWithTheCurrentOrder()
    {
        QFETCH(QString, oid);
        QFETCH(QVariant, stored);
        const qlonglong order = Fixtures::addOrder(m_db->admin(), {});
        auto dm = module();
        m_login.oid = oid == QLatin1String("ORDER") ? QString::number(order) : oid;
        // No openWith is needed before this append, because the module opens UniQuery5 itself when
        // it is built.
        dm->UniQuery5->append();
        dm->UniQuery5->setValue(QStringLiteral("price"), 8.5);
        dm->UniQuery5->post();
        const QVariant got = m_db->scalar(QStringLiteral("select order_id from orders_service"));
        if (stored.isNull())
            QVERIFY(got.isNull());
        else
            QCOMPARE(got.toLongLong(), order);
    }

    // In both rows the user types hotel_id 77. Only the relation between the operator id and the
    // login's hid differs, and it decides whether the typed number survives.
    void managerRowsBelongToTheirProperty_data()
    {
        QTest::addColumn<bool>("operatorLogin");
        QTest::addColumn<int>("stored");
        QTest::newRow("other property: own id") << false << 42;
        QTest::newRow("operator: typed id") << true << 77;
    }
    void managerRowsBelongToTheirProperty()
    {
        QFETCH(bool, operatorLogin);
        QFETCH(int, stored);
        // The login below is hid "42". With operator id 42 the two match, the login counts as the
        // operator's and the typed 77 is stored. With 100001 they differ, and the row is stamped
        // with the login's own 42 instead.
        auto dm = module(operatorLogin ? std::optional<int>(42) : std::optional<int>(100001));
        m_login.hid = QStringLiteral("42");
        dm->UniQuery16->openWith(QStringLiteral("select * from manager where hotel_id = 42"));
        dm->UniQuery16->append();
        dm->UniQuery16->setValue(QStringLiteral("hotel_id"), 77);
        dm->UniQuery16->setText(QStringLiteral("email"), QStringLiteral("new@test"));
        dm->UniQuery16->setText(QStringLiteral("password"), QStringLiteral("pw"));
        dm->UniQuery16->setValue(QStringLiteral("owner"), false);
        dm->UniQuery16->post();
        QCOMPARE(m_db->scalar(QStringLiteral("select hotel_id from manager where email = 'new@test'")).toInt(), stored);
        // The test never sets created_ip, so this value must have been stamped by the post, for
        // either kind of login.
        QCOMPARE(m_db->scalar(QStringLiteral("select created_ip from manager where email = 'new@test'")).toString(),
                 QStringLiteral("localhost"));
    }

    void editingAManagerMovesItsCreatedTime()
    {
        Fixtures::addManager(m_db->admin(), {});
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        // Changed before the dataset is opened, so the row is read with a foreign address. If
        // localhost is found at the end, the post wrote it and it is not left over from the
        // fixture.
        m_db->exec(QStringLiteral("update manager set created_ip = 'elsewhere'"));
        dm->UniQuery16->openWith(QStringLiteral("select * from manager where hotel_id = 42"));
        dm->UniQuery16->setText(QStringLiteral("password"), QStringLiteral("changed"));
        dm->UniQuery16->post();
        // Only the password was edited, yet created now holds the fixed clock's time, 2015-08-10
        // 14:30:05. An update stamps the row just as an insert does.
        QCOMPARE(m_db->scalar(QStringLiteral("select created from manager")).toDateTime(), m_clock.now());
        QCOMPARE(m_db->scalar(QStringLiteral("select created_ip from manager")).toString(),
                 QStringLiteral("localhost"));
    }

    // Only the invoice is filled in, so the post has to stop at room_id and name that column in
    // its message.
    void refusesAnEmptyRequiredField()
    {
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        dm->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42"));
        dm->UniQuery1->append();
        dm->UniQuery1->setValue(QStringLiteral("invoice"), 1);
        const auto before = m_db->admin().counters().statements;
        // QFAIL records a failure and returns from the test, so reaching it means that post
        // accepted the row. The expected path is the exception, whose message is shown if it names
        // another column.
        try {
            dm->UniQuery1->post();
            QFAIL("an order without a room was posted");
        } catch (const VelmorError &e) {
            QVERIFY2(e.message().contains(QLatin1String("'room_id'")), qPrintable(e.message()));
        }
        // A refused insert stays an insert: the typed values remain and the row can be completed
        // and posted again.
        QCOMPARE(dm->UniQuery1->state(), Dataset::State::Insert);
        QCOMPARE(m_db->admin().counters().statements, before);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from orders")).toInt(), 0);
    }

    // However the text is emptied (typed away, set, or written by a grid), a required column
    // left empty is refused before any statement, with the column's name.
    void refusesARequiredTextSetEmpty_data()
    {
        // The "how" column picks the route by which the empty text reaches the field: "text" for
        // setText, "value" for setValue, and "grid" for the item model's setData.
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("how");
        QTest::newRow("order status, typed away")
            << u"UniQuery1"_s << u"SELECT * FROM orders WHERE hotel_id = 42"_s << u"status"_s << u"text"_s;
        QTest::newRow("order status, set")
            << u"UniQuery1"_s << u"SELECT * FROM orders WHERE hotel_id = 42"_s << u"status"_s << u"value"_s;
        QTest::newRow("hotel city, set") << u"uHotel"_s << u"SELECT * FROM hotel where hotel_id = 42"_s << u"city"_s
                                         << u"value"_s;
        QTest::newRow("manager e-mail, grid")
            << u"UniQuery16"_s << u"select * from manager where hotel_id = 42"_s << u"email"_s << u"grid"_s;
    }
    void refusesARequiredTextSetEmpty()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, select);
        QFETCH(QString, field);
        QFETCH(QString, how);
        // An edit needs a current row. The order and the manager are added here for UniQuery1 and
        // UniQuery16; the hotel row for uHotel comes from init.
        Fixtures::addOrder(m_db->admin(), {});
        Fixtures::addManager(m_db->admin(), {});
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        Dataset *d = dm->dataset(dataset);
        // The three routes also differ in the kind of emptiness: setText gets a null QString,
        // while the other two get an empty one that is not null. Qt tells these apart, but a
        // required column has to refuse both.
        d->openWith(select);
        if (how == QLatin1String("text"))
            d->setText(field, QString());
        else if (how == QLatin1String("value"))
            d->setValue(field, QStringLiteral(""));
        else
            QVERIFY(d->setData(d->index(0, d->fieldIndex(field)), QStringLiteral("")));
        // Each route must have started an edit without a call to edit(), so that the post below is
        // judged on the emptied field.
        QVERIFY(d->isEditing());
        const auto before = m_db->admin().counters().statements;
        try {
            d->post();
            QFAIL("an empty required text was stored");
        } catch (const VelmorError &e) {
            // The whole message is compared, so the wording is part of what callers can count on.
            // For the first data row it reads: Field 'status' must have a value.
            QCOMPARE(e.message(), QStringLiteral("Field '%1' must have a value").arg(field));
        }
        QCOMPARE(m_db->admin().counters().statements, before);
        QCOMPARE(d->state(), Dataset::State::Edit);
    }

    void updateOfARowDeletedElsewhereFails()
    {
        const qlonglong id = Fixtures::addOrder(m_db->admin(), {});
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        // The dataset is opened before the row is deleted, so it still holds an order that the
        // server no longer has. The update then matches nothing, and that must surface as an
        // error, not as a silent success.
        dm->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42"));
        m_db->exec(QStringLiteral("delete from orders where order_id = %1").arg(id));
        dm->UniQuery1->setText(QStringLiteral("name"), QStringLiteral("Changed"));
        try {
            dm->UniQuery1->post();
            QFAIL("an update that found no row was taken as done");
        } catch (const VelmorError &e) {
            QCOMPARE(e.message(), QStringLiteral("Update failed. Found 0 records"));
        }
        // The failed row stays in edit.
        QCOMPARE(dm->UniQuery1->state(), Dataset::State::Edit);
        QCOMPARE(dm->UniQuery1->text(QStringLiteral("name")), QStringLiteral("Changed"));   // kept for another try
    }

    // MySQL by default reports the rows an update changed, not the rows it matched, so writing
    // equal values can report 0. That must not be mistaken for the vanished row of the test above.
    void anUnchangedUpdateStillFindsItsRow()
    {
        Fixtures::addOrder(m_db->admin(), {});
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        dm->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42"));
        dm->UniQuery1->setText(QStringLiteral("name"), QStringLiteral("Guest"));   // the same text again
        // Called explicitly so that the post has an edit to finish, whether or not setting an
        // equal text started one.
        dm->UniQuery1->edit();
        dm->UniQuery1->post();
        QCOMPARE(dm->UniQuery1->state(), Dataset::State::Browse);
    }

    void leavingAChangedRowPostsIt()
    {
        Fixtures::addOrder(m_db->admin(), {.invoice = 1, .name = QStringLiteral("First")});
        Fixtures::addOrder(m_db->admin(), {.invoice = 2, .name = QStringLiteral("Second")});
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        Dataset *orders = dm->UniQuery1;
        // The order by fixes the positions: row 0 is invoice 1, "First", and row 1 is invoice 2,
        // "Second".
        orders->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 order by invoice"));
        orders->setText(QStringLiteral("name"), QStringLiteral("Renamed"));
        // Nothing here calls post; moving the cursor is what writes the pending change.
        orders->setCurrentRow(1);
        QCOMPARE(orders->state(), Dataset::State::Browse);
        QCOMPARE(m_db->scalar(QStringLiteral("select name from orders where invoice = 1")).toString(),
                 QStringLiteral("Renamed"));

        // A refused row keeps the cursor where it is.
        orders->setText(QStringLiteral("status"), QString());
        // Moving posts the pending row first, and that post throws because status is required. The
        // exception passes out through setCurrentRow before the cursor moves, so the row stays 1
        // and its edit stays open.
        QVERIFY_THROWS_EXCEPTION(VelmorError, orders->setCurrentRow(0));
        QCOMPARE(orders->currentRow(), 1);
        QCOMPARE(orders->state(), Dataset::State::Edit);
    }

    void cancelRestoresTheRowAndRefreshKeepsTheKey()
    {
        for (const char *name : {"A", "B", "C"})
            Fixtures::addOrder(m_db->admin(), {.name = QLatin1String(name)});
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        Dataset &list = *dm->UniQuery1;
        list.openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 order by name"));
        // Sorted by name the rows are A, B, C, so this is B, away from both ends of the list.
        list.setCurrentRow(1);
        list.setText(QStringLiteral("name"), QStringLiteral("Changed"));
        // Cancel gives back the values from before the edit and leaves the cursor alone: the text
        // is B again, without a word to the server being needed for it.
        list.cancel();
        QCOMPARE(list.state(), Dataset::State::Browse);
        QCOMPARE(list.text(QStringLiteral("name")), QStringLiteral("B"));

        list.setText(QStringLiteral("comment"), QStringLiteral("note"));
        list.post();
        QCOMPARE(m_db->scalar(QStringLiteral("select comment from orders where name = 'B'")).toString(),
                 QStringLiteral("note"));
        // Another client's change moves the row; the cursor follows its key.
        m_db->exec(QStringLiteral("update orders set name = 'Z' where name = 'A'"));
        // With A renamed to Z the order becomes B, C, Z. B moves from row 1 to row 0, and the
        // cursor has to go with it; a refresh that kept the position would land on C, and a later
        // edit would hit the wrong order.
        list.refresh();
        QCOMPARE(list.currentRow(), 0);
        QCOMPARE(list.text(QStringLiteral("name")), QStringLiteral("B"));
        QCOMPARE(list.text(QStringLiteral("comment")), QStringLiteral("note"));
        QCOMPARE(list.text(2, QStringLiteral("name")), QStringLiteral("Z"));
    }

    void managerLoginRowWritesOnlyChangedColumns()
    {
        Fixtures::addManager(m_db->admin(), {});
        auto dm = module();
        dm->UniQuery10->openWith(QStringLiteral("select * from manager where email = 'manager@test'"));
        // The password changes on the server after the dataset has read the row, so the dataset
        // holds an outdated one. Had the post written all columns, it would put the old password
        // back; only last_ip may be sent.
        m_db->exec(QStringLiteral("update manager set password = 'changed elsewhere'"));
        dm->UniQuery10->setText(QStringLiteral("last_ip"), QStringLiteral("10.1.2.3"));
        dm->UniQuery10->post();
        QCOMPARE(m_db->scalar(QStringLiteral("select last_ip from manager")).toString(), QStringLiteral("10.1.2.3"));
        QCOMPARE(m_db->scalar(QStringLiteral("select password from manager")).toString(),
                 QStringLiteral("changed elsewhere"));
    }

    void removeDeletesExactlyOneRowByKey()
    {
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        // The two rows are given the same values in every column listed, so a delete that matched
        // on those values would take both. Only the key tells them apart.
        for (int i = 0; i < 2; ++i)
            m_db->exec(
                QStringLiteral("insert into errors (hotel_id, ip, user, exception) values (1, 'ip', 'u', 'same')"));
        dm->UniQuery2->openWith(QStringLiteral("select * from errors order by created desc"));
        dm->UniQuery2->remove();
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from errors")).toInt(), 1);

        // A never-posted row is only dropped.
        dm->UniQuery2->append();
        // Counted on the module's own connection, which is the one the dataset uses. Dropping a
        // row the server never had must send nothing, and the one stored row must still be listed
        // afterwards.
        const auto before = dm->db().counters().statements;
        dm->UniQuery2->remove();
        QCOMPARE(dm->db().counters().statements, before);
        QCOMPARE(dm->UniQuery2->recordCount(), 1);
    }

    void reconnectsAfterTheConnectionWasKilled()
    {
        auto dm = module();
        // Asked through the module, so this is the server's id for the module's connection. The
        // kill is then sent from the test database's side, which stays connected.
        const qlonglong id = dm->db().query(QStringLiteral("SELECT CONNECTION_ID()")).rows.first().first().toLongLong();
        m_db->exec(QStringLiteral("KILL %1").arg(id));
        // The first statement after the kill has to succeed without the caller noticing: the
        // connection is opened again and the statement answered. The single hotel from init gives
        // the count of 1.
        dm->qTemp1->openWith(QStringLiteral("select count(*) from hotel"));
        QCOMPARE(dm->qTemp1->value(0, QStringLiteral("count(*)")).toInt(), 1);
        QCOMPARE(dm->db().counters().reconnects, 1);
        const qlonglong after =
            dm->db().query(QStringLiteral("SELECT CONNECTION_ID()")).rows.first().first().toLongLong();
        // A different id shows that this really is a new server session, so anything tied to the
        // old session is gone.
        QVERIFY(after != id);
    }

    // Each text has characters that mean something in SQL or in a like pattern, or that lie
    // outside Latin. All must be stored, read back and found again exactly as typed, including the
    // last one, which would end its literal if it were not escaped.
    void valuesTravelAsLiterals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << u"O'Brien's"_s;
        // After C++ has read its own escapes, the text holds single backslashes: one before
        // "temp", one after it, and one directly in front of a quote.
        QTest::newRow("backslash") << u"C:\\temp\\ and \\' too"_s;
        QTest::newRow("wildcards") << u"100% of_it"_s;
        QTest::newRow("non-Latin") << u"Žemaitė — Ąžuolas, 東京, Привет"_s;
        QTest::newRow("injection") << u"x'); DROP TABLE orders; --"_s;
    }
    void valuesTravelAsLiterals()
    {
        QFETCH(QString, text);
        const qlonglong id = Fixtures::addOrder(m_db->admin(), {});
        auto dm = module();
        m_login.hid = QStringLiteral("42");
        dm->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42"));
        dm->UniQuery1->setText(QStringLiteral("comment"), text);
        dm->UniQuery1->post();
        QCOMPARE(m_db->scalar(QStringLiteral("select comment from orders where order_id = %1").arg(id)).toString(),
                 text);
        // The same text is now used as a condition, so it must match what the dataset stored,
        // character for character.
        dm->qTemp1->openWith(dm->db().format(QStringLiteral("select order_id from orders where comment = ?"), {text}));
        QCOMPARE(dm->qTemp1->recordCount(), 1);
        // Five characters from the second one on are searched for, so the pattern has to allow
        // text on both sides. For "100% of_it" the piece is "00% o", whose percent sign belongs to
        // the text; for the backslash row it is ":\tem".
        dm->qTemp1->openWith(dm->db().format(QStringLiteral("select order_id from orders where comment like ?"),
                                             {Database::containsPattern(text.mid(1, 5))}));
        QCOMPARE(dm->qTemp1->recordCount(), 1);
    }

    // Texts are escaped by the connection, so a session that takes backslashes literally still
    // stores what was typed.
    void escapesInTheSessionsQuotingMode()
    {
        auto dm = module();
        // Appending to the current mode keeps the session's other settings. The mode belongs to
        // this session alone, so the formatting and the insert below must use the same connection.
        dm->db().execute(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
        // Holds backslashes and a quote together. In this mode a doubled backslash would be stored
        // as two, while the quote still needs escaping.
        const QString text = u"C:\\temp\\ it's"_s;
        dm->db().execute(dm->db().format(QStringLiteral("insert into errors (exception) values (?)"), {text}));
        QCOMPARE(m_db->scalar(QStringLiteral("select exception from errors")).toString(), text);
    }

    // An insert of several rows is stored whole, parentheses and quotes inside its texts
    // included; one of one row the same.
    void insertsOneOrSeveralRows()
    {
        auto dm = module();
        Database &db = dm->db();
        // The texts contain the same marks that separate one row from the next, such as "), " and
        // ") (". Only the real separators may count, and channel_id a, b, c fixes the order for
        // reading back.
        db.execute(db.format(u"INSERT INTO room (hotel_id, title, channel_id) VALUES (42, ?, 'a'), (42, ?, 'b')"_s,
                             {u"Twin (2), "_s, u"O'Hara's) ("_s}));
        db.execute(db.format(u"INSERT INTO room (hotel_id, title, channel_id) VALUES (42, ?, 'c')"_s, {u"x), (y"_s}));
        QCOMPARE(m_db->admin().query(u"SELECT title FROM room WHERE hotel_id = 42 ORDER BY channel_id"_s).rows,
                 (QList<QVariantList>{{u"Twin (2), "_s}, {u"O'Hara's) ("_s}, {u"x), (y"_s}}));
    }

    void everyStatementIsOneCountedRoundTrip()
    {
        auto dm = module();
        // Building the module already opens a dataset, so the counters are cleared to leave just
        // the two reads below.
        dm->db().resetCounters();
        dm->qTemp1->openWith(QStringLiteral("select 1"));
        dm->qTemp2->openWith(QStringLiteral("select 2"));
        QCOMPARE(dm->db().counters().statements, 2);
        QCOMPARE(dm->db().counters().roundTrips, 2);
    }

    // Reads sent along with a statement come back in its round trip and serve the fetches of the
    // same texts; one that fails there fails nothing and is asked again on its own. A statement
    // that goes to the server meanwhile drops what was kept: this desk's write is always seen.
    void readsAlongServeOnlyTheStepThatAskedForThem()
    {
        auto dm = module();
        Database &db = dm->db();
        const QString title = u"SELECT title FROM hotel WHERE hotel_id = 42"_s;
        const QString broken = u"SELECT no_such_column FROM hotel"_s;
        db.resetCounters();
        // Only notes the reads; nothing is sent until the next statement carries them. The counts
        // below depend on this.
        db.readAlong({title, broken});
        // The result is that of the update alone: one row, although the second read behind it
        // fails. The title read runs after the update, so it already sees the new title, and
        // fetching it costs no further trip.
        QCOMPARE(db.execute(u"UPDATE hotel SET title = 'New title' WHERE hotel_id = 42"_s).affectedRows, 1);
        QCOMPARE(db.query(title).value(0, u"title"_s).toString(), u"New title"_s);
        QCOMPARE(db.counters().roundTrips, 1);
        // No result was kept for the failed read, so asking for it goes to the server by itself,
        // the second trip, and only now does its error reach the caller.
        QVERIFY_THROWS_EXCEPTION(VelmorError, db.query(broken));
        QCOMPARE(db.counters().roundTrips, 2);

        // Three trips follow. The select of 1 brings the old title along, the update discards that
        // kept result, and the title has to be asked for again, which makes 2 + 3 = 5. Serving the
        // kept text would have shown "New title" here.
        db.readAlong({title});
        QCOMPARE(db.query(u"select 1 as one"_s).value(0, u"one"_s).toInt(), 1);
        db.execute(u"UPDATE hotel SET title = 'Third title' WHERE hotel_id = 42"_s);
        QCOMPARE(db.query(title).value(0, u"title"_s).toString(), u"Third title"_s);
        QCOMPARE(db.counters().roundTrips, 5);

        // Statements sent in front of the text (the session's variables, a write that rides
        // with it) take no place of the reads sent along behind it.
        const QString author = u"SELECT @velmor_manager AS who"_s;
        // The variable and the update wait for the next statement, like the two reads. The select
        // of 2 then takes all of them in one trip, the sixth. The write runs ahead of the reads,
        // hence "Fourth title", and each kept result must still be matched to its own text despite
        // the extra statements in front.
        db.setSessionVariable(u"velmor_manager"_s, u"anna@hotel.test"_s);
        db.sendWithNext(u"UPDATE hotel SET title = 'Fourth title' WHERE hotel_id = 42"_s);
        db.readAlong({title, author});
        QCOMPARE(db.query(u"select 2 as two"_s).value(0, u"two"_s).toInt(), 2);
        QCOMPARE(db.query(title).value(0, u"title"_s).toString(), u"Fourth title"_s);
        QCOMPARE(db.query(author).value(0, u"who"_s).toString(), u"anna@hotel.test"_s);
        QCOMPARE(db.counters().roundTrips, 6);
    }

    // An insert of several rows goes in its token's transaction whole (the demo property and the
    // benchmark's data set are written so), a quote, a parenthesis or a comma in a text included.
    void insertsSeveralRowsAtOnce()
    {
        // Uses the test database's own connection and needs no module. The prices 1, 2.5 and 3
        // also serve as the sort key for reading the rows back.
        Database &db = m_db->admin();
        const ExecResult r = db.execute(db.format(
            QStringLiteral("INSERT INTO additional_service (hotel_id, title, price) VALUES (42, ?, 1), (42, ?, 2.5), "
                           "(42, ?, 3)"),
            {QStringLiteral("a), (b"), QStringLiteral("it's \\ (late)"), QStringLiteral("\"x\", ")}));
        QCOMPARE(r.affectedRows, 3);
        QCOMPARE(db.query(QStringLiteral("SELECT title, price FROM additional_service ORDER BY price")).rows,
                 QList<QVariantList>({{QStringLiteral("a), (b"), 1.0},
                                      {QStringLiteral("it's \\ (late)"), 2.5},
                                      {QStringLiteral("\"x\", "), 3.0}}));
    }

    // A join of tables that share column names: later uses of a name are "_1", "_2", each
    // holding its own table's value.
    void joinedColumnsGetNumberedNames()
    {
        Database &db = m_db->admin();
        // The hotel and the room get different titles and descriptions, so a value shows which
        // table it came from.
        db.execute(QStringLiteral("UPDATE hotel SET title = 'Amber', description = 'house' WHERE hotel_id = 42"));
        const qlonglong room = Fixtures::addRoom(db, {42, QStringLiteral("Double")});
        db.execute(QStringLiteral("UPDATE room SET description = 'two beds' WHERE room_id = %1").arg(room));
        Fixtures::addOrder(db, {.hotelId = 42, .roomId = room});
        auto dm = module();
        Dataset &d = *dm->UniQuery13;
        d.openWith(QStringLiteral("SELECT * FROM orders left join hotel on hotel.hotel_id = orders.hotel_id "
                                  "left join room on room.room_id = orders.room_id"));
        // The names follow the order of the join: orders, hotel, room. All three have hotel_id,
        // giving hotel_id, hotel_id_1 and hotel_id_2, while title first appears in hotel, so the
        // room's is title_1.
        const std::pair<const char *, QVariant> expected[] = {{"title", u"Amber"_s},
                                                              {"title_1", u"Double"_s},
                                                              {"description", u"house"_s},
                                                              {"description_1", u"two beds"_s},
                                                              {"hotel_id", 42},
                                                              {"hotel_id_1", 42},
                                                              {"hotel_id_2", 42},
                                                              {"room_id", room},
                                                              {"room_id_1", room}};
        // Compared as text, because the columns' integer types need not match those of the
        // expected values. The field name is the failure message, so a mismatch tells which column
        // it was.
        for (const auto &[field, value] : expected)
            QVERIFY2(d.value(QLatin1String(field)).toString() == value.toString(), field);
        // Names are compared without regard to case: "A" clashes with "a" and "A_1" with "a_1", so
        // the first free name is "A_2", in the case that was asked for.
        QCOMPARE(uniqueColumnName({u"a"_s, u"a_1"_s}, u"A"_s), QStringLiteral("A_2"));
    }

    // Rows are kept as the server's text and typed when read: each kind of column gives the
    // value type the program has always worked with, NULL a null of that type.
    void readsEachKindOfColumnAsItsType_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // The product is -12884901888, which does not fit in 32 bits, so a reader that narrowed it
        // to int would be caught.
        QTest::newRow("big int") << u"cast(-3 as signed) * 4294967296"_s << QVariant(qlonglong(-3) * 4294967296);
        QTest::newRow("int column") << u"nights"_s << QVariant(int(2));
        QTest::newRow("unsigned column") << u"invoice"_s << QVariant(uint(7));
        QTest::newRow("float column") << u"total"_s << QVariant(12.5);
        QTest::newRow("decimal") << u"cast(2.25 as decimal(5,2))"_s << QVariant(2.25);
        QTest::newRow("date") << u"checkin"_s << QVariant(QDate(2015, 8, 1));
        QTest::newRow("date-time") << u"cast('2015-08-01 10:11:12.345' as datetime(3))"_s
                                   << QVariant(QDateTime(QDate(2015, 8, 1), QTime(10, 11, 12, 345)));
        // A database time may run past 24 hours, which QTime cannot hold, so it stays text.
        QTest::newRow("time") << u"time('30:11:12')"_s << QVariant(u"30:11:12"_s);
        QTest::newRow("text") << u"name"_s << QVariant(u"Žemaitė 東京"_s);
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // A would become part of it. The length is given because the leading zero byte would
        // otherwise end the string.
        QTest::newRow("bytes") << u"unhex('00FF41')"_s
                               << QVariant(QByteArray("\x00\xff"
                                                      "A",
                                                      3));
        // Built from a type alone, the variant is null but still knows its type, which is what a
        // NULL in such a column must give.
        QTest::newRow("null date") << u"cast(null as date)"_s << QVariant(QMetaType::fromType<QDate>());
        QTest::newRow("null text") << u"comment"_s << QVariant(QMetaType::fromType<QString>());
    }
    void readsEachKindOfColumnAsItsType()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        // These values feed the rows that name a column, such as nights, invoice, total and
        // checkin. The comment is left out, which provides the null text.
        Fixtures::addOrder(m_db->admin(),
                           {.invoice = 7,
                            .checkin = QDate(2015, 8, 1),
                            .checkout = QDate(2015, 8, 3),
                            .name = u"Žemaitė 東京"_s,
                            .nights = 2,
                            .total = 12.5});
        auto dm = module();
        const RowStore rows = dm->db().fetch(QStringLiteral("select %1 as v from orders").arg(expression));
        QCOMPARE(rows.rowCount(), 1);
        const QVariant v = rows.value(0, 0);
        // Type and null state are checked on their own because comparing variants is lenient:
        // numbers of different types can be equal, and a null text equals an empty one.
        QCOMPARE(v.metaType(), expected.metaType());
        QCOMPARE(v.isNull(), expected.isNull());
        QCOMPARE(v, expected);
    }

    void ordersEnforceTheRangeOfTheirColumns()
    {
        Fixtures::addOrder(m_db->admin(), {});
        auto dm = module();
        dm->UniQuery1->openWith(QStringLiteral("SELECT * FROM orders"));
        // The refusal comes from setting the field, before any post. 40000 fits an int but not
        // this column, whose largest accepted value is tested below as 32767; the invoice is
        // unsigned and so refuses -1.
        QVERIFY_THROWS_EXCEPTION(VelmorError, dm->UniQuery1->setValue(QStringLiteral("nights"), 40000));
        QVERIFY_THROWS_EXCEPTION(VelmorError, dm->UniQuery1->setText(QStringLiteral("invoice"), QStringLiteral("-1")));
        dm->UniQuery1->setValue(QStringLiteral("nights"), 32767);
        QCOMPARE(dm->UniQuery1->value(QStringLiteral("nights")).toInt(), 32767);
    }
};

// These tests need an event loop but no windows, so the application object is created without the
// GUI. The moc output is included below because the class with Q_OBJECT is declared in a source
// file, not in a header.
QTEST_GUILESS_MAIN(tst_DataLayer)
#include "tst_datalayer.moc"
