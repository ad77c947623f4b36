#pragma once

#include <QString>

// How the program reads the columns of `orders`. The amount columns are single-precision FLOAT:
// the server's text for one carries six significant digits (12345.67 reads as 12345.7), so
// every read of an amount asks for it as DOUBLE, which carries the stored value whole.
namespace OrderColumns {

// Every column of `orders`, in the table's order and under its own name, the amounts at full
// precision; each qualified by `table` (a table name or alias).
QString selectList(const QString &table = QStringLiteral("orders"));

// One amount column at full precision under its own name: CAST(t.c AS DOUBLE) AS c.
QString amount(const QString &table, const QString &column);

}   // namespace OrderColumns
