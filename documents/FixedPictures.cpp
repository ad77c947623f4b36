/*
 * Maps a fixed set of picture keys to files and loads each file when it is first asked for. A
 * table ties every key to the settings member that may name a file. picture() looks in the
 * object's own cache by key, then in a program-wide one by path, so separate objects share what
 * was read.
 */
#include "documents/FixedPictures.h"

#include "platform/Config.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>

namespace {

struct Entry
{
    // The key is also the base name of the built-in drawing: "signature" without a configured file
    // gives ":/documents/signature.svg".
    const char *key;
    QString DocumentSettings::*file;
};

const Entry kEntries[] = {
    {"product_logo", &DocumentSettings::productLogo},         {"sample_photo", &DocumentSettings::samplePhoto},
    {"promo_picture", &DocumentSettings::promoPicture},       {"review_button", &DocumentSettings::reviewButton},
    {"recommend_button", &DocumentSettings::recommendButton}, {"signature", &DocumentSettings::signature}};

}   // namespace

QStringList FixedPictures::keys()
{
    QStringList out;
    for (const Entry &e : kEntries)
        out << QLatin1String(e.key);
    return out;
}

DocumentPicture FixedPictures::picture(const QString &key)
{
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    for (const Entry &e : kEntries) {
        if (key != QLatin1String(e.key))
            continue;
        const QString &configured = m_settings.*e.file;
        const QString path = configured.isEmpty() ? QStringLiteral(":/documents/%1.svg").arg(key) : configured;
        // Each file is read once per program: every document after the first shows the same
        // drawing, which the PDF export draws once too.
        static auto &read = *new QHash<QString, DocumentPicture>;   // kept past the application's end
        // Looked up by path, not key, so a different configured file is read anew and two keys
        // naming one file share a single read. When fromFile() throws, neither cache gets an entry
        // and the next request tries again.
        auto found = read.constFind(path);
        if (found == read.constEnd())
            found = read.insert(path, DocumentPicture::fromFile(path));
        m_cache.insert(key, *found);
        return *found;
    }
    throw VelmorError(
        QCoreApplication::translate("FixedPictures",
                                    "A document template asks for the picture \"%1\", which the program does not have.")
            .arg(key));
}
