#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// How a picture sits in its slot.
enum class PictureFit {
    Clip,      // natural size from the slot's top left corner, cut off at the slot's edges
    Scale,     // as large as fits, proportions kept, centred
    Stretch,   // fills the slot exactly
};

// One drawn object of a template page. Places and sizes are millimetres from the top left corner
// of the printable area (inside the page margins).
struct TemplateObject
{
    enum class Kind { Text, Picture, Line, Box, Grid };

    Kind kind = Kind::Text;
    QString name;   // pictures filled before printing are found by name ("Picture1")
    QRectF rect;    // a line runs from the top left to the bottom right corner

    // Text: {column} and {column:format} are replaced by the data; "{{" and "}}" stand for braces.
    QString text;
    QString fontFamily;
    double fontSize = 0;   // points
    bool bold = false;
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = true;

    // Picture: the template's own picture (a fixed picture's key) and how it fits.
    QString picture;
    PictureFit fit = PictureFit::Scale;

    // Line, box and grid: stroke colour and width (mm), box fill (invalid: none).
    QColor stroke;
    double strokeWidth = 0.2;
    QColor fill;
    QList<double> columns;   // grid: column widths, left to right (mm)
    QList<double> rows;      // grid: row heights, top to bottom (mm)

    QString link;   // target of a link over the object, with placeholders like a text
    QString when;   // a column: the object prints only when its value is neither empty nor 0
};

struct TemplatePage
{
    QString name;
    QList<TemplateObject> objects;
};

// A document template: paper, margins, the default text style and the pages with their objects.
// Stored as JSON in the program's own format (see resources/templates).
struct DocumentTemplate
{
    QString name;
    QSizeF paper{210, 297};   // mm
    QMarginsF margins{10, 10, 10, 10};
    QString fontFamily;
    double fontSize = 10;
    QColor color = Qt::black;
    QList<TemplatePage> pages;

    // Throws VelmorError naming `source` when the text is not a template of this format.
    static DocumentTemplate fromJson(const QByteArray &json, const QString &source);
    static DocumentTemplate loadFile(const QString &path);

    // Writes the built-in template `resourceName` ("INVOICE", "FR508") to `folder`/`fileName`,
    // replacing an existing file; returns the file's path. Throws VelmorError when it cannot.
    static QString writeBuiltIn(const QString &resourceName, const QString &folder, const QString &fileName);
};
