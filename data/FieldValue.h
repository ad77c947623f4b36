#pragma once

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// Money: an amount held as whole cents (its value is the double nearest to the decimal amount,
// 12345.67, however the server stored it).
enum class FieldType { Integer, Float, Money, Date, DateTime, String, Memo, Boolean };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;                    // longest text, in characters (0: no limit)
    bool required = false;           // refused empty when a row is posted
    std::optional<double> minimum;   // range checked when a value is entered
    std::optional<double> maximum;
};

// The values of a dataset's fields: what type a value from the server has, how a value shows,
// and how a typed text or any other value becomes the field's value.
namespace FieldValue {

FieldType typeOf(const QMetaType &type);
// Null, or an empty text.
bool isBlank(const QVariant &value);
// The text of a value as the program shows it: numbers in general form with the desktop's
// decimal point, days as yyyy-MM-dd, times as yyyy-MM-dd hh:mm:ss, "True"/"False".
QString displayText(const QVariant &value);
// `value` as a value of the field: a text is read by the field's type (ISO or the desktop's
// short format for days, numbers as the desktop writes them, group separators allowed), a text
// longer than the field is cut, an amount is taken to whole cents, and a number outside the
// field's range is refused. Throws VelmorError naming the value
// and the field when the value cannot be one of the field.
QVariant converted(const FieldDef &def, const QVariant &value);
// A value read from the server, made the field's type in place where it can be; a value that
// breaks the field's rules stays as the server sent it.
void loaded(const FieldDef &def, QVariant &value);
// A number typed by the user, read as the desktop writes numbers (decimal point and group
// separators of its locale; a plain space counts as the locale's group separator when that is
// a space of another kind). Nothing when the text is no number.
std::optional<double> typedNumber(const QString &text, const QLocale &locale);

}   // namespace FieldValue
