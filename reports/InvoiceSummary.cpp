/*
 * Sums the labour, material and subcontract lines of a set of work reports into rows held in
 * memory, then lays those rows out as report tables. The invoice overload of CalculaResumenFactura
 * fills in the options and hands over to the general one, which first picks the reports, then
 * walks each one's lines in the three line tables and adds them to rows kept in sorted order.
 * TablasResumenFactura runs afterwards on the finished result and touches no database. The
 * comoFacturado flag travels with the result, because it decides whether a row's total is an
 * accumulated amount or quantity times price.
 */
#include "reports/InvoiceSummary.h"

#include "data/Connection.h"
#include "data/Currency.h"
#include "data/Table.h"
#include "workreports/ReglasPartes.h"

#include <algorithm>

namespace reports {

namespace {

// The summary tables keep prices with four decimals, as their fields store them.
double r4(double x)
{
    return data::RoundDec(x, 4);
}

// Quantity-weighted average of the row's price and the line's; unchanged when both
// quantities add to zero.
double media(double cantLinea, double precioLinea, double cantFila, double precioFila)
{
    // The row's quantity must still be the one before this line is added, so callers average first
    // and add the quantity afterwards. A line of 2 at 10 joining a row of 3 at 20 gives (20 + 60)
    // / 5 = 16.
    const double den = cantLinea + cantFila;
    // Also met when a negative quantity cancels the row, such as 3 and -3: the old price stays and
    // the division by zero is avoided.
    if (den == 0)
        return precioFila;
    return r4((cantLinea * precioLinea + cantFila * precioFila) / den);
}

// Opened in `orden` (fields "A;B"; and on its range when given): a table opened in its own
// order is laid out whole, which the long tables of report lines must never be.
std::unique_ptr<data::Table> abre(data::Connection &c, const char *file, const char *name, const QString &orden = {},
                                  const QVariantList &desde = {}, const QVariantList &hasta = {})
{
    auto t = std::make_unique<data::Table>(c, QLatin1String(file), QLatin1String(name));
    // Order and range are set before the table opens, so that opening it already works within
    // them. The range applies to the fields of `orden`, so `desde` and `hasta` must follow that
    // field order; they may be shorter than it.
    if (!orden.isEmpty())
        t->setIndexFieldNames(orden);
    if (!desde.isEmpty())
        t->setRange(desde, hasta);
    t->open();
    return t;
}

} // namespace

// Joins two tables in memory: group to price from GRUPOS, then category code to its group's price
// from Profesiones. Only prices other than 0 are stored, so a code absent from the map means that
// the line bills its own amount.
ManoObraFacturada::ManoObraFacturada(data::Connection &general)
{
    QHash<QString, double> precioGrupo;
    data::Table grupos(general, QStringLiteral("GRUPOS.dbf"), QStringLiteral("GruposFacturados"));
    grupos.open();
    for (grupos.first(); !grupos.eof(); grupos.next())
        precioGrupo.insert(grupos[QStringLiteral("GRUPO")].asString().trimmed(), grupos[QStringLiteral("PVP")].asFloat());
    data::Table prof(general, QStringLiteral("Profesiones.dbf"), QStringLiteral("ProfesionesFacturadas"));
    prof.open();
    for (prof.first(); !prof.eof(); prof.next()) {
        const QString grupo = prof[QStringLiteral("GRUPO")].asString().trimmed();
        // A category without a group, or with a group that GRUPOS lacks, gets 0 here and is left
        // out of the map just like a group priced at 0.
        const double pvp = grupo.isEmpty() ? 0 : precioGrupo.value(grupo, 0);
        // A group without a price bills its lines' own amounts.
        if (pvp != 0)
            m_precioCategoria.insert(prof[QStringLiteral("CODI")].asString().trimmed(), pvp);
    }
}

// The group price replaces both the line's price and its discount: 8 hours billed in a category
// whose group costs 30 give 240, whatever PREUFACT and DTO say. Without `porGrupos`, or for a
// category not in the map, the line's own price and discount count.
data::Currency ManoObraFacturada::Importe(const data::Dataset &l, bool porGrupos) const
{
    const double cant = l[QStringLiteral("CANTFACT")].asFloat();
    if (porGrupos) {
        const auto precio = m_precioCategoria.constFind(l[QStringLiteral("CODCATE")].asString().trimmed());
        if (precio != m_precioCategoria.constEnd())
            return data::Currency::fromDouble(cant * *precio);
    }
    return workreports::TotalLineaPersonalVenta(cant, l[QStringLiteral("PREUFACT")].asFloat(), l[QStringLiteral("DTO")].asFloat());
}

ResumenFactura CalculaResumenFactura(data::Connection &general, const QString &empresa, const QString &serie,
                                     const QString &numero, int decPrecio, int decTotal)
{
    // Fields not set here keep their defaults, so labour is grouped by category group. `numero`
    // must not be empty: the general overload takes an empty invoice number as a request to select
    // by works or dates, and with those unset too it would read every report.
    OpcionesResumen op;
    op.empresa = empresa;
    op.serie = serie;
    op.factura = numero;
    op.comoFacturado = true;
    op.decPrecio = decPrecio;
    op.decTotal = decTotal;
    // Labour is billed by group prices on an invoice that groups it.
    data::Table facturas(general, QStringLiteral("Facturas.dbf"), QStringLiteral("FacturaResumida"));
    facturas.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
    facturas.open();
    // When the invoice is not found, precioGrupo stays false and labour bills its lines' own
    // amounts.
    if (facturas.findKey({empresa, serie, numero}))
        op.precioGrupo = facturas[QStringLiteral("AGMOB")].asBoolean();
    return CalculaResumenFactura(general, op);
}

// Works in two passes: the first gathers bookmarks of the reports that qualify, the second returns
// to each one and adds its lines to the rows. The selection is by invoice if one is given, else by
// works, else by dates, else the whole table.
ResumenFactura CalculaResumenFactura(data::Connection &general, const OpcionesResumen &op)
{
    ResumenFactura out;
    // Set before the early return below, so an empty summary also tells TablasResumenFactura how
    // it was made.
    out.comoFacturado = op.comoFacturado;
    std::unique_ptr<data::Table> partes;
    if (!op.factura.isEmpty()) {
        // The same key at both ends limits the range to the reports of this one invoice.
        const QVariantList clave{op.empresa, op.serie, op.factura};
        partes = abre(general, "Partes.dbf", "Partes", QStringLiteral("NUMEMP;SERIE;NUMFACT"), clave, clave);
    } else if (!op.obra.trimmed().isEmpty()) {
        // Only the first field of the order is given, so the range takes in the works' reports of
        // whatever budget, type and date; dates and type are tested later in `entra`.
        const QVariantList clave{op.obra.trimmed()};
        partes = abre(general, "Partes.dbf", "Partes",
                      op.porFecha ? QStringLiteral("NOBRA;NUMPRE;DATA") : QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"), clave, clave);
    } else if (op.desde.isValid() || op.hasta.isValid()) {
        // A missing limit is replaced by a date far outside practical use, so a range open on one
        // side still has two ends.
        partes = abre(general, "Partes.dbf", "Partes", QStringLiteral("DATA"),
                      {op.desde.isValid() ? op.desde : QDate(1, 1, 1)}, {op.hasta.isValid() ? op.hasta : QDate(9999, 12, 31)});
    } else {
        partes = abre(general, "Partes.dbf", "Partes", QStringLiteral("DATA"));
    }
    // The selection's conditions a range cannot hold.
    const bool porFactura = !op.factura.isEmpty();
    // For an invoice the range is the whole condition: dates, type, state and even `filtro` are
    // ignored, so that the summary covers what was billed on it.
    auto entra = [&](const data::Dataset &p) {
        if (porFactura)
            return true;
        const QDate fecha = p.fieldByName(QStringLiteral("DATA")).asDate();
        if ((op.desde.isValid() && fecha < op.desde) || (op.hasta.isValid() && fecha > op.hasta))
            return false;
        if (!op.tipo.isEmpty() && p["TIPO"].asString().trimmed() != op.tipo)
            return false;
        const bool fact = p["FACT"].asBoolean();
        // A state other than "P" or "F" lets both invoiced and pending reports through.
        if ((op.estado == QLatin1String("P") && fact) || (op.estado == QLatin1String("F") && !fact))
            return false;
        return !op.filtro || op.filtro(p);
    };
    // Collecting the bookmarks first gives the progress callback its total before the first report
    // is summed.
    QList<data::Bookmark> elegidos;
    for (partes->first(); !partes->eof(); partes->next())
        if (entra(*partes))
            elegidos.push_back(partes->bookmark());
    // With nothing selected, the line tables are not even opened.
    if (elegidos.isEmpty())
        return out;
    // The first four fields of these three orders match, position by position, the key built for
    // each report below; changing one without the other breaks the ranges. ParteMaterial keeps the
    // report's type in TIPPART, because its TIPO is the kind of material.
    auto personal = abre(general, "PartePersonal.dbf", "PartesPersonal", QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"));
    auto material = abre(general, "ParteMaterial.dbf", "ParteMaterial", QStringLiteral("NOBRA;NUMPRE;TIPPART;DATA"));
    auto industrial = abre(general, "ParteIndustrial.dbf", "ParteIndustrial", QStringLiteral("NOBRA;NUMPRE;TIPO;DATA;CODPROV"));
    auto profesiones = abre(general, "Profesiones.dbf", "Profesiones", QStringLiteral("CODI"));
    auto grupos = abre(general, "GRUPOS.dbf", "Grupos");
    std::unique_ptr<ManoObraFacturada> manoObra;
    // Stays null unless the summary is made as billed, so it may be used only under that flag.
    if (op.comoFacturado)
        manoObra = std::make_unique<ManoObraFacturada>(general);
    // Grouping wins: categoriaPorCodigo has no effect while agrupaCategorias is true.
    const bool porCodigo = op.categoriaPorCodigo && !op.agrupaCategorias;
    std::unique_ptr<data::Table> trabajadores;
    if (porCodigo) {
        // Opened only when rows are keyed by code; `nombreCategoria` uses this table without
        // checking, so it must be called only in that case.
        trabajadores = abre(general, "Personal.dbf", "Trabajadores", QStringLiteral("CODI"));
    }
    // The full name of the category of the line's worker; the line's own category's when the
    // worker is gone.
    auto nombreCategoria = [&](const QString &codCat) {
        // Reads the current row of `personal` and moves `profesiones` to another category.
        // Whatever the caller still needs from the line's own category must be read before the
        // call. If neither the worker's category nor the line's exists, the name is empty.
        QString cat = codCat;
        if (trabajadores->findKey({(*personal)["CODI"].asString().trimmed()}))
            cat = (*trabajadores)["CATEPRO"].asString().trimmed();
        if (!profesiones->findKey({cat}) && !profesiones->findKey({codCat}))
            return QString();
        const QString nombre = (*profesiones)["DESCRIPCIO"].asString().trimmed();
        return nombre.isEmpty() ? (*profesiones)["DESCCURTA"].asString().trimmed() : nombre;
    };

    // The pointer refers to an element inside the list and is good only until the next insertion,
    // so it is used within the same line and not kept.
    auto buscaMaterial = [&](const QString &tipo, const QString &codi) -> FilaResumenMaterial * {
        for (FilaResumenMaterial &m : out.materiales)
            if (m.tipo == tipo && m.codi == codi)
                return &m;
        return nullptr;
    };
    // Materials and means are kept in the order of their summary table's index (TIPO;CODI).
    auto anade = [&](const QString &tipo, const QString &codi, const QString &desc, double pVenta,
                     double pCoste) -> FilaResumenMaterial & {
        // The initialiser follows the field order of the struct, cost before sale, while the
        // parameters come sale first. The quantity starts at 0 because the caller adds the line's
        // quantity to new and existing rows alike.
        FilaResumenMaterial m{tipo, codi, desc, 0, r4(pCoste), r4(pVenta), 0};
        // upper_bound places a row after those with an equal key, so several generic lines under
        // one code keep the order in which they were read.
        auto it = std::upper_bound(out.materiales.begin(), out.materiales.end(), m,
                                   [](const FilaResumenMaterial &a, const FilaResumenMaterial &b) {
                                       return std::pair(a.tipo, a.codi) < std::pair(b.tipo, b.codi);
                                   });
        return *out.materiales.insert(it, m);
    };
    auto venta = [&](const data::Dataset &l) {
        const double p = l["PREUFACT"].asFloat();
        // As billed, the net price is used even without preciosNetos, since the invoice bills
        // lines after their discount.
        return op.preciosNetos || op.comoFacturado ? workreports::PrecioNeto(p, l["DTOVTA"].asFloat()) : p;
    };
    // A row made as billed: its price is what it bills over its quantity (its first line's
    // net price while that is 0).
    auto precioFacturado = [](double totFact, double cant, double precio) { return cant != 0 ? totFact / cant : precio; };
    auto coste = [&](const data::Dataset &l) {
        const double p = l["PREUCOST"].asFloat();
        // Cost follows preciosNetos alone: 10 with a DTO of 20 counts as 8 when it is set and as
        // 10 when it is not, also in a summary made as billed.
        return op.preciosNetos ? p * (1 - l["DTO"].asFloat() / 100) : p;
    };
    // Call it before the line's quantity is added to the row, as `media` weighs the row by what it
    // held before. As billed, only the cost is averaged, because the sale price is worked out from
    // the accumulated amount.
    auto promedia = [&](FilaResumenMaterial &m, const data::Dataset &l) {
        if (op.preciosPrimeraLinea && !op.comoFacturado)
            return;
        const double cant = l["CANT"].asFloat();
        m.pCoste = media(cant, coste(l), m.cant, m.pCoste);
        if (!op.comoFacturado)
            m.pVenta = media(cant, venta(l), m.cant, m.pVenta);
    };

    for (const data::Bookmark b : elegidos) {
        partes->gotoBookmark(b);
        // The count passed is of reports already finished, so the first call reports 0. A refusal
        // stops before this report's lines are read, and the rows summed so far are kept.
        if (op.avance
            && !op.avance(QStringLiteral("Parte [%1] %2 / %3")
                              .arg((*partes)["NOBRA"].asString().trimmed())
                              .arg((*partes)["NUMPART"].asInteger())
                              .arg(partes->fieldByName(QStringLiteral("DATA")).asDate().toString(QStringLiteral("dd/MM/yyyy"))),
                          out.partes, int(elegidos.size()))) {
            out.cancelado = true;
            break;
        }
        ++out.partes;
        // Lines are tied to their report by works, budget, type and date, not by NUMPART. The same
        // key serves the three line tables.
        const QVariantList clave = {(*partes)["NOBRA"].asString().trimmed(), (*partes)["NUMPRE"].asString().trimmed(),
                                    (*partes)["TIPO"].asString().trimmed(),
                                    partes->fieldByName(QStringLiteral("DATA")).value()};

        // Labour, by category group.
        personal->setRange(clave);
        for (personal->first(); !personal->eof(); personal->next()) {
            if (op.filtroPersonal && !op.filtroPersonal(*personal))
                continue;
            const QString cat = (*personal)["CODCATE"].asString().trimmed();
            // This also places `profesiones` on the line's category; its fields may be read below
            // only when the search succeeded.
            const bool conCategoria = profesiones->findKey({cat});
            // A category that no longer exists drops the line; on an invoice it was billed all
            // the same, and its code names it.
            if (!conCategoria && !op.comoFacturado)
                continue;
            // The row's key falls back in steps: the group, then the category's short description,
            // then the bare code if the category is gone.
            QString grupo = op.agrupaCategorias && conCategoria ? (*profesiones)["GRUPO"].asString().trimmed() : QString();
            if (grupo.isEmpty())
                grupo = conCategoria ? (*profesiones)["DESCCURTA"].asString().trimmed() : cat;
            auto it = std::find_if(out.categorias.begin(), out.categorias.end(), [&](const FilaResumenCategoria &c) {
                // Must agree with the comparison used for the insertion further down, or the rows
                // would be found by one key and sorted by another.
                return porCodigo ? c.codCat == cat : c.grupo == grupo;
            });
            const double cantFact = (*personal)["CANTFACT"].asFloat();
            if (it == out.categorias.end()) {
                FilaResumenCategoria c;
                c.nota = conCategoria ? (*profesiones)["DESCCURTA"].asString().trimmed() : cat;
                c.grupo = grupo;
                c.codCat = cat;
                // Comes after the short description has been read, because the call moves
                // `profesiones`.
                if (porCodigo)
                    c.grupo = c.nota = nombreCategoria(cat);
                c.pCost = r4((*personal)["PREUCOSTHN"].asFloat());
                // `grupo` may hold a short description instead of a real group; if GRUPOS has no
                // such entry, the line's own price is taken. As billed, the price set here lasts
                // only while the row's quantity is 0.
                if (op.agrupaCategorias && !op.comoFacturado && !grupo.isEmpty() && grupos->locate(QStringLiteral("GRUPO"), {grupo}))
                    c.pFact = r4((*grupos)["PVP"].asFloat());
                else
                    c.pFact = r4((*personal)["PREUFACT"].asFloat());
                auto pos = std::upper_bound(out.categorias.begin(), out.categorias.end(), c,
                                            [&](const FilaResumenCategoria &a, const FilaResumenCategoria &b) {
                                                return porCodigo ? a.codCat < b.codCat : a.grupo < b.grupo;
                                            });
                // Inserting invalidates the earlier iterator, so the one returned is kept for the
                // sums below.
                it = out.categorias.insert(pos, c);
            } else if (!op.preciosPrimeraLinea || op.comoFacturado) {
                // Billed hours are the weight for the cost price as well, which matches TOTCOST
                // being computed from billed hours.
                it->pCost = media(cantFact, (*personal)["PREUCOSTHN"].asFloat(), it->cant, it->pCost);
                if (!op.comoFacturado)
                    it->pFact = media(cantFact, (*personal)["PREUFACT"].asFloat(), it->cant, it->pFact);
            }
            it->cant += cantFact;
            // Hours worked are kept apart from hours billed: 8 normal and 2 extra hours billed as
            // 9 add 10 here and 9 to `cant`.
            it->cantCost += (*personal)["CANTHN"].asFloat() + (*personal)["CANTHE"].asFloat();
            if (op.comoFacturado) {
                it->totFact += manoObra->Importe(*personal, op.precioGrupo).toDouble();
                // Derived again after each line from the sums: 3 hours for 90 and 1 hour for 50
                // give 140 / 4 = 35. It is not rounded to four decimals, so price times quantity
                // still gives the billed amount, floating-point error aside.
                it->pFact = precioFacturado(it->totFact, it->cant, it->pFact);
            }
        }

        // Materials, machinery and auxiliary means.
        material->setRange(clave);
        for (material->first(); !material->eof(); material->next()) {
            if (op.filtroMaterial && !op.filtroMaterial(*material))
                continue;
            const QString tipo = (*material)["TIPO"].asString().trimmed(),
                          codi = (*material)["CODMAT"].asString().trimmed();
            const bool generico = codi == kCodigoGenerico;
            FilaResumenMaterial *m = nullptr;
            if (tipo == QLatin1String("M") || tipo == QLatin1String("Q")) {
                // Applies to materials and machinery only; auxiliary means are kept whatever their
                // COMP says.
                if (op.sinComparados && (*material)["COMP"].asBoolean())
                    continue;
                // A generic line has no code of its own to match, so it always starts a new row.
                m = generico ? nullptr : buscaMaterial(tipo, codi);
            } else if (tipo == QLatin1String("X")) {
                if (!generico) {
                    m = buscaMaterial(tipo, codi);
                } else {
                    // Generic auxiliary means are merged by trimmed description, and the first "X"
                    // row with that text takes the line, whatever its code.
                    const QString desc = (*material)["DESC"].asString().trimmed();
                    // Among the auxiliary means only: a material of the same description is another row.
                    for (FilaResumenMaterial &x : out.materiales)
                        if (x.tipo == tipo && x.desc == desc) {
                            m = &x;
                            break;
                        }
                }
            } else {
                // Lines of another type do not enter the summary.
                continue;
            }
            // The averages need the quantity from before this line, so this step must stay ahead
            // of the addition below.
            if (m)
                promedia(*m, *material);
            else
                m = &anade(tipo, codi, (*material)["DESC"].asString().trimmed(), venta(*material), coste(*material));
            const double cant = (*material)["CANT"].asFloat();
            m->cant += cant;
            if (op.comoFacturado) {
                // Each line is computed from its own price and discount and only then summed; the
                // row's average price plays no part, so the roundings are those of the single
                // lines.
                m->totFact += workreports::TotalLineaMaterial(cant, (*material)["PREUFACT"].asFloat(),
                                                              (*material)["DTOVTA"].asFloat(), op.decPrecio, op.decTotal)
                                  .toDouble();
                m->pVenta = precioFacturado(m->totFact, m->cant, m->pVenta);
            }
        }

        // Subcontract work: one row per line, never merged.
        industrial->setRange(clave);
        for (industrial->first(); !industrial->eof(); industrial->next()) {
            if (op.filtroIndustrial && !op.filtroIndustrial(*industrial))
                continue;
            FilaResumenIndustrial i;
            i.codi = (*industrial)["CODPROV"].asString().trimmed();
            i.desc = (*industrial)["DESCIND"].asString().trimmed();
            i.pVenta = r4((*industrial)["PFACT"].asFloat());
            i.fecha = industrial->fieldByName(QStringLiteral("DATA")).asDate();
            i.nobra = (*industrial)["NOBRA"].asString().trimmed();
            i.cap = (*industrial)["CAPCOST"].asString().trimmed();
            i.pCoste = r4((*industrial)["PCOST"].asFloat());
            i.cant = (*industrial)["CANT"].asFloat();
            if (op.comoFacturado) {
                // Takes the stored PFACT, not the copy rounded to four decimals, so that rounding
                // does not reach the billed amount.
                i.totFact = workreports::TotalLineaIndustrial(i.cant, (*industrial)["PFACT"].asFloat(),
                                                              (*industrial)["DTOVTA"].asFloat())
                                .toDouble();
                // With a quantity of 0 the row shows the net price instead of dividing by zero.
                i.pVenta = precioFacturado(i.totFact, i.cant, workreports::PrecioNeto(i.pVenta, (*industrial)["DTOVTA"].asFloat()));
            }
            // Rows go in order of supplier code, and those of one supplier stay in the order they
            // were read.
            auto pos = std::upper_bound(out.industriales.begin(), out.industriales.end(), i,
                                        [](const FilaResumenIndustrial &a, const FilaResumenIndustrial &b) {
                                            return a.codi < b.codi;
                                        });
            out.industriales.insert(pos, i);
        }
    }
    return out;
}

// Turns the summary into four tables stored in `out` under their names, replacing tables already
// there under those names. The decimals affect only the material rows.
void TablasResumenFactura(const ResumenFactura &resumen, int decPrecio, int decTotal, std::map<QString, ReportTable> &out)
{
    const QStringList matFields = {QStringLiteral("TIPO"), QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("CANT"),
                                   QStringLiteral("PCOSTE"), QStringLiteral("PVENTA"), QStringLiteral("TOTFACT"),
                                   QStringLiteral("TOTCOST")};
    ReportTable mat(QStringLiteral("frResumen"), matFields);
    for (const FilaResumenMaterial &m : resumen.materiales) {
        const int row = mat.addRow();
        mat.set(row, QStringLiteral("TIPO"), m.tipo);
        mat.set(row, QStringLiteral("CODI"), m.codi);
        mat.set(row, QStringLiteral("DESC"), m.desc);
        mat.set(row, QStringLiteral("CANT"), m.cant);
        mat.set(row, QStringLiteral("PCOSTE"), m.pCoste);
        mat.set(row, QStringLiteral("PVENTA"), m.pVenta);
        // Unless made as billed, the price is rounded before multiplying, so the total agrees with
        // the printed price: 3 at 1.236 with two decimals gives 3 x 1.24 = 3.72, not 3.71.
        mat.set(row, QStringLiteral("TOTFACT"),
                resumen.comoFacturado ? m.totFact : data::RoundDec(m.cant * data::RoundDec(m.pVenta, decPrecio), decTotal));
        // Cost is worked out from the average price in both modes, since rows accumulate billed
        // amounts but no cost amounts.
        mat.set(row, QStringLiteral("TOTCOST"), data::RoundDec(m.cant * data::RoundDec(m.pCoste, decPrecio), decTotal));
    }
    // std::move is only a cast and the contents move in the assignment itself, after the name has
    // been read, so the key is still intact.
    out[mat.name()] = std::move(mat);
    // Registered with the same columns but no rows, so a lookup by this name finds a table.
    ReportTable vacia(QStringLiteral("frResumenMaterial"), matFields);
    out[vacia.name()] = std::move(vacia);

    ReportTable ind(QStringLiteral("frResumenIndustriales"),
                    {QStringLiteral("TIPO"), QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("FECHA"),
                     QStringLiteral("NOBRA"), QStringLiteral("CAP"), QStringLiteral("CANT"), QStringLiteral("PCOSTE"),
                     QStringLiteral("PVENTA"), QStringLiteral("TOTFACT"), QStringLiteral("TOTCOST")});
    for (const FilaResumenIndustrial &i : resumen.industriales) {
        const int row = ind.addRow();
        ind.set(row, QStringLiteral("TIPO"), QStringLiteral("I"));
        ind.set(row, QStringLiteral("CODI"), i.codi);
        ind.set(row, QStringLiteral("DESC"), i.desc);
        // An invalid date is passed as a null value, so the cell is empty and does not hold an
        // invalid date.
        ind.set(row, QStringLiteral("FECHA"), i.fecha.isValid() ? QVariant(i.fecha) : QVariant());
        ind.set(row, QStringLiteral("NOBRA"), i.nobra);
        ind.set(row, QStringLiteral("CAP"), i.cap);
        ind.set(row, QStringLiteral("CANT"), i.cant);
        ind.set(row, QStringLiteral("PCOSTE"), i.pCoste);
        ind.set(row, QStringLiteral("PVENTA"), i.pVenta);
        // Unlike the materials above, subcontract and labour amounts are not rounded here; they
        // carry full precision into the table.
        ind.set(row, QStringLiteral("TOTFACT"), resumen.comoFacturado ? i.totFact : i.cant * i.pVenta);
        ind.set(row, QStringLiteral("TOTCOST"), i.cant * i.pCoste);
    }
    out[ind.name()] = std::move(ind);

    ReportTable cat(QStringLiteral("frResumenCategorias"),
                    {QStringLiteral("GRUPO"), QStringLiteral("NOTA"), QStringLiteral("CODCAT"), QStringLiteral("CANT"),
                     QStringLiteral("CANTCOST"), QStringLiteral("PCOST"), QStringLiteral("PFACT"), QStringLiteral("TOTFACT"),
                     QStringLiteral("TOTCOST")});
    for (const FilaResumenCategoria &c : resumen.categorias) {
        const int row = cat.addRow();
        cat.set(row, QStringLiteral("GRUPO"), c.grupo);
        cat.set(row, QStringLiteral("NOTA"), c.nota);
        cat.set(row, QStringLiteral("CODCAT"), c.codCat);
        cat.set(row, QStringLiteral("CANT"), c.cant);
        cat.set(row, QStringLiteral("CANTCOST"), c.cantCost);
        cat.set(row, QStringLiteral("PCOST"), c.pCost);
        cat.set(row, QStringLiteral("PFACT"), c.pFact);
        cat.set(row, QStringLiteral("TOTFACT"), resumen.comoFacturado ? c.totFact : c.cant * c.pFact);
        // Uses billed hours, not CANTCOST: 9 hours billed at a cost of 12 give 108 even if 10 were
        // worked.
        cat.set(row, QStringLiteral("TOTCOST"), c.cant * c.pCost);
    }
    out[cat.name()] = std::move(cat);
}

} // namespace reports
