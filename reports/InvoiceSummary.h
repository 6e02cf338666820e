#pragma once
// The summary an invoice made from work reports prints: labour by category group, materials,
// machinery and auxiliary means, and subcontract work, each with its quantity and its average
// cost and billing prices, built from the work reports billed on one invoice (those whose
// NUMEMP, SERIE and NUMFACT are the invoice's). Built in memory: the temporary summary tables
// of other print paths are left alone.

#include "reports/ReportTable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <map>

namespace data {
class Connection;
}

namespace reports {

// The generic material code: lines with it are never merged by code.
inline const QString kCodigoGenerico = QStringLiteral("000000000000000");

struct FilaResumenCategoria {
    QString grupo, nota, codCat;
    double cant = 0, pCost = 0, pFact = 0;
};

struct FilaResumenMaterial {
    QString tipo, codi, desc;
    double cant = 0, pCoste = 0, pVenta = 0;
};

struct FilaResumenIndustrial {
    QString codi, desc, nobra, cap;
    QDate fecha;
    double cant = 0, pCoste = 0, pVenta = 0;
};

struct ResumenFactura {
    QList<FilaResumenCategoria> categorias;   // in GRUPO order
    QList<FilaResumenMaterial> materiales;    // materials, machinery and auxiliary means, in TIPO;CODI order
    QList<FilaResumenIndustrial> industriales;
};

// The summary of the work reports of company `empresa` billed on invoice `serie`/`numero`.
ResumenFactura CalculaResumenFactura(data::Connection &general, const QString &empresa, const QString &serie,
                                     const QString &numero);

// The summary as the tables templates print: frResumen (every material, machinery and
// auxiliary-means row; TOTFACT, TOTCOST), frResumenMaterial (left empty), frResumenIndustriales
// and frResumenCategorias (TOTFACT, TOTCOST).
void TablasResumenFactura(const ResumenFactura &resumen, int decPrecio, int decTotal, std::map<QString, ReportTable> &out);

} // namespace reports
