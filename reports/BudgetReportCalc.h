#pragma once
// The figures budget reports print: item prices and amounts with their rounding, position
// numbers, line totals, the execution amount, the summary lines after it (profit and the
// closing concepts of the works card) and an amount in words. Plain functions, so that the
// datasets of the reports module and the tests compute them the same way.

#include "works/ConceptosCierre.h"

#include <QList>
#include <QString>
#include <vector>

namespace reports {

// Decimals of printed budgets: quantities, unit prices, totals (the works card's rounding,
// else the company's).
struct DecimalesInforme {
    int cantidad = 2;
    int precio = 2;
    int total = 2;
};

// The band an item prints in: works not in euros round their amounts slightly differently in
// each (chapter items, their children, the rows below those).
enum class BandaPartida { Partidas, SubPartidas, SubFinal };

// What the price of a budget row is made of.
struct DatosPartida {
    double premob = 0;   // sale price
    double premat = 0;   // cost price
    double medaux = 0;   // % of auxiliary means
    double benind = 0;   // % of industrial profit
    double cant = 0;     // quantity
};

// The works card's switches that change the price rule.
struct DatosObraInforme {
    bool enEuros = true;     // ENEUROS
    int decPrecCoste = 2;    // DECPREC: decimals of cost prices in works not in euros
    double valMoneda = 0;    // VALMONEDA: value of the second currency; 0 none
};

struct ImportePartida {
    double precio = 0;       // PRECIO
    double total = 0;        // TOTPARTIDA
    double coste = 0;        // TOTPARTCOST
};

// Price, amount and cost amount of a budget row as printed.
ImportePartida CalculaImportePartida(const DatosPartida &p, const DatosObraInforme &obra, const DecimalesInforme &dec,
                                     BandaPartida banda = BandaPartida::Partidas);

// "003": a key number with three digits at least.
QString NumeroPosicion(int numero);
// "003.002": the position of the n-th row below a row printed at `padre`.
QString PosicionHija(const QString &padre, int numero);

// Measurement line: quantity times each dimension that is not zero.
double TotalLineaMedicion(double cant, double dim1, double dim2, double dim3);
// Decomposition line: price times factor (left out when zero) times quantity, kept to 4 decimals.
double TotalLineaDescompuesto(double precio, double factor, double cant);
// Name of a resource kind ("0" labour ... "4" items without decomposition); empty otherwise.
QString TipoMaterial(const QString &tipo);

// An item's share of the execution amount: the quantity times its sale price with auxiliary
// means and profit, each step rounded to the unit-price decimals.
double EjecucionPartida(const DatosPartida &p, int decPrecio);

// A closing concept of the works card (concept.dbf).
struct ConceptoPresupuesto {
    QString descrip;
    double porcen = 0;
    double importe = 0;
    bool dto = false;       // a discount: subtracts
    bool acumula = false;   // later percentages apply to the running total with this amount
};

struct LineaResumen {
    QString concepto;
    double importe = 0;
};

// The closing concepts as the rule of every budget total takes them.
std::vector<works::ConceptoCierre> ConceptosCierre(const QList<ConceptoPresupuesto> &conceptos);

// The summary lines of a budget: "IMPORTE EJECUCION MATERIAL" E, the industrial profit of the
// works card (unless it is already in the prices, `benPto`), then each concept, by the rule of
// every budget total (works::AplicaConceptosCierre): each on the base, accumulated only where
// its ACUMULA says so.
QList<LineaResumen> ResumenPresupuesto(double ejecucion, double benind, bool benPto,
                                       const QList<ConceptoPresupuesto> &conceptos);
// Total of the summary lines: what the budget comes to.
double TotalResumen(const QList<LineaResumen> &lineas);

// An amount in words, as certifications and summaries print it: "MIL DOSCIENTOS TREINTA Y
// CUATRO CON CINCUENTA"; no cents part when there are none; a negative amount begins with
// "MENOS" and keeps its cents; thousands of millions are written too.
QString ImporteEnLetras(double importe);

// A chapter's share of the budget in percent; 0 when the budget total is not above zero.
double PorcentajeCapitulo(double totalCapitulo, double totalPresupuesto);

} // namespace reports
