#pragma once

#include "documents/DocumentPicture.h"

#include <QHash>
#include <QString>

struct DocumentSettings;

// The pictures that belong to the templates themselves: "product_logo", "sample_photo",
// "promo_picture", "review_button", "recommend_button" and "signature". Each is the file the
// configuration names, or the drawing built into the program. Read once per file and program.
class FixedPictures
{
public:
    explicit FixedPictures(const DocumentSettings &settings) : m_settings(settings) { }

    // Throws VelmorError for an unknown key or a configured file that cannot be read.
    DocumentPicture picture(const QString &key);

    static QStringList keys();

private:
    const DocumentSettings &m_settings;
    QHash<QString, DocumentPicture> m_cache;
};
