#pragma once
// Cost tags written on the rows that carry them: labour lines imputed to a chapter of the
// works' cost structure, and an imputation removed from an account entry or a report line.

#include <QString>

namespace data {
class Dataset;
}

namespace costs {

// Labour lines imputed to a chapter: the line's budget and chapter change; its item fields
// (PARTCOST, MASTERCOST) stay as they were, since this imputation names a chapter only.
//
// Gives the current line of `lineas` (PartePersonal.dbf) budget `numPre` and chapter `cap`, and
// posts it. Refused (core::Refusal) when there is no line.
void ImputaLineaPersonal(data::Dataset &lineas, const QString &numPre, const QString &cap);

// The same for every line of the view of `lineas`, from the first, all or nothing; the view is
// left on its first line. Returns the number of lines imputed.
int ImputaLineasParte(data::Dataset &lineas, const QString &numPre, const QString &cap);

// Removes the imputation of the current row of `ds` and posts it, by the kind of row: "" an
// account entry (Saldos.dbf: OBRA, NUMPRE and CAP emptied; SUBCAP stays), "O" a labour line
// (CAPCOST, PARTCOST and MASTERCOST emptied), "M" a material line and "I" a subcontract line
// (CAPCOST and PARTCOST emptied). A line keeps its budget. Refused when there is no row.
void BorraImputacion(data::Dataset &ds, const QString &tipoLinea);

} // namespace costs
