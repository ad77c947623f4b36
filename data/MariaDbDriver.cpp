/*
 * Opens and closes a MariaDB connection through the C client library and presents it to Qt as a
 * QSqlDriver. open() turns the stored options into library options, which have to be set between
 * mysql_init() and mysql_real_connect(), so setOptions() must come before it. The driver owns the
 * handle; handle() lends it out for running statements, while results made through Qt's own
 * interface fail with an error.
 */
#include "data/MariaDbDriver.h"

#include <QFile>
#include <QSqlError>
#include <QSqlResult>

#include <mysql.h>

namespace {

// The driver's query interface: every statement goes through Database on the native handle.
class RefusingResult final : public QSqlResult
{
public:
    explicit RefusingResult(const QSqlDriver *driver) : QSqlResult(driver) { }

protected:
    QVariant data(int) override { return {}; }
    bool isNull(int) override { return true; }
    bool reset(const QString &) override
    {
        // QSqlQuery ends up here when given a text to run; the error and the false result make it
        // fail at once with a readable reason.
        setLastError(QSqlError(QStringLiteral("Statements go through Database, not through QSqlQuery."), {},
                               QSqlError::StatementError));
        return false;
    }
    bool fetch(int) override { return false; }
    bool fetchFirst() override { return false; }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return -1; }
};

QSqlError errorOf(MYSQL *mysql, QSqlError::ErrorType type)
{
    // Copies the text and number out of the handle, so it must run before mysql_close() frees
    // them.
    return QSqlError(QStringLiteral("Unable to connect"), QString::fromUtf8(mysql_error(mysql)), type,
                     QString::number(mysql_errno(mysql)));
}

}   // namespace

MariaDbDriver::MariaDbDriver(QObject *parent) : QSqlDriver(parent) { }

MariaDbDriver::~MariaDbDriver()
{
    close();
}

bool MariaDbDriver::hasFeature(DriverFeature feature) const
{
    // Transactions are not reported, so QSqlDatabase::transaction() returns false; they are
    // started as plain statements instead.
    switch (feature) {
    case Unicode:
    case LastInsertId:
    case MultipleResultSets: return true;
    default: return false;
    }
}

QString MariaDbDriver::systemCaFile()
{
    // The first existing file wins. When none exists the result is empty and open() sets no CA
    // file.
    for (const char *path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                             "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"})
        if (QFile::exists(QLatin1String(path)))
            return QLatin1String(path);
    return {};
}

bool MariaDbDriver::open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
                         const QString &)
{
    // Opening again drops the earlier connection first, with its session state and any handle lent
    // out.
    close();
    m_mysql = mysql_init(nullptr);
    if (!m_mysql) {
        setLastError(QSqlError(QStringLiteral("Unable to connect"), QStringLiteral("Out of memory"),
                               QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }
    // Zero or a negative setting becomes one second.
    const unsigned int timeout = unsigned(qMax(1, m_options.connectTimeoutSeconds));
    mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (m_options.timeoutSeconds > 0) {
        // A server that stops answering (a dropped VPN, a black-holed route) is given up after the
        // time-out instead of the system's quarter of an hour.
        const unsigned int answer = unsigned(m_options.timeoutSeconds);
        mysql_optionsv(m_mysql, MYSQL_OPT_READ_TIMEOUT, &answer);
        mysql_optionsv(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &answer);
    }
    // Matches the UTF-8 conversions used for statements, column names and error texts.
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");

    // The system's bundle is looked up only for Required without a file of its own; a configured
    // file is passed on in Preferred too.
    const QByteArray caFile = QFile::encodeName(
        m_options.caFile.isEmpty() && m_options.tls == Tls::Required ? systemCaFile() : m_options.caFile);
    // A socket path replaces host and port, and the TLS options are then not set.
    const bool tcp = m_options.unixSocket.isEmpty();
    if (tcp && m_options.tls != Tls::Off) {
        // Either mode asks for TLS; Required also refuses a server without it and checks the
        // certificate's chain and its name against the host connected to, before the log-in.
        my_bool on = 1;
        mysql_optionsv(m_mysql, MYSQL_OPT_SSL_ENFORCE, &on);
        if (m_options.tls == Tls::Required)
            mysql_optionsv(m_mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        if (!caFile.isEmpty())
            mysql_optionsv(m_mysql, MYSQL_OPT_SSL_CA, caFile.constData());
    }

    // These arrays own the bytes behind the pointers handed to the connect call and must live
    // until it returns.
    const QByteArray hostName = host.toUtf8(), userName = user.toUtf8(), secret = password.toUtf8(),
                     database = db.toUtf8(), socket = QFile::encodeName(m_options.unixSocket);
    // Several statements per text (an insert goes with its token row), and an update reports the
    // rows it matched, not only those it changed.
    const unsigned long flags = CLIENT_MULTI_STATEMENTS | CLIENT_FOUND_ROWS;
    // An empty database name connects without a default schema, and a negative port becomes 0, the
    // library's default.
    if (!mysql_real_connect(m_mysql, tcp ? hostName.constData() : nullptr, userName.constData(), secret.constData(),
                            database.isEmpty() ? nullptr : database.constData(), tcp ? unsigned(qMax(0, port)) : 0,
                            tcp ? nullptr : socket.constData(), flags)) {
        // The error is taken first, then the handle is closed: a failed connect does not free what
        // mysql_init() allocated.
        setLastError(errorOf(m_mysql, QSqlError::ConnectionError));
        mysql_close(m_mysql);
        m_mysql = nullptr;
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void MariaDbDriver::close()
{
    // May be called repeatedly, as open() and the destructor do; clearing the pointer prevents a
    // second mysql_close().
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
    if (isOpen()) {
        setOpen(false);
        setOpenError(false);
    }
}

QSqlResult *MariaDbDriver::createResult() const
{
    return new RefusingResult(this);
}

QVariant MariaDbDriver::handle() const
{
    // A borrowed pointer, null while closed. It is invalid after close(), and a new open() makes
    // another, so it should be fetched again after reconnecting.
    return QVariant::fromValue(m_mysql);
}

QString MariaDbDriver::cipher() const
{
    // The library returns null for an unencrypted connection, so that case and a closed one both
    // give an empty text.
    const char *name = m_mysql ? mysql_get_ssl_cipher(m_mysql) : nullptr;
    return name ? QString::fromLatin1(name) : QString();
}
