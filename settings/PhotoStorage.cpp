/*
 * Turns a property's type folder and id into the places of its pictures. The two directions treat
 * unusual names differently: ftpFolders() throws on them, while webUrl() only encodes them, so a
 * caller that wants them refused checks isPlainFolderName() first.
 */
#include "settings/PhotoStorage.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>

namespace PhotoStorage {

const QStringList &fileNames()
{
    // Built on the first call and kept, so the returned reference stays valid. PhotosPage pairs
    // these names with its boxes by position, so the order matters.
    static const QStringList names{QStringLiteral("logo.jpg"),   QStringLiteral("photo1.jpg"),
                                   QStringLiteral("photo2.jpg"), QStringLiteral("photo3.jpg"),
                                   QStringLiteral("photo4.jpg"), QStringLiteral("photo5.jpg")};
    return names;
}

bool isPlainFolderName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QStringList ftpFolders(const QString &typeFolder, const QString &hid)
{
    for (const QString &name : {typeFolder, hid})
        if (!isPlainFolderName(name))
            throw VelmorError(QCoreApplication::translate("PhotoStorage",
                                                          "\"%1\" cannot be used as a folder name on the photo server")
                                  .arg(name));
    return {QStringLiteral("public_html"), typeFolder, hid};
}

QUrl webUrl(const QString &httpBase, const QString &typeFolder, const QString &hid, const QString &fileName)
{
    QString base = httpBase;
    // Each segment below brings its own leading slash, so a base ending in "//" loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString path;
    // Slashes inside a segment are encoded as well: "a/b" becomes "a%2Fb" and stays one level.
    for (const QString &segment : {typeFolder, hid, fileName})
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return QUrl(base + path, QUrl::StrictMode);
}

}   // namespace PhotoStorage
