#pragma once
// The rules of the entry dialog and of the entry search over the ledger (Saldos.dbf).
//
// An entry's total is its base with VAT, less withholding and retention, plus outlays. The
// amounts the user may override (VAT, withholding, retention) are the ones that count, so
// the total a user checks against the invoice is the invoice's real one. A new entry takes
// its number under the table lock when it is saved.

#include "data/Currency.h"

#include <QDate>
#include <QString>
#include <vector>

class TDMGeneral;

namespace data {
class Dataset;
class Table;
}

namespace sales {

// The side of an entry: "Debe" (debit, DEBSAL) or "Haber" (credit, HABSAL).
enum class LadoApunte { Debe = 0, Haber = 1 };

// The amount field of a side.
QString CampoImporte(LadoApunte lado);

// "Tipo Apunte" changed to `lado` on the entry `s` is editing: an amount on the other side
// moves to this one, so that an entry without base keeps its amount.
void CambiaLadoApunte(data::Dataset &s, LadoApunte lado);

// The total of the entry under `s`'s cursor, in cents: base + VAT - withholding - retention +
// outlays. VAT is the stored amount when there is one, else the base at the VAT percentage.
data::Currency TotalApunte(const data::Dataset &s);

// The amount of a percentage of the base, in cents (what leaving a percentage box writes).
data::Currency ImportePorcentaje(const data::Dataset &s, const QString &campoPorcentaje);

// "Aceptar" of the entry dialog on the entry `s` is editing or inserting: the other side is
// cleared, an empty amount takes the total, and an amount that is not the total of an entry
// with a base is refused with "El Importe de la factura no coincide con el calculado"
// (nothing saved, false). Otherwise the entry is saved (a new one under the lock of the
// numbering, through `saldosAux`) and true is returned. A row in browse state is left alone
// (true).
bool GuardaApunte(data::Dataset &s, data::Dataset &saldosAux, LadoApunte lado);

// The boxes of the entry search ("Búsqueda de datos en Apuntes...").
struct BusquedaApuntes {
    QDate desde, hasta;
    int tipo = 2;            // 0 Debe, 1 Haber, 2 Todos
    double importe = 0;      // 0: any
    QString numAp;           // an entry number: that entry alone, the rest ignored
    QString descripcion;     // the description holds it, as typed (case included)
};

// Restricts `cursor` (a cursor of its own over Saldos.dbf, so nothing the numbering or a
// statement reads is restricted) to the entries the boxes ask for, of every company, kind and
// account. False, and the cursor untouched, when no box is filled.
bool BuscaApuntes(data::Dataset &cursor, const BusquedaApuntes &b);

} // namespace sales
