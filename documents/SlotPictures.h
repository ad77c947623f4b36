#pragma once

#include "documents/DocumentPicture.h"

#include <QHash>
#include <QString>

class HttpClient;

// The property's pictures for the invoice document's seven picture slots, from the photo web
// server: the logo into "Picture1" and "Picture7", photos 1 to 5 into "Picture2" to "Picture6".
// Fetching stops at the first picture that cannot be fetched or read as a JPEG picture; the
// slots filled before it keep their pictures.
struct SlotPictures
{
    QHash<QString, DocumentPicture> pictures;
    QString failure;   // why fetching stopped; empty when every slot was filled or none was asked

    // With an empty `httpBase` nothing is fetched and nothing fails: every slot keeps the
    // template's own picture. The logo is fetched once for both of its slots.
    static SlotPictures fetch(HttpClient &http, const QString &httpBase, const QString &typeFolder, const QString &hid);
};
