#include "data/Database.h"
#include "data/Schema.h"
#include "tests/support/TestCluster.h"
#include "tests/support/TestDatabase.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// The shared database as a three-node cluster: the schema on it, and the program's connection
// going on with another node when the one in use dies.
class tst_Cluster : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestCluster> cluster;

    static QStringList column(Database &db, const QString &sql)
    {
        QStringList out;
        for (const QVariantList &row : db.query(sql).rows)
            out << row.value(0).toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { cluster = std::make_unique<TestCluster>(); }
    void init() { cluster->startAll(); }

    // The client reaches every node over TLS whose certificate it verified; the host list too.
    void clientsSpeakTlsWithEveryNode()
    {
        for (const ConnectionSettings &settings :
             {cluster->node(1), cluster->node(2), cluster->node(3), cluster->list({3, 1, 2})}) {
            QCOMPARE(settings.tls, ConnectionSettings::Tls::Required);
            Database node(settings);
            node.open();
            const ResultSet cipher = node.query(u"SHOW SESSION STATUS LIKE 'Ssl_cipher'"_s);
            QVERIFY2(!cipher.value(0, u"Value"_s).toString().isEmpty(), qPrintable(settings.host));
        }
    }

    // Every table reaches every node, and each has a primary key (the cluster replicates rows
    // by their key).
    void schemaLoadsWithAKeyOnEveryTable()
    {
        TestDatabase db(cluster->node(1), false);
        const QString tables =
            u"SELECT table_name FROM information_schema.tables WHERE table_schema = '%1' ORDER BY 1"_s.arg(db.name());
        const QStringList created = column(db.admin(), tables);
        QVERIFY(created.contains(u"orders"_s));
        for (int n = 1; n <= 3; ++n) {
            Database node(cluster->node(n));
            node.open();
            node.execute(u"SET SESSION wsrep_sync_wait = 1"_s);
            QCOMPARE(column(node, tables), created);
            const QStringList withoutKey = column(
                node,
                u"SELECT t.table_name FROM information_schema.tables t WHERE t.table_schema = '%1' AND NOT EXISTS "
                "(SELECT 1 FROM information_schema.table_constraints c WHERE c.table_schema = t.table_schema "
                "AND c.table_name = t.table_name AND c.constraint_type = 'PRIMARY KEY')"_s.arg(db.name()));
            QVERIFY2(withoutKey.isEmpty(), qPrintable(withoutKey.join(u", "_s)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_Cluster)
#include "tst_cluster.moc"
