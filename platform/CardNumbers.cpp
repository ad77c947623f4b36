#include "platform/CardNumbers.h"

#include <QRegularExpression>

namespace CardNumbers {

namespace {

bool passesCheckDigit(const QString &digits)
{
    int sum = 0;
    bool twice = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits.at(i).digitValue();
        if (twice && (d *= 2) > 9)
            d -= 9;
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

}   // namespace

QString masked(const QString &number)
{
    const QString trimmed = number.trimmed();
    return trimmed.isEmpty() ? QString() : QStringLiteral("**** ") + trimmed.right(4);
}

QString maskAll(const QString &text)
{
    static const QRegularExpression candidate(QStringLiteral("(?<![0-9])[0-9](?:[ -]?[0-9]){12,18}(?![0-9])"));
    QString out;
    qsizetype from = 0;
    for (auto it = candidate.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString digits = m.captured();
        digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
        if (digits.size() < 13 || digits.size() > 19 || !passesCheckDigit(digits))
            continue;
        out += text.mid(from, m.capturedStart() - from) + masked(digits);
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

QString maskedAnswer(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("(CardNumber\\s*=\\s*)([\"'])([^\"']*)\\2"));
    static const QRegularExpression code(QStringLiteral("(CardCVV\\s*=\\s*)([\"'])([^\"']*)\\2"));
    QString out;
    qsizetype from = 0;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart(3) - from) + masked(m.captured(3));
        from = m.capturedEnd(3);
    }
    out += text.mid(from);
    out.replace(code, QStringLiteral("\\1\\2***\\2"));
    return maskAll(out);
}

}   // namespace CardNumbers
