/*
 * Gives one property its own schema and account on the server and works out which shared rows
 * belong to it. provision() reads the shared tables' columns and keys, hands them to views(), and
 * runs the returned statements one by one, granting rights after each. views() only builds text
 * from hotel_id columns and key relations and needs no connection. The order of its list matters,
 * since a view may select from views placed before it.
 */
#include "data/PropertyProvisioning.h"

#include "data/Database.h"
#include "platform/VelmorError.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace PropertyProvisioning {

namespace {

QString quoted(const QString &identifier)
{
    // An identifier cannot be bound as a value, so a name outside this plain set, such as my-db or
    // an empty one, throws instead of being escaped.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$]+$"));
    if (!plain.match(identifier).hasMatch())
        throw VelmorError(
            QStringLiteral("The name %1 cannot be used for a property's schema or account.").arg(identifier));
    return QLatin1Char('`') + identifier + QLatin1Char('`');
}

const QString kAll = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");

}   // namespace

QString schemaName(const QString &sharedSchema, int hotelId)
{
    return QStringLiteral("%1_p%2").arg(sharedSchema).arg(hotelId);
}

QString accountName(const QString &sharedSchema, int hotelId)
{
    // Account names are at most 80 characters; the property's number always stays whole.
    const QString suffix = QStringLiteral("_p%1").arg(hotelId);
    // For property 12 the suffix is _p12, four characters, so at most 76 of the shared name are
    // kept.
    return sharedSchema.left(80 - suffix.size()) + suffix;
}

QList<View> views(const QString &sharedSchema, const QString &propertySchema, int hotelId, const QList<Table> &tables)
{
    const QString shared = quoted(sharedSchema);
    const QString own = quoted(propertySchema);
    const QString ofProperty = QStringLiteral("hotel_id = %1").arg(hotelId);
    // Conditions are joined with AND; without any, the view shows the whole table and has no check
    // option. One arg() call fills all markers in a single pass, so %2 can serve twice and
    // inserted text is not searched for markers.
    const auto viewOf = [&](const Table &t, const QStringList &conditions) {
        return QStringLiteral("CREATE OR REPLACE SQL SECURITY DEFINER VIEW %1.%2 AS SELECT * FROM %3.%2%4")
            .arg(own, quoted(t.name), shared,
                 conditions.isEmpty() ? QString()
                                      : QLatin1String(" WHERE ") + conditions.join(QLatin1String(" AND "))
                         + QLatin1String(" WITH CHECK OPTION"));
    };
    // The subquery reads the parent's view in the property's schema, not the shared table, so the
    // parent's own conditions carry down: `room_id` IN (SELECT `room_id` FROM
    // `velmor_p12`.`room`).
    const auto within = [&own](const QString &column, const Table::Reference &parent) {
        return QStringLiteral("%1 IN (SELECT %2 FROM %3.%4)")
            .arg(quoted(column), quoted(parent.column), own, quoted(parent.table));
    };

    QList<View> out;
    QMap<QString, QStringList> tied;   // a table of the property's rows -> its key columns
    QList<Table> left;
    for (const Table &t : tables) {
        const bool ofHotel = t.columns.contains(QLatin1String("hotel_id"));
        // IF NOT EXISTS leaves the property's table and its rows as they are on a later run.
        if (t.name == QLatin1String("client_writes"))
            out.append({t.name,
                        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 LIKE %3.%2").arg(own, quoted(t.name), shared),
                        kAll});
        else if (ofHotel && t.name == QLatin1String("errors"))
            out.append({t.name, viewOf(t, {QStringLiteral("(hotel_id = %1 OR hotel_id IS NULL)").arg(hotelId)}),
                        QStringLiteral("INSERT")});
        else if (ofHotel && t.name == QLatin1String("order_history"))
            // Read, and told of a card number shown; never rewritten.
            out.append({t.name, viewOf(t, {ofProperty}), QStringLiteral("SELECT, INSERT")});
        else
            left << t;
    }
    // A table's rows are the property's by hotel_id and by every foreign key into a table of the
    // property's rows (a row of the property never names another property's room); a table
    // without hotel_id is tied by a foreign key or by a column named like such a table's key. A
    // view is made after the views it reads, as long as any is left that can be.
    for (bool found = true; found;) {
        // Each pass makes the views whose parents are done. If a refers to b and b to c, all with
        // hotel_id and listed in that order, the first pass makes c, the second b, the third a. A
        // pass that finds something shortens `left`, and one that finds nothing is the last, so
        // the loop ends.
        found = false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            const Table t = left.at(i);
            const bool ofHotel = t.columns.contains(QLatin1String("hotel_id"));
            QStringList conditions;
            if (ofHotel)
                conditions << ofProperty;
            bool waiting = false;
            for (auto it = t.references.cbegin(); it != t.references.cend(); ++it) {
                // A parent made already narrows the rows; one still left that has hotel_id makes
                // this table wait. A reference to the table itself is passed over, as it would
                // otherwise wait for its own view for ever.
                if (tied.contains(it.value().table))
                    conditions << within(it.key(), it.value());
                else if (it.value().table != t.name && std::any_of(left.cbegin(), left.cend(), [&it](const Table &o) {
                             return o.name == it.value().table && o.columns.contains(QLatin1String("hotel_id"));
                         }))
                    waiting = true;   // its parent's view comes first
            }
            if (waiting)
                continue;
            if (conditions.isEmpty()) {
                // With no condition so far, the column names are tried. If orders is tied with the
                // single key order_id, a column order_id outside this table's own key becomes a
                // condition on the orders view. Composite keys never match, and the first match
                // ends the search.
                for (const QString &column : t.columns) {
                    for (auto it = tied.cbegin(); it != tied.cend() && conditions.isEmpty(); ++it)
                        if (it.value() == QStringList{column} && !t.primaryKey.contains(column))
                            conditions << within(column, {it.key(), column});
                }
                // The table stays in `left`, since a later pass may tie the one it depends on.
                if (conditions.isEmpty())
                    continue;
            }
            out.append({t.name, viewOf(t, conditions), kAll});
            tied.insert(t.name, t.primaryKey);
            // The next table slides into place i; stepping back lets ++i land on it, even from 0,
            // as the index is signed.
            left.removeAt(i--);
            found = true;
        }
    }
    // Tables with hotel_id whose parents wait for each other, by hotel_id and the parents made;
    // the rest belong to no property: shared reference rows, read only.
    for (const Table &t : std::as_const(left)) {
        if (!t.columns.contains(QLatin1String("hotel_id"))) {
            out.append({t.name, viewOf(t, {}), QStringLiteral("SELECT")});
            continue;
        }
        QStringList conditions{ofProperty};
        // Parents still left over add no condition: CREATE VIEW fails when it names a view that
        // does not exist yet.
        for (auto it = t.references.cbegin(); it != t.references.cend(); ++it)
            if (tied.contains(it.value().table))
                conditions << within(it.key(), it.value());
        out.append({t.name, viewOf(t, conditions), kAll});
    }
    return out;
}

// Takes base tables only, from the schema the connection is using. The columns come sorted by
// table, so a new name starts a new entry and last() is the one being filled.
QList<Table> readTables(Database &admin)
{
    const ResultSet columns = admin.query(QStringLiteral(
        "SELECT c.table_name AS t, c.column_name AS c FROM information_schema.columns c "
        "JOIN information_schema.tables t ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
        "WHERE c.table_schema = DATABASE() AND t.table_type = 'BASE TABLE' ORDER BY c.table_name, c.ordinal_position"));
    const ResultSet keys = admin.query(
        QStringLiteral("SELECT table_name AS t, column_name AS c, constraint_name AS k, referenced_table_name AS r, "
                       "referenced_column_name AS rc "
                       "FROM information_schema.key_column_usage WHERE table_schema = DATABASE() "
                       "AND (constraint_name = 'PRIMARY' OR referenced_table_name IS NOT NULL) ORDER BY table_name, "
                       "ordinal_position"));
    QList<Table> out;
    for (int r = 0; r < columns.size(); ++r) {
        const QString table = columns.value(r, QStringLiteral("t")).toString();
        if (out.isEmpty() || out.last().name != table)
            out.append({table, {}, {}, {}});
        out.last().columns << columns.value(r, QStringLiteral("c")).toString();
    }
    for (int r = 0; r < keys.size(); ++r) {
        const QString table = keys.value(r, QStringLiteral("t")).toString();
        const QString column = keys.value(r, QStringLiteral("c")).toString();
        for (Table &t : out) {
            if (t.name != table)
                continue;
            // MySQL names every primary key PRIMARY, and the query lets through only that and
            // foreign keys, so the other branch is a foreign key.
            if (keys.value(r, QStringLiteral("k")).toString() == QLatin1String("PRIMARY"))
                t.primaryKey << column;
            else
                t.references.insert(
                    column,
                    {keys.value(r, QStringLiteral("r")).toString(), keys.value(r, QStringLiteral("rc")).toString()});
        }
    }
    return out;
}

Result provision(Database &admin, int hotelId, const QString &accountHost)
{
    const QString shared =
        admin.query(QStringLiteral("SELECT DATABASE() AS name")).value(0, QStringLiteral("name")).toString();
    if (shared.isEmpty())
        throw VelmorError(QStringLiteral("The administrator's configuration names no database ([database] name)."));
    Result result{schemaName(shared, hotelId), accountName(shared, hotelId), {}};
    const QList<Table> tables = readTables(admin);
    if (tables.isEmpty())
        throw VelmorError(QStringLiteral("The database %1 holds no tables.").arg(shared));

    const QString account = admin.format(QStringLiteral("?@?"), {result.user, accountHost});
    const bool exists = admin
                            .query(admin.format(QStringLiteral("SELECT 1 FROM mysql.user WHERE User = ? AND Host = ?"),
                                                {result.user, accountHost}))
                            .size()
        > 0;
    // The first change on the server; the checks above come before it, so a configuration without
    // a database or tables leaves nothing behind.
    admin.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                      .arg(quoted(result.schema)));
    if (!exists) {
        static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        // sizeof counts the closing zero byte: 58 - 1 = 57 characters, so bounded(57) picks an
        // index from 0 to 56.
        for (int i = 0; i < 24; ++i)
            result.password += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof kAlphabet) - 1)]);
        admin.execute(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2").arg(account, admin.literal(result.password)));
    }
    // A view must exist before rights on it are granted. GRANT only adds: a right taken out of a
    // View's list stays with an account that had it.
    for (const View &v : views(shared, result.schema, hotelId, tables)) {
        admin.execute(v.create);
        admin.execute(QStringLiteral("GRANT %1 ON %2.%3 TO %4")
                          .arg(v.privileges, quoted(result.schema), quoted(v.table), account));
    }
    return result;
}

}   // namespace PropertyProvisioning
