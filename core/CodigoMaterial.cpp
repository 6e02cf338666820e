/*
 * Zero-pads whole-number material codes and returns other text untouched.
 */
#include "core/CodigoMaterial.h"

#include "core/PimbrelText.h"

#include <cstdint>
#include <limits>

namespace core {

QString CodigoMaterialTecleado(const QString &text)
{
    const QString padded = PadZeros(text.trimmed(), 15);
    bool ok = false;
    const qlonglong n = padded.toLongLong(&ok);
    // toLongLong accepts a sign, so signed text is sorted out here and comes back as typed.
    if (ok && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()
        && !padded.contains(QLatin1Char('+')) && !padded.contains(QLatin1Char('-')))
        return padded;
    return text;
}

} // namespace core
