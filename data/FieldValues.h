#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

enum class FieldType { Integer, Float, Date, DateTime, String, Memo, Boolean };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;            // longest text, in characters (0: no limit)
    bool required = false;   // refused empty when a row is posted
    std::optional<double> minimum;   // range checked when a value is entered
    std::optional<double> maximum;
};

// How a dataset's fields take their values: from the server's types, and from what is entered.
namespace FieldValues {

// The field type of a column the dataset does not declare.
FieldType typeOf(const QMetaType &type);
// No value: NULL, or an empty text.
bool isBlank(const QVariant &v);
// A value entered into a field, converted to the field's type and checked against its range
// and length; throws VelmorError naming the field when it does not fit.
QVariant converted(const FieldDef &def, const QVariant &value);
// A value read from the server, given the declared field's type where it differs; what does
// not convert is kept as the server sent it.
void loaded(const FieldDef &def, QVariant &value);

} // namespace FieldValues
