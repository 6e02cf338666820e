#pragma once
// The total of the invoice an account entry books ("TOT. FACTURA"), from the entry's own
// amounts: its base, the VAT of its percentage in whole cents (as the invoice rounds it), less
// the withholding amount, plus the outlays. A guarantee retention is part of the invoice's
// total (it is only kept out of what is paid now), so it is not taken off. The statement window
// and its print show the same figure: an invoice of 121,60 is 121,60 in both.

#include "data/Currency.h"

namespace core {

data::Currency TotalFacturaApunte(data::Currency importe, double porIva, data::Currency importeIrpf,
                                  data::Currency suplidos);

} // namespace core
