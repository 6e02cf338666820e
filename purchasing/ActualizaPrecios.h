#pragma once
// Carrying a material card's current prices, or a worker's current hourly prices, into the
// lines of work reports already written, for a range of dates, in reports not yet invoiced.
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

struct OpcionesActualizaPrecios {
    QString codigo;           // the material, or the worker with `personal`
    bool personal = false;
    bool coste = false;       // "Precio de Coste"
    bool venta = false;       // "Precio de Venta"
    bool soloCeros = false;   // "Actualizar sólo precios = 0"
    QDate desde, hasta;       // empty: from 30/12/1899, to 31/12/2099
};

struct ResultadoActualizaPrecios {
    enum class Estado { SinTipoPrecio, NoExiste, Hecho } estado = Estado::Hecho;
    int lineas = 0;      // lines of the code inside the dates
    int cambiadas = 0;   // lines written
    int partes = 0;      // reports whose totals were rewritten
};

// The dates an empty picker stands for.
inline const QDate kDesdeSinFecha(1899, 12, 30);
inline const QDate kHastaSinFecha(2099, 12, 31);

// Runs the re-pricing. No price kind: SinTipoPrecio, nothing read. An unknown material or
// worker: NoExiste, nothing written. `progress` (may be null) counts the lines.
ResultadoActualizaPrecios ActualizaPreciosPartes(TDMGeneral &dm, const OpcionesActualizaPrecios &o,
                                                 data::Progress *progress = nullptr);

} // namespace purchasing
