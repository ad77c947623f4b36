/*
 * Loads the documents' font faces from the program's resources into Qt's font database.
 */
#include "documents/DocumentFonts.h"

#include "platform/Fonts.h"

#include <QFile>
#include <QFontDatabase>

bool registerDocumentFonts()
{
    // The static runs this once; later calls get the same result, even a failure.
    static const bool registered = [] {
        bool all = registerEmbeddedFonts();
        for (const char *face : {"Regular", "Bold"}) {
            QFile file(QStringLiteral(":/fonts/LiberationSans-%1.ttf").arg(QLatin1String(face)));
            if (!file.open(QIODevice::ReadOnly) || QFontDatabase::addApplicationFontFromData(file.readAll()) < 0)
                all = false;
        }
        return all;
    }();
    return registered;
}
