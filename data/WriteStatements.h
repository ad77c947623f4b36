#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Database;

struct ColumnValue
{
    QString column;
    QVariant value;
};

// The statements a dataset writes its rows with. Every value becomes a literal made by the
// connection; the row is named by the value its key had when it was loaded.
namespace WriteStatements {

QString insert(const Database &db, const QString &table, const QList<ColumnValue> &values);

// A column's value as this client loaded it: the update finds its row only while the column
// still holds it. Amounts compare at whole cents (a FLOAT column holds 12345.67 as
// 12345.669921875), texts byte for byte (the column's collation would let a change of letter
// case or of trailing blanks pass).
struct Guard
{
    QString column;
    QVariant loaded;
    bool cents = false;
};
QString guardCondition(const Database &db, const Guard &guard);

// Empty when there is nothing to assign.
QString update(const Database &db, const QString &table, const QList<ColumnValue> &assignments, const QString &key,
               const QVariant &loadedKey, const QList<Guard> &guards = {});
QString remove(const Database &db, const QString &table, const QString &key, const QVariant &loadedKey);

// A dataset that writes only changed columns leaves a column out when its value kept its
// null-ness and stayed equal.
bool unchanged(const QVariant &before, const QVariant &now);

}   // namespace WriteStatements
