#pragma once
// Re-pricing the lines of work reports already written, for a range of dates, in reports not
// yet invoiced: a material card's current prices, or a worker's current hourly prices, carried
// into that code's lines; or the lines of the reports of one works (or of every works) re-priced
// by kind, from the workers' and materials' cards or by a percentage.
// The lines are written without the line rules (no stock moves, no supplier price changes);
// every report whose lines changed gets its totals row rewritten from its lines. All or
// nothing: a failure puts every line back.

#include <QDate>
#include <QString>

class TDMGeneral;

namespace data {
class Progress;
}

namespace purchasing {

// How a price is re-computed (the re-pricing of reports by kind; a single code always takes
// its card's prices).
enum class TipoActualizacion {
    CosteAVenta = 0,   // cost × factor, sale = the (new) cost × factor
    BaseDatos = 1,     // the worker's or material's card prices × factor
    Descuento = 2,     // the percentage becomes the line's discount
};

struct OpcionesActualizaPrecios {
    QString codigo;           // the material, or the worker with `personal`; empty: the reports below
    bool personal = false;
    bool coste = false;       // "Precio de Coste"
    bool venta = false;       // "Precio de Venta"
    bool soloCeros = false;   // "Actualizar sólo precios = 0"
    QDate desde, hasta;       // empty: from 30/12/1899, to 31/12/2099

    // The reports of works `obra` (every works with `todasObras`) dated within the interval;
    // without `todasObras` only those of project `presup` (any with `todosPresup`) and of
    // report type `tipoParte` (empty: any type).
    QString obra;
    bool todasObras = false;
    QString presup;
    bool todosPresup = false;
    QString tipoParte;
    // Kinds of line re-priced, and their percentages (10 gives a factor of 1.10).
    bool manoObra = false, materiales = false, industriales = false;
    double pctManoObra = 0, pctMateriales = 0, pctIndustriales = 0;
    TipoActualizacion tipo = TipoActualizacion::BaseDatos;
};

struct ResultadoActualizaPrecios {
    enum class Estado { SinTipoPrecio, NoExiste, SinObra, Hecho } estado = Estado::Hecho;
    int lineas = 0;      // lines of the code inside the dates
    int cambiadas = 0;   // lines written
    int partes = 0;      // reports whose totals were rewritten
    int recorridos = 0;  // reports of the selection re-priced (by kind)
};

// The dates an empty picker stands for.
inline const QDate kDesdeSinFecha(1899, 12, 30);
inline const QDate kHastaSinFecha(2099, 12, 31);

// Runs the re-pricing. No price kind: SinTipoPrecio, nothing read. An unknown material or
// worker, or works: NoExiste, nothing written; no code, works nor `todasObras`: SinObra.
// `progress` (may be null) counts the lines of a code, the reports of a selection.
ResultadoActualizaPrecios ActualizaPreciosPartes(TDMGeneral &dm, const OpcionesActualizaPrecios &o,
                                                 data::Progress *progress = nullptr);

} // namespace purchasing
