/*
 * Tests photo upload and the photo page from the button click to the result. A click goes through
 * a scripted file dialog, the scaling and the transfer, and the test then looks at what the server
 * stored, what it printed and what the preview shows. FTP is served by a Python child process and
 * the pictures read back come from a QHttpServer, both on loopback. A server must be running
 * before the TestApp is built, because its port goes into the configuration. Tests that judge the
 * printed lines first empty them, so that they see just what their own click caused.
 */
#include "SettingsFixture.h"

#include "data/LoginState.h"
#include "platform/FtpTransport.h"
#include "settings/PhotoStorage.h"
#include "settings/PhotosPage.h"
#include "settings/ScalePicture.h"
#include "ui/FlatButton.h"

#include <QBuffer>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A real FTP server on loopback (pyftpdlib) with one account, offering TLS when it is given a
// certificate file. It prints its port, then a line for every connection, every USER and PASS
// command, every log-in (and whether the control connection was encrypted by then), every TLS
// request and every data-connection command, so a test sees what a client did.
const char *const kFtpServer = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer
certificate = sys.argv[2] if len(sys.argv) > 2 else ""
Base = TLS_FTPHandler if certificate else FTPHandler
authorizer = DummyAuthorizer()
authorizer.add_user("photos", "ftp-test-password", sys.argv[1], perm="elradfmwMT")
class Handler(Base):
    def on_connect(self):
        print("CONNECT", flush=True)
    def on_login(self, username):
        print("LOGIN TLS" if getattr(self, "_ssl_established", False) else "LOGIN PLAIN", flush=True)
    def ftp_AUTH(self, line):
        print("AUTH", flush=True)
        return Base.ftp_AUTH(self, line)
    def ftp_USER(self, line):
        print("USER", flush=True)
        return Base.ftp_USER(self, line)
    def ftp_PASS(self, line):
        print("PASS", flush=True)
        return Base.ftp_PASS(self, line)
    def ftp_PROT(self, line):
        print("PROT " + line.upper(), flush=True)
        return Base.ftp_PROT(self, line)
    def ftp_PORT(self, line):
        print("ACTIVE", flush=True)
        return Base.ftp_PORT(self, line)
    def ftp_EPRT(self, line):
        print("ACTIVE", flush=True)
        return Base.ftp_EPRT(self, line)
    def ftp_PASV(self, line):
        print("PASSIVE", flush=True)
        return Base.ftp_PASV(self, line)
    def ftp_EPSV(self, line):
        print("PASSIVE", flush=True)
        return Base.ftp_EPSV(self, line)
Handler.authorizer = authorizer
if certificate:
    Handler.certfile = certificate
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

// A test certificate authority, the FTP server's certificate for 127.0.0.1 signed by it (with
// its key, in server.pem), and a second authority that signed nothing: trusted-ca.pem,
// server.pem and other-ca.pem in the folder given.
const char *const kCertificates = R"(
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
def authority(text):
    key = ec.generate_private_key(ec.SECP256R1())
    usage = x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                          data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                          encipher_only=False, decipher_only=False)
    return key, certificate(name(text), key, name(text), key,
                            [(x509.BasicConstraints(ca=True, path_length=None), True), (usage, True)])
def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)
ca_key, ca = authority("Test photo authority")
_, other = authority("Another test authority")
key = ec.generate_private_key(ec.SECP256R1())
server = certificate(name("127.0.0.1"), key, ca.subject, ca_key,
                     [(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), False),
                      (x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), False)])
open(os.path.join(folder, "trusted-ca.pem"), "wb").write(pem(ca))
open(os.path.join(folder, "other-ca.pem"), "wb").write(pem(other))
open(os.path.join(folder, "server.pem"), "wb").write(
    key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())
    + pem(server))
)";

// Runs the Python script above as a child process that serves a temporary folder. The first line
// of output is the port and is used up by the constructor; what follows is left for events().
class FtpServer
{
public:
    // With `certificate` (key and certificate in one file) the server offers TLS.
    explicit FtpServer(const QString &certificate = QString())
    {
        // The upload expects public_html to be there. The folders below it, such as
        // Guest_house/42, are not made here, so a stored file also proves that the client creates
        // them.
        QDir(home.path()).mkpath(QStringLiteral("public_html"));
        // With -c, Python puts "-c" itself in sys.argv[0], so the folder arrives as argv[1] and
        // the certificate, when given, as argv[2].
        QStringList arguments{QStringLiteral("-c"), QLatin1String(kFtpServer), home.path()};
        if (!certificate.isEmpty())
            arguments << certificate;
        process.start(QStringLiteral("/usr/bin/python3"), arguments);
        // The port is printed once the socket is bound, so reading it also means the server can be
        // reached. If Python or a module is missing, nothing arrives or the text is no number, and
        // port stays 0, which the tests check first.
        if (process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toInt();
    }
    ~FtpServer()
    {
        // The script serves forever and has to be killed. Waiting for its end means it no longer
        // uses the folder when that is removed.
        process.kill();
        process.waitForFinished();
    }
    // The lines printed since the last call.
    QStringList events()
    {
        // The lines come from another process and may lag behind the click, hence the short wait.
        // When nothing was printed the call takes the full 200 ms and returns an empty list, which
        // is what the "no connection" checks build on.
        process.waitForReadyRead(200);
        QStringList lines;
        // A line that has arrived only in part stays in the buffer for the next call.
        while (process.canReadLine())
            lines << QString::fromLatin1(process.readLine().trimmed());
        return lines;
    }
    QString file(const QString &path) const { return home.filePath(path); }
    // The configuration of the program's FTP account on this server; `plainLogin`: its password
    // may go in the clear (a server without TLS).
    std::function<void(Config &)> account(const QString &password = QStringLiteral("ftp-test-password"),
                                          bool plainLogin = false) const
    {
        // The port and password are copied into the function, so it does not depend on this object
        // later. It must be asked for after the constructor has read the port, or it would carry
        // 0.
        return [port = port, password, plainLogin](Config &c) {
            c.photos.ftpHost = QStringLiteral("127.0.0.1");
            c.photos.ftpPort = port;
            c.photos.ftpUser = QStringLiteral("photos");
            c.photos.ftpPassword = password;
            c.photos.allowPlainLogin = plainLogin;
        };
    }

    // Declared before the process and so destroyed after it: the folder goes when the server is
    // already gone.
    QTemporaryDir home;
    QProcess process;
    // 0 means the server did not start.
    int port = 0;
};

// Draws a picture with detail in it instead of one flat colour: every seventh column gets pixels
// whose green and blue depend on their position. The remainders keep both within 0 to 254, a valid
// colour value.
QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int x = 0; x < w; x += 7)
        for (int y = 0; y < h; ++y)
            image.setPixel(x, y, qRgb(200, x % 255, y % 255));
    return image;
}

// The format is separate from the name, so a test can make a file whose ending and content
// disagree.
QString writePicture(const QTemporaryDir &dir, const QString &name, int w, int h, const char *format = "JPEG")
{
    const QString path = dir.filePath(name);
    pattern(w, h).save(path, format);
    return path;
}

QSize jpegSize(const QString &path)
{
    QImageReader reader(path, "jpeg");
    // Without this the reader would look at the content and also accept a PNG named .jpg. With it,
    // a file that is missing or is no JPEG gives a null image of size 0x0, and the size comparison
    // fails.
    reader.setAutoDetectImageFormat(false);
    return reader.read().size();
}

}   // namespace

// The photo storage layout, the scale rule, the upload against a real FTP server and the photo
// page against a local photo web server.
class tst_Photos : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void uploadStoresScaledPicturesOnTheFtpServer()
    {
        FtpServer ftp;   // an old server without TLS, allowed for this account
        QVERIFY(ftp.port > 0);
        TestApp app(QDate(2015, 8, 10), ftp.account(QStringLiteral("ftp-test-password"), true));
        Fixtures::addHotel(app.db.admin(), {42, QStringLiteral("Guest house")});
        // The type is passed in the form used for folder names; the stored path below shows it as
        // Guest_house, with an underscore for the blank.
        SettingsPages *settings =
            loginForSettings(app, 42, false, false, propertyTypeFolder(QStringLiteral("Guest house")));
        PhotosPage *photos = settings->photos();
        // Drops what was printed up to here, so the counts below belong to the upload alone.
        ftp.events();

        QTemporaryDir picked;
        app.dialogs.files << writePicture(picked, QStringLiteral("house.jpg"), 1920, 1080);
        // Everything happens inside click(): when it returns, the file is stored and the preview
        // set, so the checks can follow at once.
        photos->cxButton7->click();
        QCOMPARE(app.dialogs.fileRequests,
                 QStringList{QStringLiteral("Open|*.jpg (*.jpg);;*.jpeg (*.jpeg);;*.JPG (*.JPG);;*.JPEG (*.JPEG)")});
        QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(app.dialogs.messages.join(QLatin1Char('\n'))));
        const QString stored = ftp.file(QStringLiteral("public_html/Guest_house/42/photo1.jpg"));
        // A width of 250 keeps the shape of 1920x1080 at 250 * 1080 / 1920 = 140.6, and the
        // fraction is cut off, giving 140.
        QCOMPARE(jpegSize(stored), QSize(250, 140));
        QCOMPARE(photos->Image5->pixmap().size(), QSize(250, 140));
        QStringList events = ftp.events();
        QCOMPARE(events.count(QStringLiteral("LOGIN PLAIN")), 1);
        // In active mode the client names a port with PORT or EPRT and the server connects back.
        // The client must use this mode from the start, without trying PASV or EPSV.
        QVERIFY(events.contains(QStringLiteral("ACTIVE")));
        QVERIFY(!events.contains(QStringLiteral("PASSIVE")));
        // Nothing is written beside the picked file.
        QCOMPARE(QDir(picked.path()).entryList(QDir::Files), QStringList{QStringLiteral("house.jpg")});

        // A second upload replaces the file.
        app.dialogs.files << writePicture(picked, QStringLiteral("tall.jpg"), 600, 800);
        photos->cxButton7->click();
        // The tall picture is bound by its height: 141 * 600 / 800 = 105.75, cut to 105. The new
        // size at the same path shows that the old file was replaced, not kept or given another
        // name.
        QCOMPARE(jpegSize(stored), QSize(105, 141));

        // A cancelled dialog opens no connection and changes nothing.
        ftp.events();
        // No file is left in the scripted list, so the page sees a dialog that was cancelled.
        photos->cxButton6->click();
        QVERIFY(!ftp.events().contains(QStringLiteral("CONNECT")));
        QVERIFY(photos->Image4->pixmap().isNull());

        // A file that is not a JPEG picture: a message, no connection, nothing stored.
        app.dialogs.files << writePicture(picked, QStringLiteral("fake.jpg"), 300, 200, "PNG");
        photos->cxButton6->click();
        // The list was empty until now, so the earlier uploads and the cancelled dialog added no
        // message.
        QCOMPARE(app.dialogs.messages.size(), 1);
        QVERIFY(app.dialogs.messages.first().contains(QStringLiteral("JPEG")));
        QVERIFY(!ftp.events().contains(QStringLiteral("CONNECT")));
        QVERIFY(!QFile::exists(ftp.file(QStringLiteral("public_html/Guest_house/42/logo.jpg"))));
        QVERIFY(photos->Image4->pixmap().isNull());
    }

    void failedUploadReachesTheHandlerAndKeepsThePreview()
    {
        FtpServer ftp;
        QVERIFY(ftp.port > 0);
        // Plain login is allowed here so that the attempt gets as far as the password; otherwise
        // it would stop earlier, at the missing TLS, and test something else.
        TestApp app(QDate(2015, 8, 10), ftp.account(QStringLiteral("wrong-password"), true));
        Fixtures::addHotel(app.db.admin(), {42});
        PhotosPage *photos = loginForSettings(app, 42, false, false)->photos();
        QTemporaryDir picked;
        app.dialogs.files << writePicture(picked, QStringLiteral("house.jpg"), 800, 600);
        photos->cxButton8->click();
        QCOMPARE(app.dialogs.messages.size(), 1);
        // The message names the picture's place on the server, photo2.jpg, not the picked file
        // house.jpg.
        QVERIFY(app.dialogs.messages.first().contains(QStringLiteral("photo2.jpg")));
        QVERIFY(!app.dialogs.messages.first().contains(QStringLiteral("wrong-password")));
        // The preview is set only after a successful transfer, so a failure leaves the box as
        // empty as it was.
        QVERIFY(photos->Image6->pixmap().isNull());
    }

    // A server that refuses "AUTH TLS" (none, or an attacker answering for it) gets neither the
    // user name nor the password, and the message says why: no silent plain retry.
    void uploadWithoutTlsSendsNoPassword()
    {
        FtpServer ftp;
        QVERIFY(ftp.port > 0);
        // The account has the right password and does not allow plain login, so the missing TLS is
        // the one thing that can stop this upload.
        TestApp app(QDate(2015, 8, 10), ftp.account());
        Fixtures::addHotel(app.db.admin(), {42});
        PhotosPage *photos = loginForSettings(app, 42, false, false)->photos();
        ftp.events();
        QTemporaryDir picked;
        app.dialogs.files << writePicture(picked, QStringLiteral("house.jpg"), 800, 600);
        photos->cxButton7->click();
        const QStringList events = ftp.events();
        // One connection shows that the client did reach the server, and that it did not come back
        // for a second try without encryption.
        QCOMPARE(events.count(QStringLiteral("CONNECT")), 1);
        // The script prints USER and PASS as the commands arrive, before it checks them, so their
        // absence means they were never received.
        for (const char *sent : {"USER", "PASS", "LOGIN PLAIN"})
            QVERIFY2(!events.contains(QLatin1String(sent)), qPrintable(events.join(QLatin1Char(' '))));
        QCOMPARE(app.dialogs.messages.size(), 1);
        // The message gives the reason and also the configuration key that would permit such a
        // server.
        QVERIFY2(app.dialogs.messages.first().contains(QStringLiteral("the server offers no TLS"))
                     && app.dialogs.messages.first().contains(QStringLiteral("allow_plain_login")),
                 qPrintable(app.dialogs.messages.first()));
        QVERIFY(!app.dialogs.messages.first().contains(QStringLiteral("ftp-test-password")));
        // "Hotel" is the property type the fixture uses when a test gives none.
        QVERIFY(!QFile::exists(ftp.file(QStringLiteral("public_html/Hotel/42/photo1.jpg"))));
        QVERIFY(photos->Image5->pixmap().isNull());
    }

    // The server offers TLS: the upload encrypts the log-in and the picture when the server's
    // certificate comes from an authority the client trusts (ca_file), and refuses to go on, before
    // it sends the password, when it does not.
    void uploadUpgradesToTlsAndVerifiesTheCertificate_data()
    {
        QTest::addColumn<QString>("caFile");   // in the certificates folder; empty: the system's store only
        QTest::addColumn<bool>("trusted");
        QTest::newRow("the server's authority") << u"trusted-ca.pem"_s << true;
        QTest::newRow("another authority") << u"other-ca.pem"_s << false;
        QTest::newRow("system store only") << u""_s << false;
    }
    void uploadUpgradesToTlsAndVerifiesTheCertificate()
    {
        QFETCH(QString, caFile);
        QFETCH(bool, trusted);
        QTemporaryDir certificates;
        QProcess make;
        make.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QLatin1String(kCertificates), certificates.path()});
        // The certificates are made afresh for each row and are valid for 30 days, so none can run
        // out in the source tree. Making them needs Python's cryptography module; the exit code
        // below shows when that fails.
        QVERIFY(make.waitForFinished(30000));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());

        FtpServer ftp(certificates.filePath(QStringLiteral("server.pem")));
        QVERIFY(ftp.port > 0);
        // Applies the account first and then adds the authority. Plain login stays forbidden, so a
        // rejected certificate cannot be got round by a log-in in the clear.
        TestApp app(QDate(2015, 8, 10), [&](Config &c) {
            ftp.account()(c);
            // An empty name must stay empty: filePath() would turn it into the path of the folder,
            // which is no certificate file.
            c.photos.caFile = caFile.isEmpty() ? QString() : certificates.filePath(caFile);
        });
        Fixtures::addHotel(app.db.admin(), {42});
        PhotosPage *photos = loginForSettings(app, 42, false, false)->photos();
        ftp.events();

        QTemporaryDir picked;
        app.dialogs.files << writePicture(picked, QStringLiteral("house.jpg"), 1920, 1080);
        photos->cxButton7->click();
        const QStringList events = ftp.events();
        const QString stored = ftp.file(QStringLiteral("public_html/Hotel/42/photo1.jpg"));
        // The request for TLS is expected in each row. Trusted and untrusted servers part later,
        // when the client has seen the certificate.
        QVERIFY(events.contains(QStringLiteral("AUTH")));
        QVERIFY2(!events.contains(QStringLiteral("LOGIN PLAIN")), qPrintable(events.join(QLatin1Char(' '))));
        if (trusted) {
            QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(app.dialogs.messages.join(QLatin1Char('\n'))));
            QCOMPARE(events.count(QStringLiteral("LOGIN TLS")), 1);
            // The data connection is encrypted too where libcurl can do so in active mode.
            QVERIFY2(
                events.contains(FtpTransport::encryptsData() ? QStringLiteral("PROT P") : QStringLiteral("PROT C")),
                qPrintable(events.join(QLatin1Char(' '))));
            QCOMPARE(jpegSize(stored), QSize(250, 140));
            QCOMPARE(photos->Image5->pixmap().size(), QSize(250, 140));
        } else {
            // With the wrong authority neither kind of log-in may appear, and the single message
            // has to name the picture and the certificate as the cause.
            QVERIFY2(!events.contains(QStringLiteral("LOGIN TLS")), qPrintable(events.join(QLatin1Char(' '))));
            QCOMPARE(app.dialogs.messages.size(), 1);
            QVERIFY(app.dialogs.messages.first().contains(QStringLiteral("photo1.jpg")));
            QVERIFY2(app.dialogs.messages.first().contains(QStringLiteral("certificate")),
                     qPrintable(app.dialogs.messages.first()));
            QVERIFY(!QFile::exists(stored));
            QVERIFY(photos->Image5->pixmap().isNull());
        }
    }

    void photoPageStopsAtTheFirstMissingPicture()
    {
        QHttpServer server;
        QByteArray jpeg;
        {
            // The inner block closes the buffer before the server hands out its bytes.
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            pattern(320, 180).save(&buffer, "JPEG");
        }
        QStringList requested;
        // Records the names in the order they are asked for; the page's stopping point can be seen
        // from this list alone.
        server.route(QStringLiteral("/Hotel/42/<arg>"), [&](const QString &file) {
            requested << file;
            // The fourth picture is the missing one, so there are some before it to be shown and
            // at least one box after it to be left alone.
            if (file == QLatin1String("photo3.jpg"))
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            return QHttpServerResponse("image/jpeg", jpeg);
        });
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port > 0);
        // The port is known only now that the server listens, which is why the address is set
        // through this function and not in a fixed configuration.
        TestApp app(QDate(2015, 8, 10),
                    [&](Config &c) { c.photos.httpBase = QStringLiteral("http://127.0.0.1:%1").arg(port); });
        Fixtures::addHotel(app.db.admin(), {42});
        SettingsPages *settings = loginForSettings(app, 42, false, false);
        PhotosPage *photos = settings->photos();
        // A small red picture goes into the box of the missing photo. Its size later tells a box
        // that was left alone, 10x10, from one that was cleared or filled, 320x180.
        QPixmap before(10, 10);
        before.fill(Qt::red);
        photos->Image7->setPixmap(before);

        // Opening the page loads the pictures within the click. The server shares this thread, so
        // it can answer because the client runs an event loop while it waits.
        settings->sideButton(SettingsPages::Photos)->click();
        QCOMPARE(settings->currentPage(), int(SettingsPages::Photos));
        // The list ends with the picture that failed: nothing after photo3.jpg is asked for.
        QCOMPARE(requested, (QStringList{u"logo.jpg"_s, u"photo1.jpg"_s, u"photo2.jpg"_s, u"photo3.jpg"_s}));
        // The pictures are kept in the size the server sent; scaling belongs to the upload.
        for (QLabel *box : {photos->Image4, photos->Image5, photos->Image6})
            QCOMPARE(box->pixmap().size(), QSize(320, 180));
        QCOMPARE(photos->Image7->pixmap().size(), QSize(10, 10));
        QVERIFY(photos->Image8->pixmap().isNull());
        // The missing picture leads to this one reminder and to no separate message about the 404.
        QCOMPARE(app.dialogs.messages,
                 QStringList{QStringLiteral("Please upload all photos, they needed for approval & invoice")});
    }
};

QTEST_MAIN(tst_Photos)
#include "tst_photos.moc"
