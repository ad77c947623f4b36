/*
 * Holds a picture as either a raster image or a shared SVG renderer and paints it into a slot on a
 * page. fromFile() reads the bytes and leaves the choice between the two to fromData(), which
 * judges by how they begin. placement() works out the target rectangle, and draw() clips to the
 * slot and paints there, so a caller that asks placement() gets the rectangle draw() uses.
 */
#include "documents/DocumentPicture.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr double kMmPerPixel = 25.4 / 96.0;

}   // namespace

DocumentPicture DocumentPicture::fromImage(const QImage &image)
{
    DocumentPicture p;
    p.m_image = image;
    return p;
}

DocumentPicture DocumentPicture::fromData(const QByteArray &data)
{
    DocumentPicture p;
    // Bytes that begin like XML are tried as SVG alone; if the renderer rejects them the picture
    // stays null.
    const QByteArray head = data.left(256).trimmed();
    if (head.startsWith("<?xml") || head.startsWith("<svg")) {
        auto svg = std::make_shared<QSvgRenderer>(data);
        if (svg->isValid())
            p.m_svg = std::move(svg);
        return p;
    }
    p.m_image = QImage::fromData(data);
    return p;
}

DocumentPicture DocumentPicture::fromFile(const QString &path)
{
    QFile file(path);
    DocumentPicture p;
    if (file.open(QIODevice::ReadOnly))
        p = fromData(file.readAll());
    if (p.isNull())
        throw VelmorError(QCoreApplication::translate("DocumentPicture", "The picture %1 cannot be read.").arg(path));
    return p;
}

bool DocumentPicture::isNull() const
{
    return !m_svg && m_image.isNull();
}

QSizeF DocumentPicture::naturalSizeMm() const
{
    const QSizeF pixels = m_svg ? QSizeF(m_svg->defaultSize()) : QSizeF(m_image.size());
    return pixels * kMmPerPixel;
}

QRectF DocumentPicture::placement(const QRectF &slot, PictureFit fit, double dotsPerMm) const
{
    if (isNull() || slot.isEmpty())
        return {};
    QRectF target = slot;
    switch (fit) {
    case PictureFit::Stretch: break;
    case PictureFit::Scale: {
        const QSizeF natural = naturalSizeMm();
        if (natural.isEmpty())
            return {};
        // A natural size of 100 x 50 in a 200 x 200 slot becomes 200 x 100, with 50 free above and
        // below; small pictures are enlarged too.
        const QSizeF fitted = natural.scaled(slot.size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF(), fitted);
        target.moveCenter(slot.center());
        break;
    }
    // At 300 dpi dotsPerMm is about 11.8, so 96 pixels (25.4 mm) cover 300 dots whatever the
    // slot's size.
    case PictureFit::Clip: target = QRectF(slot.topLeft(), naturalSizeMm() * dotsPerMm); break;
    }
    return target;
}

void DocumentPicture::draw(QPainter &painter, const QRectF &slot, PictureFit fit, double dotsPerMm) const
{
    const QRectF target = placement(slot, fit, dotsPerMm);
    if (target.isEmpty())
        return;

    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(slot, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Photos go into a PDF as they came, not recompressed as JPEG a second time.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    if (m_svg)
        m_svg->render(&painter, target);
    else
        painter.drawImage(target, m_image);
    painter.restore();
}
