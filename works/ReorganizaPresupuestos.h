#pragma once
// "Reorganizar...": repairs and renumbers every budget of a works. Items are numbered 0001,
// 0002, ... within each first-level chapter in tree order, and what hangs on a row by its key
// follows it: the rows below a chapter whose code changes, the measurement and decomposition
// lines, the item's notes and the row's certification copy. Keys left empty by older versions
// are filled in.
//
// Closed budgets (locked, annulled, by administration) and certified ones are left as they
// are, and so is a budget whose chapters would end up sharing a code; the result says which
// and why.

#include "works/TDMObraFwd.h"

#include <QMap>
#include <QString>

namespace works {

struct ReorganizacionResultado {
    int filas = 0;    // budget rows read
    int lineas = 0;   // measurement and decomposition lines moved with their row
    // Budgets left as they were: NUMPRE -> why ("bloqueado", "certificado", ...).
    QMap<QString, QString> omitidos;
};

// `versionPrincipal`: the running program's main version number, given to rows of an older
// layout. Asks nothing; shows its progress through data::prompt(); an error ends it and is
// passed on, leaving the rows done so far changed.
ReorganizacionResultado ReorganizaPresupuestos(TDMObra &obra, const QString &versionPrincipal);

// What the command says of the budgets it left alone: empty when none, else
// "No se han reorganizado estos presupuestos: 0002 (bloqueado), ...".
QString AvisoPresupuestosOmitidos(const ReorganizacionResultado &r);

} // namespace works
