#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class Dataset;

// One row of the `errors` table: an error or a login record.
struct ErrorRow
{
    QVariant hotelId;   // null before any login attempt
    QString ip;
    QString user;
    QDateTime created;
    QString exception;
};

namespace ErrorLog {

// Appends `row` to the errors dataset and posts it, opening the dataset first when it is closed
// (on an empty selection). Throws VelmorError; a row that failed is dropped again.
void append(Dataset &errors, const ErrorRow &row);

}   // namespace ErrorLog
