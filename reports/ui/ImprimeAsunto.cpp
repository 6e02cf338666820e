/*
 * Prints or previews a report on what a window has at hand, described by the values in `asunto`.
 * ImprimeAsunto first settles the template and the action, by name or through the chooser, then
 * gives EjecutaInformeListado a callback that prepares the rows for the kind of report, narrows
 * them and stores them in TDMInformes. The restringe functions narrow tables already in memory:
 * they copy the rows that pass into a new table of the same name and put it in the old one's
 * place. Codes are compared with their field trimmed, so the codes passed in must be trimmed too.
 */
#include "reports/ui/ImprimeAsunto.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/MaterialReportRows.h"
#include "reports/OfferReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportRows.h"
#include "reports/WorksReportRows.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/HourglassGuard.h"

namespace reports {

namespace {

// The offers of a works: a supplier's own (frOfertas) or, without one, the comparison of the
// suppliers' rows (FrCompataviva) under the header row.
void restringeOfertas(InformePresupuesto &inf, const QString &proveedor)
{
    // The tests passed in read the same table that `t` refers to, so it is replaced only once the
    // loop is over. Assigning in place keeps references to the table valid.
    auto filtra = [](ReportTable &t, const std::function<bool(int)> &pasa) {
        ReportTable out(t.name(), t.fields(), t.master());
        for (int r = 0; r < t.rowCount(); ++r)
            if (pasa(r)) {
                const int row = out.addRow();
                for (const QString &f : t.fields())
                    out.set(row, f, t.value(r, f));
            }
        t = std::move(out);
    };
    ReportTable &of = inf.tabla(QStringLiteral("frOfertas"));
    // Without a supplier this keeps the rows whose CODPROV is blank. The comparison below is
    // filtered the other way round, to rows that do have a supplier, whichever was asked for.
    filtra(of, [&](int r) { return of.value(r, QStringLiteral("CODPROV")).toString().trimmed() == proveedor; });
    ReportTable &comp = inf.tabla(QStringLiteral("FrCompataviva"));
    filtra(comp, [&](int r) { return !comp.value(r, QStringLiteral("CODPROV")).toString().trimmed().isEmpty(); });
    ReportTable cab(QStringLiteral("Cabecera"), {QStringLiteral("COL1")});
    // With a supplier given, the header table is still put in but has no rows.
    if (proveedor.isEmpty())
        cab.set(cab.addRow(), QStringLiteral("COL1"), QStringLiteral("COMPARATIVA DE OFEERTAS"));
    // emplace does not overwrite an existing entry, so the old header has to be erased first.
    inf.tablas.erase(QStringLiteral("Cabecera"));
    inf.tablas.emplace(cab.name(), std::move(cab));
}

// The supplies the supplies window lists: its supplier (when given) and the state of the lines
// (0 pending, 1 checked by delivery note, 2 checked by invoice, 3 all), with the supplier's name.
// The supplies listed: of one supplier (`proveedor`) or one material (`material`) when given, in
// state `estado` (pending, checked by delivery note, checked by invoice, all). `industriales`:
// the subcontract lines, whose one flag is COMP.
void restringeSuministros(data::Connection &general, InformePresupuesto &inf, const QString &proveedor, int estado,
                          const QString &material = {}, bool industriales = false)
{
    if (industriales) {
        // The subcontract lines of the supplier and state, kept as they are and also as supply
        // lines, so that the supplies listing prints them under their supplier.
        ReportTable &s = inf.tabla(QStringLiteral("frSuministrosIndustriales"));
        ReportTable out(s.name(), s.fields(), s.master());
        ReportTable &m = inf.tabla(QStringLiteral("frSuministros"));
        QStringList campos = m.fields();
        campos << QStringLiteral("NOMPROV");
        // Starts empty and later takes the place of frSuministros, which therefore ends up with
        // subcontract lines only.
        ReportTable comoMaterial(m.name(), campos, m.master());
        data::Table prov(general, QStringLiteral("PROVEEDOR.dbf"));
        prov.setIndexFieldNames(QStringLiteral("CODI"));
        prov.open();
        for (int r = 0; r < s.rowCount(); ++r) {
            const bool comp = s.value(r, QStringLiteral("COMP")).toBool();
            const QString codi = s.value(r, QStringLiteral("CODPROV")).toString().trimmed();
            if (!proveedor.isEmpty() && codi != proveedor)
                continue;
            // Only states 0 and 1 look at COMP; 2 and 3 keep lines with either value.
            if ((estado == 0 && comp) || (estado == 1 && !comp))
                continue;
            const int row = out.addRow();
            for (const QString &f : s.fields())
                out.set(row, f, s.value(r, f));
            const int fila = comoMaterial.addRow();
            // Each pair is the supply field and the subcontract field it is filled from, for
            // instance CODIPRO from CODPROV. A pair is skipped when either table lacks its field,
            // and supply fields outside the list stay unset.
            for (const auto &[destino, origen] : {std::pair{"CODIPRO", "CODPROV"}, std::pair{"DESC", "DESCIND"},
                                                  std::pair{"PREUCOST", "PCOST"}, std::pair{"PREUFACT", "PFACT"},
                                                  std::pair{"DATA", "DATA"}, std::pair{"CANT", "CANT"}, std::pair{"DTO", "DTO"},
                                                  std::pair{"TOTCOST", "TOTCOST"}, std::pair{"TOTPVP", "TOTPVP"},
                                                  std::pair{"NOBRA", "NOBRA"}, std::pair{"NUMPRE", "NUMPRE"}, std::pair{"COMP", "COMP"}})
                if (campos.contains(QLatin1String(destino)) && s.fields().contains(QLatin1String(origen)))
                    comoMaterial.set(fila, QLatin1String(destino), s.value(r, QLatin1String(origen)));
            comoMaterial.set(fila, QStringLiteral("NOMPROV"), prov.lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM")));
        }
        // `s` refers to the entry erased here and must not be used afterwards, so the new table
        // gives the name for the insertion. The same holds for `m` below.
        inf.tablas.erase(s.name());
        inf.tablas.emplace(out.name(), std::move(out));
        inf.tablas.erase(m.name());
        inf.tablas.emplace(comoMaterial.name(), std::move(comoMaterial));
        return;
    }
    ReportTable &s = inf.tabla(QStringLiteral("frSuministros"));
    QStringList campos = s.fields();
    campos << QStringLiteral("NOMPROV");
    ReportTable out(s.name(), campos, s.master());
    data::Table prov(general, QStringLiteral("PROVEEDOR.dbf"));
    prov.setIndexFieldNames(QStringLiteral("CODI"));
    prov.open();
    for (int r = 0; r < s.rowCount(); ++r) {
        const QString codi = s.value(r, QStringLiteral("CODIPRO")).toString().trimmed();
        const bool comp = s.value(r, QStringLiteral("COMP")).toBool(), compFra = s.value(r, QStringLiteral("COMPFRA")).toBool();
        if (!proveedor.isEmpty() && codi != proveedor)
            continue;
        if (!material.isEmpty() && s.value(r, QStringLiteral("CODMAT")).toString().trimmed() != material)
            continue;
        // The invoice flag outranks the delivery note: a line with both COMP and COMPFRA set is
        // listed in states 2 and 3 but not in 1, and one with COMPFRA alone is not pending. State
        // 3 meets none of these tests and keeps all lines.
        if ((estado == 0 && (comp || compFra)) || (estado == 1 && (!comp || compFra)) || (estado == 2 && !compFra))
            continue;
        const int row = out.addRow();
        for (const QString &f : s.fields())
            out.set(row, f, s.value(r, f));
        out.set(row, QStringLiteral("NOMPROV"), prov.lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM")));
    }
    inf.tablas.erase(s.name());
    inf.tablas.emplace(out.name(), std::move(out));
}

// The warehouse documents that moved material `codmat`, each with its lines of that material:
// a listing by document printed from the material's movements.
void restringeAlMaterial(InformePresupuesto &inf, const QString &codmat)
{
    const ReportTable &cab = inf.tabla(QStringLiteral("frCabExistencias"));
    const ReportTable &det = inf.tabla(QStringLiteral("frDetExistencias"));
    ReportTable docs(cab.name(), cab.fields(), cab.master());
    ReportTable lineas(det.name(), det.fields(), det.master());
    for (int c = 0; c < cab.rowCount(); ++c) {
        // The document's row in the new table, -1 until a line of the material turns up; a
        // document without one is never copied.
        int doc = -1;
        for (int l : det.rowsOf(c)) {
            if (det.value(l, QStringLiteral("CODART")).toString().trimmed() != codmat)
                continue;
            if (doc < 0) {
                doc = docs.addRow();
                for (const QString &f : cab.fields())
                    docs.set(doc, f, cab.value(c, f));
            }
            // The line must hang from the new row number, since skipped documents shift the
            // numbering: if only document 2 moved the material, it becomes row 0 and its lines
            // belong to 0.
            const int row = lineas.addRow(doc);
            for (const QString &f : det.fields())
                lineas.set(row, f, det.value(l, f));
        }
    }
    // `cab` and `det` refer to the entries overwritten here, so both replacements wait until the
    // copying is done.
    inf.tablas[docs.name()] = std::move(docs);
    inf.tablas[lineas.name()] = std::move(lineas);
}

} // namespace

// Gives false when the named report is not found or the chooser is cancelled; otherwise the result
// is that of EjecutaInformeListado.
bool ImprimeAsunto(QWidget *parent, int tipo, const QVariantHash &asunto)
{
    FilaCatalogo fila;
    AccionInforme accion = AccionInforme::VistaPrevia;
    const QString nombre = asunto.value(QStringLiteral("informe")).toString();
    if (!nombre.isEmpty()) {
        const std::optional<FilaCatalogo> f = BuscaInforme(nombre, tipo);
        if (!f) {
            // The ampersand is dropped from the message only; the search used the name as it came.
            data::prompt().error(QStringLiteral("No Existe el Informe : ") + QString(nombre).remove(QLatin1Char('&')));
            return false;
        }
        fila = *f;
        // Any other value of "accion", or none, leaves the preview.
        if (asunto.value(QStringLiteral("accion")).toString() == QLatin1String("imprimir"))
            accion = AccionInforme::Imprimir;
    } else {
        const int r = EligeInforme(parent, tipo, fila);
        if (r == 0)
            return false;
        accion = r == TFrmSelectInformes::ResultadoImprimir ? AccionInforme::Imprimir : AccionInforme::VistaPrevia;
    }
    // A key missing from `asunto` gives an empty text, which the filters on supplier and material
    // of the supplies take as no restriction.
    auto texto = [&](const char *k) { return asunto.value(QLatin1String(k)).toString().trimmed(); };
    // The callback refers to locals of this function, so it has to run before this call returns.
    return EjecutaInformeListado(fila, accion, parent, [&](TDMGeneral &g, TDMInformes &inf, report::Report &rep) {
        HourglassGuard wait;
        data::Connection &general = *g.BravonettaGeneral;
        InformePresupuesto rows;
        switch (tipo) {
        case 10:
            rows = PreparaInformeProveedores(general, texto("proveedor"));
            break;
        case 13:
            rows = PreparaInformeMateriales(general, asunto.value(QStringLiteral("filtro")).toString(), texto("orden"),
                                            texto("proveedor"));
            break;
        case 15:
            // A listing by document prints the documents that moved the material; the others
            // the material with its movements.
            if (ConjuntosDeInforme(rep).contains(QStringLiteral("FRCABEXISTENCIAS"))) {
                // Invalid dates mean no limit: all the documents are prepared, and then cut down
                // to those with lines of the material.
                rows = PreparaInformeAlmacen(general, QDate(), QDate(), false);
                restringeAlMaterial(rows, texto("material"));
            } else {
                rows = PreparaInformeMovimientosMaterial(general, texto("material"));
            }
            break;
        case 22:
            rows = PreparaInformeSuministros(general, texto("obra"), asunto.value(QStringLiteral("desde")).toDate(),
                                             asunto.value(QStringLiteral("hasta")).toDate());
            // A missing "estado" converts to 0, which lists only pending lines; to get them all
            // the caller must pass 3.
            restringeSuministros(general, rows, texto("proveedor"), asunto.value(QStringLiteral("estado")).toInt(),
                                 texto("material"), asunto.value(QStringLiteral("industriales")).toBool());
            break;
        case 26:
            rows = PreparaInformeOfertas(general, texto("obra"));
            // Comes before the offers of the works folder are added, so those do not go through
            // this filter.
            restringeOfertas(rows, texto("proveedor"));
            // The offers on chapters and items live in the works' own folder.
            AnadeOfertasCapitulos(rows, general, texto("carpetaObra"));
            break;
        default:
            data::prompt().error(MotivoNoPreparable(tipo));
            return false;
        }
        ReportTable emp = TablaEmpresa(inf.Empresa());
        rows.tablas[emp.name()] = std::move(emp);
        // Stored last, so a kind of report that cannot be prepared leaves the previous contents of
        // Informe as they were.
        inf.Informe = std::move(rows);
        return true;
    });
}

} // namespace reports
