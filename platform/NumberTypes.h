#pragma once

#include <QMetaType>

// Which value types are numbers, as the dataset fields, the export and the spreadsheet writer
// all read them.
inline bool isWholeNumberType(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

inline bool isFractionType(const QMetaType &type)
{
    return type.id() == QMetaType::Double || type.id() == QMetaType::Float;
}

inline bool isNumberType(const QMetaType &type)
{
    return isWholeNumberType(type) || isFractionType(type);
}
