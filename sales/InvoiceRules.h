#pragma once
// Rules of the sales invoices, hooked onto the general data module's datasets over
// Facturas.dbf and their due dates by WireGeneral (SalesWiring.h): new-row defaults, the
// calculated totals every list shows, the due dates regenerated after each save, the delete
// cascade, and the client entry of an invoice that the issuing windows write after saving.

#include "sales/InvoiceTotals.h"

#include <QDate>
#include <QString>

class TDMGeneral;

namespace data {
class Dataset;
class Field;
}

namespace sales {

void FacturasNewRecord(TDMGeneral &dm, data::Dataset &ds);
void FacturasCalcFields(TDMGeneral &dm, data::Dataset &ds);
void FacturasCliCalcFields(TDMGeneral &dm, data::Dataset &ds);
void FacturasAfterPost(TDMGeneral &dm, data::Dataset &ds);

// What an invoice's due dates are made from: its total, date, payment method and holder.
struct BaseVencimientos {
    bool valida = false;
    QString numEmp, serie, numero, formaPago, cliente;
    QDate fecha;
    Currency total;
    bool operator==(const BaseVencimientos &o) const = default;
};
// The stored row that `ds`, in edit, is about to rewrite (not valid in any other state).
BaseVencimientos BaseVencimientosGuardada(TDMGeneral &dm, data::Dataset &ds);
// The due dates are made again after a save only when what they are made from changed
// (`antes`, read before the save) or the invoice has none: a save that leaves them alone
// keeps the paid marks and the changes made by hand.
void FacturasAfterPost(TDMGeneral &dm, data::Dataset &ds, const BaseVencimientos &antes);
// The invoice's due dates point at its client entry (APUNT), once the entry is written.
void EnlazaVencimientosApunte(TDMGeneral &dm, data::Dataset &factura);
// The same with the entry's number known (the entry written a moment ago in the same write).
void EnlazaVencimientosApunte(TDMGeneral &dm, data::Dataset &factura, int apunte);
void FacturasBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
void VencimientosFacturaCalcFields(TDMGeneral &dm, data::Dataset &ds);
void VencimientosFacturaAuxCalcFields(TDMGeneral &dm, data::Dataset &ds);

// Regenerates the due dates of the invoice on which `factura` stands (what the after-post
// rule does); nothing when its payment method is empty or unknown.
void GeneraVencimientosFactura(TDMGeneral &dm, data::Dataset &factura);

// Creates or updates the client entry in Saldos.dbf of the invoice on which `factura`
// stands (nothing without client), and points the invoice's due dates at it. A new entry
// takes its number under the lock.
void GuardaApunteFactura(TDMGeneral &dm, data::Dataset &factura);

// The amounts of the client entry `saldos` (in edit or insert) of the invoice `factura` stands
// on, from the invoice's cents (CalculaImportesFactura): debit the total, base, VAT, outlays,
// withholding and a retention not taken off the base.
void ImportesApunteFactura(data::Dataset &saldos, const data::Dataset &factura);

// Saves the new invoice that dm.Facturas is inserting with its number taken under the lock
// (see InvoiceNumbering.h); the company's voucher counter too when it is switched on.
QString EmiteFactura(TDMGeneral &dm, const QDate &hoy = QDate::currentDate());

// Refuses (data::DataError, one Spanish message naming the amount in figures and the largest
// that fits) an invoice row, before it is posted, whose amounts do not fit the fields of the
// invoice or of its client entry: nothing is written then.
void CompruebaImportesCabenFactura(TDMGeneral &dm, const data::Dataset &factura);
// The same for the amounts an issue is about to set on invoice `numero`/`serie`: called before
// they are set, as the invoice's fields refuse a figure too large already when it is set.
void CompruebaImportesCabenFactura(TDMGeneral &dm, const FilaFactura &fila, const QString &numero, const QString &serie);
// Refuses (data::DataError) a figure `valor` typed for line `numero` (1, 2...) of an invoice
// that the stored lines' field `destino` cannot hold, naming it (`que`: "El precio"), in
// figures, with the largest that fits.
void CompruebaCifraLineaCabe(const data::Field &destino, double valor, const QString &que, int numero);

// The amounts and rates of the invoice row on which `factura` stands, as the totals take them.
FilaFactura LeeFilaFactura(const data::Dataset &factura);

// The current company's settings row (Configuracion), text and number fields.
QString ConfigTexto(TDMGeneral &dm, const QString &field);
double ConfigNumero(TDMGeneral &dm, const QString &field);

} // namespace sales
