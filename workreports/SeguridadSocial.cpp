#include "workreports/SeguridadSocial.h"

#include <cstdint>

namespace workreports {

bool NumeroSSValido(const QString &typed)
{
    QString digits;
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits.size() != 11 && digits.size() != 12)
        return false;
    // Up to ten digits before the control: more than a 32-bit number holds.
    uint64_t number = 0;
    for (const QChar c : digits.left(digits.size() - 2))
        number = number * 10 + static_cast<uint64_t>(c.unicode() - '0');
    const uint64_t control = static_cast<uint64_t>(digits.right(2).toInt());
    return number % 97 == control;
}

} // namespace workreports
