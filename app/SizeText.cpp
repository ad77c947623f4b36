#include "app/SizeText.h"

QString sizeText(qint64 bytes, const QLocale &locale)
{
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = 1024 * 1024;
    if (bytes < kilo)
        return QString::number(bytes) + QStringLiteral(" bytes");
    // Two decimals the way printf's "%.2f" writes them: no thousands separator.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    if (bytes < mega)
        return plain.toString(double(bytes) / kilo, 'f', 2) + QStringLiteral(" Kb");
    return plain.toString(double(bytes) / mega, 'f', 2) + QStringLiteral(" Mb");
}
