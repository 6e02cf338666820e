#pragma once
// The labour rates of one works (Tarifas.dbf): for each professional category a cost, a sale
// and an extra-hour price valid from a date. Read for editing, generated from the categories,
// written back replacing the works' rates, deleted, and put on the labour lines of the works'
// reports that are not invoiced yet.

#include <QDate>
#include <QString>
#include <QVector>

class TDMGeneral;
namespace data {
class Progress;
}

namespace workreports {

struct TarifaCategoria {
    QString catProf;
    QString categoria;   // the category's description
    double pCost = 0, pFact = 0, pHExt = 0;
};

// The works' rates, one per category: the prices of its latest row (works rows in date order).
QVector<TarifaCategoria> CargaTarifasObra(TDMGeneral &dm, const QString &obra);
// One row per professional category, with the category's own prices.
QVector<TarifaCategoria> GeneraTarifas(TDMGeneral &dm);

struct OpcionesTarifas {
    QString obra;
    bool separaPresupuesto = false;   // the rates belong to project `presup` only
    QString presup;
    QDate desde, hasta;               // "Aplicar a partir de ", "Hasta "
    bool aplicaPartes = false;        // the report type below is written with the rates
    QString tipoParte;
};

// Replaces the works' rates (only the project's when separated) by `filas`, in one operation.
// Checks the user's right; raises core::Error on an empty or unknown works.
void GuardaTarifas(TDMGeneral &dm, const OpcionesTarifas &o, const QVector<TarifaCategoria> &filas);

// Deletes every rate of the works, of any project and type. Checks the user's right.
void BorraTarifas(TDMGeneral &dm, const QString &obra);

struct ResultadoAplicaTarifas {
    int lineas = 0;   // labour lines whose prices changed
    int partes = 0;   // reports whose totals were rebuilt
};

// Puts the rates' cost and sale prices on the labour lines of the works (of the project when
// separated) whose report is not invoiced and whose category has a row in `filas`; the changed
// reports' totals are rebuilt. One operation: a cancel (data::OperationCancelled) or a failure
// leaves every line as it was. Checks the user's right.
ResultadoAplicaTarifas AplicaTarifasPartes(TDMGeneral &dm, const OpcionesTarifas &o, const QVector<TarifaCategoria> &filas,
                                           data::Progress *barra);

} // namespace workreports
