/*
 * Runs an FTP server in a Python child process for the lifetime of one object, so that uploads can
 * be tested against real TLS. Construction goes in two steps: one script writes the certificates
 * into a temporary folder, then a second serves another temporary folder and reports its port on
 * standard output. That same output later carries the event lines, so the port has to be read
 * before events() is called. Both scripts are embedded below as strings and get their paths as
 * arguments.
 */
#pragma once

#include "platform/Config.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A real FTP server on loopback (pyftpdlib) with one account that offers TLS with a certificate
// for 127.0.0.1 from a test authority made at start; account() points the program's photo FTP
// settings at it, that authority included. It prints a line for every connection, log-in and
// stored file ("STOR" and the path), which events() hands out.
class TlsFtpServer
{
public:
    // Blocks until the server is listening or a step has failed. A failure raises no error: port
    // just stays 0, so a test should check it before relying on the server.
    TlsFtpServer()
    {
        // Created up front so that an upload into public_html finds its folder.
        QDir(home.path()).mkpath(QStringLiteral("public_html"));
        QProcess make;
        make.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QLatin1String(kCertificates), certificates.path()});
        // Also true when Python can't be started or takes longer than 30 seconds; the server is
        // then never launched.
        if (!make.waitForFinished(30000) || make.exitCode() != 0)
            return;
        // The server's own log goes nowhere: unread, it would fill its pipe and stop the server.
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"), QLatin1String(kServer), home.path(),
                       certificates.filePath(QStringLiteral("server.pem"))});
        // The script prints the port first, and only after binding it, so this line both tells the
        // number and shows that connections are accepted. Taking it here keeps it out of events().
        if (process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toInt();
    }
    ~TlsFtpServer()
    {
        // The server loops forever and has to be killed. Waiting for its end makes sure it is gone
        // before the members, and with them the temporary folders, are destroyed.
        process.kill();
        process.waitForFinished();
    }
    TlsFtpServer(const TlsFtpServer &) = delete;
    TlsFtpServer &operator=(const TlsFtpServer &) = delete;

    // The lines printed since the last call.
    QStringList events()
    {
        // Gives the server up to 200 ms to report something new. The result doesn't matter: lines
        // that arrived earlier are returned as well, and with none the list is empty.
        process.waitForReadyRead(200);
        QStringList lines;
        // A line that has arrived only in part stays buffered for the next call.
        while (process.canReadLine())
            lines << QString::fromLatin1(process.readLine().trimmed());
        return lines;
    }
    // Takes a path relative to the account's root, the same form as in a STOR line, so the path
    // from an event can be passed straight in.
    QString file(const QString &path) const { return home.filePath(path); }
    std::function<void(Config &)> account() const
    {
        // Port and certificate path are copied, so the function doesn't refer back to this object.
        // It is still of use only while the object lives, since the server and the certificate
        // file go with it.
        return [port = port, ca = certificates.filePath(QStringLiteral("trusted-ca.pem"))](Config &c) {
            c.photos.ftpHost = QStringLiteral("127.0.0.1");
            c.photos.ftpPort = port;
            c.photos.ftpUser = QStringLiteral("photos");
            c.photos.ftpPassword = QStringLiteral("ftp-test-password");
            c.photos.caFile = ca;
        };
    }

    QTemporaryDir home;
    QTemporaryDir certificates;
    QProcess process;
    int port = 0;

private:
    // Arguments are the account's root folder and the PEM file with key and certificate. Binding
    // to port 0 lets the system choose a free one, so several servers can run side by side. Each
    // print flushes, because Python would otherwise hold back output to a pipe and the reader
    // would time out. TLS is offered but not demanded: a client that logs in without it is
    // accepted and shows up as LOGIN PLAIN.
    static constexpr const char *kServer = R"(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user("photos", "ftp-test-password", sys.argv[1], perm="elradfmwMT")
class Handler(TLS_FTPHandler):
    def on_connect(self):
        print("CONNECT", flush=True)
    def on_login(self, username):
        print("LOGIN TLS" if getattr(self, "_ssl_established", False) else "LOGIN PLAIN", flush=True)
    def on_file_received(self, file):
        print("STOR " + os.path.relpath(file, sys.argv[1]), flush=True)
Handler.authorizer = authorizer
Handler.certfile = sys.argv[2]
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

    // Makes a self-signed authority and a server certificate signed by it. The address is entered
    // as an IP subject alternative name, since clients check that rather than the common name.
    // Validity runs from a day ago to 30 days ahead, enough as both are made anew for each object.
    // Only the authority's certificate is written, not its key; server.pem holds the server's key
    // followed by its certificate.
    static constexpr const char *kCertificates = R"(
import datetime, ipaddress, os, sys
from cryptography import x509
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
folder = sys.argv[1]
now = datetime.datetime.utcnow()
def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])
def certificate(subject, key, issuer, issuer_key, extensions):
    builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(key.public_key())
               .serial_number(x509.random_serial_number())
               .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=30))
               .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
               .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer_key.public_key()), critical=False))
    for extension, critical in extensions:
        builder = builder.add_extension(extension, critical=critical)
    return builder.sign(issuer_key, hashes.SHA256())
ca_key = ec.generate_private_key(ec.SECP256R1())
usage = x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                      data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                      encipher_only=False, decipher_only=False)
ca = certificate(name("Test photo authority"), ca_key, name("Test photo authority"), ca_key,
                 [(x509.BasicConstraints(ca=True, path_length=None), True), (usage, True)])
key = ec.generate_private_key(ec.SECP256R1())
server = certificate(name("127.0.0.1"), key, ca.subject, ca_key,
                     [(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), False),
                      (x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), False)])
open(os.path.join(folder, "trusted-ca.pem"), "wb").write(ca.public_bytes(serialization.Encoding.PEM))
open(os.path.join(folder, "server.pem"), "wb").write(
    key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())
    + server.public_bytes(serialization.Encoding.PEM))
)";
};
