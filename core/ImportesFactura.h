#pragma once
// The one set of cents of a sales invoice, as the sales rules make it from the stored row
// (sales::CalculaImportesFactura) and as the other subsystems read it (the print of an
// invoice, through core::servicios().ventas.importesFactura). Every amount is whole cents and
// each printed step adds up: gross - discount - on account + overheads (- retention when it
// comes off the base) = base; base + VAT + outlays - withholding = total; total - retention
// (when it did not come off the base) = what the client pays now.

#include "data/Currency.h"

namespace core {

struct ImportesFactura {
    data::Currency bruto, descuento, aCuenta, neto, benInd, base, iva, suplidos, retencion, irpf;
    data::Currency baseRetencion;   // what the retention is a percentage of
    data::Currency total;           // TOTFACTURA: base + VAT + outlays - withholding
    data::Currency aPagar;          // TOTAPAGAR: the total less a retention kept out of the base
};

} // namespace core
