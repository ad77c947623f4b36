/*
 * Writes one error or login record as a new row, filled field by field and then posted.
 */
#include "data/ErrorLog.h"

#include "data/Dataset.h"

namespace ErrorLog {

void append(Dataset &errors, const ErrorRow &row)
{
    if (!errors.isOpen())
        errors.openEmpty(QStringLiteral("select * from errors where 1 = 0"));
    errors.append();
    try {
        errors.setValue(QStringLiteral("hotel_id"), row.hotelId);
        errors.setValue(QStringLiteral("ip"), row.ip);
        errors.setValue(QStringLiteral("user"), row.user);
        errors.setValue(QStringLiteral("created"), row.created);
        errors.setValue(QStringLiteral("exception"), row.exception);
        errors.post();
    } catch (...) {
        // Drops the half-filled row before the caller sees the exception.
        errors.cancel();
        throw;
    }
}

}   // namespace ErrorLog
