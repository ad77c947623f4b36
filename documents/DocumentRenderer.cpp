/*
 * Draws prepared pages with a QPainter, turning the template's millimetres into device units.
 * renderPages() walks a range and starts the device pages, and renderPage() draws one page's items
 * in list order, so later items cover earlier ones. Each item's rectangle comes from the
 * document's paperRect() and goes through Scale just before drawing.
 */
#include "documents/DocumentRenderer.h"

#include <QPagedPaintDevice>
#include <QPainter>

namespace {

// Device units per millimetre, kept apart for the two axes because their resolutions may differ.
// At 300 dpi the factor is about 11.81, so 20 mm become about 236 dots.
struct Scale
{
    double x;
    double y;
    QRectF rect(const QRectF &mm) const { return {mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y}; }
    QPointF point(const QPointF &mm) const { return {mm.x() * x, mm.y() * y}; }
};

QPen pen(const TemplateObject &o, const Scale &s)
{
    QPen p(o.stroke);
    p.setWidthF(o.strokeWidth * s.y);
    // Flat caps end a line exactly at its end points; Qt's default square cap would add half the
    // width at both ends.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void drawText(QPainter &painter, const PreparedItem &item, const QRectF &box)
{
    if (item.text.isEmpty())
        return;
    const TemplateObject &o = item.object;
    QFont font(o.fontFamily);
    // The size is in points, which Qt converts with the device's resolution itself, so Scale must
    // not be applied to it.
    font.setPointSizeF(o.fontSize);
    font.setBold(o.bold);
    // Ligatures ("fl" as one glyph) would make the words unsearchable in the PDF; the
    // documents' scripts need no shaping.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferMatch | QFont::PreferNoShaping));
    painter.setFont(font);
    painter.setPen(o.color);
    int flags = int(o.alignment);
    if (o.wrap)
        flags |= Qt::TextWordWrap;
    painter.drawText(box, flags, item.text);
}

// The grid's size is the sum of its columns and rows; of `mm` only the top left corner counts.
// Columns of 10, 20 and 30 mm give four vertical lines, at 0, 10, 30 and 60 mm from the left.
void drawGrid(QPainter &painter, const TemplateObject &o, const QRectF &mm, const Scale &s)
{
    painter.setPen(pen(o, s));
    double width = 0;
    for (double w : o.columns)
        width += w;
    double height = 0;
    for (double h : o.rows)
        height += h;
    double y = mm.top();
    painter.drawLine(s.point({mm.left(), y}), s.point({mm.left() + width, y}));
    for (double h : o.rows) {
        y += h;
        painter.drawLine(s.point({mm.left(), y}), s.point({mm.left() + width, y}));
    }
    double x = mm.left();
    painter.drawLine(s.point({x, mm.top()}), s.point({x, mm.top() + height}));
    for (double w : o.columns) {
        x += w;
        painter.drawLine(s.point({x, mm.top()}), s.point({x, mm.top() + height}));
    }
}

}   // namespace

// The painter must be active and `page` must exist in `doc`. The caller's pen, brush and font are
// restored at the end.
void DocumentRenderer::renderPage(QPainter &painter, const PreparedDocument &doc, int page, const LeftOut &leftOut)
{
    const QPaintDevice *device = painter.device();
    const Scale s{device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<PreparedItem> &items = doc.pages.at(page).items;
    for (int i = 0; i < items.size(); ++i) {
        if (leftOut && leftOut(page, i))
            continue;
        const PreparedItem &item = items.at(i);
        const TemplateObject &o = item.object;
        const QRectF mm = doc.paperRect(o);
        switch (o.kind) {
        case TemplateObject::Kind::Text: drawText(painter, item, s.rect(mm)); break;
        case TemplateObject::Kind::Picture: item.picture.draw(painter, s.rect(mm), o.fit, s.x); break;
        case TemplateObject::Kind::Line:
            painter.setPen(pen(o, s));
            // The line runs along the rectangle's diagonal, so a height of 0 gives a horizontal
            // line and a width of 0 a vertical one.
            painter.drawLine(s.point(mm.topLeft()), s.point(mm.bottomRight()));
            break;
        case TemplateObject::Kind::Box:
            // Qt draws a pen of width 0 as a hairline, so a box without a stroke width needs NoPen
            // to have no outline.
            painter.setPen(o.stroke.isValid() && o.strokeWidth > 0 ? pen(o, s) : QPen(Qt::NoPen));
            painter.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(s.rect(mm));
            painter.setBrush(Qt::NoBrush);
            break;
        case TemplateObject::Kind::Grid: drawGrid(painter, o, mm, s); break;
        }
    }
    painter.restore();
}

void DocumentRenderer::renderPages(QPainter &painter, QPagedPaintDevice &device, const PreparedDocument &doc, int from,
                                   int to, const LeftOut &leftOut)
{
    // With five pages, `from` 1 and `to` -1, pages 1 to 4 are drawn with three calls of newPage().
    // A `from` behind the last page draws nothing.
    const int last = to < 0 ? int(doc.pages.size()) - 1 : qMin(to, int(doc.pages.size()) - 1);
    for (int page = qMax(0, from); page <= last; ++page) {
        if (page > qMax(0, from))
            device.newPage();
        renderPage(painter, doc, page, leftOut);
    }
}
