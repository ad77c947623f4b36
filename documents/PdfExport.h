#pragma once

#include <QByteArray>
#include <QString>

struct PreparedDocument;

// Turns a prepared document into a PDF: the pages drawn by the document renderer on a PDF
// writer (fonts embedded, pictures without loss), then a pass over the file that adds the
// author and subject and a live link over every linked object, and leaves the page contents
// uncompressed.
class PdfExport
{
public:
    static QByteArray render(const PreparedDocument &doc);
    // Writes the PDF to `path`, replacing a file of that name; throws VelmorError when it cannot.
    static void write(const PreparedDocument &doc, const QString &path);

    static constexpr const char *kAuthor = "VELMORDESK";
    static constexpr const char *kSubject = "PDF export";
};
