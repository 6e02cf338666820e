#pragma once
// Small cursor routines the work-report rules share: a shared dataset is searched, walked or
// emptied over a range and put back as the window had it.

#include "core/CodigoLibre.h"
#include "workreports/ReglasPartes.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace data {
class Dataset;
}

namespace workreports {

// The report key as an order.
inline const QString kClaveParte = QStringLiteral("NOBRA;NUMPRE;TIPO;DATA");
// The material line without a material card.
using core::kMaterialLibre;
inline const QString kLineaEnlazada =
    QStringLiteral("No se puede eliminar la linea. \r\nEstá enlazada con una factura de compra de Proveedor");

// The key of the row of `ds` (a header or a line; `tipo` names its report-type field).
ClaveParte claveDe(const data::Dataset &ds, const char *tipo);
// Filter and range off, ordered by `order` (a field list).
void abreVista(data::Dataset &ds, const QString &order);
// Puts `ds` on the report of `clave` (ordered by the key for the search; its order back after).
void situaEnClave(data::Dataset &ds, const ClaveParte &clave);
// Runs `work` on the rows of `ds` in the range `values` of `order`; the cursor comes back.
void recorreRango(data::Dataset &ds, const QString &order, const QVariantList &values,
                  const std::function<void(data::Dataset &)> &work);
// Deletes the rows of `ds` in the range, calling `antes` on each one first (may be empty).
void borraRango(data::Dataset &ds, const QString &order, const QVariantList &values,
                const std::function<void(data::Dataset &)> &antes);
// A row of the range exists, in the whole table whatever the view of `ds` (a detail: among its
// master's rows). `ds` does not move.
bool tieneFilas(data::Dataset &ds, const QString &order, const QVariantList &values);
using core::ConBloqueoTabla;

} // namespace workreports
