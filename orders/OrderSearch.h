#pragma once

#include <QString>
#include <QStringList>

// Search as you type over the rows the order list shows: what a row is found by, and how a
// typed text is compared with it, without regard to letter case or accents.
namespace OrderSearch {

// The text without case and accents: "Émilie Łukasz" -> "emilie lukasz".
QString fold(const QString &text);
// The digits of a text only: "+1 (555) 12-34" -> "15551234".
QString digits(const QString &text);

// What a row is found by: its texts folded, and its phone number's digits.
struct Key
{
    QString text;
    QString phoneDigits;
};
// `fields`: guest name, e-mail, order id, invoice number, room and the like; `phone` also by its
// digits alone, however it is written.
Key key(const QStringList &fields, const QString &phone);

// A typed text as it is looked for: folded, blanks at its ends dropped; a text made of digits
// and the signs of a phone number also by its digits in the phone.
struct Query
{
    QString text;
    QString digits;   // set only for a text that reads as a phone number

    bool isEmpty() const { return text.isEmpty(); }
    bool operator==(const Query &other) const = default;
};
Query query(const QString &typed);

bool matches(const Key &key, const Query &query);

// Whether every row that `next` finds is also found by `previous` (a text typed further), so
// that only the rows found before need looking at.
bool narrows(const Query &next, const Query &previous);

}   // namespace OrderSearch
