/*
 * Converts values between the server, the dataset's fields and the screen. converted() holds the
 * strict rules and throws VelmorError when a value does not fit. loaded() keeps values that
 * already have the right type, sends the rest through converted() and swallows its refusal. Typed
 * fractions and amounts pass through typedNumber(), and displayText() supplies the value quoted in
 * the error messages.
 */
#include "data/FieldValue.h"

#include "platform/Money.h"
#include "platform/NumberTypes.h"
#include "platform/VelmorError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace FieldValue {

// Money and Memo are not among the results: a column gets those types only from its FieldDef. A
// type with no case of its own counts as String.
FieldType typeOf(const QMetaType &type)
{
    if (isWholeNumberType(type))
        return FieldType::Integer;
    if (isFractionType(type))
        return FieldType::Float;
    switch (type.id()) {
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::Bool: return FieldType::Boolean;
    default: return FieldType::String;
    }
}

bool isBlank(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return v.metaType().id() == QMetaType::QString && v.toString().isEmpty();
}

QString displayText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3, not
        // 0.30000000000000004.
        QString s = QString::number(value.toDouble(), 'g', 15);
        const QString point = QLocale().decimalPoint();
        if (point != QLatin1String("."))
            s.replace(QLatin1Char('.'), point);
        return s;
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

// A value that already has the field's type returns early, so neither its range nor its length is
// checked. An amount held as a double is still rounded, and a Boolean always goes through
// converted().
void loaded(const FieldDef &def, QVariant &value)
{
    if (value.isNull())
        return;
    const int type = value.metaType().id();
    switch (def.type) {
    case FieldType::Integer:
        if (typeOf(value.metaType()) == FieldType::Integer)
            return;
        break;
    case FieldType::Float:
        if (type == QMetaType::Double)
            return;
        break;
    case FieldType::Money:
        if (type == QMetaType::Double) {
            value = Money::rounded(value.toDouble());
            return;
        }
        break;
    case FieldType::Date:
        if (type == QMetaType::QDate)
            return;
        break;
    case FieldType::DateTime:
        if (type == QMetaType::QDateTime)
            return;
        break;
    case FieldType::String:
    case FieldType::Memo:
        if (type == QMetaType::QString)
            return;
        break;
    case FieldType::Boolean: break;
    }
    try {
        // converted() throws before the assignment takes place, so value is untouched when it
        // fails.
        value = converted(def, value);
    } catch (const VelmorError &) {
        // What the server holds is shown as it is, even when it breaks the field's rules.
    }
}

QVariant converted(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const bool isText = value.metaType().id() == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();
    // An emptied input clears a number, date or Boolean field to null; in String and Memo fields
    // the empty text stays a value of its own.
    if (isText && text.isEmpty() && def.type != FieldType::String && def.type != FieldType::Memo)
        return QVariant();

    // Both ends are allowed and either may be unset: with a minimum of 1 and no maximum, 1 passes
    // and 0 is refused.
    auto checkRange = [&](double n) {
        if ((def.minimum && n < *def.minimum) || (def.maximum && n > *def.maximum))
            throw VelmorError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                  .arg(displayText(value), def.name, QString::number(def.minimum.value_or(0), 'g', 15),
                                       QString::number(def.maximum.value_or(0), 'g', 15)));
    };

    switch (def.type) {
    case FieldType::Integer: {
        bool ok = true;
        qlonglong n = 0;
        if (isText)
            n = text.trimmed().toLongLong(&ok);
        else if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
            const double d = value.toDouble();
            // A fraction is refused rather than rounded: 3.0 becomes 3, while 3.5 throws.
            ok = std::isfinite(d) && d == std::floor(d);
            n = qlonglong(d);
        } else
            n = value.toLongLong(&ok);
        if (!ok)
            throw VelmorError(
                QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(displayText(value), def.name));
        checkRange(double(n));
        return n;
    }
    case FieldType::Float:
    case FieldType::Money: {
        bool ok = true;
        double d = 0;
        if (isText) {
            const std::optional<double> typed = typedNumber(text, QLocale());
            ok = typed.has_value();
            d = typed.value_or(0);
        } else
            d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw VelmorError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                                  .arg(displayText(value), def.name));
        if (def.type == FieldType::Money) {
            // The amount is taken to whole cents before checkRange(), so the range applies to the
            // value the field will really hold. An empty result means the number cannot be held as
            // cents.
            const std::optional<qint64> cents = Money::toCents(d);
            if (!cents)
                throw VelmorError(
                    QStringLiteral("'%1' is not a valid amount for field '%2'").arg(displayText(value), def.name));
            d = Money::fromCents(*cents);
        }
        checkRange(d);
        return d;
    }
    case FieldType::Date: {
        // A date with a time loses its time of day here.
        QDate d = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (isText) {
            // The ISO form is tried first, so it reads the same on every desktop; the locale's
            // short form is the fallback.
            d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                d = QLocale().toDate(text.trimmed(), QLocale::ShortFormat);
        }
        if (!d.isValid())
            throw VelmorError(
                QStringLiteral("'%1' is not a valid date for field '%2'").arg(displayText(value), def.name));
        return d;
    }
    case FieldType::DateTime: {
        // A plain date becomes the first moment of that day.
        QDateTime t = value.metaType().id() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        if (isText) {
            // Three forms are tried in turn: 2024-05-01 14:30:00 matches the first,
            // 2024-05-01T14:30:00 the second, and the desktop's short form comes last.
            t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!t.isValid())
                t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!t.isValid())
                t = QLocale().toDateTime(text.trimmed(), QLocale::ShortFormat);
        }
        if (!t.isValid())
            throw VelmorError(
                QStringLiteral("'%1' is not a valid date and time for field '%2'").arg(displayText(value), def.name));
        return t;
    }
    case FieldType::Boolean:
        if (isText) {
            // Case and outer blanks do not matter, so " Yes " is true. Other non-empty text is
            // false and raises no error.
            const QString t = text.trimmed().toLower();
            return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes");
        }
        return value.toBool();
    case FieldType::String:
    case FieldType::Memo: {
        QString s = value.toString();
        // Text that is too long is cut without an error: with size 3, "abcd" is stored as "abc".
        if (def.size > 0 && s.size() > def.size)
            s.truncate(def.size);
        return s;
    }
    }
    return value;
}

std::optional<double> typedNumber(const QString &text, const QLocale &locale)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString group = locale.groupSeparator();
    // Some locales group digits with a no-break space, which users type as a plain one. With such
    // a separator and a decimal comma, "1 234,5" is read as 1234.5; without the replacement it
    // would be refused.
    if (group.size() == 1 && group.at(0).isSpace() && group.at(0) != QLatin1Char(' '))
        t.replace(QLatin1Char(' '), group);
    bool ok = false;
    const double d = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

}   // namespace FieldValue
