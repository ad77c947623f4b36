/*
 * Finds card numbers in text by pattern and check digit and replaces them with a mask that keeps
 * the last four digits. An answer is first masked by attribute name, which catches values the
 * check digit would refuse, and then passes through the general search.
 */
#include "platform/CardNumbers.h"

#include <QRegularExpression>

namespace CardNumbers {

namespace {

// Goes from the right and doubles every second digit, so 4111111111111111 adds up to 8 + 14 + 8 =
// 30 and passes.
bool passesCheckDigit(const QString &digits)
{
    int sum = 0;
    bool twice = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits.at(i).digitValue();
        // A two-digit product counts as the sum of its digits: 8 becomes 16, then 7.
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
    static const QRegularExpression candidate(QStringLiteral("(?<![0-9])[0-9](?:[ -]?[0-9]){12,}(?![0-9])"));
    QString out;
    qsizetype from = 0;
    for (auto it = candidate.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The digits of the run and where each stands; a card number may start at any of them.
        QString digits;
        QList<qsizetype> at;
        for (qsizetype k = m.capturedStart(); k < m.capturedEnd(); ++k)
            if (text.at(k).isDigit()) {
                digits += text.at(k);
                at << k;
            }
        // Tries the longest length first at each start; in a run of 20 digits the last start tried
        // is 7.
        for (qsizetype start = 0; start + 13 <= digits.size();) {
            qsizetype length = qMin<qsizetype>(19, digits.size() - start);
            while (length >= 13 && !passesCheckDigit(digits.mid(start, length)))
                --length;
            if (length < 13) {
                ++start;
                continue;
            }
            out += text.mid(from, at.at(start) - from) + masked(digits.mid(start, length));
            // Continues after the number's last digit; blanks or dashes inside it are dropped with
            // it.
            from = at.at(start + length - 1) + 1;
            start += length;
        }
    }
    return out + text.mid(from);
}

QString maskedAnswer(const QString &text)
{
    // The \2 demands the same quote at the end as at the start.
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
