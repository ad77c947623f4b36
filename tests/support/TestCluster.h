#pragma once

#include "data/Database.h"

#include <QList>
#include <QString>

// The three-node cluster that the `cluster` test fixture started (tests/support/cluster.sh),
// found through $VELMOR_CLUSTER_DIR. Nodes are numbered 1 to 3; every address is 127.0.0.1, and
// connections to them require TLS verified against the cluster's own authority.
class TestCluster
{
public:
    TestCluster();   // throws std::runtime_error outside the fixture

    int port(int node) const { return m_base + node; }
    // One node alone, or the host list of `nodes` in that order, root without a database.
    ConnectionSettings node(int node) const;
    ConnectionSettings list(const QList<int> &nodes) const;

    // A node leaves (TERM, or KILL for a crash) or (re)joins and waits until it is synced.
    // These throw std::runtime_error with the script's output when it fails.
    void stopNode(int node, bool kill);
    void startNode(int node);
    // Every node started again, for the next test (a killed node rejoins by state transfer).
    void startAll();
    // True while the process this fixture started for the node runs (a node killed from
    // outside the script counts as down, so startAll() brings it back).
    bool isUp(int node) const;
    qint64 pid(int node) const;   // 0 when the node was not started or has been stopped
    // The node a connection's session runs on, from the port it reports; 0 when unknown.
    int nodeOf(Database &connection) const;

private:
    void script(const QStringList &arguments, int timeoutSeconds) const;

    QString m_dir;
    QString m_script;
    int m_base = 0;
};
