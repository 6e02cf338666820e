#pragma once
// The account entries of the by-chapters cost window: direct costs ("X") of a works entered,
// edited and deleted there, and any cost entry charged to a chapter.
//
// The window lists the entries through a cursor of its own on Saldos.dbf. A direct cost is the
// window's own row and is deleted here. Any other entry (a supplier invoice "P" has supply lines
// pointing to it, a client entry an invoice) is deleted through the ledger's cursor of the
// general module, so that the account rules run: their question, their checks, and the supply
// lines let go of the entry.

#include <QString>

namespace data {
class Dataset;
}

namespace costs {

// Appends a direct cost to `facturas` (not posted): today's date, the company's VAT rate
// `ivaGeneral`, works `obra`, budget `numPre` and chapter `cap` (a budget's own node: "00").
void NuevoCosteDirecto(data::Dataset &facturas, const QString &obra, const QString &numPre, const QString &cap,
                       double ivaGeneral);

// The supplier code typed in a direct cost, padded to five digits, and the supplier's name from
// `proveedores` (by CODI). Refused with "El proveedor no existe" when there is none; an empty
// code gives empty.
QString CodigoProveedorCoste(data::Dataset &proveedores, const QString &codigo, QString *nombre = nullptr);

// Posts the direct cost `facturas` is editing, after checking its supplier (as above).
void GuardaCosteDirecto(data::Dataset &facturas, data::Dataset &proveedores);

// Deletes the current entry of `facturas`. A direct cost is deleted here after "¿Desea
// eliminar la linea de coste de la obra ?"; with `soloDirectos` (the Delete key) nothing else
// is. Any other entry goes through `saldosCuentas` (the general module's ledger cursor, with
// the account rules). True when an entry was deleted; `facturas` is refreshed.
bool BorraApunteCoste(data::Dataset &facturas, data::Dataset &saldosCuentas, bool soloDirectos);

// Charges the current entry of `facturas` to works `obra`, budget `numPre` and chapter `cap`
// (empty chapter: "00", the budget's own). SUBCAP stays.
void AsignaCapituloApunte(data::Dataset &facturas, const QString &obra, const QString &numPre, const QString &cap);

} // namespace costs
