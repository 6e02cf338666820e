#pragma once
// Adjustment of a budget's sale prices in one pass: one global percentage, or one percentage
// per resource type, applied on the cost price, as a sale margin over the cost price, or on
// the present sale price.
//
// The prices are written through the works module's own datasets (Descompuesto for the lines,
// Presup for the items without lines), so the budget rules run as if the user had typed them:
// items follow their lines, chapters their items, and the certification mirror, the code list
// and the amounts by resource type stay in step. The budget card's IMPO ends as the total the
// rules reached, not as the amount typed in the dialog.

#include "data/Prompt.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TDMObra;

namespace works {

// The rule list of the dialog, by index; -1: no rule chosen (priced as on the sale price).
enum ReglaAjuste : int {
    AjusteNinguno = -1,
    AjusteSobreCoste = 0,   // "Aplicar % sobre Precio de Coste"
    AjusteMargenVenta = 1,  // "Aplicar % de Margen de Venta"
    AjusteSobreVenta = 2,   // "Aplicar % sobre Precio de Venta"
};

struct OpcionesAjuste {
    int regla = AjusteNinguno;
    // Not 0: every line and every item without lines follows it, whatever its type.
    double global = 0;
    // With global 0: the percentage of each resource type (TIPO "0" labour, "1" materials,
    // "2" machinery, "3" subcontract work); empty leaves that type's lines as they are.
    std::array<std::optional<double>, 4> porTipo{};
};

// A price adjusted by percentage `p` under `regla`:
//   sobre coste   pcost x (1 + p/100)
//   margen        |pcost / (p/100 - 1)|
//   sobre venta   precio x (1 + p/100)   (also with no rule)
// A margin of 100 % has no price: it raises data::DataError with the refusal text.
double PrecioAjustado(double precio, double pcost, int regla, double p);

// The refusal of a set of options, empty when they can be applied: a margin of 100 % on
// any percentage the adjustment would use.
QString CompruebaAjuste(const OpcionesAjuste &opciones);

// The sale amount S and cost amount C of a budget as the dialog shows them: over its items,
// S adds CANT x RoundDec(2, (1 + MEDAUX/100) x PREMOB) and C adds CANT x PREMAT.
struct ImportesAjuste {
    double venta = 0;
    double coste = 0;
};
ImportesAjuste ImportesPresupuestoAjuste(const QString &carpetaObra, const QString &numPre);

// The amount the global percentage `g` leads to under `regla`: C x (1 + g/100) on the cost,
// C / |g/100 - 1| as a margin, S x (1 + g/100) on the sale price. Empty for a margin of 100 %.
std::optional<double> NuevoImporteAjuste(int regla, double g, const ImportesAjuste &importes);
// The global percentage that turns sale amount `venta` into `nuevo`; empty when the budget
// has no sale amount (no percentage of nothing reaches an amount).
std::optional<double> PorcentajeAjuste(double nuevo, double venta);

// True when the last certification of budget `numPre` in the works folder is issued: such a
// budget may not be adjusted.
bool UltimaCertificacionEmitida(const QString &carpetaObra, const QString &numPre);

// Adjusts budget `numPre` of the works module `dm` (its tables open). Returns the budget's new
// sale amount, which is written into its card's IMPO. `progress` steps once per row of the
// budget. Refused options raise data::DataError with their message and write nothing.
double AjustaPresupuesto(TDMObra &dm, const QString &numPre, const OpcionesAjuste &opciones,
                         data::Progress *progress = nullptr);

// The dialog's accept: asks "¿ Desea proceder al ajuste del presupuesto seleccionado ?", and
// on Yes adjusts budget `numPre` of the works in `carpetaObra` through the open works' module
// (or a module of its own when the works is not open), with a progress, then tells
// "Proceso de ajuste finalizado". False when the user said No or the options were refused.
bool AjustaPresup(const QString &carpetaObra, const QString &numPre, const OpcionesAjuste &opciones);

} // namespace works
