#pragma once
// The change of a stored invoice's header and holder ("Cambiar Datos de la Factura"): the
// amounts, percentages, number and holder of the invoice on which the general module's
// Facturas stands, and everything that follows them.
//
// A renumbered invoice takes its lines, its client entries, its due dates and the
// certification it bills (TABCERT of its works) to the new number; a new holder gets the
// invoice's client entry (the old holder's charge goes), the holder's name, tax id and address
// on the invoice, and the works card row of the invoice's budget. What was collected stays
// collected: due dates made again on the same dates for the same amounts keep their paid
// marks, and the new holder's charge is marked paid when the old one was for the same amount;
// due dates that change are told when a payment marked on them is lost. A holder can be
// changed, never taken away. Everything is checked before the first write:
// a locked invoice, a number that exists, an unknown client or a works folder that cannot be
// reached refuse the change and write nothing. The check of a new number and the change run
// under the invoices' lock, and the change is one write scope (data/WriteScope.h): a write
// that fails puts back what the change wrote.

#include "data/Currency.h"

#include <QString>
#include <QStringList>

class TDMGeneral;

// The figures of an invoice header as the header dialog loads and returns them.
struct DatosCabeceraFactura {
    data::Currency bruto, aCuenta, base;
    data::Currency suplidos;   // the VAT-exempt outlays: part of the total, not changed here
    QString descACuenta;
    QString numero, serie;
    double dto = 0, benInd = 0, ret = 0, iva = 0, irpf = 0;
    bool retIva = false, exenta = false;
    QString moneda;
    double valor = 1;
    // The figures are a stored invoice's (LeeCabeceraFactura): its base is the one it was
    // issued with, kept while nothing that makes it is changed.
    bool guardada = false;
    // The invoice has stored lines: its gross is their sum and is not typed.
    bool conLineas = false;
};

namespace sales {

inline const QString kFacturaBloqueada = QStringLiteral("No se puede modificar la Factura. Está Bloqueada.");
inline const QString kBrutoDeLineas =
    QStringLiteral("El importe bruto de una factura con líneas es la suma de sus líneas: no se puede cambiar.");

// The current row of dm.Facturas as the header dialog loads it.
DatosCabeceraFactura LeeCabeceraFactura(TDMGeneral &dm);

// Refuses (data::Abort after telling the user) to change a locked invoice.
void CompruebaFacturaModificable(TDMGeneral &dm);

// Writes `d` into the invoice on which dm.Facturas stands (the row may be in edit with the
// dialog's own changes of holder, date, payment method and notes) and moves what follows
// the number and the holder. Refusals are told and abort (data::Abort); nothing is written
// then and the row's pending edit stays for the caller to cancel.
void GuardaCabeceraFactura(TDMGeneral &dm, const DatosCabeceraFactura &d);

// The charge (an entry with a debit) of invoice (company, series, number) leaves the entries of
// each holder in `clientes`; the payments made against it stay where they were made.
void QuitaCargosFactura(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numero,
                        const QStringList &clientes);

} // namespace sales
