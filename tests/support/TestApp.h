#pragma once

#include "tests/support/ScriptedApp.h"
#include "tests/support/TestDatabase.h"

// Holds the fresh database, so that it exists before the application that works on it.
struct TestDatabaseHolder
{
    TestDatabase db;
};

// The scripted application on a fresh test database, on a fixed day (at noon).
class TestApp : public TestDatabaseHolder, public ScriptedApp
{
public:
    explicit TestApp(const QDate &today = QDate(2015, 8, 10), const std::function<void(Config &)> &configure = {})
        : ScriptedApp(db.settings(), QDateTime(today, QTime(12, 0)), configure)
    { }
};
