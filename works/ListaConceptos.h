#pragma once
// The concepts a works' budgets consume: every decomposition line of the budget items,
// gathered by code (by description when the line has none), with the total quantity, the
// prices of the first line met, and the sale and cost sums by kind of concept.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TDMObra;

namespace works {

struct FilaConcepto {
    QString numpre;      // only when split by budget
    QString codigo;
    QString tipo;        // "0" labour, "1" materials, "2" machinery, "3" industrial
    int indexTipo = -1;  // the kind as a number; -1 when the line has no type
    QString desclinea;   // first 60 characters
    double cant = 0;
    double precio = 0;
    double pcost = 0;
};

// Sale and cost sums by kind: 0 to 3 the kinds of concept, 4 items without decomposition.
struct SumasConceptos {
    std::array<double, 5> venta{};
    std::array<double, 5> coste{};
    double totalVenta() const;
    double totalCoste() const;
    // Adds a row of a kind: each product rounded to four decimals (ties to even) first.
    void suma(int kind, double cant, double precio, double pcost);
};

struct ListaConceptos {
    std::vector<FilaConcepto> filas;   // ordered by code, case ignored
    SumasConceptos sumas;
};

// Builds the list from the items of the works module's budgets (in outline order, annulled
// items left out). `separa`: one row per concept and budget.
ListaConceptos ConstruyeListaConceptos(TDMObra &dm, bool separa);

// The budgets the split shows as tabs: the numbers of the budget roots not annulled, in
// table order, plus "TOTALES" when there is more than one.
QStringList PestanasPresupuestos(TDMObra &dm);

// The sums of the stored code list (TOTALES.DBF) of the works, every budget.
SumasConceptos SumasTotalesObra(TDMObra &dm);

} // namespace works
