/*
 * Turns a JSON description of pages into a DocumentTemplate and refuses one it cannot use with a
 * VelmorError. loadFile() reads the file and returns an already parsed template when the text is
 * known, otherwise it calls fromJson(). That checks the format and version, reads paper, margins
 * and font, and then has Reader build each object with the font values as defaults. writeBuiltIn()
 * copies a template from the program's resources to a folder and returns a path that loadFile()
 * can take.
 */
#include "documents/DocumentTemplate.h"

#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QLatin1String kFormat("velmor-document-template");
// A file without a version reads as 0 and is refused like any other number than this one.
constexpr int kVersion = 1;

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentTemplate", text);
}

// Reads one template file's JSON; every fault names the file and the place.
class Reader
{
public:
    explicit Reader(const QString &source) : m_source(source) { }

    // Never returns, so the checks below need no else branch. The frame of the message is
    // translated, the detail in `what` is passed in as it stands.
    [[noreturn]] void fail(const QString &what) const
    {
        throw VelmorError(tr("The document template %1 cannot be used: %2").arg(m_source, what));
    }

    // Only a missing key gives the fallback. A key that is present must hold a JSON number: null
    // or "12" in quotes is an error.
    double number(const QJsonObject &o, const char *key, double fallback, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble())
            fail(QStringLiteral("%1: \"%2\" is not a number").arg(where, QLatin1String(key)));
        return v.toDouble();
    }

    QColor colour(const QJsonObject &o, const char *key, const QColor &fallback, const QString &where) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        // A value that is not a string reads as an empty text, which is no colour, and so fails as
        // well.
        const QColor c = QColor::fromString(v.toString());
        if (!c.isValid())
            fail(QStringLiteral("%1: \"%2\" is not a colour").arg(where, QLatin1String(key)));
        return c;
    }

    // A missing key or a value that is not an array gives an empty list without an error; object()
    // rejects that for grids. Zero is accepted as a size, a negative number is not.
    QList<double> numbers(const QJsonObject &o, const char *key, const QString &where) const
    {
        QList<double> out;
        for (const QJsonValue &v : o.value(QLatin1String(key)).toArray()) {
            if (!v.isDouble() || v.toDouble() < 0)
                fail(QStringLiteral("%1: \"%2\" holds a value that is not a size").arg(where, QLatin1String(key)));
            out << v.toDouble();
        }
        return out;
    }

    // Builds one object. All keys are read whatever the type, so an unknown "fit" is an error even
    // on a text object, and keys an object leaves out get a default. `where` names the page and
    // object in messages.
    TemplateObject object(const QJsonObject &o, const DocumentTemplate &t, const QString &where) const
    {
        static const QHash<QString, TemplateObject::Kind> kinds{
            {QStringLiteral("text"), TemplateObject::Kind::Text},
            {QStringLiteral("picture"), TemplateObject::Kind::Picture},
            {QStringLiteral("line"), TemplateObject::Kind::Line},
            {QStringLiteral("box"), TemplateObject::Kind::Box},
            {QStringLiteral("grid"), TemplateObject::Kind::Grid}};
        TemplateObject obj;
        const QString type = o.value(QLatin1String("type")).toString();
        if (!kinds.contains(type))
            fail(QStringLiteral("%1: unknown object type \"%2\"").arg(where, type));
        obj.kind = kinds.value(type);
        obj.name = o.value(QLatin1String("name")).toString();
        obj.rect = QRectF(number(o, "x", 0, where), number(o, "y", 0, where), number(o, "w", 0, where),
                          number(o, "h", 0, where));

        obj.text = o.value(QLatin1String("text")).toString();
        // The template's own font, size and colour stand in for missing ones, so `t` must already
        // hold them when this runs.
        obj.fontFamily = o.value(QLatin1String("font")).toString(t.fontFamily);
        obj.fontSize = number(o, "size", t.fontSize, where);
        obj.bold = o.value(QLatin1String("bold")).toBool(false);
        obj.color = colour(o, "color", t.color, where);
        obj.wrap = o.value(QLatin1String("wrap")).toBool(true);
        const QString align = o.value(QLatin1String("align")).toString(QStringLiteral("left"));
        const QString valign = o.value(QLatin1String("valign")).toString(QStringLiteral("top"));
        static const QHash<QString, Qt::Alignment> horizontal{{QStringLiteral("left"), Qt::AlignLeft},
                                                              {QStringLiteral("right"), Qt::AlignRight},
                                                              {QStringLiteral("center"), Qt::AlignHCenter}};
        static const QHash<QString, Qt::Alignment> vertical{{QStringLiteral("top"), Qt::AlignTop},
                                                            {QStringLiteral("center"), Qt::AlignVCenter},
                                                            {QStringLiteral("bottom"), Qt::AlignBottom}};
        if (!horizontal.contains(align) || !vertical.contains(valign))
            fail(QStringLiteral("%1: unknown alignment \"%2\"/\"%3\"").arg(where, align, valign));
        // With "align" set to "right" and no "valign" the result is AlignRight | AlignTop.
        // "center" occurs in both tables with a different flag in each, which is why they are
        // separate.
        obj.alignment = horizontal.value(align) | vertical.value(valign);

        obj.picture = o.value(QLatin1String("picture")).toString();
        static const QHash<QString, PictureFit> fits{{QStringLiteral("clip"), PictureFit::Clip},
                                                     {QStringLiteral("scale"), PictureFit::Scale},
                                                     {QStringLiteral("stretch"), PictureFit::Stretch}};
        const QString fit = o.value(QLatin1String("fit")).toString(QStringLiteral("scale"));
        if (!fits.contains(fit))
            fail(QStringLiteral("%1: unknown picture fit \"%2\"").arg(where, fit));
        obj.fit = fits.value(fit);

        // An object without a stroke colour gets the template's text colour, so lines show by
        // default. The fill has an invalid colour as its fallback, which the renderer takes as
        // "not filled".
        obj.stroke = colour(o, "stroke", t.color, where);
        // In millimetres; an explicit 0 gives a box without an outline.
        obj.strokeWidth = number(o, "width", 0.2, where);
        obj.fill = colour(o, "fill", QColor(), where);
        obj.columns = numbers(o, "columns", where);
        obj.rows = numbers(o, "rows", where);
        obj.link = o.value(QLatin1String("link")).toString();
        obj.when = o.value(QLatin1String("when")).toString();

        if (obj.kind == TemplateObject::Kind::Picture && obj.name.isEmpty() && obj.picture.isEmpty())
            fail(QStringLiteral("%1: a picture needs a name or a picture").arg(where));
        // Missing or mistyped sizes arrive here as empty lists; for the other kinds they do no
        // harm.
        if (obj.kind == TemplateObject::Kind::Grid && (obj.columns.isEmpty() || obj.rows.isEmpty()))
            fail(QStringLiteral("%1: a grid needs columns and rows").arg(where));
        return obj;
    }

private:
    QString m_source;
};

}   // namespace

// `source` only names the template in messages. The steps run from the outside in, so a foreign
// file is refused for its format before its contents are judged.
DocumentTemplate DocumentTemplate::fromJson(const QByteArray &json, const QString &source)
{
    Reader reader(source);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        reader.fail(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    // JSON whose top level is an array gives an empty object here and then fails the format check.
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != kFormat)
        reader.fail(QStringLiteral("not a document template"));
    if (root.value(QLatin1String("version")).toInt() != kVersion)
        reader.fail(
            QStringLiteral("template version %1 is not supported").arg(root.value(QLatin1String("version")).toInt()));

    DocumentTemplate t;
    t.name = root.value(QLatin1String("name")).toString();
    const QJsonArray paper = root.value(QLatin1String("paper")).toArray();
    // A list of another length is passed over and the default size stays. Entries that are not
    // numbers count as 0, which the size check further down refuses.
    if (paper.size() == 2)
        t.paper = QSizeF(paper.at(0).toDouble(), paper.at(1).toDouble());
    const QJsonArray margins = root.value(QLatin1String("margins")).toArray();
    // The order is left, top, right, bottom, as QMarginsF takes them.
    if (margins.size() == 4)
        t.margins = QMarginsF(margins.at(0).toDouble(), margins.at(1).toDouble(), margins.at(2).toDouble(),
                              margins.at(3).toDouble());
    if (t.paper.width() <= 0 || t.paper.height() <= 0)
        reader.fail(QStringLiteral("the paper has no size"));
    // Must come before the pages, whose objects copy these defaults while they are read.
    const QJsonObject font = root.value(QLatin1String("font")).toObject();
    t.fontFamily = font.value(QLatin1String("family")).toString();
    t.fontSize = reader.number(font, "size", t.fontSize, QStringLiteral("font"));
    t.color = reader.colour(font, "color", t.color, QStringLiteral("font"));

    for (const QJsonValue &pageValue : root.value(QLatin1String("pages")).toArray()) {
        const QJsonObject pageObject = pageValue.toObject();
        TemplatePage page;
        page.name = pageObject.value(QLatin1String("name")).toString();
        int index = 0;
        // Objects are counted from 1 in messages, so a fault in the third reads as: page "A",
        // object 3. An entry that is not a JSON object becomes an empty one and fails for its
        // unknown type.
        for (const QJsonValue &o : pageObject.value(QLatin1String("objects")).toArray())
            page.objects << reader.object(o.toObject(), t,
                                          QStringLiteral("page \"%1\", object %2").arg(page.name).arg(++index));
        t.pages << page;
    }
    if (t.pages.isEmpty())
        reader.fail(QStringLiteral("the template has no pages"));
    return t;
}

// The file is opened and read on every call; only the parsing is saved. The key is the whole text
// and not the path, so an edited file is parsed anew, while the same text under another path gives
// the template already held.
DocumentTemplate DocumentTemplate::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelmorError(tr("The document template %1 cannot be read: %2").arg(path, file.errorString()));
    // The same text is read once per program (the built-in templates are written out and read
    // back for every document).
    const QByteArray text = file.readAll();
    static QHash<QByteArray, DocumentTemplate> read;
    if (const auto found = read.constFind(text); found != read.constEnd())
        return *found;
    DocumentTemplate t = fromJson(text, path);
    // Eight different texts are kept and none is dropped, so further ones are parsed each time. A
    // template with a fault throws before this point and is not stored.
    if (read.size() < 8)
        read.insert(text, t);
    return t;
}

// The resource is opened before anything is written, so an unknown name throws without touching
// the folder.
QString DocumentTemplate::writeBuiltIn(const QString &resourceName, const QString &folder, const QString &fileName)
{
    QFile resource(QStringLiteral(":/templates/") + resourceName);
    if (!resource.open(QIODevice::ReadOnly))
        throw VelmorError(tr("The program carries no document template %1.").arg(resourceName));
    // QDir returns `fileName` as it is when it is already an absolute path, and `folder` then has
    // no effect.
    const QString path = QDir(folder).absoluteFilePath(fileName);
    PrivateFile::write(path, resource.readAll());
    return path;
}
