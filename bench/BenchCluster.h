#pragma once

#include <QList>
#include <QString>

// A three-node cluster for the benchmark, run by a cluster script with the interface of
// scripts/galera-cluster.sh (start, stop, ports, start-node, stop-node FOLDER N [KILL]) under
// a folder of the benchmark's own. The constructor starts it and waits until every node is
// synced; the destructor (or an action's qFatal) stops everything the script started.
class BenchCluster
{
public:
    BenchCluster(QString script, QString folder);   // throws VelmorError with the script's words
    ~BenchCluster();
    BenchCluster(const BenchCluster &) = delete;
    BenchCluster &operator=(const BenchCluster &) = delete;

    const QList<int> &ports() const { return m_ports; }
    int nodeOfPort(int port) const { return int(m_ports.indexOf(port)) + 1; }   // 0: none
    // The `[database] host` value naming every node.
    QString hostList() const;

    // After a node's process was killed from outside: the script forgets it, then starts it
    // again and waits until it has caught up with the others.
    void restartNode(int node);
    // Stops every node; later calls do nothing.
    void stop();

private:
    QString run(const QStringList &arguments, int timeoutSeconds) const;

    QString m_script;
    QString m_folder;
    QList<int> m_ports;
    bool m_stopped = false;
};
