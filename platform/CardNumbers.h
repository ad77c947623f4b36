#pragma once

#include <QString>

// Card numbers as the program lets them be seen: by their last four digits only.
namespace CardNumbers {

// "**** 1111" for "4111111111111111"; empty for an empty number.
QString masked(const QString &number);
// `text` with every card number in it masked: 13 to 19 digits in a row (single blanks or dashes
// between them allowed) that pass the card numbers' check digit, also inside a longer run.
QString maskAll(const QString &text);
// An answer of the channel manager with its CardNumber masked and its CardCVV hidden.
QString maskedAnswer(const QString &text);

}   // namespace CardNumbers
