// The Settings tab and the photo page.
#include "bench/BenchHarness.h"

#include "data/AppContext.h"
#include "settings/PhotosPage.h"
#include "settings/SettingsPages.h"
#include "ui/FlatButton.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QLabel>

namespace {

SettingsPages *settingsOf(BenchContext &c)
{
    return c.window->findChild<SettingsPages *>();
}

}   // namespace

// The first call builds the server and later calls hand back the same address, so benchmarks
// sharing it pay for the picture's encoding once. The server is never deleted and answers from the
// calling thread's event loop.
QString photoServerBase()
{
    static QHttpServer *server = nullptr;
    static quint16 port = 0;
    if (!server) {
        QImage picture(250, 141, QImage::Format_RGB32);
        picture.fill(QColor(8, 48, 45));
        // Static because the route's handler reads it without a capture, long after this call has
        // returned.
        static QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 90);
        server = new QHttpServer;
        // Matches any path of exactly three segments, so every such picture gets the same bytes.
        server->route(QStringLiteral("/<arg>/<arg>/<arg>"), [](const QString &, const QString &, const QString &) {
            return QHttpServerResponse("image/jpeg", jpeg);
        });
        // Port 0 lets the system choose a free one; the returned number goes into the address.
        port = server->listen(QHostAddress::LocalHost, 0);
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

namespace {

// From the SETTINGS button to "Property information" shown with the property's row read again.
BenchRegistration settingsOpen({
    QStringLiteral("settings-open"),
    [](BenchContext &c) { c.enterProperty(); },
    [](BenchContext &c) {
        c.window->findChild<QAbstractButton *>(QStringLiteral("cxButton54"))->click();
        if (settingsOf(c)->currentPage() != SettingsPages::PropertyInformation || !c.data->uHotel->isOpen())
            qFatal("settings-open: the first page is not shown");
    },
});

// "Property photos": the six pictures from the photo server.
BenchRegistration photosLoad({
    QStringLiteral("photos-load"),
    [](BenchContext &c) {
        c.enterProperty();
        // Opened during preparation, so the measured step holds only the change to the photo page.
        c.window->findChild<QAbstractButton *>(QStringLiteral("cxButton54"))->click();
    },
    [](BenchContext &c) {
        SettingsPages *settings = settingsOf(c);
        settings->sideButton(SettingsPages::Photos)->click();
        // Looked at straight after the click, with no events processed between: the pictures must
        // be in place when click() returns.
        if (!c.dialogs.messages.isEmpty() || settings->photos()->Image9->pixmap().isNull())
            qFatal("photos-load: the pictures were not all loaded");
    },
    [](Config &config) { config.photos.httpBase = photoServerBase(); },
});

}   // namespace
