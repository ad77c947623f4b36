/*
 * Creates a uniquely named database through a short-lived server connection, then keeps an admin
 * connection to it for the schema, exec() and scalar(). The destructor closes that connection and
 * drops the database through another one.
 */
#include "tests/support/TestDatabase.h"

#include "data/Schema.h"
#include "platform/VelmorError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDate>

#include <stdexcept>

namespace {
QAtomicInt g_serial;
}

QString TestDatabase::socket()
{
    const QString s = qEnvironmentVariable("VELMOR_TEST_SOCKET");
    if (s.isEmpty())
        throw std::runtime_error("VELMOR_TEST_SOCKET is not set: run the tests through ctest");
    return s;
}

ConnectionSettings TestDatabase::serverSettings()
{
    ConnectionSettings s;
    s.socket = socket();
    s.user = QStringLiteral("root");
    return s;
}

TestDatabase::TestDatabase(bool withDemo) : TestDatabase(serverSettings(), withDemo) { }

TestDatabase::TestDatabase(const ConnectionSettings &onServer, bool withDemo) : m_server(onServer)
{
    m_settings = onServer;
    // The process id separates test programs running side by side, the serial separates databases
    // within one: process 4711 makes t4711_0, then t4711_1.
    m_settings.database =
        QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(g_serial.fetchAndAddRelaxed(1));
    {
        // Connects without the new name, as that database does not exist yet.
        Database server(m_server);
        server.open();
        // Process ids are reused, so an aborted run may have left a database of this name.
        server.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_settings.database));
        server.execute(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                           .arg(m_settings.database));
    }
    m_admin = std::make_unique<Database>(m_settings);
    m_admin->open();
    Schema::create(*m_admin);
    if (withDemo)
        Schema::installDemo(*m_admin, QDate::currentDate());
}

TestDatabase::~TestDatabase()
{
    // An exception leaving a destructor would end the test program, so a failed drop is ignored.
    try {
        m_admin.reset();
        Database server(m_server);
        server.open();
        server.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_settings.database));
    } catch (...) { }
}

void TestDatabase::exec(const QString &sql)
{
    m_admin->execute(sql);
}

QVariant TestDatabase::scalar(const QString &sql)
{
    const ResultSet rs = m_admin->query(sql);
    // No row gives an invalid QVariant; otherwise it is the first column of the first row.
    return rs.rows.isEmpty() ? QVariant() : rs.rows.first().value(0);
}
