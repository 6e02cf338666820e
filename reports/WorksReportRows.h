#pragma once
// The works register and the global position as templates print them:
//
//   FrListaObras   works of the register; Emplazamiento, Propiedad, DireccionTecnica,
//                  FACTURACION and DENOMFITXA from each works' card (empty when its folder or
//                  card cannot be read)
//   frResumen      the global position: per works and concept (NOBRA, CAP, SUBCAP) the cost
//                  PCOSTE and the billing PVENTA of its work reports in the interval (CAP "00":
//                  "01" labour, "02" materials and machinery, "03" auxiliary means, "04"
//                  subcontract work) and of its direct costs (their own CAP and SUBCAP); DESC the
//                  works' name, CONCEPTO the concept's text; below each works, in
//                  NOBRA;CAP;SUBCAP order
//   Cabecera       one row: COL1 "Posición Global", COL2 the interval, COL3 the kind of
//                  reports, NUM1 the total cost, NUM2 the total billing
//
// Nothing is written: the shared summary table is left alone.

#include "reports/BudgetReportData.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Connection;
}

namespace reports {

struct VistaContactos;

// The card texts of the works register's rows: Emplazamiento, Propiedad, DireccionTecnica,
// FACTURACION, DENOMFITXA, from the card row `ficha` (field name -> value).
QVariantHash TextosFichaObra(const QVariantHash &ficha);

struct OpcionesPosicionGlobal {
    QDate desde, hasta;            // invalid: the earliest date / today
    int estado = 2;                // 0 deactivated works, 1 active ones, 2 all
    QString tipoObra;              // "A", "P"; empty: all
    QString fase;                  // "E", "C", "F"; empty: all
    int tipoParte = 0;             // 0 reports not billed, 1 billed ones, 2 all
    bool costeDirecto = false;     // add the works' direct costs
    bool mediosAuxiliares = false; // the company shows auxiliary means (VERMAUX)
    QString carpetaDatos;          // data root the works folders hang from
};

// A step of the computation: the detail text, works done and their total. False asks to stop.
using PasoListado = std::function<bool(const QString &detalle, int hechas, int total)>;

// FrListaObras: the works a view of the register holds (its order, range and filter, as the
// works search shows them), with their card texts; `carpetaDatos` is the data root their
// folders hang from.
InformePresupuesto PreparaListaObras(data::Connection &general, const QString &carpetaDatos, const VistaContactos &vista);

// FrListaObras (in name order), frResumen and Cabecera; nullopt when `paso` asked to stop.
// frResumen is empty when no works has anything in the interval.
std::optional<InformePresupuesto> PreparaInformePosicionGlobal(data::Connection &general,
                                                               const OpcionesPosicionGlobal &opciones,
                                                               const PasoListado &paso = {});

// The warehouse documents dated from `desde` to `hasta` (invalid: no limit; frCabExistencias,
// in OBRA;TIPO;DATA order; FACTOR, TIPODOCUMENTO) and their lines (frDetExistencias; TIPLIN):
// below each document, or, with `lineasSueltas`, on their own in NUM order, where inventory
// lines pass whatever their date and lines of no document pass too. With
// `soloConExistencias` only lines of articles whose stock is not zero. With `tipo`, only the
// documents of that kind.
InformePresupuesto PreparaInformeAlmacen(data::Connection &general, const QDate &desde, const QDate &hasta,
                                         bool soloConExistencias, bool lineasSueltas = false,
                                         const QString &tipo = QString());
// The same, `paso` hearing of each document listed (its number, documents done, their
// number); nullopt when it asked to stop.
std::optional<InformePresupuesto> PreparaInformeAlmacen(data::Connection &general, const QDate &desde, const QDate &hasta,
                                                        bool soloConExistencias, bool lineasSueltas, const QString &tipo,
                                                        const PasoListado &paso);

} // namespace reports
