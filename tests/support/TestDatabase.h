#pragma once

#include "data/Database.h"

#include <QString>
#include <QVariant>

#include <memory>

// A fresh database with every table, on the test run's private server (the socket comes from
// $VELMOR_TEST_SOCKET). Dropped again when the object goes.
class TestDatabase
{
public:
    explicit TestDatabase(bool withDemo = false);
    // The same on another server (a cluster node): `server` selects no database.
    TestDatabase(const ConnectionSettings &server, bool withDemo);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    ConnectionSettings settings() const { return m_settings; }
    const QString &name() const { return m_settings.database; }
    // A connection of the test's own, for fixtures and checks.
    Database &admin() { return *m_admin; }
    void exec(const QString &sql);
    QVariant scalar(const QString &sql);

    static QString socket();
    static ConnectionSettings serverSettings();   // no database selected

private:
    ConnectionSettings m_server;
    ConnectionSettings m_settings;
    std::unique_ptr<Database> m_admin;
};
