#pragma once
// Subcontract lines of work reports (ParteIndustrial.dbf) seen as supplies: the list the
// subcontractors window shows, its filter, and checking the lines against the subcontractor's
// delivery notes and invoices. A subcontract line has one checked flag (COMP), its budget
// (NUMPRE), its cost chapter (CAPCOST) and the supplier account entry it was attached with
// (NUMAP).

#include "purchasing/Suministros.h"

class TDMGeneral;

namespace purchasing {

// Hooks the subcontract view of `dm` (SuministrosIndustriales): calculated fields, labels,
// display formats, the editable columns (Tag 1 and 2) and the lock of an invoiced report's
// quantity and sale price. Run by WireSuministros.
void WireSuministrosIndustriales(TDMGeneral &dm);

// The condition a subcontract line's flag meets in state `e`: pending lines have no COMP,
// checked ones have it; the other states list every line.
QString CondicionEstadoIndustriales(EstadoSuministros e);

// Ranges and filters the subcontract view on the criteria: supplier (`clave`), works, budget
// (only with a works), dates and state. Answers false, filtering nothing, when supplier, works
// and dates are all empty.
bool FiltraSuministrosIndustriales(TDMGeneral &dm, const CriteriosSuministros &c);

// Marks the subcontract lines `lineas` (records of ParteIndustrial.dbf):
// - Albaran: COMP, and the budget when the line has none (`presupuestoDefecto`);
// - Factura: COMP only (the line has no other flag);
// - Adjuntar: COMP, the budget when the line has none (`f.presupuesto`, else the default),
//   the cost chapter and the entry number; with `f.apunte` the supplier's account entry is
//   written first, numbered under the ledger's lock.
// Lines of another supplier than the invoice's are refused before anything is written; lines
// and entry are one write. Answers the entry number (0 when none).
int MarcaIndustrialesLineas(TDMGeneral &dm, MarcaSuministros marca, const FacturaProveedor &f,
                            const QString &presupuestoDefecto, const QVector<uint32_t> &lineas);

// "Eliminar de Factura": the lines lose COMP and their entry number; the entry stays. One write.
void EliminaDeFacturaIndustriales(TDMGeneral &dm, const QVector<uint32_t> &lineas);

} // namespace purchasing
