#include "orders/OrderSearch.h"

namespace OrderSearch {

namespace {

// Letters that carry their mark in the letter itself, so that decomposing them leaves them.
void appendPlain(QString &out, QChar c)
{
    switch (c.unicode()) {
    case 0x0142: out += QLatin1Char('l'); return;      // ł
    case 0x0111: out += QLatin1Char('d'); return;      // đ
    case 0x00F8: out += QLatin1Char('o'); return;      // ø
    case 0x0127: out += QLatin1Char('h'); return;      // ħ
    case 0x0131: out += QLatin1Char('i'); return;      // dotless i
    case 0x00DF: out += QLatin1String("ss"); return;   // ß
    case 0x00E6: out += QLatin1String("ae"); return;   // æ
    case 0x0153: out += QLatin1String("oe"); return;   // œ
    case 0x00FE: out += QLatin1String("th"); return;   // þ
    default: out += c;
    }
}

bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool readsAsPhone(const QString &text)
{
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringLiteral(" +-()./").contains(c))
            return false;
    }
    return digit;
}

}   // namespace

QString fold(const QString &text)
{
    if (isAscii(text))
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        appendPlain(out, c.toCaseFolded());
    }
    return out;
}

QString digits(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

Key key(const QStringList &fields, const QString &phone)
{
    QString text;
    for (const QString &f : fields) {
        text += fold(f);
        text += QLatin1Char('\n');   // no match runs from one field into the next
    }
    text += fold(phone);
    return {text, digits(phone)};
}

Query query(const QString &typed)
{
    Query q;
    q.text = fold(typed.trimmed());
    if (readsAsPhone(q.text))
        q.digits = digits(q.text);
    return q;
}

bool matches(const Key &key, const Query &query)
{
    if (query.isEmpty())
        return true;
    if (key.text.contains(query.text))
        return true;
    return !query.digits.isEmpty() && key.phoneDigits.contains(query.digits);
}

bool narrows(const Query &next, const Query &previous)
{
    if (previous.isEmpty())
        return true;
    if (!next.text.contains(previous.text))
        return false;
    // A row found by the phone's digits alone must have been found before as well.
    return next.digits.isEmpty() || (!previous.digits.isEmpty() && next.digits.contains(previous.digits));
}

}   // namespace OrderSearch
