#pragma once
// The closing concepts of a budget (CONCEPT.DBF, in ORDEN order) and the industrial profit of
// its works card, applied to the budget's net amount: the one rule the budget summary, the
// budget and certification printouts and the issue of a certification all follow, so that a
// budget comes to one total wherever it is shown.
//
// The profit (unless the card puts it in the unit prices, BENPTO) and each percentage apply to
// the base, which is the net amount; a concept with ACUMULA makes the base the running total
// with it, for the concepts after it. A discount (DTO) subtracts its percentage of the base,
// or its fixed amount (IMPORT) when it has no percentage; a concept with neither adds nothing.

#include <QString>
#include <vector>

namespace data {
class Dataset;
}

namespace works {

struct ConceptoCierre {
    QString descrip;
    double porcen = 0;
    double importe = 0;     // IMPORT: the fixed amount of a discount without a percentage
    bool dto = false;
    bool acumula = false;
};

struct CierrePresupuesto {
    double beneficio = 0;             // the card's industrial profit (0 when in the prices)
    std::vector<double> importes;     // each concept's amount, in order, a discount negative
    std::vector<double> acumulados;   // the total with each concept and those before it
    double total = 0;                 // net + profit + every concept
};

// `moneda`: every amount is kept in the fixed point of four decimals the amounts of a
// certification are summed in.
CierrePresupuesto AplicaConceptosCierre(double neto, double benInd, bool benPto, const std::vector<ConceptoCierre> &conceptos,
                                        bool moneda = false);

// The closing concepts of budget `numPre` among the rows of `conceptos` (a CONCEPT.DBF
// cursor, walked from its first row and left where it was), in ORDEN order. OBRA keeps the
// first characters of the works code: a row whose OBRA does not begin `codigoObra` is another
// works'; an empty `codigoObra` takes every works.
std::vector<ConceptoCierre> LeeConceptosCierre(data::Dataset &conceptos, const QString &codigoObra, const QString &numPre);

} // namespace works
