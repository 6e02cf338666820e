#pragma once
// The relation of work reports: the headers of Partes.dbf chosen by works, project, dates,
// report number, report type and invoicing state, each with its sale and cost totals from
// TotalParte.dbf, and the footers of what is listed.

#include "data/Currency.h"

#include <QDate>
#include <QString>
#include <QVector>

class TDMGeneral;
namespace data {
class Dataset;
class Table;
} // namespace data

namespace workreports {

// Report type and state as the relation's boxes list them.
enum : int { kTipoTodos = 6, kEstadoPendiente = 0, kEstadoFacturado = 1, kEstadoTodos = 2 };

struct CriteriosRelacion {
    QString obra;                 // empty: every works
    bool porPresupuesto = false;  // ranged on project `presup` of the works too
    QString presup;
    QDate desde, hasta;           // empty: 01/01/1980 and 31/12/2999
    int numParte = 0;             // a report number ranges on that report alone
    int tipo = kTipoTodos;        // index of the type box: "A", "P", "N", "1", "2", "3", every type
    int estado = kEstadoTodos;    // pending, invoiced, both
};

// The type letter of a type-box index; empty for every type.
QString TipoDeIndice(int indice);

// Narrows `partes` (a dataset over Partes.dbf) to the relation: its order and range, and the
// type, state and works conditions as a filter callback. Left on its first report.
void AplicaRelacion(data::Dataset &partes, const CriteriosRelacion &c);

// Declares on `partes` (closed) the relation's calculated totals, read from `totales` (a table
// over TotalParte.dbf): TOTPARTE, TOTCOSTPARTE, TOTMOBRA, TOTCOSTMOBRA, TOTMAT, TOTCOSTMAT,
// TOTIND, TOTCOSTIND (empty for a report without totals row).
void DeclaraTotalesRelacion(data::Table &partes, data::Table &totales);

struct PieRelacion {
    int partes = 0;
    data::Currency venta, coste;
};
// The footers over the reports listed; the cursor comes back.
PieRelacion SumaRelacion(data::Dataset &partes);

struct ResultadoAlineacion {
    int lineas = 0;       // lines that took their report's project
    int facturados = 0;   // invoiced reports left as they were
};
// "Recalcular...": the labour, material and subcontract lines of reports `numeros` whose project
// (NUMPRE) is empty or not their report's take the report's; an invoiced report's lines are
// locked and stay. The changed reports' totals are written again. One operation.
ResultadoAlineacion AlineaProyectoLineas(TDMGeneral &dm, const QVector<int> &numeros);

// Deletes report `numPart` through the header rule (its refusals and cascade) after checking the
// user's right; the question is the caller's. Raises the rule's refusal.
void BorraParteRelacion(TDMGeneral &dm, int numPart);

} // namespace workreports
