/*
 * Carries new prices into the lines of work reports that are not yet invoiced.
 * ActualizaPreciosPartes checks the options, opens the price cards, and then takes one of two
 * paths: all lines of a single code within the dates, or all selected reports, kind of line by
 * kind. Both paths hand each line to the small preciosXxx helpers, which write through `pon` and
 * say whether anything changed. The numbers of changed reports gather in one set, whose totals are
 * rewritten at the end, before the write scope is committed.
 */
#include "purchasing/ActualizaPrecios.h"

#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <QSet>

#include <cmath>
#include <functional>

namespace purchasing {

namespace {

// Sets `campo` of the current line to `valor` when it differs (editing the line first); true when
// it changed.
bool pon(data::Table &linea, const char *campo, double valor)
{
    data::Field &f = linea.fieldByName(QLatin1String(campo));
    // The comparison is exact, so a line that already holds the price is neither put into edit nor
    // posted, and does not count as changed.
    if (f.asFloat() == valor)
        return false;
    if (!linea.editing())
        linea.edit();
    f.setAsFloat(valor);
    return true;
}

double num(const data::Dataset &ds, const char *campo)
{
    return ds.fieldByName(QLatin1String(campo)).asFloat();
}

// The card's price × factor into the line's field, unless only zero prices change and the
// line's is not zero.
bool desdeFicha(data::Table &linea, const char *campo, double ficha, double f, bool soloCeros)
{
    // With `soloCeros` a line at 12.50 keeps it, while one at 0 takes the card's price. Each field
    // is judged by itself, so one line may keep its normal-hour cost and still get its overtime
    // cost.
    if (soloCeros && num(linea, campo) != 0)
        return false;
    return pon(linea, campo, ficha * f);
}

// A labour line re-priced; `trabajador` is the worker's card row. Cost before sale: a sale
// computed from the cost uses the cost just written.
bool preciosPersonal(data::Table &l, const data::Table &trabajador, const OpcionesActualizaPrecios &o, double f, double pct)
{
    // The results are gathered with |=, not ||, because || would skip the later writes once one
    // field had changed.
    bool c = false;
    if (o.tipo == TipoActualizacion::BaseDatos) {
        if (o.coste) {
            c |= desdeFicha(l, "PREUCOSTHN", num(trabajador, "PCOSTH"), f, o.soloCeros);
            c |= desdeFicha(l, "PREUCOSTHE", num(trabajador, "PCOSTHEXT"), f, o.soloCeros);
        }
        if (o.venta)
            c |= desdeFicha(l, "PREUFACT", num(trabajador, "PFACTHN"), f, o.soloCeros);
    } else {
        if (o.coste && !o.soloCeros) {
            c |= pon(l, "PREUCOSTHN", num(l, "PREUCOSTHN") * f);
            c |= pon(l, "PREUCOSTHE", num(l, "PREUCOSTHE") * f);
        } else if (o.coste && o.tipo == TipoActualizacion::Descuento) {
            c |= pon(l, "DTO", pct);
        }
        // The sale reads PREUCOSTHN back from the line, after any cost written above. With cost
        // and sale both chosen, a factor of 1.10 and no `soloCeros`, a cost of 20 becomes 22 and
        // the sale 24.20; with sale alone the cost stays 20 and the sale is 22.
        if (o.venta && (!o.soloCeros || num(l, "PREUFACT") == 0))
            c |= pon(l, "PREUFACT", num(l, "PREUCOSTHN") * f);
    }
    return c;
}

// A material or auxiliary-means line re-priced; `material` is its card row, null when the
// material is not on file.
bool preciosMaterial(data::Table &l, const data::Table *material, const OpcionesActualizaPrecios &o, double f, double pct)
{
    bool c = false;
    switch (o.tipo) {
    case TipoActualizacion::BaseDatos:
        // Only this kind needs the card. The other two work from the line's own figures, so they
        // also re-price materials that are not on file.
        if (!material)
            return false;
        if (o.coste)
            c |= desdeFicha(l, "PREUCOST", num(*material, "PCOSTE"), f, o.soloCeros);
        if (o.venta)
            c |= desdeFicha(l, "PREUFACT", num(*material, "PVP1"), f, o.soloCeros);
        break;
    case TipoActualizacion::CosteAVenta:
        // Cost goes first because the sale below reads it: 10 at 1.10 becomes 11, and the sale
        // 12.10.
        if (o.coste)
            c |= pon(l, "PREUCOST", num(l, "PREUCOST") * f);
        if (o.venta)
            c |= pon(l, "PREUFACT", num(l, "PREUCOST") * f);
        break;
    // The percentage itself is stored (10 stays 10, not 1.10) and the line's prices are left as
    // they are.
    case TipoActualizacion::Descuento:
        if (o.venta)
            c |= pon(l, "DTOVTA", pct);
        break;
    }
    return c;
}

// A subcontract line re-priced (only zero prices does not apply here).
bool preciosIndustrial(data::Table &l, const OpcionesActualizaPrecios &o, double f)
{
    bool c = false;
    if (o.coste)
        c |= pon(l, "PCOST", num(l, "PCOST") * f);
    // No card is read for subcontract lines, so BaseDatos multiplies the line's own sale price.
    // The other kinds start from PCOST, which by now holds the new cost if cost was chosen too.
    if (o.venta)
        c |= pon(l, "PFACT", (o.tipo == TipoActualizacion::BaseDatos ? num(l, "PFACT") : num(l, "PCOST")) * f);
    return c;
}

// Turns a percentage into a multiplier: 5 gives 1.05, 0 leaves prices unchanged and -10 gives
// 0.90.
double factor(double pct)
{
    return 1 + pct / 100;
}

} // namespace

ResultadoActualizaPrecios ActualizaPreciosPartes(TDMGeneral &dm, const OpcionesActualizaPrecios &o, data::Progress *progress)
{
    using Estado = ResultadoActualizaPrecios::Estado;
    ResultadoActualizaPrecios r;
    if (!o.coste && !o.venta) {
        r.estado = Estado::SinTipoPrecio;
        return r;
    }
    // A code takes precedence: when one is given, the works, project, report type and kind options
    // are not looked at.
    const bool porCodigo = !o.codigo.trimmed().isEmpty();
    if (!porCodigo && !o.todasObras && o.obra.trimmed().isEmpty()) {
        r.estado = Estado::SinObra;
        return r;
    }
    // The ranges below need both ends, so an empty date is replaced by a limit far outside real
    // reports.
    const QDate desde = o.desde.isValid() ? o.desde : kDesdeSinFecha;
    const QDate hasta = o.hasta.isValid() ? o.hasta : kHastaSinFecha;
    data::Connection &con = *dm.BravonettaGeneral;

    // The cards the prices come from.
    data::Table trabajadores(con, QStringLiteral("Personal.dbf"), QStringLiteral("Personal"));
    trabajadores.setIndexFieldNames(QStringLiteral("CODI"));
    trabajadores.open();
    data::Table materiales(con, QStringLiteral("Materiales.dbf"), QStringLiteral("Materiales"));
    materiales.setIndexFieldNames(QStringLiteral("CODI"));
    materiales.open();
    data::Table &ficha = o.personal ? trabajadores : materiales;
    // This search also leaves `ficha` standing on the card's row. The loop over the code's lines
    // reads its prices from there, so nothing in between may move that cursor.
    if (porCodigo && !ficha.findKey({o.codigo})) {
        r.estado = Estado::NoExiste;
        return r;
    }
    if (!porCodigo && !o.todasObras) {
        data::Table obras(con, QStringLiteral("Obras.DBF"), QStringLiteral("Obras"));
        obras.open();
        if (!obras.locate(QStringLiteral("NUMP"), {o.obra.trimmed()})) {
            r.estado = Estado::NoExiste;
            return r;
        }
    }

    // The report headers, to know which are still to be invoiced.
    data::Table partes(con, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"));
    // Ordered by report number for the findKey of the single-code path. The other path walks the
    // reports with its own cursor, `seleccion`.
    partes.setIndexFieldNames(QStringLiteral("NUMPART"));
    partes.open();
    data::Table personal(con, QStringLiteral("PartePersonal.dbf"), QStringLiteral("PartePersonal"));
    personal.open();
    data::Table material(con, QStringLiteral("ParteMaterial.dbf"), QStringLiteral("ParteMaterial"));
    material.open();

    QSet<int> cambiados;
    // Opened only after every check that can refuse the run, so the early returns above leave
    // nothing to undo.
    data::WriteScope scope(o.personal ? QStringLiteral("Actualización de Personal en Partes de Obra")
                           : porCodigo ? QStringLiteral("Actualización de Materiales en Partes de Obra")
                                       : QStringLiteral("Actualización de Precios de Partes de Obra"));
    if (porCodigo) {
        data::Table &lineas = o.personal ? personal : material;
        const QString clave = o.personal ? QStringLiteral("CODI") : QStringLiteral("CODMAT");
        const QString numCampo = o.personal ? QStringLiteral("NUMPART") : QStringLiteral("NUMPARTE");
        // Code first and date second lets one range cover a single code between two dates. Prices
        // are not part of this order, so posting a line does not move it within the range being
        // walked.
        lineas.setIndexFieldNames(clave + QStringLiteral(";DATA"));
        lineas.setRange({o.codigo, desde}, {o.codigo, hasta});
        r.lineas = lineas.recordCount();
        if (progress)
            progress->setMaximum(r.lineas);
        // Two sets remember the answer for each report number: `pendientes` may be re-priced,
        // `facturados` must be left alone. A number in neither has not been looked up yet.
        QSet<int> facturados, pendientes;
        // The card's own prices, as they are: the single code's re-pricing has no percentage.
        OpcionesActualizaPrecios deFicha = o;
        deFicha.tipo = TipoActualizacion::BaseDatos;
        // Each line is read once in code and date order; its report is looked up once.
        for (lineas.first(); !lineas.eof(); lineas.next()) {
            if (progress)
                progress->step();
            // In this loop `num` is the report number and hides the helper of the same name.
            const int num = lineas.fieldByName(numCampo).asInteger();
            if (!pendientes.contains(num)) {
                if (facturados.contains(num))
                    continue;
                // A line whose report header is missing is treated like an invoiced one: it keeps
                // its prices.
                if (!partes.findKey({num}) || partes.fieldByName(QStringLiteral("FACT")).asBoolean()) {
                    facturados.insert(num);
                    continue;
                }
                pendientes.insert(num);
            }
            // Factor 1 and percentage 0 carry the card's price over unchanged.
            const bool cambia = o.personal ? preciosPersonal(lineas, ficha, deFicha, 1, 0)
                                           : preciosMaterial(lineas, &ficha, deFicha, 1, 0);
            if (cambia) {
                lineas.post();
                ++r.cambiadas;
                cambiados.insert(num);
            }
        }
        lineas.cancelRange();
    } else {
        // The reports of the selection, in works and date order.
        data::Table seleccion(con, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"));
        seleccion.setIndexFieldNames(o.todasObras ? QStringLiteral("DATA") : QStringLiteral("NOBRA;DATA"));
        seleccion.open();
        if (o.todasObras)
            seleccion.setRange({desde}, {hasta});
        else
            seleccion.setRange({o.obra.trimmed(), desde}, {o.obra.trimmed(), hasta});
        if (progress)
            progress->setMaximum(seleccion.recordCount());
        data::Table industrial(con, QStringLiteral("ParteIndustrial.dbf"), QStringLiteral("ParteIndustrial"));
        industrial.open();
        // `recorre` sets a range on the report number alone, so each line table must be in that
        // order before the loop starts.
        personal.setIndexFieldNames(QStringLiteral("NUMPART"));
        material.setIndexFieldNames(QStringLiteral("NUMPARTE"));
        industrial.setIndexFieldNames(QStringLiteral("NUMPARTE"));
        for (seleccion.first(); !seleccion.eof(); seleccion.next()) {
            if (progress)
                progress->step();
            if (seleccion.fieldByName(QStringLiteral("FACT")).asBoolean())
                continue;
            if (!o.todasObras) {
                const QString numPre = seleccion.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed();
                if (!o.todosPresup && (o.presup.trimmed().isEmpty() || o.presup.trimmed() != numPre))
                    continue;
                if (!o.tipoParte.isEmpty() && seleccion.fieldByName(QStringLiteral("TIPO")).asString().trimmed() != o.tipoParte)
                    continue;
            }
            const int num = seleccion.fieldByName(QStringLiteral("NUMPART")).asInteger();
            // Counts each report that passed the filters, even if none of its lines ends up
            // changing.
            ++r.recorridos;
            // Walks one report's lines in the given table, posts those that `cambia` altered and
            // notes the report for its totals. The range is dropped afterwards, ready for the next
            // report.
            auto recorre = [&](data::Table &lineas, const std::function<bool(data::Table &)> &cambia) {
                lineas.setRange({num});
                for (lineas.first(); !lineas.eof(); lineas.next())
                    if (cambia(lineas)) {
                        lineas.post();
                        ++r.cambiadas;
                        cambiados.insert(num);
                    }
                lineas.cancelRange();
            };
            if (o.manoObra)
                recorre(personal, [&](data::Table &l) {
                    // A line whose worker is gone keeps its prices.
                    if (!trabajadores.findKey({l.fieldByName(QStringLiteral("CODI")).asString()}))
                        return false;
                    // The findKey above left `trabajadores` on this worker's row, which is where
                    // the prices are read.
                    return preciosPersonal(l, trabajadores, o, factor(o.pctManoObra), o.pctManoObra);
                });
            if (o.materiales)
                recorre(material, [&](data::Table &l) {
                    const bool hay = materiales.findKey({l.fieldByName(QStringLiteral("CODMAT")).asString()});
                    return preciosMaterial(l, hay ? &materiales : nullptr, o, factor(o.pctMateriales), o.pctMateriales);
                });
            if (o.industriales)
                recorre(industrial, [&](data::Table &l) { return preciosIndustrial(l, o, factor(o.pctIndustriales)); });
        }
    }
    // Every report that changed, whether by its material or its labour lines, gets totals
    // that add up its lines at their new prices.
    if (!cambiados.isEmpty()) {
        // The totals service is looked up only when some line changed. If it is not there, the
        // exception leaves before the commit, so no report is left with new lines and old totals.
        const auto &reescribe = serviciosPartes().reescribeTotales;
        if (!reescribe)
            throw data::DataError(QStringLiteral("No están disponibles los totales de los partes de trabajo"));
        for (int num : cambiados)
            reescribe(num);
    }
    r.partes = int(cambiados.size());
    // Must stay last, after the totals, so that lines and totals are kept or put back together.
    scope.commit();
    return r;
}

} // namespace purchasing
