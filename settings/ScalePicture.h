#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The size a picture is stored at inside a width x height box: a picture wider than high takes
// the full width, an upright one the full height, a square one the whole box (so it is
// stretched). Whole-number divisions drop the remainder; a side never shrinks below 1.
QSize scaledPictureSize(const QSize &source, int width, int height);

// Reads `path` with the JPEG reader alone. A file that is not a readable JPEG picture gives a
// null image; a file that cannot be opened throws VelmorError.
QImage readJpeg(const QString &path);

// The whole picture drawn stretched into scaledPictureSize().
QImage ScalePicture(const QImage &source, int width, int height);
// The same for a JPEG file; throws VelmorError when the file is not a readable JPEG picture.
QImage ScalePicture(const QString &path, int width, int height);

// The picture as a 24-bit JPEG file in memory.
QByteArray jpegBytes(const QImage &picture, int quality = 90);
