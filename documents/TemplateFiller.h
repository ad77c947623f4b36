#pragma once

#include "documents/DocumentPicture.h"
#include "documents/PreparedDocument.h"

#include <QHash>

class DocumentValues;
class FixedPictures;

// Fills a loaded template with one order's values. A picture slot named in `slotPictures` shows
// that picture; every other picture object shows the template's own picture.
class TemplateFiller
{
public:
    static PreparedDocument fill(const DocumentTemplate &tmpl, const DocumentValues &values, FixedPictures &fixed,
                                 const QHash<QString, DocumentPicture> &slotPictures = {});

    // A link target as a web address: "www.x.lt/review" reads as http://www.x.lt/review. Only
    // http, https and mailto addresses become links; anything else gives an empty text.
    static QString webLink(const QString &target);
};
