/*
 * Holds the template data in a hash under lower-case names and turns template text into finished
 * text. expand() scans a text once, looks up the name in each placeholder and hands the value to
 * format(), so the values must be set beforehand. isBlankOrZero() and amount() read the same hash
 * but take an unknown name as empty instead of throwing.
 */
#include "documents/DocumentValues.h"

#include "data/Dataset.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

namespace {

// A text of nothing but spaces counts as empty; the number 0 does not.
bool isEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

QDate dateOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Only the first ten characters are read, so "2015-08-01 14:30" gives 1 August 2015. Text that
    // is no ISO date gives an invalid date, which format() answers with the plain display text.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

}   // namespace

void DocumentValues::addRow(const Dataset &dataset)
{
    for (const FieldDef &field : dataset.fields())
        set(field.name, dataset.value(field.name));
}

bool DocumentValues::isBlankOrZero(const QString &name) const
{
    const QVariant v = value(name);
    if (isEmpty(v))
        return true;
    bool ok = false;
    // Going through text makes "0.00" count as 0, while a word fails to convert and so is not
    // blank.
    const double n = v.toString().toDouble(&ok);
    return ok && n == 0;
}

double DocumentValues::amount(const QString &name) const
{
    const QVariant v = value(name);
    return isEmpty(v) ? 0.0 : v.toDouble();
}

QString DocumentValues::money(double amount) const
{
    return m_locale.toCurrencyString(amount, QString(), 2);
}

QString DocumentValues::format(const QVariant &value, const QString &format) const
{
    if (isEmpty(value))
        return {};
    if (format.isEmpty())
        return Dataset::displayText(value);
    if (format == QLatin1String("money"))
        return money(value.toDouble());
    const QDate day = dateOf(value);
    if (format == QLatin1String("longdate"))
        return day.isValid() ? m_locale.toString(day, QStringLiteral("dd MMMM yyyy")) : Dataset::displayText(value);
    if (format == QLatin1String("receiptdate"))
        return day.isValid() ? m_locale.toString(day, QStringLiteral("yyyy MMMM dd")) : Dataset::displayText(value);
    throw VelmorError(
        QCoreApplication::translate("DocumentValues", "Unknown format \"%1\" in a document template.").arg(format));
}

QString DocumentValues::expand(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Doubled braces are tested first, so that "{{" does not start a placeholder: "{{x}}"
        // comes out as "{x}". A lone "}" is copied as it stands.
        if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < text.size() && text.at(i + 1) == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != QLatin1Char('{')) {
            out += c;
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char('}'), i);
        if (end < 0)
            throw VelmorError(
                QCoreApplication::translate("DocumentValues", "An unclosed placeholder in a document template: %1")
                    .arg(text));
        // For "{total:money}" with i = 0, end is 12; the colon at position 5 of "total:money"
        // splits it into "total" and "money".
        const QString placeholder = text.mid(i + 1, end - i - 1);
        const qsizetype colon = placeholder.indexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? placeholder : placeholder.left(colon)).trimmed();
        const QString fmt = colon < 0 ? QString() : placeholder.mid(colon + 1).trimmed();
        // value() returns the same invalid value for an unknown name as for an empty one, so only
        // this check tells them apart.
        if (!contains(name))
            throw VelmorError(
                QCoreApplication::translate(
                    "DocumentValues", "A document template asks for \"%1\", which the document data does not hold.")
                    .arg(name));
        out += format(value(name), fmt);
        i = end;
    }
    return out;
}
