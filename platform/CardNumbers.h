#pragma once

#include <QString>

// Card numbers as the program lets them be seen: by their last four digits only.
namespace CardNumbers {

// "**** 1111" for "4111111111111111"; empty for an empty number.
QString masked(const QString &number);
// `text` with every card number in it masked: a run of 13 to 19 digits (single blanks or dashes
// between them allowed) that passes the card numbers' check digit.
QString maskAll(const QString &text);
// An answer of the channel manager with its CardNumber masked and its CardCVV hidden.
QString maskedAnswer(const QString &text);

}   // namespace CardNumbers
