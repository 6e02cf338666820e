#pragma once
// Lines of a work report moved to the report of another project of the same works, type and
// date (made when missing, numbered from the report numbering), and the normal hours of labour
// lines split into new lines. Nothing here shows a window; questions go through data::prompt().

#include "data/Dataset.h"
#include "workreports/ReglasPartes.h"

#include <QList>
#include <QString>

class TDMGeneral;

namespace workreports {

enum class ClaseLinea { Personal, Material, Industrial };

struct MovimientoLineas {
    bool movido = false;
    bool creado = false;     // the target report was made by the move
    int numParte = 0;        // the target report
    int lineas = 0;
};

// The lines `filas` (record numbers in the table of `clase`) of report `numPart`, key `clave`,
// go to project `presup`: to the report of (works, `presup`, type, date), after the question
// when it exists, else to a new report with the next free number. Each line keeps its prices,
// quantities and cost assignment; a subcontract line takes its work text along. Both reports'
// totals are written again. All of it or nothing; an invoiced report is refused. `presup`
// equal to the lines' own project does nothing.
MovimientoLineas MueveLineasProyecto(TDMGeneral &dm, ClaseLinea clase, const QList<data::Bookmark> &filas, int numPart,
                                     const ClaveParte &clave, const QString &presup);

// The report `numPart` has no line of any kind left.
bool ParteVacio(TDMGeneral &dm, int numPart);

// "Separar Horas...": from each of `filas` of `lineas` (the report's labour lines, with their
// rules) `horas` normal hours go to a new line of the same worker, category, cost assignment and
// prices; a line with fewer normal hours than that ends the split for it and for the lines
// after it (they are still posted). All of it or nothing.
void SeparaHoras(data::Dataset &lineas, const QList<data::Bookmark> &filas, double horas);

} // namespace workreports
