#pragma once

#include <QtGlobal>

#include <cmath>
#include <optional>

// Amounts of money are whole cents in code. A stored amount (the amount columns are
// single-precision FLOAT, read at full precision) becomes cents once, by rounding to the
// nearest cent; all arithmetic then runs on cents, and a rate is applied and rounded once.
namespace Money {

// The nearest whole cent of an amount; nothing for a value that is no finite number or does
// not fit.
inline std::optional<qint64> toCents(double amount)
{
    const double scaled = amount * 100.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15)
        return std::nullopt;
    return qint64(std::llround(scaled));
}

// Cents as an amount: the double nearest to the decimal number (12345.67 for 1234567), so that
// its shortest text is exactly the decimal.
inline double fromCents(qint64 cents)
{
    return double(cents) / 100.0;
}

// An amount taken to whole cents, as an amount.
inline double rounded(double amount)
{
    const std::optional<qint64> cents = toCents(amount);
    return cents ? fromCents(*cents) : amount;
}

// `cents` x `percent` / 100, rounded once to the nearest cent, halves away from zero (as tax is
// rounded). Exact for whole and hundredth percents.
inline qint64 percentOf(qint64 cents, double percent)
{
    const qint64 basisPoints = qint64(std::llround(percent * 100.0));   // 21 % -> 2100
    qint64 product = 0;                                                 // cents x 10,000
    if (double(basisPoints) == percent * 100.0 && !__builtin_mul_overflow(cents, basisPoints, &product)) {
        qint64 quotient = product / 10000;
        const qint64 remainder = product % 10000;
        const qint64 twice = (remainder < 0 ? -remainder : remainder) * 2;
        if (twice >= 10000)
            quotient += product < 0 ? -1 : 1;
        return quotient;
    }
    return qint64(std::llround(double(cents) * percent / 100.0));
}

}   // namespace Money
