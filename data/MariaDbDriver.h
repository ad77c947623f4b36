#pragma once

#include <QSqlDriver>
#include <QString>

struct st_mysql;

// The connection under Database, opened with the client library itself: Qt's driver of this
// version can neither refuse a server without TLS nor check the server's host name. It opens
// the connection (several statements per text allowed, rows counted as matched, UTF-8 with
// four-byte characters) and hands out its native handle, on which Database runs every statement
// (NativeQuery); the driver's own query interface is not used and refuses.
class MariaDbDriver final : public QSqlDriver
{
    Q_OBJECT
public:
    enum class Tls {
        Off,         // never asked for
        Preferred,   // used when the server offers it; the certificate is not checked
        Required,    // a server without TLS, or whose certificate chain or host name does not
                     // verify, is refused before the log-in
    };
    struct Options
    {
        int connectTimeoutSeconds = 30;
        int timeoutSeconds = 0;   // the longest wait for one answer (and one send); 0: none
        QString unixSocket;       // instead of host and port
        Tls tls = Tls::Off;
        QString caFile;   // CA bundle for the server's certificate; empty: the system's
    };

    explicit MariaDbDriver(QObject *parent = nullptr);
    ~MariaDbDriver() override;

    void setOptions(const Options &options) { m_options = options; }

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &connectOptions) override;
    void close() override;
    QSqlResult *createResult() const override;
    QVariant handle() const override;

    // The TLS cipher of the open connection; empty when it is not encrypted.
    QString cipher() const;
    // The system's CA bundle, used when no CA file is given.
    static QString systemCaFile();

private:
    st_mysql *m_mysql = nullptr;
    Options m_options;
};
