#pragma once
// The budget summary: the closing lines under the budget total, the share of each chapter,
// and the cost per square metre of built surface (in euros and in pesetas), overall and per
// chapter. The built surface is the sum of the works' surface rows (floors x surface).

#include <QHash>
#include <QString>
#include <QStringList>

class TDMObra;
namespace data {
class Dataset;
}

namespace works {

// What the summary's " Cálculo Repercusión x m² " shows for a total over a built surface:
// "1000,00 €/m²" and "166.386 Pta/m²"; all zero when there is no surface.
struct Repercusion {
    double porM2 = 0;
    QString euros;
    QString pesetas;
};
Repercusion CalculaRepercusion(double totalPresup, double supConst);

// The summary lines: "SUMAN.............. " with the budget total (`totalTexto`, the
// budget window's total label), the works card's industrial profit (`benInd`, unless it is in
// the unit prices, `benPto`), one line per closing concept of `conceptos` in order, and
// "TOTAL PRESUPUESTO.. " with the final total: the concepts as every total of a budget takes
// them (works::AplicaConceptosCierre), each on the base, accumulated only where ACUMULA says.
struct LineasResumen {
    QStringList resumen;
    QStringList valores;
    double total = 0;
};
LineasResumen CalculaLineasResumen(const QString &totalTexto, data::Dataset &conceptos, double benInd = 0, bool benPto = false);

// The sale total of every chapter (NIVEL 1) of budget `numPre`, by chapter code.
QHash<QString, double> TotalesCapitulos(TDMObra &dm, const QString &numPre);
// The budget's amount on its works card row (IMPO); computed and stored first when it is 0.
double ImportePresupuesto(TDMObra &dm, const QString &numPre);
// A chapter's share of the budget in percent (0 when the budget amount is 0).
double PorcentajeObra(double totalCapitulo, double importe);

// Sum of UD x SUP over every surface row.
double SumaSuperficies(data::Dataset &detSuperficies);
// The works card's current row takes the built surface of its surface rows (posted).
void ActualizaSuperficieConstruida(TDMObra &dm);

} // namespace works
