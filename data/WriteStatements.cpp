/*
 * Builds the SQL text of a dataset's inserts, updates and deletes without running any of it.
 * Column and table names go in as given, while values pass through the connection's literal().
 * update() joins its guards onto the key condition, so a row whose guarded column has changed
 * since loading matches nothing.
 */
#include "data/WriteStatements.h"

#include "data/Database.h"
#include "platform/Money.h"

#include <QStringList>

namespace WriteStatements {

QString insert(const Database &db, const QString &table, const QList<ColumnValue> &values)
{
    QStringList columns, literals;
    for (const ColumnValue &v : values) {
        columns << v.column;
        literals << db.literal(v.value);
    }
    // The three-argument arg() fills all places in one pass, so a "%1" inside a literal stays
    // text.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1String(", ")), literals.join(QLatin1String(", ")));
}

QString guardCondition(const Database &db, const Guard &guard)
{
    const QVariant &v = guard.loaded;
    // In SQL "= NULL" is never true, so a null needs its own test.
    if (!v.isValid() || v.isNull())
        return guard.column + QLatin1String(" IS NULL");
    if (guard.cents) {
        // 12345.67 gives 1234567 cents; a column holding 12345.669921875 differs by about 0.008
        // and passes. Without a cents value the plain comparisons below apply.
        const std::optional<qint64> cents = Money::toCents(v.toDouble());
        if (cents)
            return QStringLiteral("ABS(%1 * 100 - %2) <= 0.5").arg(guard.column).arg(*cents);
    }
    if (v.metaType().id() == QMetaType::QString)
        return QStringLiteral("CAST(%1 AS BINARY) = CAST(%2 AS BINARY)").arg(guard.column, db.literal(v));
    return guard.column + QLatin1String(" = ") + db.literal(v);
}

QString update(const Database &db, const QString &table, const QList<ColumnValue> &assignments, const QString &key,
               const QVariant &loadedKey, const QList<Guard> &guards)
{
    if (assignments.isEmpty())
        return {};
    QStringList set;
    for (const ColumnValue &v : assignments)
        set << v.column + QLatin1String(" = ") + db.literal(v.value);
    QString where = key + QLatin1String(" = ") + db.literal(loadedKey);
    for (const Guard &g : guards)
        where += QLatin1String(" AND ") + guardCondition(db, g);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, set.join(QLatin1String(", ")), where);
}

QString remove(const Database &db, const QString &table, const QString &key, const QVariant &loadedKey)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(table, key, db.literal(loadedKey));
}

bool unchanged(const QVariant &before, const QVariant &now)
{
    // Equality alone can take a typed null for its type's default, such as 0.
    return before.isNull() == now.isNull() && before == now;
}

}   // namespace WriteStatements
