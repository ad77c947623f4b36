#pragma once

#include "documents/PreparedDocument.h"

#include <functional>

class QPainter;
class QPagedPaintDevice;

// Draws prepared pages. The painter's origin must be the paper's top left corner (a PDF writer
// without margins, a printer in full-page mode, a picture of the page); the template's margins
// are part of the objects' places. Sizes follow the device's resolution, so every output shows
// the same page.
class DocumentRenderer
{
public:
    // Tells an item (by its page and its index there) that is left out, to be put on the page
    // another way.
    using LeftOut = std::function<bool(int page, int item)>;

    static void renderPage(QPainter &painter, const PreparedDocument &doc, int page, const LeftOut &leftOut = {});

    // Pages `from` to `to` (0-based, both included; -1: the last page), a new device page
    // before every page after the first.
    static void renderPages(QPainter &painter, QPagedPaintDevice &device, const PreparedDocument &doc, int from = 0,
                            int to = -1, const LeftOut &leftOut = {});
};
