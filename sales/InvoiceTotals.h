#pragma once
// The money of a sales invoice: the totals an issuing window computes before it saves
// (CalculaTotalesFactura), the totals every invoice list shows from a stored row
// (FacturasCalcFields, FacturasCliCalcFields), the live totals of the header dialog, and the
// VAT-rate check of new invoices. Plain calculations over fixed-point money: no datasets.

#include "core/ImportesFactura.h"
#include "data/Currency.h"

#include <QVector>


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

// Totals at issue from the sum of taxed lines `s` and of exempt lines `e`, in cents: what
// CalculaImportesFactura gives for the row stored from them. `total` is what the client pays
// now (ImportesFactura::aPagar). `retIva`: the retention is deducted from the taxable base.
// `aCuenta`: an amount the client paid on account before, deducted from the net (an invoice
// whose header was given one keeps it when its lines are saved again).
TotalesFactura CalculaTotalesFactura(Currency s, Currency e, const Porcentajes &p, bool retIva, Currency aCuenta = {});

// A stored invoice row, as the lists read it.
struct FilaFactura {
    Currency impBrut, basImp, suplidos, impActa;
    Porcentajes p;
    bool lRetIva = false;
};

// The one set of cents of an invoice, from its stored row (core/ImportesFactura.h): what its
// window shows, its print prints, its client entry books and its due dates ask for. The stored
// base is the invoice's own; the overheads are what it holds above the net.
using ImportesFactura = core::ImportesFactura;
ImportesFactura CalculaImportesFactura(const FilaFactura &f);

// A line's amount: quantity times the unit price at the unit-price decimals, rounded to
// cents once. The window shows it, the invoice adds it and the print prints it.
Currency ImporteLinea(double cant, double pvp, int decPrecio);

// `total` split over `n` payments in whole cents, each the same share and the last what the
// others leave (100.00 over three: 33.33, 33.33, 33.34), so that they add up to it exactly (a
// negative total of a rectifying invoice the same way). Empty when `n` is 0 or less.
QVector<Currency> ReparteEnCentimos(Currency total, int n);

struct TotalesCalculados {
    Currency totBen, impDto, totIva, totRet, totFactura, totAPagar, impIrpf;
};

// The calculated totals of every invoice list; `decPrecio` is the company's unit-price
// decimals.
TotalesCalculados TotalesFacturaGuardada(const FilaFactura &f, int decPrecio);
// The client card's list of invoices: the same total as every other list of invoices.
TotalesCalculados TotalesFacturaCliente(const FilaFactura &f, int decPrecio);

// The header dialog's live totals, in the invoice's cents; `total` is what the client pays
// now, outlays `suplidos` included.
struct TotalesCabecera {
    Currency descuento, neto, benInd, base, iva, retencion, irpf, total;
};
TotalesCabecera CalculaTotalesCabecera(Currency bruto, Currency aCuenta, const Porcentajes &p, bool retIva,
                                       Currency suplidos = {});

// A VAT rate other than the company's general and reduced rates, to the cent of a percent. The
// windows that issue and the dialog that changes an invoice all keep the rate as it was typed
// or stored (a 0 %, 5 % or 8 % invoice stays one) and only paint such a rate as a warning.
bool IvaInusual(double iva, double ivaGeneral, double ivaReducido);

// `value` rounded to `decimals` places (half to even) as money.
Currency RedondeaMoneda(Currency value, int decimals);

} // namespace sales
