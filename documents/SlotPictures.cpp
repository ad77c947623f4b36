/*
 * Fetches the photos of a property and assigns them to the picture slots of a document, walking a
 * fixed table of slots and files. Problems with the folder names, the transfer or the picture data
 * are reported in the result's failure text, beside whatever was filled before. A local cache by
 * file name serves slots that show the same file.
 */
#include "documents/SlotPictures.h"

#include "platform/HttpClient.h"
#include "platform/VelmorError.h"
#include "settings/PhotoStorage.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

// The slots in the order they are filled, with the file each shows.
const std::pair<const char *, const char *> kSlots[] = {
    {"Picture1", "logo.jpg"},   {"Picture7", "logo.jpg"},   {"Picture2", "photo1.jpg"}, {"Picture3", "photo2.jpg"},
    {"Picture4", "photo3.jpg"}, {"Picture5", "photo4.jpg"}, {"Picture6", "photo5.jpg"}};

QString tr(const char *text)
{
    return QCoreApplication::translate("SlotPictures", text);
}

// The hourglass from the first picture to the last: each transfer shows it too, but the pointer
// would flicker back to the arrow between them.
class WaitPointer
{
public:
    // The override cursor needs a GUI application; in a program with only a QCoreApplication the
    // pointer is left alone.
    WaitPointer() : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitPointer()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would take the override cursor off a second time.
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;

private:
    bool m_set;
};

}   // namespace

SlotPictures SlotPictures::fetch(HttpClient &http, const QString &httpBase, const QString &typeFolder,
                                 const QString &hid)
{
    SlotPictures out;
    if (httpBase.trimmed().isEmpty())
        return out;
    if (!PhotoStorage::isPlainFolderName(typeFolder) || !PhotoStorage::isPlainFolderName(hid)) {
        out.failure = tr("The property's pictures have no folder on the photo server.");
        return out;
    }
    const WaitPointer wait;
    QHash<QString, DocumentPicture> byFile;
    // The table's order decides what survives a failure: if photo3.jpg fails, Picture1, Picture7,
    // Picture2 and Picture3 are filled and the other three are not.
    for (const auto &[slot, file] : kSlots) {
        const QString fileName = QLatin1String(file);
        if (!byFile.contains(fileName)) {
            const QUrl url = PhotoStorage::webUrl(httpBase, typeFolder, hid, fileName);
            try {
                const QImage image = QImage::fromData(http.get(url).body, "JPEG");
                if (image.isNull()) {
                    out.failure = tr("The picture %1 is not a JPEG picture.").arg(url.toDisplayString());
                    return out;
                }
                byFile.insert(fileName, DocumentPicture::fromImage(image));
            } catch (const VelmorError &e) {
                // toDisplayString() leaves out a password contained in the address.
                out.failure = tr("The picture %1 cannot be fetched: %2").arg(url.toDisplayString(), e.message());
                return out;
            }
        }
        out.pictures.insert(QLatin1String(slot), byFile.value(fileName));
    }
    return out;
}
