#pragma once
// The summary of a set of work reports: labour by category group, materials, machinery and
// auxiliary means, and subcontract work, each with its quantity and its average cost and
// billing prices. An invoice made from work reports prints it for the reports billed on it
// (those whose NUMEMP, SERIE and NUMFACT are the invoice's); the relation of work reports and
// the work-report listings print it for the reports they select, with their own grouping.
// Built in memory: the temporary summary tables of other print paths are left alone.

#include "reports/ReportTable.h"

#include "data/Currency.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <map>

namespace data {
class Connection;
class Dataset;
} // namespace data

namespace reports {

// The generic material code: lines with it are never merged by code.
inline const QString kCodigoGenerico = QStringLiteral("000000000000000");

// `totFact` of a row: what its lines bill, when the summary is made as billed (see
// OpcionesResumen::comoFacturado); its price is then that amount over its quantity.
struct FilaResumenCategoria {
    QString grupo, nota, codCat;
    double cant = 0, pCost = 0, pFact = 0;
    double cantCost = 0;   // hours worked, normal and extra (cant: hours billed)
    double totFact = 0;
};

struct FilaResumenMaterial {
    QString tipo, codi, desc;
    double cant = 0, pCoste = 0, pVenta = 0;
    double totFact = 0;
};

struct FilaResumenIndustrial {
    QString codi, desc, nobra, cap;
    QDate fecha;
    double cant = 0, pCoste = 0, pVenta = 0;
    double totFact = 0;
};

struct ResumenFactura {
    QList<FilaResumenCategoria> categorias;   // in GRUPO order (CODCAT when keyed by code)
    QList<FilaResumenMaterial> materiales;    // materials, machinery and auxiliary means, in TIPO;CODI order
    QList<FilaResumenIndustrial> industriales;
    int partes = 0;           // reports summed
    bool cancelado = false;   // the progress callback stopped it: the rows are partial
    bool comoFacturado = false;   // the rows' totFact hold what they bill
};

// What a labour line of a work report bills on an invoice of reports: its own amount (hours
// billed at its net price); on an invoice that bills labour by category group, the hours of a
// category whose group has a price go at that price instead. The group prices are read once.
class ManoObraFacturada {
public:
    explicit ManoObraFacturada(data::Connection &general);
    // `linea`: a row of PartePersonal.dbf.
    data::Currency Importe(const data::Dataset &linea, bool porGrupos) const;

private:
    QHash<QString, double> m_precioCategoria;   // category code -> its group's price (not 0)
};

// Which reports a summary reads and how it groups their labour.
struct OpcionesResumen {
    // The reports billed on invoice `serie`/`factura` of company `empresa`; with `factura`
    // empty, the reports of the selection below instead.
    QString empresa, serie, factura;
    QString obra;             // works; empty: every works
    QString tipo;             // report type letter; empty: every type
    QString estado;           // "P" not invoiced, "F" invoiced; empty: both
    QDate desde, hasta;       // report dates, both included; invalid: no limit
    // A further condition on each report selected (its Partes.dbf row); null: none.
    std::function<bool(const data::Dataset &parte)> filtro;
    // Labour rows are keyed on the category's group when it has one, else on its short
    // description; false: always on the short description.
    bool agrupaCategorias = true;
    // Not grouped, labour rows are keyed on the line's category code instead, so that two
    // categories of one short description stay apart; a row is named after its first line's
    // worker's category (its full name) and the rows go in code order.
    bool categoriaPorCodigo = false;
    // A new labour row's sale price (comoFacturado aside) is its group's price when grouping,
    // else its first line's.
    // Material and machinery lines already checked against their delivery note (COMP) are left
    // out: the cost listing counts their cost through the supplier's invoice.
    bool sinComparados = false;
    // Called before each report with "Parte [works] number / date", the reports done and their
    // number; false stops the summary (`cancelado`).
    std::function<bool(const QString &linea, int hechos, int total)> avance;
    // Further conditions on the lines of each report summed (their stored rows); null: all.
    std::function<bool(const data::Dataset &linea)> filtroPersonal, filtroMaterial, filtroIndustrial;
    // Material, machinery and auxiliary-means prices net of the line's discounts (sale less
    // DTOVTA, cost less DTO), for new rows and averages alike; false: the lines' list prices.
    bool preciosNetos = false;
    // The first line of a labour row, a material or a means sets its prices for good; false:
    // each row carries the quantity-weighted average of its lines' prices.
    bool preciosPrimeraLinea = false;
    // A works' reports are read in date order within each budget (NOBRA;NUMPRE;DATA), so that
    // "first" above is the earliest line; false: by type first (NOBRA;NUMPRE;TIPO;DATA).
    bool porFecha = false;
    // The rows bill what an invoice of the reports bills for their lines (the prices options
    // above aside): labour as ManoObraFacturada counts it (by group prices with
    // `precioGrupo`), materials, means and subcontract work at their lines' net amounts,
    // materials rounded to `decPrecio`/`decTotal` as the report totals round them. Each row's
    // price is its amount over its quantity, and a line of a category no longer in the table
    // is summed under its code: the summary adds up to the invoice's gross amount.
    bool comoFacturado = false;
    bool precioGrupo = false;
    int decPrecio = 2, decTotal = 2;
};

// The summary of the work reports `opciones` selects.
ResumenFactura CalculaResumenFactura(data::Connection &general, const OpcionesResumen &opciones);
// The summary of the work reports of company `empresa` billed on invoice `serie`/`numero`, as
// the invoice bills them (comoFacturado; by group prices when the invoice groups labour, its
// AGMOB); `decPrecio` and `decTotal` are the company's decimals.
ResumenFactura CalculaResumenFactura(data::Connection &general, const QString &empresa, const QString &serie,
                                     const QString &numero, int decPrecio = 2, int decTotal = 2);

// The summary as the tables templates print: frResumen (every material, machinery and
// auxiliary-means row; TOTFACT, TOTCOST), frResumenMaterial (left empty), frResumenIndustriales
// and frResumenCategorias (CANTCOST, TOTFACT, TOTCOST). A summary made as billed prints each
// row's billed amount as its TOTFACT.
void TablasResumenFactura(const ResumenFactura &resumen, int decPrecio, int decTotal, std::map<QString, ReportTable> &out);

} // namespace reports
