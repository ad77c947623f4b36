#include "data/Connection.h"
#include "data/InsertBatch.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The exactly-once insert's text and how its answer is read, statement by statement, on the
// test server.
class tst_InsertBatch : public QObject
{
    Q_OBJECT

    static InsertBatch::Parts parts(const QString &token, const QStringList &within = {})
    {
        return {u"INSERT INTO additional_service (hotel_id, title, price) VALUES (42, 'Sauna', 9)"_s,
                token,
                {},
                within,
                false,
                u"SELECT title FROM additional_service WHERE additional_service_id = LAST_INSERT_ID()"_s,
                true};
    }

private Q_SLOTS:
    void answersAreReadByPosition()
    {
        TestDatabase database;
        Connection c(database.settings());
        c.open();
        const auto count = [&database] {
            return database.scalar(u"SELECT COUNT(*) FROM additional_service"_s).toInt();
        };

        // Stored: the insert's own rows and key, and the read after the commit.
        const QString token = u"00000000000000000000000000000001"_s;
        const InsertBatch batch(parts(token));
        NativeQuery q = c.attempt(batch.text());
        QVERIFY2(!q.error().isValid(), qPrintable(q.error().text()));
        QCOMPARE(batch.outcome(q), InsertBatch::Outcome::Committed);
        QCOMPARE(batch.insertedRows(q), 1);
        QCOMPARE(batch.insertedKey(q).toLongLong(),
                 database.scalar(u"SELECT additional_service_id FROM additional_service"_s).toLongLong());
        QVERIFY(batch.readRan(q));
        QCOMPARE(q.rows().value(0, 0).toString(), u"Sauna"_s);

        // The same text again meets its own token: done before, nothing stored twice.
        q = c.attempt(batch.text());
        QVERIFY(batch.tokenTaken(q));
        QCOMPARE(batch.outcome(q), InsertBatch::Outcome::FailedBeforeCommit);
        c.rollback();
        QCOMPARE(count(), 1);

        // A statement inside the transaction that fails: nothing of it is stored.
        const InsertBatch failing(parts(u"00000000000000000000000000000002"_s, {u"SELECT * FROM no_such_table"_s}));
        q = c.attempt(failing.text());
        QCOMPARE(failing.outcome(q), InsertBatch::Outcome::FailedBeforeCommit);
        QVERIFY(!failing.tokenTaken(q));
        c.rollback();
        QCOMPARE(count(), 1);

        // A transaction that ends before its statements (as a cluster cancels one): they do nothing,
        // and the commit keeps nothing.
        const InsertBatch cancelled(parts(u"00000000000000000000000000000003"_s, {}));
        QByteArray text = cancelled.text();
        text.replace("START TRANSACTION;", "START TRANSACTION; ROLLBACK;");
        q = c.attempt(text);
        QVERIFY2(!q.error().isValid(), qPrintable(q.error().text()));
        QCOMPARE(count(), 1);
        QCOMPARE(database.scalar(u"SELECT COUNT(*) FROM client_writes WHERE token LIKE '%3'"_s).toInt(), 0);
    }

    void onlyInTransaction()
    {
        QCOMPARE(InsertBatch::onlyInTransaction(u"INSERT INTO t (a, b) VALUES (1, 'x) VALUES (y')"_s),
                 u"INSERT INTO t (a, b) SELECT 1, 'x) VALUES (y' FROM DUAL WHERE @@in_transaction = 1"_s);
        // Another shape stays as it is: several rows, or a select.
        QCOMPARE(InsertBatch::onlyInTransaction(u"INSERT INTO t (a) VALUES (1), (')')"_s),
                 u"INSERT INTO t (a) VALUES (1), (')')"_s);
        QCOMPARE(InsertBatch::onlyInTransaction(u"INSERT INTO t SELECT * FROM u"_s),
                 u"INSERT INTO t SELECT * FROM u"_s);
    }
};

QTEST_GUILESS_MAIN(tst_InsertBatch)
#include "tst_insertbatch.moc"
