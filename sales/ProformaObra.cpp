/*
 * Builds a proforma for the work reports of a works over a period, as the set of tables an invoice
 * template prints, without storing an invoice. LeeObraProforma and LeePorcentajesEmpresaProforma
 * supply what the request starts from: works, budgets, period and company percentages.
 * PreparaProforma then selects and sums the reports, computes the amounts with the same function
 * that issues invoices, and fills `out.informe.tablas` table by table. The order matters there,
 * since some tables are read from others already stored, and some are replaced on the way.
 */
#include "sales/ProformaObra.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "data/Table.h"
#include "reports/BudgetReportCalc.h"
#include "reports/InvoiceReportData.h"
#include "reports/InvoiceSummary.h"
#include "sales/DirectInvoice.h"
#include "sales/FacturaPartes.h"
#include "sales/InvoiceTotals.h"

#include <algorithm>

namespace sales {

namespace {

QString fechaCorta(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The stored fields of a table, by name, without reading a row.
QStringList camposTabla(data::Connection &c, const QString &file)
{
    // Opening the table is enough to know its fields. The names are used to give report tables the
    // columns of a stored table even when they will have no rows.
    data::Table t(c, file);
    t.open();
    QStringList out;
    for (const auto &f : t.fields())
        if (!f->isCalculated())
            out << f->fieldName().toUpper();
    return out;
}

// Every stored field of the current row into `row` of `t`, texts without trailing blanks.
void copiaFila(const data::Dataset &ds, reports::ReportTable &t, int row)
{
    for (const auto &f : ds.fields()) {
        // The report table decides what is copied: a field it has no column for is passed over.
        if (f->isCalculated() || t.column(f->fieldName()) < 0)
            continue;
        // A null stays an invalid value, so that it can be told from a zero or an empty text.
        QVariant v = f->isNull() ? QVariant() : f->value();
        if (v.typeId() == QMetaType::QString)
            v = v.toString().trimmed();
        t.set(row, f->fieldName(), v);
    }
}

bool configuracion(TDMGeneral &dm, const char *campo)
{
    // A configuration that is closed, empty or without the column counts as false, and
    // configuracionNum gives 0.0 in the same cases, so callers need no checks.
    data::Table *c = dm.Configuracion;
    return c && c->active() && !c->isEmpty() && c->findField(QLatin1String(campo)) &&
           c->fieldByName(QLatin1String(campo)).asBoolean();
}

double configuracionNum(TDMGeneral &dm, const char *campo)
{
    data::Table *c = dm.Configuracion;
    return c && c->active() && !c->isEmpty() && c->findField(QLatin1String(campo))
               ? c->fieldByName(QLatin1String(campo)).asFloat()
               : 0.0;
}

// Report types a proforma of work done sums: administration and the three letter series.
bool tipoProforma(const QString &tipo)
{
    return tipo == QLatin1String("A") || tipo == QLatin1String("1") || tipo == QLatin1String("2") ||
           tipo == QLatin1String("3");
}

} // namespace

ObraProforma LeeObraProforma(TDMGeneral &dm, const QString &nobraIn, bool soloPendientes)
{
    ObraProforma o;
    const DatosObraFactura d = LeeDatosObraFactura(dm, nobraIn);
    // For unknown works the result goes back with `existe` unset and nothing else filled in.
    if (!d.existe)
        return o;
    o.existe = true;
    o.nobra = nobraIn.trimmed();
    o.denom = d.denom;
    o.porIva = d.iva;
    for (const DatosObraFactura::Presupuesto &p : d.presupuestos)
        o.presupuestos.push_back({p.numPre, p.denomPre});

    // The reports of the works in date order: the period offered runs from the first to the
    // last, of the pending ones when asked and there are any.
    data::Table partes(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("PartesProforma"));
    partes.open();
    // With the date in the index, the first row met has the earliest date and the last one the
    // latest, so no dates need comparing.
    partes.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    partes.setRange({o.nobra});
    auto fecha = [&] { return partes.fieldByName(QStringLiteral("DATA")).asDate(); };
    QDate primera, ultima, primeraPendiente, ultimaPendiente;
    for (partes.first(); !partes.eof(); partes.next()) {
        if (!primera.isValid())
            primera = fecha();
        ultima = fecha();
        if (!partes["FACT"].asBoolean()) {
            if (!primeraPendiente.isValid())
                primeraPendiente = fecha();
            ultimaPendiente = fecha();
        }
    }
    // For reports of 3 March (invoiced), 10 and 20 March (pending) and 28 March (invoiced), the
    // pending period is 10 to 20 March and the full one 3 to 28 March. If nothing is pending the
    // full period is offered even when the pending one was asked for; without reports both dates
    // are invalid.
    o.hayPendientes = primeraPendiente.isValid();
    const bool pendientes = soloPendientes && o.hayPendientes;
    o.desde = pendientes ? primeraPendiente : primera;
    o.hasta = pendientes ? ultimaPendiente : ultima;
    return o;
}

PorcentajesEmpresaProforma LeePorcentajesEmpresaProforma(TDMGeneral &dm)
{
    PorcentajesEmpresaProforma e;
    e.usarBi = configuracion(dm, "USARBI");
    // The stored percentage counts only while its switch is on.
    e.porBi = e.usarBi ? configuracionNum(dm, "PORBI") : 0.0;
    e.ivaGeneral = configuracionNum(dm, "IVAGENERAL");
    e.ivaReducido = configuracionNum(dm, "IVAREDUCID");
    e.agruparSiempre = configuracion(dm, "FACTAG");
    return e;
}

bool IvaProformaInusual(const PorcentajesEmpresaProforma &e, double iva)
{
    // Compared at two decimals, so noise in a double does not matter: 21.0000001 equals 21, while
    // 21.01 does not. With company rates of 21 and 10, a 5 % rate is unusual and a 10 % one is
    // not.
    const auto igual = [](double a, double b) { return data::RoundDec(a, 2) == data::RoundDec(b, 2); };
    return !igual(iva, e.ivaGeneral) && !igual(iva, e.ivaReducido);
}

Proforma PreparaProforma(TDMGeneral &dm, const PeticionProforma &p,
                         const std::function<bool(const QString &, int, int)> &avance)
{
    Proforma out;
    data::Connection &general = *dm.BravonettaGeneral;
    const QString nobra = p.nobra.trimmed(), numPre = p.numPre.trimmed();
    const DatosObraFactura obra = LeeDatosObraFactura(dm, nobra);
    // Stays null when the works has no folder of its own; the works card further down tests it.
    std::unique_ptr<data::Connection> conObra;
    if (!obra.carpeta.isEmpty())
        conObra = std::make_unique<data::Connection>(obra.carpeta, general.tipoConn());

    // The works card row of the budget (the card's first row without a budget or without a row
    // of its own): its client wins over the code typed, and it is the holder when there is no
    // client.
    const FichaPresupuesto ficha = LeeFichaPresupuesto(dm, nobra, numPre, true);
    QString cliente = p.cliente.trimmed();
    if (!ficha.cliente.isEmpty())
        cliente = ficha.cliente;
    out.cliente = cliente;
    // The company setting can turn grouping on but not off, so a request without it is still
    // grouped when FACTAG is set.
    const bool agrupar = p.agrupar || configuracion(dm, "FACTAG");

    // The reports summed, copied as the selection meets them (date order within the budget).
    const QStringList camposPartes = camposTabla(general, QStringLiteral("Partes.dbf"));
    reports::ReportTable partes(QStringLiteral("frPartesdeFactura"), camposPartes, QStringLiteral("frFacturas"));
    reports::OpcionesResumen op;
    op.obra = nobra;
    op.desde = p.desde;
    op.hasta = p.hasta;
    op.estado = QStringLiteral("P");
    op.agrupaCategorias = agrupar;
    op.categoriaPorCodigo = true;
    op.preciosPrimeraLinea = true;
    op.porFecha = true;
    op.avance = avance;
    // The filter both selects and collects: a report it accepts is copied to `partes` before true
    // is returned, and a refused one leaves no row. The budget must match exactly, so a request
    // without a budget takes the reports whose NUMPRE is blank.
    op.filtro = [&](const data::Dataset &parte) {
        if (parte["NUMPRE"].asString().trimmed() != numPre || !tipoProforma(parte["TIPO"].asString().trimmed()))
            return false;
        // Parent row 0 is the single row `fac` gets below; the detail tables of the proforma hang
        // from it in the same way.
        copiaFila(parte, partes, partes.addRow(0));
        return true;
    };
    const reports::ResumenFactura resumen = reports::CalculaResumenFactura(general, op);
    out.partes = resumen.partes;
    out.cancelado = resumen.cancelado;
    // The caller gets the client, the number of reports and the cancelled mark, but no tables and
    // a total not worked out.
    if (out.partes == 0 || out.cancelado)
        return out;

    auto &tablas = out.informe.tablas;
    reports::TablasResumenFactura(resumen, dm.DecPrecio, dm.DecTotal, tablas);
    // Summed before the split below, while frResumen still holds materials, machinery and
    // auxiliary means together. Afterwards it keeps just the auxiliary means, and the total would
    // fall short.
    double total = 0;
    for (const char *t : {"frResumenCategorias", "frResumen", "frResumenIndustriales"}) {
        const reports::ReportTable &rt = tablas.at(QLatin1String(t));
        for (int r = 0; r < rt.rowCount(); ++r)
            total += rt.value(r, QStringLiteral("TOTFACT")).toDouble();
    }
    // The summary prints under the proforma, materials and machinery apart from the auxiliary
    // means, these by description.
    {
        // Copies the given rows of `de`, in the order of `filas`, into a new table under the
        // invoice, which replaces one already stored under that name.
        auto detalle = [&](const char *nombre, const reports::ReportTable &de, const QList<int> &filas) {
            reports::ReportTable t(QLatin1String(nombre), de.fields(), QStringLiteral("frFacturas"));
            for (int r : filas) {
                const int row = t.addRow(0);
                for (const QString &f : de.fields())
                    t.set(row, f, de.value(r, f));
            }
            tablas[t.name()] = std::move(t);
        };
        auto todas = [](const reports::ReportTable &t) {
            QList<int> filas;
            for (int r = 0; r < t.rowCount(); ++r)
                filas << r;
            return filas;
        };
        // These are copies, not references, because `detalle` overwrites the tables of the same
        // names while their rows are still being read.
        const reports::ReportTable categorias = tablas.at(QStringLiteral("frResumenCategorias"));
        const reports::ReportTable industriales = tablas.at(QStringLiteral("frResumenIndustriales"));
        const reports::ReportTable todo = tablas.at(QStringLiteral("frResumen"));
        QList<int> materiales, medios;
        // Splits by row number: if rows 0, 1 and 2 have kinds X, another and X, `medios` gets 0
        // and 2 and `materiales` gets 1.
        for (int r = 0; r < todo.rowCount(); ++r)
            (todo.value(r, QStringLiteral("TIPO")).toString() == QLatin1String("X") ? medios : materiales) << r;
        // Sorts row numbers, not rows. Being stable, it leaves equal descriptions in the order of
        // the summary.
        std::stable_sort(medios.begin(), medios.end(), [&](int a, int b) {
            return todo.value(a, QStringLiteral("DESC")).toString() < todo.value(b, QStringLiteral("DESC")).toString();
        });
        detalle("frResumenCategorias", categorias, todas(categorias));
        detalle("frResumenIndustriales", industriales, todas(industriales));
        detalle("frResumenMaterial", todo, materiales);
        detalle("frResumen", todo, medios);
    }
    out.total = total;

    // The proforma: its amounts are those an issued invoice of this total would have.
    Porcentajes pct;
    pct.dto = p.porDto;
    pct.benInd = p.porBenInd;
    pct.iva = p.porIva;
    // The sum becomes fixed-point money once, here, and the amounts that follow derive from
    // `bruto`.
    const data::Currency bruto = data::Currency::fromDouble(total);
    // There is no exempt amount, and retention and withholding keep their default 0, which is why
    // the matching fields below are written as 0.0.
    const TotalesFactura t = CalculaTotalesFactura(bruto, data::Currency(), pct, false);
    // camposTabla leaves calculated fields out, so the ones the template prints are added by name
    // and filled in by hand below.
    const QStringList calculados = {QStringLiteral("BRUTO"),  QStringLiteral("IMPDTO"),     QStringLiteral("TOTBEN"),
                                    QStringLiteral("IMPIVA"), QStringLiteral("TOTRET"),     QStringLiteral("TOTIRPF"),
                                    QStringLiteral("BASERET"), QStringLiteral("TOTFACTURA"), QStringLiteral("TIPOFRA"),
                                    QStringLiteral("DENOMIN")};
    reports::ReportTable fac(QStringLiteral("frFacturas"), camposTabla(general, QStringLiteral("Facturas.dbf")) + calculados);
    const int f = fac.addRow();
    auto set = [&](const char *campo, const QVariant &v) { fac.set(f, QLatin1String(campo), v); };
    set("NOBRA", nobra);
    set("NUMFAC", p.numero.trimmed());
    set("DATAFAC", p.fecha);
    set("PORRET", 0.0);
    set("PORDTO", p.porDto);
    set("PORBENIND", p.porBenInd);
    set("PORIVA", p.porIva);
    set("PORIRPF", 0.0);
    set("SUPLIDOS", 0.0);
    set("IMPACTA", 0.0);
    set("LRETIVA", false);
    set("EXENTAIVA", false);
    // Stays false both without a client code and with a code that is not in the table; the holder
    // on the works card then gives name and address.
    bool conCliente = false;
    if (!cliente.isEmpty()) {
        data::Table cli(general, QStringLiteral("Clientes.DBF"), QStringLiteral("ClientesProforma"));
        cli.open();
        reports::ReportTable clientes(QStringLiteral("frClientes"), camposTabla(general, QStringLiteral("Clientes.DBF")));
        if (cli.locate(QStringLiteral("CODI"), {cliente})) {
            conCliente = true;
            copiaFila(cli, clientes, clientes.addRow());
            auto s = [&](const char *c) { return cli.fieldByName(QLatin1String(c)).asString().trimmed(); };
            set("NOMFACT", s("NOM"));
            set("NIFFACT", s("CIF"));
            set("DIRFACT", s("DIRECCIO"));
            set("CPFACT", s("CP"));
            set("POBFACT", s("POBLACIO"));
            set("TELFACT", s("TEL1"));
            set("CONTACTO", s("CONTACTO"));
        }
        tablas[clientes.name()] = std::move(clientes);
    } else {
        // The template still finds the client's fields, with no rows.
        tablas[QStringLiteral("frClientes")] =
            reports::ReportTable(QStringLiteral("frClientes"), camposTabla(general, QStringLiteral("Clientes.DBF")));
    }
    if (!conCliente && ficha.existe) {
        set("NOMFACT", ficha.nom1);
        set("NIFFACT", ficha.nif1);
        set("DIRFACT", ficha.dir);
        set("CPFACT", ficha.cp);
        set("POBFACT", ficha.poblacio);
        set("TELFACT", ficha.telef1);
        set("CONTACTO", ficha.nom2);
    }
    if (!numPre.isEmpty()) {
        set("NUMPRE", numPre);
        // The budget's description comes from the list of the works; a number missing from that
        // list prints without one.
        for (const DatosObraFactura::Presupuesto &b : obra.presupuestos)
            if (b.numPre.trimmed() == numPre)
                set("DENOMPRE", b.denomPre.trimmed());
    }
    set("AGMOB", agrupar);
    set("IMPBRUT", bruto.toDouble());
    set("BASIMP", t.base.toDouble());
    set("BRUTO", bruto.toDouble());
    set("IMPDTO", t.descuento.toDouble());
    set("TOTBEN", t.benInd.toDouble());
    set("IMPIVA", t.iva.toDouble());
    set("TOTRET", 0.0);
    set("TOTIRPF", 0.0);
    set("BASERET", 0.0);
    set("TOTFACTURA", t.total.toDouble());
    set("TIPOFRA", reports::TextoTipoFactura(QStringLiteral("P")));
    set("DENOMIN", obra.denom);
    {
        // The totals table is made from `fac`, so this must come after the last `set` and before
        // `fac` is moved into the tables.
        reports::ReportTable totales = reports::TablaTotalesFactura(fac);
        tablas[totales.name()] = std::move(totales);
    }
    tablas[fac.name()] = std::move(fac);
    tablas[partes.name()] = std::move(partes);

    // The template's period header and the total in words.
    reports::ReportTable cab(QStringLiteral("Cabecera"), reports::CamposCabecera());
    const int c = cab.addRow();
    cab.set(c, QStringLiteral("COL1"),
            QStringLiteral("Trabajos realizados entre ") + fechaCorta(p.desde) + QStringLiteral(" y ") + fechaCorta(p.hasta));
    cab.set(c, QStringLiteral("COL2"), p.cabecera);
    // The figure and the words come from the same rounded value, so the two cannot disagree on the
    // page.
    const double redondo = data::RoundDec(t.total.toDouble(), 2);
    cab.set(c, QStringLiteral("COL3"), reports::ImporteEnLetras(redondo));
    cab.set(c, QStringLiteral("NUM2"), redondo);
    tablas[cab.name()] = std::move(cab);

    // The works card as every invoice template has it; the general copy of the card when the
    // works has no folder, so that its fields are there, without rows.
    {
        reports::InformePresupuesto ficheros = reports::PreparaInformeFichaObra(conObra ? *conObra : general, numPre, {});
        reports::ReportTable &obras = ficheros.tabla(QStringLiteral("FrObras"));
        // Without a folder the card was read from the general data, whose rows need not belong to
        // these works, so just its columns are kept.
        tablas[obras.name()] = conObra ? std::move(obras) : reports::ReportTable(obras.name(), obras.fields());
    }
    // The proforma's lines, as an invoice of these reports grouped into lines has them: one per
    // labour category or group, then one per material, machine or auxiliary means (by kind and
    // description), then one per subcontract work; together they add up to its total.
    {
        reports::ReportTable det(QStringLiteral("frDetFraCli"),
                                 camposTabla(general, QStringLiteral("DetFraCli.dbf")) + QStringList{QStringLiteral("TOTFACT")},
                                 QStringLiteral("frFacturas"));
        // The callers map their columns to those of a line: the categories give PCOST and PFACT,
        // the other summaries PCOSTE and PVENTA, and both end up in PCOST and PVP.
        auto linea = [&](const QString &texto, const QVariant &cant, const QVariant &pCost, const QVariant &pvp,
                         const QVariant &codi, const QVariant &totFact) {
            const int row = det.addRow(0);
            det.set(row, QStringLiteral("NOBRA"), nobra);
            det.set(row, QStringLiteral("NUMFAC"), p.numero.trimmed());
            det.set(row, QStringLiteral("DATA"), p.fecha);
            det.set(row, QStringLiteral("TIPLIN"), QStringLiteral("I"));
            det.set(row, QStringLiteral("TEXT"), texto);
            det.set(row, QStringLiteral("CANT"), cant);
            det.set(row, QStringLiteral("PCOST"), pCost);
            det.set(row, QStringLiteral("PVP"), pvp);
            det.set(row, QStringLiteral("CODIMAT"), codi);
            det.set(row, QStringLiteral("TOTFACT"), totFact);
        };
        const reports::ReportTable &cat = tablas.at(QStringLiteral("frResumenCategorias"));
        for (int r = 0; r < cat.rowCount(); ++r) {
            // A grouped row is named after its group; a row with a blank GRUPO takes its NOTA as
            // text.
            const QString grupo = cat.value(r, QStringLiteral("GRUPO")).toString().trimmed();
            linea(grupo.isEmpty() ? cat.value(r, QStringLiteral("NOTA")).toString().trimmed() : grupo,
                  cat.value(r, QStringLiteral("CANT")), cat.value(r, QStringLiteral("PCOST")), cat.value(r, QStringLiteral("PFACT")),
                  cat.value(r, QStringLiteral("CODCAT")), cat.value(r, QStringLiteral("TOTFACT")));
        }
        // The pairs point into `tablas`, so nothing may be replaced there until the loop that
        // writes the lines has ended; `det` is stored after it.
        QList<std::pair<const reports::ReportTable *, int>> lineas;
        // By now the two tables are the halves of the original summary, so together they give each
        // of its rows once.
        for (const char *t : {"frResumenMaterial", "frResumen"}) {
            const reports::ReportTable &rt = tablas.at(QLatin1String(t));
            for (int r = 0; r < rt.rowCount(); ++r)
                lineas.push_back({&rt, r});
        }
        auto clave = [](const std::pair<const reports::ReportTable *, int> &l) {
            return std::pair(l.first->value(l.second, QStringLiteral("TIPO")).toString(),
                             l.first->value(l.second, QStringLiteral("DESC")).toString());
        };
        // Kind comes before description, so a row of kind A described "sand" precedes one of kind
        // B described "cement". The subcontract rows are added after the sort, which keeps them
        // last and in their own order.
        std::stable_sort(lineas.begin(), lineas.end(), [&](const auto &a, const auto &b) { return clave(a) < clave(b); });
        const reports::ReportTable &ind = tablas.at(QStringLiteral("frResumenIndustriales"));
        for (int r = 0; r < ind.rowCount(); ++r)
            lineas.push_back({&ind, r});
        for (const auto &[rt, r] : lineas)
            linea(rt->value(r, QStringLiteral("DESC")).toString().trimmed(), rt->value(r, QStringLiteral("CANT")),
                  rt->value(r, QStringLiteral("PCOSTE")), rt->value(r, QStringLiteral("PVENTA")),
                  rt->value(r, QStringLiteral("CODI")), rt->value(r, QStringLiteral("TOTFACT")));
        tablas[det.name()] = std::move(det);
    }
    // A proforma has no due dates; the table goes in without rows so that a template that uses its
    // fields still finds them.
    tablas[QStringLiteral("frVencimientosFactura")] =
        reports::ReportTable(QStringLiteral("frVencimientosFactura"), camposTabla(general, QStringLiteral("Vencimientos.dbf")),
                             QStringLiteral("frFacturas"));
    // The same decimals TablasResumenFactura received, so the printed figures match the precision
    // of the summary.
    out.informe.decimales.precio = dm.DecPrecio;
    out.informe.decimales.total = dm.DecTotal;
    return out;
}

} // namespace sales
