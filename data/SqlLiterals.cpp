/*
 * Turns typed values into SQL literal text and fills them into statement shapes. format() walks
 * the shape once and hands the values in order to literal(), which picks the notation from the
 * variant's type and sends texts through escape(). escape() asks for the connection on each call,
 * so its result follows the connection open at that moment. The two static helpers prepare a value
 * beforehand and add no SQL quotes.
 */
#include "data/SqlLiterals.h"

#include "platform/VelmorError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <mysql.h>

QString SqlLiterals::escape(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    if (MYSQL *mysql = m_connection ? m_connection() : nullptr) {
        // Escaping can double every byte and adds a closing zero, hence twice the size plus one:
        // the 6 bytes of O'Hara get 13, of which 7 are kept.
        QByteArray out(utf8.size() * 2 + 1, Qt::Uninitialized);
        const unsigned long n = mysql_real_escape_string(mysql, out.data(), utf8.constData(), utf8.size());
        out.truncate(int(n));
        return QString::fromUtf8(out);
    }
    // No connection to ask: the escaping of a session in its default quoting mode.
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0: out += QLatin1String("\\0"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case 0x1a: out += QLatin1String("\\Z"); break;
        default: out += c;
        }
    }
    return out;
}

QString SqlLiterals::literal(const QVariant &value) const
{
    // Tested before the type, since a null variant may still carry one. In Qt 6 a null QString
    // inside a variant does not count as null and comes out as ''.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            + QLatin1Char('\'');
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default: return QLatin1Char('\'') + escape(value.toString()) + QLatin1Char('\'');
    }
}

QString SqlLiterals::format(const QString &shape, const QVariantList &values) const
{
    QString out;
    out.reserve(shape.size() + values.size() * 12);
    qsizetype next = 0;
    QChar quote;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const QChar c = shape.at(i);
        if (!quote.isNull()) {
            out += c;
            // A backslash takes the next character along, so \' does not end the quoted part. A
            // doubled quote closes and reopens it at once, which leaves a later ? inside quotes
            // untouched.
            if (c == QLatin1Char('\\') && i + 1 < shape.size())
                out += shape.at(++i);
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            if (next >= values.size())
                throw VelmorError(QStringLiteral("Statement has more placeholders than values: %1").arg(shape));
            out += literal(values.at(next++));
        } else {
            out += c;
        }
    }
    // Left-over values are refused like missing ones: a = ? and b = '?' takes exactly one value.
    if (next != values.size())
        throw VelmorError(QStringLiteral("Statement has fewer placeholders than values: %1").arg(shape));
    return out;
}

QVariant SqlLiterals::idValue(const QString &text)
{
    bool ok = false;
    const qlonglong id = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

QString SqlLiterals::containsPattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first; otherwise those added for % and _ would be doubled. The text 50%_a
    // becomes %50\%\_a%.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
