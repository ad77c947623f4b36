/*
 * Loads the four Open Sans faces from the program's resources into Qt's font database and builds
 * fonts of that family sized in pixels.
 */
#include "platform/Fonts.h"

#include <QFile>
#include <QFontDatabase>

bool registerEmbeddedFonts()
{
    bool all = true;
    for (const char *face : {"Regular", "Bold", "Italic", "BoldItalic"}) {
        QFile file(QStringLiteral(":/fonts/OpenSans-%1.ttf").arg(QLatin1String(face)));
        // A face that fails does not stop the loop; the remaining ones still register.
        if (!file.open(QIODevice::ReadOnly) || QFontDatabase::addApplicationFontFromData(file.readAll()) < 0)
            all = false;
    }
    return all;
}

QFont openSans(int pixelSize, bool bold, bool italic)
{
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
