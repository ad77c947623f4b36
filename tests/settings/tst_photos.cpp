#include "SettingsFixture.h"

#include "platform/FlatButton.h"
#include "platform/FtpTransport.h"
#include "settings/PhotoStorage.h"
#include "settings/PhotosPage.h"
#include "settings/ScalePicture.h"

#include <QBuffer>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A real FTP server on loopback (pyftpdlib) with one account. It prints its port, then a line
// for every connection and for every data-connection command, so a test sees what a client did.
const char *const kFtpServer = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user("photos", "ftp-test-password", sys.argv[1], perm="elradfmwMT")
class Handler(FTPHandler):
    def on_connect(self):
        print("CONNECT", flush=True)
    def ftp_PORT(self, line):
        print("ACTIVE", flush=True)
        return FTPHandler.ftp_PORT(self, line)
    def ftp_EPRT(self, line):
        print("ACTIVE", flush=True)
        return FTPHandler.ftp_EPRT(self, line)
    def ftp_PASV(self, line):
        print("PASSIVE", flush=True)
        return FTPHandler.ftp_PASV(self, line)
    def ftp_EPSV(self, line):
        print("PASSIVE", flush=True)
        return FTPHandler.ftp_EPSV(self, line)
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

class FtpServer
{
public:
    FtpServer()
    {
        QDir(home.path()).mkpath(QStringLiteral("public_html"));
        process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(kFtpServer), home.path()});
        if (process.waitForReadyRead(10000))
            port = process.readLine().trimmed().toInt();
    }
    ~FtpServer()
    {
        process.kill();
        process.waitForFinished();
    }
    // The lines printed since the last call.
    QStringList events()
    {
        process.waitForReadyRead(200);
        QStringList lines;
        while (process.canReadLine())
            lines << QString::fromLatin1(process.readLine().trimmed());
        return lines;
    }
    QString file(const QString &path) const { return home.filePath(path); }
    // The configuration of the program's FTP account on this server.
    std::function<void(Config &)> account(const QString &password = QStringLiteral("ftp-test-password")) const
    {
        return [port = port, password](Config &c) {
            c.photos.ftpHost = QStringLiteral("127.0.0.1");
            c.photos.ftpPort = port;
            c.photos.ftpUser = QStringLiteral("photos");
            c.photos.ftpPassword = password;
        };
    }

    QTemporaryDir home;
    QProcess process;
    int port = 0;
};

QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int x = 0; x < w; x += 7)
        for (int y = 0; y < h; ++y)
            image.setPixel(x, y, qRgb(200, x % 255, y % 255));
    return image;
}

QString writePicture(const QTemporaryDir &dir, const QString &name, int w, int h, const char *format = "JPEG")
{
    const QString path = dir.filePath(name);
    pattern(w, h).save(path, format);
    return path;
}

QSize jpegSize(const QString &path)
{
    QImageReader reader(path, "jpeg");
    reader.setAutoDetectImageFormat(false);
    return reader.read().size();
}

} // namespace

// The photo storage layout, the scale rule, the upload against a real FTP server and the photo
// page against a local photo web server.
class tst_Photos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scaleRule_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("landscape, remainder dropped") << QSize(1920, 1080) << QSize(250, 140);
        QTest::newRow("two to one") << QSize(1000, 500) << QSize(250, 125);
        QTest::newRow("upright") << QSize(600, 800) << QSize(105, 141);
        QTest::newRow("square stretched") << QSize(500, 500) << QSize(250, 141);
        QTest::newRow("a line keeps one pixel") << QSize(3000, 1) << QSize(250, 1);
    }
    void scaleRule()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, stored);
        QCOMPARE(scaledPictureSize(source, 250, 141), stored);
        QCOMPARE(ScalePicture(pattern(source.width(), source.height()), 250, 141).size(), stored);
    }

    void storageLayout()
    {
        QCOMPARE(PhotoStorage::typeFolder(QStringLiteral("Guest house")), QStringLiteral("Guest_house"));
        QCOMPARE(PhotoStorage::typeFolder(QStringLiteral("Swap house")), QStringLiteral("Swap house"));
        QCOMPARE(PhotoStorage::webUrl(QStringLiteral("http://photos.test/"), QStringLiteral("Swap house"),
                                      QStringLiteral("42"), QStringLiteral("photo3.jpg"))
                     .toString(QUrl::FullyEncoded),
                 QStringLiteral("http://photos.test/Swap%20house/42/photo3.jpg"));
        QCOMPARE(PhotoStorage::ftpFolders(QStringLiteral("Guest_house"), QStringLiteral("42")),
                 (QStringList{"public_html", "Guest_house", "42"}));
        // A type typed as a path never leaves the property's folder.
        for (const char *type : {"..", "a/b", "..\\x", "", "x\ny"})
            QVERIFY_THROWS_EXCEPTION(VelmorError, PhotoStorage::ftpFolders(QLatin1String(type), QStringLiteral("42")));
    }

    void uploadStoresScaledPicturesOnTheFtpServer()
    {
        FtpServer ftp;
        QVERIFY(ftp.port > 0);
        TestApp app(QDate(2015, 8, 10), ftp.account());
        Fixtures::addHotel(app.db.admin(), {42, QStringLiteral("Guest house")});
        SettingsPages *settings = loginForSettings(app, 42, false, false, PhotoStorage::typeFolder(QStringLiteral("Guest house")));
        PhotosPage *photos = settings->photos();
        ftp.events();

        QTemporaryDir picked;
        app.dialogs.files << writePicture(picked, QStringLiteral("house.jpg"), 1920, 1080);
        photos->cxButton7->click();
        QCOMPARE(app.dialogs.fileRequests,
                 QStringList{QStringLiteral("Open|*.jpg (*.jpg);;*.jpeg (*.jpeg);;*.JPG (*.JPG);;*.JPEG (*.JPEG)")});
        QVERIFY2(app.dialogs.messages.isEmpty(), qPrintable(app.dialogs.messages.join(QLatin1Char('\n'))));
        const QString stored = ftp.file(QStringLiteral("public_html/Guest_house/42/photo1.jpg"));
        QCOMPARE(jpegSize(stored), QSize(250, 140));
        QCOMPARE(photos->Image5->pixmap().size(), QSize(250, 140));
        QStringList events = ftp.events();
        QCOMPARE(events.count(QStringLiteral("CONNECT")), 1);
        QVERIFY(events.contains(QStringLiteral("ACTIVE")));
        QVERIFY(!events.contains(QStringLiteral("PASSIVE")));
        // Nothing is written beside the picked file.
        QCOMPARE(QDir(picked.path()).entryList(QDir::Files), QStringList{QStringLiteral("house.jpg")});

        // A second upload replaces the file.
        app.dialogs.files << writePicture(picked, QStringLiteral("tall.jpg"), 600, 800);
        photos->cxButton7->click();
        QCOMPARE(jpegSize(stored), QSize(105, 141));

        // A cancelled dialog opens no connection and changes nothing.
        ftp.events();
        photos->cxButton6->click();
        QVERIFY(!ftp.events().contains(QStringLiteral("CONNECT")));
        QVERIFY(photos->Image4->pixmap().isNull());

        // A file that is not a JPEG picture: a message, no connection, nothing stored.
        app.dialogs.files << writePicture(picked, QStringLiteral("fake.jpg"), 300, 200, "PNG");
        photos->cxButton6->click();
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
        TestApp app(QDate(2015, 8, 10), ftp.account(QStringLiteral("wrong-password")));
        Fixtures::addHotel(app.db.admin(), {42});
        PhotosPage *photos = loginForSettings(app, 42, false, false)->photos();
        QTemporaryDir picked;
        app.dialogs.files << writePicture(picked, QStringLiteral("house.jpg"), 800, 600);
        photos->cxButton8->click();
        QCOMPARE(app.dialogs.messages.size(), 1);
        QVERIFY(app.dialogs.messages.first().contains(QStringLiteral("photo2.jpg")));
        QVERIFY(!app.dialogs.messages.first().contains(QStringLiteral("wrong-password")));
        QVERIFY(photos->Image6->pixmap().isNull());
    }

    void photoPageStopsAtTheFirstMissingPicture()
    {
        QHttpServer server;
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            pattern(320, 180).save(&buffer, "JPEG");
        }
        QStringList requested;
        server.route(QStringLiteral("/Hotel/42/<arg>"), [&](const QString &file) {
            requested << file;
            if (file == QLatin1String("photo3.jpg"))
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
            return QHttpServerResponse("image/jpeg", jpeg);
        });
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port > 0);
        TestApp app(QDate(2015, 8, 10), [&](Config &c) { c.photos.httpBase = QStringLiteral("http://127.0.0.1:%1").arg(port); });
        Fixtures::addHotel(app.db.admin(), {42});
        SettingsPages *settings = loginForSettings(app, 42, false, false);
        PhotosPage *photos = settings->photos();
        QPixmap before(10, 10);
        before.fill(Qt::red);
        photos->Image7->setPixmap(before);

        settings->sideButton(SettingsPages::Photos)->click();
        QCOMPARE(settings->currentPage(), int(SettingsPages::Photos));
        QCOMPARE(requested, (QStringList{"logo.jpg", "photo1.jpg", "photo2.jpg", "photo3.jpg"}));
        for (QLabel *box : {photos->Image4, photos->Image5, photos->Image6})
            QCOMPARE(box->pixmap().size(), QSize(320, 180));
        QCOMPARE(photos->Image7->pixmap().size(), QSize(10, 10));
        QVERIFY(photos->Image8->pixmap().isNull());
        QCOMPARE(app.dialogs.messages, QStringList{QStringLiteral("Please upload all photos, they needed for approval & invoice")});
    }
};

QTEST_MAIN(tst_Photos)
#include "tst_photos.moc"
