#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Where a property's six pictures live on the photo server. Over FTP a picture's folder is
// public_html/<type folder>/<property id>; over HTTP the same folder is /<type folder>/<property
// id>/. The type folder is the login's `htype` (propertyTypeFolder() in data/LoginState.h).
namespace PhotoStorage {

// The six fixed file names: the logo, then photo 1 to photo 5.
const QStringList &fileNames();

// Whether `name` can stand as one folder level: not empty, not "." or "..", and without slashes,
// backslashes or control characters (which would move the upload somewhere else).
bool isPlainFolderName(const QString &name);

// The FTP folders of a property's pictures, one name per level below the login folder.
// Throws VelmorError when the type folder or the id is not a plain folder name.
QStringList ftpFolders(const QString &typeFolder, const QString &hid);

// The web address of one picture. Each path segment is percent-encoded, so a space in a type
// ("Swap house") is written %20.
QUrl webUrl(const QString &httpBase, const QString &typeFolder, const QString &hid, const QString &fileName);

}   // namespace PhotoStorage
