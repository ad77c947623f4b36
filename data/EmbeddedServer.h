#pragma once

#include "platform/ProcessLock.h"

#include <QString>

#include <memory>

class QProcess;

// A private MariaDB server (Debian's mariadbd) on a unix socket under a data folder. The first
// start creates the server's own files; stop() (or the destructor) ends a server this object
// started. A server already answering on the socket is used as it is and left running.
//
// One process at a time may use the folder: start() takes a lock in it, held until stop(), and
// refuses while another process holds it. The server ends with the process that started it, so
// a second copy of the program sharing it would lose its database when the first one ends.
class EmbeddedServer
{
public:
    explicit EmbeddedServer(QString folder);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer &) = delete;
    EmbeddedServer &operator=(const EmbeddedServer &) = delete;

    void start();   // throws VelmorError, also when another process uses the folder
    void stop();

    QString socketPath() const;
    QString folder() const { return m_folder; }
    bool startedHere() const { return m_process != nullptr; }

    // The folder under the user's data folder that the program uses by default.
    static QString defaultFolder();
    static bool answers(const QString &socketPath);

private:
    void launch();

    QString m_folder;
    ProcessLock m_lock;
    std::unique_ptr<QProcess> m_process;
};
