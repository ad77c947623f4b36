#include "data/WriteStatements.h"

#include "data/Database.h"

#include <QStringList>

namespace WriteStatements {

QString insert(const Database &db, const QString &table, const QList<ColumnValue> &values)
{
    QStringList columns, literals;
    for (const ColumnValue &v : values) {
        columns << v.column;
        literals << db.literal(v.value);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1String(", ")), literals.join(QLatin1String(", ")));
}

QString update(const Database &db, const QString &table, const QList<ColumnValue> &assignments, const QString &key,
               const QVariant &loadedKey)
{
    if (assignments.isEmpty())
        return {};
    QStringList set;
    for (const ColumnValue &v : assignments)
        set << v.column + QLatin1String(" = ") + db.literal(v.value);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
        .arg(table, set.join(QLatin1String(", ")), key, db.literal(loadedKey));
}

QString remove(const Database &db, const QString &table, const QString &key, const QVariant &loadedKey)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(table, key, db.literal(loadedKey));
}

bool unchanged(const QVariant &before, const QVariant &now)
{
    return before.isNull() == now.isNull() && before == now;
}

}   // namespace WriteStatements
