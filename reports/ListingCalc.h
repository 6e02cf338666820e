#pragma once
// The amounts and texts the listings of work reports, supplies, warehouse documents and
// account statements print and the tables do not store. Pure calculations of one row (or, for
// a statement, of its entries in order): the row builders of the listings and the tests both
// call them.

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

namespace reports {

// A work-report line's amounts: net unit prices, cost and billing totals and the margin
// (null when the cost is zero).
struct ImportesLinea {
    double pvpNet = 0, pCostNet = 0;
    double totCost = 0;       // TOTLINCOST
    double totCostReal = 0;   // TOTLINCOSTREAL (labour only: each kind of hour at its own cost)
    double totFact = 0;       // TOTLINFACT
    QVariant porBen;          // PORBEN
};

// (fact / cost - 1) x 100; null when the cost is zero.
QVariant PorcentajeBeneficio(double fact, double cost);

// A labour line of a report: its cost counts every hour at the normal-hour cost.
ImportesLinea LineaPersonal(double cantHN, double cantHE, double cantFact, double costHN, double costHE,
                            double preuFact, double dto);
// A labour line of a worker's listing.
ImportesLinea LineaPersonalAux(double cantHN, double cantHE, double cantFact, double costHN, double costHE,
                               double preuFact);
// A material, machinery or auxiliary-means line.
ImportesLinea LineaMaterial(double cant, double preuCost, double dto, double preuFact, double dtoVta);
// A subcontract line.
ImportesLinea LineaIndustrial(double cant, double pCost, double dto, double pFact, double dtoVta);

// A supply line's cost: the net unit cost rounded to four decimals, times the quantity.
double CosteSuministro(double cant, double pCost, double dto);

// An account entry as its statement walks it.
struct MovimientoCuenta {
    double debe = 0, haber = 0, retencion = 0;
};
struct SaldoMovimiento {
    double saldo = 0;          // SALDO
    double saldoContable = 0;  // SALDOCONTABLE: retentions deducted
};
// The balance after each entry, from the opening balances, in the entries' order. Computed
// for the whole statement before it prints, so a page printed again or out of order shows the
// same balances.
std::vector<SaldoMovimiento> SaldosPorMovimiento(double anterior, double anteriorContable,
                                                 const std::vector<MovimientoCuenta> &movimientos);

// Warehouse documents and lines by their kind: "0" entry, "1" exit, "2" return from a works,
// "9" inventory (lines only).
int FactorDocumentoAlmacen(const QString &tipo);
QString TextoDocumentoAlmacen(const QString &tipo);
QString TipoLineaAlmacen(const QString &tipo);
// Whether a warehouse line passes the date interval: its document's date inside it, or an
// inventory line whatever the date; a line whose document is missing passes.
bool LineaAlmacenEnFechas(const QString &tipoLinea, bool documentoHallado, const QDate &fechaDocumento,
                          const QDate &desde, const QDate &hasta);

// The break key templates group a work report's rows by: its date, kind and number.
QString RupturaParte(const QDate &fecha, const QString &tipo, int numPart);

// The budget name a work report prints for budget `numPre` of a works: the works' name for
// "0000", else the budget's root text, or "Presupuesto NO EXISTE" when it has none.
QString NombrePresupuestoParte(const QString &numPre, const QString &denomObra, const QVariant &denomPresupuesto);

} // namespace reports
