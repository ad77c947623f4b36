/*
 * Turns a template and one order's values into the prepared pages that are then drawn. fill()
 * copies the page settings and goes through the objects in order, expanding texts, choosing
 * pictures and passing link targets through webLink(). The items keep the template's order, which
 * is their drawing order.
 */
#include "documents/TemplateFiller.h"

#include "documents/DocumentValues.h"
#include "documents/FixedPictures.h"

#include <QUrl>

QString PreparedDocument::pageText(int page) const
{
    QStringList lines;
    for (const PreparedItem &item : pages.at(page).items)
        if (item.object.kind == TemplateObject::Kind::Text && !item.text.isEmpty())
            lines << item.text;
    return lines.join(QLatin1Char('\n'));
}

QString TemplateFiller::webLink(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return {};
    // An http address needs a host to lead anywhere; a mailto address has none, so it is exempt.
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

PreparedDocument TemplateFiller::fill(const DocumentTemplate &tmpl, const DocumentValues &values, FixedPictures &fixed,
                                      const QHash<QString, DocumentPicture> &slotPictures)
{
    PreparedDocument doc;
    doc.name = tmpl.name;
    doc.paper = tmpl.paper;
    doc.margins = tmpl.margins;
    for (const TemplatePage &page : tmpl.pages) {
        PreparedPage out;
        out.name = page.name;
        for (const TemplateObject &object : page.objects) {
            // The object is left out altogether, so an item's index on the prepared page can
            // differ from its index in the template.
            if (!object.when.isEmpty() && values.isBlankOrZero(object.when))
                continue;
            PreparedItem item;
            item.object = object;
            if (object.kind == TemplateObject::Kind::Text)
                item.text = values.expand(object.text);
            if (object.kind == TemplateObject::Kind::Picture) {
                const auto filled = slotPictures.constFind(object.name);
                // An empty picture in the slot list counts as none, so the template's own picture
                // is used.
                if (!object.name.isEmpty() && filled != slotPictures.constEnd() && !filled->isNull())
                    item.picture = *filled;
                else if (!object.picture.isEmpty())
                    item.picture = fixed.picture(object.picture);
            }
            // Expanded first and checked afterwards, since the values can supply the whole
            // address. A refused target leaves the item in place without a link.
            if (!object.link.isEmpty())
                item.link = webLink(values.expand(object.link));
            out.items << item;
        }
        doc.pages << out;
    }
    return doc;
}
