#pragma once
// The money of a sales invoice: the totals an issuing window computes before it saves
// (CalculaTotalesFactura), the totals every invoice list shows from a stored row
// (FacturasCalcFields, FacturasCliCalcFields), the live totals of the header dialog, and the
// VAT-rate check of new invoices. Plain calculations over fixed-point money: no datasets.

#include "data/Currency.h"

#include <optional>

namespace sales {

using data::Currency;

// Percentages of an invoice.
struct Porcentajes {
    double dto = 0;       // discount
    double benInd = 0;    // overheads and industrial profit
    double iva = 0;       // VAT
    double ret = 0;       // guarantee retention
    double irpf = 0;      // income-tax withholding
};

struct TotalesFactura {
    Currency descuento, neto, benInd, base, iva, retencion, irpf, total;
};

// Totals at issue from the sum of taxed lines `s` and of exempt lines `e`. `retIva`: the
// retention is deducted from the taxable base.
TotalesFactura CalculaTotalesFactura(Currency s, Currency e, const Porcentajes &p, bool retIva);

// A stored invoice row, as the lists read it.
struct FilaFactura {
    Currency impBrut, basImp, suplidos, impActa;
    Porcentajes p;
    bool lRetIva = false;
};

struct TotalesCalculados {
    Currency totBen, impDto, totIva, totRet, totFactura, totAPagar, impIrpf;
};

// The calculated totals of every invoice list; `decPrecio` is the company's unit-price
// decimals.
TotalesCalculados TotalesFacturaGuardada(const FilaFactura &f, int decPrecio);
// The client card's list of invoices: its total is net of retention.
TotalesCalculados TotalesFacturaCliente(const FilaFactura &f, int decPrecio);

// The header dialog's live totals: nothing rounded to cents, each product to four decimals.
struct TotalesCabecera {
    Currency descuento, neto, benInd, base, iva, retencion, irpf, total;
};
TotalesCabecera CalculaTotalesCabecera(Currency bruto, Currency aCuenta, const Porcentajes &p, bool retIva);

// The VAT-rate check: a rate other than the company's general or reduced rate (or 5 when
// `admiteCinco`) becomes the reduced rate when it is 7 and the general rate otherwise.
// Returns the replacement, or nothing when the rate is accepted.
std::optional<double> CorrigeIva(double iva, double ivaGeneral, double ivaReducido, bool admiteCinco);

// `value` rounded to `decimals` places (half to even) as money.
Currency RedondeaMoneda(Currency value, int decimals);

} // namespace sales
