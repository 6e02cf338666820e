#pragma once
// The social-security affiliation number of a worker: province, number and two control digits
// (11 or 12 digits, typed with or without slashes and blanks).

#include <QString>

namespace workreports {

// True when the digits of `typed` (every other sign dropped) are 11 or 12 and the number they
// make without its last two digits, taken whole, modulo 97 equals those two digits.
bool NumeroSSValido(const QString &typed);

} // namespace workreports
