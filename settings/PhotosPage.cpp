/*
 * Shows the six pictures of a property and replaces them one at a time. loadPictures() fetches
 * them over HTTP into the boxes; a click on a box's button runs UploadPropertyPicture(), which
 * scales the picked file in memory, sends it by FTP and shows the result. Names and folders come
 * from PhotoStorage for both ways. One index ties together a file name, a caption, a box and a
 * button, so their lists have to keep the same order.
 */
#include "settings/PhotosPage.h"

#include "data/AppContext.h"
#include "data/LoginState.h"
#include "platform/BusyPointer.h"
#include "platform/Config.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/FtpTransport.h"
#include "platform/HttpClient.h"
#include "settings/PhotoStorage.h"
#include "settings/ScalePicture.h"
#include "ui/FlatButton.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

PhotosPage::PhotosPage(AppContext &ctx, QWidget *parent) : SettingsPageBase(ctx, tr("Photos"), nullptr, parent)
{
    setObjectName(QStringLiteral("PhotosPage"));
    auto *frame = new QGroupBox(tr("Property images"), this);
    frame->setObjectName(QStringLiteral("PropertyImages"));
    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(30);
    grid->setVerticalSpacing(4);
    grid->setContentsMargins(16, 12, 16, 16);

    // QT_TR_NOOP only marks the texts for translation; the tr() calls in the loop look them up.
    const char *const captions[] = {QT_TR_NOOP("Logo (16:9):"),   QT_TR_NOOP("Photo1 (16:9):"),
                                    QT_TR_NOOP("Photo2 (16:9):"), QT_TR_NOOP("Photo3 (16:9):"),
                                    QT_TR_NOOP("Photo4 (16:9):"), QT_TR_NOOP("Photo5 (16:9):")};
    // Addresses of the page's own members, so that the loop can fill each of them by index.
    QLabel **images[] = {&Image4, &Image5, &Image6, &Image7, &Image8, &Image9};
    FlatButton **buttons[] = {&cxButton6, &cxButton7, &cxButton8, &cxButton9, &cxButton10, &cxButton11};
    for (int i = 0; i < 6; ++i) {
        // Each picture takes two grid rows, three pictures side by side. Index 4 gives row 2 and
        // column 1: its caption goes into row 2 and its box into row 3.
        const int row = (i / 3) * 2;
        const int column = i % 3;
        auto *caption = new QLabel(tr(captions[i]), frame);
        grid->addWidget(caption, row, column);

        auto *box = new QLabel(frame);
        box->setObjectName(QStringLiteral("Image%1").arg(i + 4));
        box->setAccessibleName(tr(captions[i]));
        box->setFixedSize(kBoxWidth, kBoxHeight);
        // A picture from the server can have another size; this stretches it to fill the fixed
        // box.
        box->setScaledContents(true);
        box->setFrameShape(QFrame::Box);
        box->setStyleSheet(QStringLiteral("QLabel { background: #f0f0f1; border: 1px solid #c8c8c8; }"));
        caption->setBuddy(box);
        grid->addWidget(box, row + 1, column);
        *images[i] = box;

        // The button sits on the box's lower right corner.
        auto *upload = new FlatButton(tr("Upload..."), box);
        upload->setObjectName(QStringLiteral("cxButton%1").arg(i + 6));
        upload->setAccessibleName(tr("Upload...") + QLatin1Char(' ') + tr(captions[i]));
        upload->setFixedSize(84, 28);
        upload->move(kBoxWidth - upload->width() - 4, kBoxHeight - upload->height() - 4);
        *buttons[i] = upload;

        const QString fileName = PhotoStorage::fileNames().at(i);
        // The captures are copies, because the loop variables are gone by the time of a click. An
        // exception from the upload ends in guarded(), with the clicked button as its source.
        connect(upload, &FlatButton::clicked, this, [this, upload, fileName, box] {
            guarded(m_ctx.errors, upload, [&] { UploadPropertyPicture(fileName, box); });
        });
    }
    // Column 3 is empty and takes the spare width, which keeps the boxes together on the left.
    grid->setColumnStretch(3, 1);
    content()->addWidget(frame);
    content()->addStretch(1);
}

QString PhotosPage::pictureFilter()
{
    return QStringLiteral("*.jpg (*.jpg);;*.jpeg (*.jpeg);;*.JPG (*.JPG);;*.JPEG (*.JPEG)");
}

void PhotosPage::load()
{
    // Override cursors form a stack and each restore removes one, so the loop runs until none is
    // left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void PhotosPage::loadPictures()
{
    const QStringList &files = PhotoStorage::fileNames();
    // The labels are matched to the file names by position.
    const QList<QLabel *> targets = boxes();
    for (int i = 0; i < files.size(); ++i) {
        QImage picture;
        try {
            const QString &type = m_ctx.login.htype;
            // A type or id that is not a plain folder name sends no request. The picture then
            // stays null and leads to the same message as a failed download.
            if (PhotoStorage::isPlainFolderName(type) && PhotoStorage::isPlainFolderName(m_ctx.login.hid)) {
                const HttpResponse response = m_ctx.http.get(
                    PhotoStorage::webUrl(m_ctx.config.photos.httpBase, type, m_ctx.login.hid, files.at(i)));
                // The format is fixed, so a body that is not a JPEG, such as an error page, gives
                // a null picture.
                picture = QImage::fromData(response.body, "JPEG");
            }
        } catch (const VelmorError &) { }
        // The first missing picture ends the loading, so the message appears once. If photo2.jpg
        // is missing, the logo and photo 1 are shown and the later boxes stay as they were.
        if (picture.isNull()) {
            m_ctx.dialogs.message(tr("Please upload all photos, they needed for approval & invoice"));
            return;
        }
        targets.at(i)->setPixmap(QPixmap::fromImage(picture));
    }
}

void PhotosPage::UploadPropertyPicture(const QString &fileName, QLabel *box)
{
    const QString path = m_ctx.dialogs.openFile(tr("Open"), pictureFilter());
    // An empty path means that no file was chosen.
    if (path.isEmpty())
        return;

    const QImage source = readJpeg(path);
    if (source.isNull()) {
        m_ctx.dialogs.message(
            tr("%1 is not a readable JPEG picture. Please choose a JPEG file; nothing was uploaded.").arg(path),
            Dialogs::Icon::Warning);
        return;
    }
    // The scaled copy is made in memory: nothing is written beside the picked file.
    const QByteArray jpeg = jpegBytes(ScalePicture(source, kBoxWidth, kBoxHeight), 90);
    // This throws on an unusable type or id, before a transport is even created.
    const QStringList folders = PhotoStorage::ftpFolders(m_ctx.login.htype, m_ctx.login.hid);

    const PhotoSettings &photos = m_ctx.config.photos;
    FtpTransport ftp({photos.ftpHost, photos.ftpPort, photos.ftpUser, photos.ftpPassword, photos.allowPlainLogin});
    ftp.setCaFile(photos.caFile);
    {
        // The inner block ends this object's life as soon as the upload returns or throws, before
        // the box is updated or the error reaches guarded().
        BusyPointer wait;
        ftp.upload(folders, fileName, jpeg);
    }
    // Reached only when the upload did not throw. Decoding the sent bytes shows the picture as it
    // was stored, with its scaling and compression, instead of the picked file.
    box->setPixmap(QPixmap::fromImage(QImage::fromData(jpeg, "JPEG")));
}
