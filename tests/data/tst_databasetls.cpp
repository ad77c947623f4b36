/*
 * Starts two real MariaDB servers on loopback, one with TLS and one without, and connects the
 * client to them under each TLS setting. The certificates are made first by openssl, because the
 * TLS server needs them when it starts. Before a connection, the wanted certificate is copied over
 * the files the server was started with and the server is told to reload them. The last test goes
 * through the application's start with a configuration file and checks what the user is told. The
 * servers and their data live in one temporary folder, and the mariadb and openssl programs must
 * be on the path.
 */
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "data/Database.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsKey.h"
#include "platform/VelmorError.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// True just when the program started, ended by itself within 60 seconds and returned 0; a program
// that is not installed gives false as well. An empty folder leaves the working directory of the
// test in use.
bool run(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A MariaDB server of its own on a TCP port of loopback, with an account for the client.
class TcpServer
{
public:
    // ok turns true in the last step alone, so any failure on the way, the early return included,
    // leaves it false for initTestCase() to see.
    TcpServer(const QString &folder, const QStringList &tlsOptions) : m_dir(folder)
    {
        QDir().mkpath(m_dir + u"/tmp"_s);
        // mariadbd refuses to run as root unless told so by name, which matters in containers
        // where tests run as root.
        const QStringList user = ::geteuid() == 0 ? QStringList{u"--user=root"_s} : QStringList();
        // The normal root method lets root log in over the socket without a password, which
        // admin() and sql() rely on.
        if (!run(u"mariadb-install-db"_s,
                 QStringList{u"--no-defaults"_s, u"--datadir="_s + m_dir + u"/data"_s,
                             u"--auth-root-authentication-method=normal"_s, u"--skip-test-db"_s}
                     + user))
            return;
        QTcpServer probe;   // a free port
        // Port 0 lets the system choose. The probe has to be closed before the server starts, or
        // the server could not bind the same port.
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        m_process.start(u"mariadbd"_s,
                        QStringList{u"--no-defaults"_s, u"--datadir="_s + m_dir + u"/data"_s,
                                    u"--tmpdir="_s + m_dir + u"/tmp"_s, u"--socket="_s + socket(),
                                    u"--bind-address=127.0.0.1"_s, u"--port="_s + QString::number(port),
                                    u"--skip-log-bin"_s, u"--innodb-buffer-pool-size=32M"_s,
                                    u"--log-error="_s + m_dir + u"/err.log"_s}
                            + user + tlsOptions);
        // Starting the process does not wait for the server, so it is pinged up to 300 times with
        // a pause of 100 ms, at least 30 seconds in all, until it answers.
        for (int i = 0; i < 300 && !admin({u"ping"_s}); ++i)
            QThread::msleep(100);
        // The account is made over the socket and serves the client's TCP log-ins. If the server
        // never came up, this statement fails too, so ok covers both.
        ok = sql(u"CREATE USER 'desk'@'%' IDENTIFIED BY 'desk-pass'; GRANT ALL ON *.* TO 'desk'@'%'"_s);
    }
    ~TcpServer()
    {
        // A polite stop lets the server close its data files before the temporary folder is
        // removed.
        m_process.terminate();
        m_process.waitForFinished(20000);
    }
    QString socket() const { return m_dir + u"/mysqld.sock"_s; }
    // Goes in as root over the Unix socket, so it works whatever certificate the TCP side presents
    // at the moment; sql() does the same.
    bool admin(const QStringList &arguments) const
    {
        return run(u"mariadb-admin"_s,
                   QStringList{u"--no-defaults"_s, u"--socket="_s + socket(), u"-uroot"_s} + arguments);
    }
    bool sql(const QString &statement) const
    {
        return run(u"mariadb"_s, {u"--no-defaults"_s, u"--socket="_s + socket(), u"-uroot"_s, u"-e"_s, statement});
    }
    ConnectionSettings client(ConnectionSettings::Tls tls, const QString &caFile) const
    {
        ConnectionSettings s;
        // The numeric address matters twice: the MariaDB client takes the name localhost to mean
        // the Unix socket, and the good certificate is checked against this address.
        s.host = u"127.0.0.1"_s;
        s.port = port;
        s.user = u"desk"_s;
        s.password = u"desk-pass"_s;
        s.connectTimeoutSeconds = 10;
        s.tls = tls;
        s.caFile = caFile;
        return s;
    }

    bool ok = false;
    int port = 0;

private:
    QString m_dir;
    QProcess m_process;
};

}   // namespace

// TLS between the client and a database server on TCP: required with the certificate's chain
// and host name verified, preferred, or off; refused before the log-in when it must be.
class tst_DatabaseTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the servers below stop before m_dir deletes the
    // files they use.
    QString m_certs;
    std::unique_ptr<TcpServer> m_tls;
    std::unique_ptr<TcpServer> m_plain;

    QString cert(const char *name) const { return m_certs + QLatin1Char('/') + QLatin1String(name); }
    // The TLS server presents the certificate `name`.pem (its key `name`.key) from now on.
    void present(const char *name)
    {
        // QFile::copy() does not overwrite, so the old file has to go first. Certificate and key
        // change as a pair, since one without the other does not load.
        for (const char *ext : {".pem", ".key"}) {
            QFile::remove(cert("live") + QLatin1String(ext));
            QVERIFY(QFile::copy(cert(name) + QLatin1String(ext), cert("live") + QLatin1String(ext)));
        }
        // Makes the running server read the live files again, which is quicker than a restart; new
        // connections get the new certificate.
        QVERIFY(m_tls->sql(u"FLUSH SSL"_s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A test authority, a certificate it signed for 127.0.0.1, one it signed for another
        // name, and a second authority that signed nothing, all made here by openssl.
        m_certs = m_dir.filePath(u"certs"_s);
        QDir().mkpath(m_certs);
        QFile ext(cert("names.ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("[server]\nsubjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "[other]\nsubjectAltName=DNS:db.elsewhere.test\nbasicConstraints=CA:FALSE\n");
        // Closing writes the buffered text out before openssl reads the file.
        ext.close();
        // Arguments are split at blanks, so none may contain one. The working directory is the
        // certificate folder, which is why the commands use bare file names.
        const auto openssl = [this](const QString &arguments) {
            return run(u"openssl"_s, arguments.split(QLatin1Char(' ')), m_certs);
        };
        // -nodes leaves the keys without a passphrase, as nobody is there to type one when the
        // server loads them.
        QVERIFY(openssl(u"req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=Test-CA"_s));
        QVERIFY(openssl(
            u"req -x509 -newkey rsa:2048 -nodes -keyout other-ca.key -out other-ca.pem -days 2 -subj /CN=Other-CA"_s));
        // First a key and a request, then the signature of the test authority with the section of
        // the same name. Both certificates thus have a valid chain and differ in the names they
        // cover.
        for (const QString &name : {u"server"_s, u"other"_s}) {
            QVERIFY(openssl(u"req -newkey rsa:2048 -nodes -keyout %1.key -out %1.csr -subj /CN=%1"_s.arg(name)));
            QVERIFY(openssl(u"x509 -req -in %1.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out %1.pem -days 2 "
                            "-extfile names.ext -extensions %1"_s.arg(name)));
        }
        // The server is started with the live files and not with server.pem, so they have to exist
        // before it starts.
        QVERIFY(QFile::copy(cert("server.pem"), cert("live.pem")) && QFile::copy(cert("server.key"), cert("live.key")));

        m_tls = std::make_unique<TcpServer>(m_dir.filePath(u"tls"_s),
                                            QStringList{u"--ssl-ca="_s + cert("ca.pem"),
                                                        u"--ssl-cert="_s + cert("live.pem"),
                                                        u"--ssl-key="_s + cert("live.key")});
        m_plain = std::make_unique<TcpServer>(m_dir.filePath(u"plain"_s), QStringList());
        QVERIFY(m_tls->ok && m_plain->ok);
    }
    void cleanupTestCase()
    {
        m_tls.reset();
        m_plain.reset();
    }

    void connections_data()
    {
        using Tls = ConnectionSettings::Tls;
        QTest::addColumn<bool>("tlsServer");
        QTest::addColumn<QString>("presented");   // the TLS server's certificate
        // The enum travels as an int and is cast back in connections().
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("refusal");   // empty: connects
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("required, verified")
            << true << u"server"_s << int(Tls::Required) << u"ca.pem"_s << QString() << true;
        // The certificate is good for the address, but its chain does not lead to the given
        // authority. The message has to name ca_file, the setting to change.
        QTest::newRow("required, another authority")
            << true << u"server"_s << int(Tls::Required) << u"other-ca.pem"_s << u"ca_file"_s << false;
        // No file means the system's own authorities, and the authority made a moment ago is not
        // among them.
        QTest::newRow("required, only the system's authorities")
            << true << u"server"_s << int(Tls::Required) << QString() << u"ca_file"_s << false;
        // The chain is right here, so the refusal can come from the name check alone.
        QTest::newRow("required, certificate for another name")
            << true << u"other"_s << int(Tls::Required) << u"ca.pem"_s << u"Validation of SSL server certificate"_s
            << false;
        QTest::newRow("required, server without TLS")
            << false << QString() << int(Tls::Required) << u"ca.pem"_s << u"SSL is required"_s << false;
        QTest::newRow("off, server without TLS")
            << false << QString() << int(Tls::Off) << QString() << QString() << false;
        // Preferred falls back to an unencrypted connection, where required refuses in the row
        // above but one.
        QTest::newRow("preferred, server without TLS")
            << false << QString() << int(Tls::Preferred) << QString() << QString() << false;
        // No authority is given and the system does not know this one, yet it connects: preferred
        // encrypts without insisting on a verified certificate.
        QTest::newRow("preferred, server with TLS")
            << true << u"server"_s << int(Tls::Preferred) << QString() << QString() << true;
        QTest::newRow("off, server with TLS")
            << true << u"server"_s << int(Tls::Off) << QString() << QString() << false;
    }
    void connections()
    {
        QFETCH(bool, tlsServer);
        QFETCH(QString, presented);
        QFETCH(int, tls);
        QFETCH(QString, caFile);
        QFETCH(QString, refusal);
        QFETCH(bool, encrypted);
        // Set anew for each row, so a row does not depend on the certificate the one before left
        // behind.
        if (tlsServer)
            present(presented.toLatin1().constData());
        const TcpServer &server = tlsServer ? *m_tls : *m_plain;
        Database db(server.client(ConnectionSettings::Tls(tls),
                                  caFile.isEmpty() ? QString() : cert(caFile.toLatin1().constData())));
        try {
            db.open();
            // Reaching this line means the log-in worked, which is right just for rows without an
            // expected refusal; the handler below checks the reverse.
            QVERIFY2(refusal.isEmpty(), "connected where it must be refused");
        } catch (const VelmorError &e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
            // The message must hold both the reason and the address, so the user knows which
            // server refused. The object must then not count as open.
            QVERIFY2(e.message().contains(refusal) && e.message().contains(u"127.0.0.1"_s), qPrintable(e.message()));
            QVERIFY(!db.isOpen());
            return;
        }
        // The server reports an empty cipher for a session without TLS, so this shows what the
        // connection really uses and not what was asked for.
        const ResultSet cipher = db.query(u"SHOW SESSION STATUS LIKE 'Ssl_cipher'"_s);
        QCOMPARE(!cipher.value(0, u"Value"_s).toString().isEmpty(), encrypted);
        // The connection works as any other: a statement with a text literal round-trips.
        QCOMPARE(db.query(db.format(u"SELECT ? AS t"_s, {u"Ąžuolas 'x' \\ y"_s})).value(0, u"t"_s).toString(),
                 u"Ąžuolas 'x' \\ y"_s);
    }

    // A required TLS that fails stops the start with the reason and the way to mend it.
    void refusedAtStart()
    {
        // The right certificate is put back, so that the unknown authority is the one cause of the
        // refusal here.
        present("server");
        const QString conf = m_dir.filePath(u"velmor.conf"_s);
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"[database]\nhost=127.0.0.1\nport=%1\nuser=desk\npassword=desk-pass\nssl=required\nca_file=%2\n"_s
                       .arg(m_tls->port)
                       .arg(cert("other-ca.pem"))
                       .toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        QSettingsKey key(m_dir.filePath(u"key.ini"_s));
        StartupOptions options;
        options.arguments = {u"velmor"_s, u"--config"_s, conf};
        options.dialogs = &dialogs;
        options.settingsKey = &key;
        options.credentials = &store;
        bool shown = false;
        // The comma expression notes the call and then returns false. The main form must not be
        // reached, so shown has to stay false.
        options.onShown = [&](TMainForm &) { return shown = true, false; };
        QCOMPARE(runVelmor(options), 1);
        QVERIFY(!shown);
        // One message and no more: the failed start is reported once and not retried with further
        // dialogs.
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains(u"requires TLS"_s)
                     && dialogs.messages.first().contains(u"ca_file"_s),
                 qPrintable(dialogs.messages.first()));
        // The configuration holds the password in plain text, and the error shown to the user must
        // not repeat it.
        QVERIFY(!dialogs.messages.first().contains(u"desk-pass"_s));
    }
};

QTEST_MAIN(tst_DatabaseTls)
#include "tst_databasetls.moc"
