#pragma once
// What the certification rules share: keys, cursors of their own.

#include "data/Connection.h"
#include "data/Currency.h"
#include "data/Table.h"
#include "works/TDMObra.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace certifications::comun {

inline const QString kOrdenArbol = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");

// A cursor of the rules' own on a works table, in `orden`: ranges and moves on it never
// disturb the datasets the windows and the other rules work with, and it has no events.
inline std::unique_ptr<data::Table> cursor(TDMObra &obra, const char *tabla, const QString &orden = {})
{
    auto t = std::make_unique<data::Table>(*obra.DBObra, QLatin1String(tabla), QLatin1String(tabla));
    if (!orden.isEmpty())
        t->setIndexFieldNames(orden);
    t->open();
    return t;
}

// The tree key of a row (budget or certification): NUMPRE;MASTER;NIVEL;ORDEN.
inline QVariantList claveArbol(const data::Dataset &ds)
{
    return {ds["NUMPRE"].asString(), ds["MASTER"].asString(), ds["NIVEL"].asInteger(), ds["ORDEN"].asFloat()};
}

// x as the fixed point of four decimals the amounts are summed in.
inline double q(double x)
{
    return data::Currency::fromDouble(x).toDouble();
}

// The works code: the works card's, else the budget's.
QString codigoObra(TDMObra &obra);

// The certifications of budget `numPre` (its first four characters): the module's TabCert,
// opened when closed, a pending row saved, unfiltered, in order NUMPRE;NUMCERT and ranged
// on the budget.
data::Table &CertificacionesPresupuesto(TDMObra &obra, const QString &numPre);

} // namespace certifications::comun
