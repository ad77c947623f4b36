#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Database;

// A property kept apart by the server: an account of its own and a schema of views over the
// shared tables that show and accept only the property's rows (definer's rights, WITH CHECK
// OPTION), with grants on those views alone. A desk that names the account and the schema works
// as with the shared account. Run by the operator with an account that may create users, schemas
// and views; running it again brings the views up to date with the shared tables.
namespace PropertyProvisioning {

// A shared table as the server describes it.
struct Table
{
    QString name;
    QStringList columns;
    QStringList primaryKey;
    struct Reference
    {
        QString table, column;
    };
    QMap<QString, Reference> references;   // foreign keys, by their column
};

// How a table reaches the property's schema.
struct View
{
    QString table;
    QString create;       // CREATE ... statement in the property's schema
    QString privileges;   // granted to the property's account
};

// The property schema's name for a shared schema and property ("velmor_p12").
QString schemaName(const QString &sharedSchema, int hotelId);
QString accountName(const QString &sharedSchema, int hotelId);

// The views of the property's schema over `tables`, in an order that creates each after those
// it reads. Each table's rows are the property's when it has hotel_id, when it refers to a row
// of such a table (a foreign key, or a column named like such a table's key), or are shared
// reference rows that the property reads only. client_writes becomes a table of the schema's
// own; errors take the property's rows (and those of no property) and are never read back.
QList<View> views(const QString &sharedSchema, const QString &propertySchema, int hotelId, const QList<Table> &tables);

// The shared schema's tables, read from the server.
QList<Table> readTables(Database &admin);

struct Result
{
    QString schema;
    QString user;
    QString password;   // empty when the account existed already (it keeps its password)
};
// Creates or updates the property's schema, views and account on the admin connection's server;
// `accountHost` is the host part of the new account ('%': any).
Result provision(Database &admin, int hotelId, const QString &accountHost = QStringLiteral("%"));

}   // namespace PropertyProvisioning
