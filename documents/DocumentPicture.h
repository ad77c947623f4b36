#pragma once

#include "documents/DocumentTemplate.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <memory>

class QPainter;
class QSvgRenderer;

// A picture of a document: a raster picture (JPEG, PNG) or a drawing (SVG), which stays vector
// graphics on a PDF page. Cheap to copy.
class DocumentPicture
{
public:
    DocumentPicture() = default;
    static DocumentPicture fromImage(const QImage &image);
    // SVG when the data is a drawing, otherwise any raster format Qt reads; a null picture
    // when neither reads.
    static DocumentPicture fromData(const QByteArray &data);
    // Throws VelmorError when the file cannot be read as a picture.
    static DocumentPicture fromFile(const QString &path);

    bool isNull() const;
    bool isDrawing() const { return bool(m_svg); }
    // The same for every copy of one drawing (null for a raster picture).
    const void *drawingKey() const { return m_svg.get(); }
    const QImage &image() const { return m_image; }

    // The size the picture has at 96 dots per inch, in millimetres.
    QSizeF naturalSizeMm() const;

    // Draws into `slot` (device coordinates). `dotsPerMm` is the device's resolution, needed for
    // the natural size of a clipped picture.
    void draw(QPainter &painter, const QRectF &slot, PictureFit fit, double dotsPerMm) const;
    // Where draw() puts the picture for `slot` (it is cut off at the slot's edges); empty when
    // it draws nothing.
    QRectF placement(const QRectF &slot, PictureFit fit, double dotsPerMm) const;

private:
    QImage m_image;
    std::shared_ptr<QSvgRenderer> m_svg;
};
