/*
 * Reads a JPEG file, scales the picture for a box and encodes it as JPEG in memory. The path
 * version of ScalePicture() joins readJpeg() to the image version, which takes its target from
 * scaledPictureSize(); jpegBytes() is a separate step for the caller. Failures throw VelmorError,
 * except that readJpeg() returns a null image for a picture it cannot decode.
 */
#include "settings/ScalePicture.h"

#include "platform/VelmorError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

QSize scaledPictureSize(const QSize &source, int width, int height)
{
    const int w = source.width();
    const int h = source.height();
    // Empty sizes end here too, which keeps zero out of the divisions below.
    if (w <= 0 || h <= 0 || w == h)
        return {width, height};
    // For a box of 250 x 141, a 1600 x 900 picture gives 900 * 250 / 1600 = 140, so 250 x 140. The
    // product is taken in 64 bits because it can exceed an int.
    if (w > h)
        return {width, qMax(1, int(qint64(h) * width / w))};
    return {qMax(1, int(qint64(w) * height / h)), height};
}

QImage readJpeg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmorError(
            QCoreApplication::translate("ScalePicture", "Cannot open %1: %2").arg(path, file.errorString()));
    // Only the JPEG reader is asked: a PNG or anything else named .jpg is refused, not guessed.
    QImageReader reader(&file, "jpeg");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage ScalePicture(const QImage &source, int width, int height)
{
    // The proportions are already settled in the target size, so the scaling must hit it exactly.
    return source.scaled(scaledPictureSize(source.size(), width, height), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
}

QImage ScalePicture(const QString &path, int width, int height)
{
    const QImage source = readJpeg(path);
    if (source.isNull())
        throw VelmorError(QCoreApplication::translate("ScalePicture", "%1 is not a readable JPEG picture").arg(path));
    return ScalePicture(source, width, height);
}

QByteArray jpegBytes(const QImage &picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888)))
        throw VelmorError(QCoreApplication::translate("ScalePicture", "Cannot write the picture as JPEG: %1")
                              .arg(writer.errorString()));
    return bytes;
}
