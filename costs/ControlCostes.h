#pragma once
// Cost against budget for one works, by chapters and by budget items. Nothing of it is stored:
// every figure is summed from the rows tagged with a cost chapter each time a works is shown.
//
// What counts as cost, in every view:
// - supplier invoices ("P") and direct costs ("X") of the ledger charged to a chapter of the
//   works (CAP filled). Client entries and other kinds are no cost even when they carry a
//   chapter; an entry with a budget and no chapter counts nowhere.
// - the labour lines of the works' reports, each at its TOTLINCOST: all its hours at the
//   normal-hour cost, the amount the report totals (TotalParte) store and the listings print.
// - for budget items, the material lines of the reports charged to them.
// A budget item counts in the budget figures when its chapter is in the cost structure (the
// chapters present, whatever their numbers), and its budget is not annulled.

#include "costs/EstructuraCostes.h"
#include "data/Currency.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <functional>
#include <vector>

class TDMGeneral;

namespace data {
class Dataset;
}

namespace costs {

// --- Building the structure ----------------------------------------------------------------

// First copy of the budgets into an empty structure: the roots and chapters (levels 0 and 1)
// of every budget of `presupuesto` (CODPRE.DBF), in tree order, through the structure's one
// row copy. Nothing is done when the structure has rows. All or nothing; rows left out
// (codes that do not fit) are told.
ResultadoCostes CopiaEstructuraPresupuesto(data::Dataset &capCost, data::Dataset &presupuesto, const QString &obra);

// "Reestruct." of the cost windows: the full refresh from the budgets (RefrescaCostes). The
// by-chapters window passes no certification; the by-items window passes CODCERT so that
// items only certified are in the structure too. Hand-made chapters stay.
inline ResultadoCostes ReestructuraCostes(data::Dataset &capCost, data::Dataset &presupuesto,
                                          data::Dataset *certificacion, const QString &obra)
{
    return RefrescaCostes(capCost, presupuesto, certificacion, obra);
}

// A new hand-made chapter of budget `numPre` named `nombre`: the next chapter number of the
// budget in the structure ("01" after a root alone), NIVEL 1, PRESUP false. The number is
// taken under the table's lock and checked free at post. Refused (core::Refusal) when the
// budget has no row in the structure, the name is empty, the last chapter code is not a number
// or the numbers are used up ("99"). Returns the chapter code; `capCost` ends on the new row.
QString NuevoCapituloCoste(data::Dataset &capCost, const QString &obra, const QString &numPre, const QString &nombre);

// Delete on the current row of `capCost`: only a hand-made chapter (NIVEL > 0, PRESUP false)
// is deleted, after the question "¿ Desea eliminar el capítulo ... del coste ?". Roots and
// copied rows are left and nothing is said. True when the row was deleted.
bool BorraCapituloCoste(data::Dataset &capCost);

// The description of the current row of `capCost` becomes `nombre` (cut to 80).
void RenombraCapituloCoste(data::Dataset &capCost, const QString &nombre);

// --- Chapter totals ------------------------------------------------------------------------

// Budget amount of the current budget row (CODPRE): the item's amount as the budget itself
// sums it (works::ImportePartidaVenta at the budget's unit-price decimals `decPrecio`).
data::Currency ImportePresupuesto(const data::Dataset &presupuesto, int decPrecio);

// The amount of the current direct cost or supplier invoice: base with VAT, less withholding.
data::Currency TotalApunteCoste(const data::Dataset &saldo);

// Whether the current ledger row is a cost: a supplier invoice "P" or a direct cost "X".
bool EsApunteDeCoste(const data::Dataset &saldo);

struct TotalCapitulo {
    data::Currency entradas;      // entries charged to the chapter
    data::Currency presupuesto;   // budget items of the chapter
};

struct TotalesCostes {
    // By budget and chapter: "0001|01".
    QHash<QString, TotalCapitulo> capitulos;
    // Labour by budget ("0001") and by budget and chapter ("0001|01").
    QHash<QString, data::Currency> manoObraPresup, manoObraCap;
    data::Currency entradas;      // every cost entry of the works with a chapter
    data::Currency manoObra;      // every labour line of the works
    data::Currency presupuesto;   // every budget item counted
    int numCapitulos = 0;         // chapter rows (level 1) of the structure

    data::Currency costeObra() const { return entradas + manoObra; }
};

// The totals of works `obra`: `capCost` its structure, `presupuesto` its budgets (CODPRE),
// `saldos` a cursor on Saldos.dbf and `personal` one on PartePersonal.dbf. Their order, range
// and filter are set here and the cursors are left where they were.
// `decPrecio` gives each budget's unit-price decimals (2 when empty).
TotalesCostes CalculaTotalesCostes(data::Dataset &capCost, data::Dataset &presupuesto, data::Dataset &saldos,
                                   data::Dataset &personal, const QString &obra,
                                   const std::function<int(const QString &numPre)> &decPrecio = {});

// The figures of a tree node: budget `numPre`, chapter `cap` (empty for the budget's node).
struct FigurasNodo {
    data::Currency entradas, manoObra, presupuesto;
    data::Currency total() const { return entradas + manoObra; }
};
FigurasNodo FigurasDeNodo(const TotalesCostes &t, const QString &numPre, const QString &cap);

// --- Budget items ----------------------------------------------------------------------------

struct ResumenCategoria {
    QString codCate, nomCate;
    double horas = 0;
    data::Currency coste;
    // A category's hour cost: its lines' cost over their hours.
    double precioHora() const { return horas != 0 ? coste.toDouble() / horas : 0; }
};

struct ResumenMaterial {
    QString codMat, ud, desc;
    double cant = 0;
    data::Currency precio;       // running mean of the lines' cost prices, in date order
    data::Currency coste;        // the lines' cost
};

// What the labour and material lines in view of `personal` and `materiales` (ranged by the
// window on a node) cost, with their summaries by category (names from `categorias`, the
// professional categories by CODI; may be null) and by material. Both cursors are walked and
// left on their first line. `decPrecio`, `decTotal`: the company's decimals.
struct CostesPartes {
    data::Currency manoObra, materiales;
    std::vector<ResumenCategoria> categorias;
    std::vector<ResumenMaterial> resumenMateriales;
    data::Currency total() const { return manoObra + materiales; }
};
CostesPartes CalculaCostesPartes(data::Dataset &personal, data::Dataset &materiales, data::Dataset *categorias,
                                 int decPrecio, int decTotal);

// The budget of one item per unit: labour (decomposition lines of kind 0) and materials
// (kind 1), from the item's lines in view of `descompuestos`.
struct PresupuestoUnidad {
    data::Currency manoObra, materiales;
};
PresupuestoUnidad PresupuestoPorUnidad(data::Dataset &descompuestos, int decPrecio);

// Cost per certified unit and its deviation from the budget per unit.
struct Comparacion {
    data::Currency porUnidad;      // 0 when nothing is certified
    data::Currency presupuesto;    // budget per unit
    bool hayPorcentaje = false;    // false when the budget per unit is 0
    double porcentaje = 0;         // (cost / budget - 1) x 100
};
Comparacion Compara(data::Currency coste, double cantCert, data::Currency presupuestoUnidad);

// --- Cost listings ----------------------------------------------------------------------------

// The earliest date the current user may list costs from (the company's security date, as the
// work reports apply it): none when the company has no security date (SEGURO), no user is
// logged in, or the user is exempt (LSEGURO).
std::optional<QDate> LimiteFechaCostes(TDMGeneral &dm, const QDate &hoy = QDate::currentDate());

// The dates a cost listing covers: `desde` empty is 01/01/1980, `hasta` empty 31/12/2100, and a
// start before the user's limit is the limit, whatever was typed or preset.
struct PeriodoListado {
    QDate desde, hasta;
};
PeriodoListado PeriodoListadoCostes(const QDate &desde, const QDate &hasta, const std::optional<QDate> &limite);

} // namespace costs
