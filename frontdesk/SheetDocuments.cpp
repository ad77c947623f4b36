/*
 * Lays out the front desk's two printed lists as pages of positioned text, lines and boxes,
 * without drawing anything itself. The arrivals sheet and the cleaning list each turn the sheet's
 * data into column definitions plus rows of strings, then hand both to one shared table layout.
 * That layout splits the rows over pages of fixed-height rows and repeats the title and captions
 * on each page. Cells are matched to columns by position alone, so the order of strings in a row
 * has to follow the order of the columns.
 */
#include "frontdesk/SheetDocuments.h"

#include "frontdesk/ArrivalsSheet.h"

namespace {

// A4 is 210 by 297 mm, and the 10 mm margins set in table() leave 190 by 277. Change these two
// together with those margins.
constexpr double kPageWidth = 190;   // inside the margins, mm
constexpr double kPageHeight = 277;
constexpr double kTitleHeight = 16;
constexpr double kHeaderHeight = 7;
constexpr double kRowHeight = 8;
constexpr double kFontSize = 8;
constexpr double kCaptionSize = 7.5;
const QString kFont = QStringLiteral("Open Sans");

// `alignment` carries the horizontal part only; vertical centring is added here. Long values wrap
// inside `rect`, but the row height is fixed, so wrapping does not move the rows below.
PreparedItem text(const QRectF &rect, const QString &value, double size, bool bold, Qt::Alignment alignment)
{
    PreparedItem item;
    item.object.kind = TemplateObject::Kind::Text;
    item.object.rect = rect;
    item.object.fontFamily = kFont;
    item.object.fontSize = size;
    item.object.bold = bold;
    item.object.color = Qt::black;
    item.object.alignment = alignment | Qt::AlignVCenter;
    item.object.wrap = true;
    item.text = value;
    return item;
}

PreparedItem line(double top, double width, double strokeWidth)
{
    PreparedItem item;
    item.object.kind = TemplateObject::Kind::Line;
    item.object.rect = QRectF(0, top, width, 0);
    item.object.stroke = QColor(0x80, 0x80, 0x80);
    item.object.strokeWidth = strokeWidth;
    return item;
}

PreparedItem box(const QRectF &rect)
{
    PreparedItem item;
    item.object.kind = TemplateObject::Kind::Box;
    item.object.rect = rect;
    item.object.stroke = Qt::black;
    item.object.strokeWidth = 0.3;
    return item;
}

}   // namespace

PreparedDocument SheetDocuments::table(const QString &name, const QString &title, const QList<Column> &columns,
                                       const QList<QStringList> &rows, const QString &emptyText)
{
    PreparedDocument doc;
    doc.name = name;
    doc.margins = QMarginsF(10, 10, 10, 10);
    // Only the ruled lines are held to the page width. Cells keep their own column widths, so a
    // caller has to keep the sum within 190 mm for the columns to fit.
    double width = 0;
    for (const Column &c : columns)
        width += c.width;
    width = qMin(width, kPageWidth);

    // (277 - 16 - 7) / 8 is 31.75, cut down to 31 whole rows a page.
    const int perPage = int((kPageHeight - kTitleHeight - kHeaderHeight) / kRowHeight);
    // Rounds up: 31 rows give one page, 32 give two. No rows would give 0, so the minimum of 1
    // keeps a page for the title, captions and `emptyText`.
    const int pages = qMax(1, int((rows.size() + perPage - 1) / perPage));
    for (int p = 0; p < pages; ++p) {
        PreparedPage page;
        page.name = QStringLiteral("%1 %2").arg(name).arg(p + 1);
        page.items << text(QRectF(0, 0, kPageWidth * 0.75, kTitleHeight - 4), title, 14, true, Qt::AlignLeft);
        if (pages > 1)
            page.items << text(QRectF(kPageWidth * 0.75, 0, kPageWidth * 0.25, kTitleHeight - 4),
                               tr("Page %1 of %2").arg(p + 1).arg(pages), kFontSize, false, Qt::AlignRight);
        double x = 0;
        for (const Column &c : columns) {
            page.items << text(QRectF(x + 1, kTitleHeight, c.width - 2, kHeaderHeight), c.caption, kCaptionSize, true,
                               c.alignment);
            x += c.width;
        }
        double top = kTitleHeight + kHeaderHeight;
        page.items << line(top, width, 0.4);
        const qsizetype first = qsizetype(p) * perPage;
        for (qsizetype r = first; r < qMin(rows.size(), first + perPage); ++r) {
            x = 0;
            for (int c = 0; c < columns.size(); ++c) {
                // A tick box column never reads its cell, so rows may leave that string out. For
                // other columns value() gives an empty string where a row is too short. The box is
                // 4 mm square, with 2 mm above and below it in the 8 mm row.
                if (columns.at(c).tickBox)
                    page.items << box(QRectF(x + 1, top + 2, kRowHeight - 4, kRowHeight - 4));
                else
                    page.items << text(QRectF(x + 1, top, columns.at(c).width - 2, kRowHeight), rows.at(r).value(c),
                                       kFontSize, false, columns.at(c).alignment);
                x += columns.at(c).width;
            }
            top += kRowHeight;
            page.items << line(top, width, 0.1);
        }
        // The row loop has not run here, so `top` is still at the line under the captions.
        if (rows.isEmpty())
            page.items << text(QRectF(0, top + 2, kPageWidth, kRowHeight), emptyText, kFontSize, false, Qt::AlignLeft);
        doc.pages << page;
    }
    return doc;
}

PreparedDocument SheetDocuments::arrivals(const ArrivalsSheet &sheet, const QString &propertyTitle)
{
    // The widths add up to exactly 190 mm, the full page width, so widening one column means
    // narrowing another.
    const QList<Column> columns = {{tr("Room"), 18},
                                   {tr("Guest"), 30},
                                   {tr("Phone"), 25},
                                   {tr("Stay"), 16},
                                   {tr("Nights"), 12, Qt::AlignRight},
                                   {tr("Status"), 16},
                                   {tr("Total"), 16, Qt::AlignRight},
                                   {tr("Paid"), 16, Qt::AlignRight},
                                   {tr("Balance due"), 20, Qt::AlignRight},
                                   {tr("Housekeeping"), 21}};
    QList<QStringList> rows;
    for (const SheetRow &row : sheet.rows()) {
        const QString state = Housekeeping::word(sheet.housekeeping(row.roomId).state);
        // A vacant room has no stay to show, but the blanks must remain: they keep the state at
        // the tenth position, under "Housekeeping".
        if (row.kind == SheetRow::Kind::Vacant)
            rows << QStringList{row.room, {}, {}, SheetRow::kindText(row.kind), {}, {}, {}, {}, {}, state};
        else
            rows << QStringList{row.room,
                                row.guest,
                                row.phone,
                                SheetRow::kindText(row.kind),
                                QString::number(row.nights),
                                row.status,
                                ArrivalsSheet::amountText(row.totalCents),
                                ArrivalsSheet::amountText(row.paidCents),
                                ArrivalsSheet::amountText(row.balanceCents()),
                                state};
    }
    QString title = tr("Arrivals and departures %1").arg(sheet.day().toString(QStringLiteral("yyyy-MM-dd")));
    // The property's title is joined on after arg() has filled in the date, so a "%1" inside it
    // stays plain text.
    if (!propertyTitle.isEmpty())
        title = propertyTitle + QStringLiteral(" \u2013 ") + title;
    return table(QStringLiteral("Arrivals"), title, columns, rows, tr("No arrivals, departures or stays that day."));
}

PreparedDocument SheetDocuments::cleaningList(const ArrivalsSheet &sheet, const QString &propertyTitle)
{
    // These widths add up to 150 mm, so the ruled lines stop there too. "Cleaned" is the tick box
    // column, which is why the rows below hold two strings for three columns.
    const QList<Column> columns = {
        {tr("Room"), 70}, {tr("Next arrival"), 60}, {tr("Cleaned"), 20, Qt::AlignLeft, true}};
    QList<QStringList> rows;
    for (const SheetRoom &room : sheet.cleaningList())
        rows << QStringList{room.housekeeping.title, sheet.arrivalText(room)};
    QString title = tr("Cleaning list %1").arg(sheet.day().toString(QStringLiteral("yyyy-MM-dd")));
    if (!propertyTitle.isEmpty())
        title = propertyTitle + QStringLiteral(" \u2013 ") + title;
    return table(QStringLiteral("CleaningList"), title, columns, rows, tr("No room to clean."));
}
