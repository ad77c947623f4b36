#pragma once

#include "documents/DocumentPicture.h"
#include "documents/DocumentTemplate.h"

#include <QList>
#include <QString>

// One object of a filled page: the template object with its text, link and picture resolved.
struct PreparedItem
{
    TemplateObject object;
    QString text;
    QString link;   // a checked web address, or empty
    DocumentPicture picture;
};

struct PreparedPage
{
    QString name;
    QList<PreparedItem> items;
};

// A template filled with one order's data: what every output (preview, printer, PDF) draws.
struct PreparedDocument
{
    QString name;
    QSizeF paper{210, 297};   // mm
    QMarginsF margins;
    QList<PreparedPage> pages;

    // The object's place on the paper, in mm from the paper's top left corner.
    QRectF paperRect(const TemplateObject &object) const
    {
        return object.rect.translated(margins.left(), margins.top());
    }
    // Every text of a page, in drawing order, one per line (for checks and search).
    QString pageText(int page) const;
};
