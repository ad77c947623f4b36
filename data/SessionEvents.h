#pragma once

#include <QObject>

// Moments of the session that pages built before login react to.
class SessionEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A login succeeded; the login state (ids, gates) is filled.
    void loggedIn();
};
