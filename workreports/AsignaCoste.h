#pragma once
// The cost chapter or item of the works' cost structure that work-report lines are charged to
// (CAPCOST, PARTCOST, MASTERCOST of labour, material and subcontract lines). A line keeps its
// project (NUMPRE, part of its report key) whatever is chosen.

#include "core/Servicios.h"
#include "data/Dataset.h"
#include "workreports/MueveLineas.h"

#include <QList>
#include <QString>

class TDMGeneral;

namespace workreports {

// A node of the cost structure: budget, chapter, item, parent (chosen in cost control's dialog,
// reached as core::servicios().costes.eligeCoste).
using EleccionCoste = core::EleccionCoste;

// The lines of report `numPart` (`filas` of the table of `clase`; every line of every kind when
// `clase` is empty) take the chapter `e`. Nothing is written when the chapter is empty; a chapter
// of a budget other than the report's project `presupParte` (when it has one other than "0000")
// is refused, and so is an invoiced report. All or nothing. Returns the lines written.
int AsignaCosteLineas(TDMGeneral &dm, int numPart, const QString &presupParte, const std::optional<ClaseLinea> &clase,
                      const QList<data::Bookmark> &filas, const EleccionCoste &e);

} // namespace workreports
