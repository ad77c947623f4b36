/*
 * Turns the data module's field definitions into the select list for `orders`, wrapping the money
 * fields in the cast and merely qualifying the others.
 */
#include "data/OrderColumns.h"

#include "data/TDataModule.h"

#include <QStringList>

namespace OrderColumns {

QString amount(const QString &table, const QString &column)
{
    return QStringLiteral("CAST(%1.%2 AS DOUBLE) AS %2").arg(table, column);
}

QString selectList(const QString &table)
{
    // Fetched on the first call and kept for every later one.
    static const QList<FieldDef> fields = TDataModule::orderFields();
    QStringList list;
    list.reserve(fields.size());
    for (const FieldDef &f : fields)
        list << (f.type == FieldType::Money ? amount(table, f.name) : table + QLatin1Char('.') + f.name);
    return list.join(QLatin1String(", "));
}

}   // namespace OrderColumns
