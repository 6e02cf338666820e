/*
 * Rounds each amount to whole cents by itself before adding, so the parts sum exactly to the
 * total.
 */
#include "core/TotalFacturaApunte.h"

namespace core {

namespace {

// Half to even at the cent, on the exact ten-thousandths.
data::Currency centimos(data::Currency c)
{
    const int64_t raw = c.raw();
    int64_t q = raw / 100;
    const int64_t r = raw % 100;
    const int64_t twice = 2 * (r < 0 ? -r : r);
    // Raw 123450 (12,345) stays at 12,34 because 1234 is even; 123550 becomes 12,36. Negative
    // amounts mirror this.
    if (twice > 100 || (twice == 100 && q % 2 != 0))
        q += raw < 0 ? -1 : 1;
    return data::Currency::fromRaw(q * 100);
}

} // namespace

data::Currency TotalFacturaApunte(data::Currency importe, double porIva, data::Currency importeIrpf,
                                  data::Currency suplidos)
{
    const data::Currency base = centimos(importe);
    const data::Currency iva = centimos(base * (porIva / 100.0));
    return base + iva - centimos(importeIrpf) + centimos(suplidos);
}

} // namespace core
