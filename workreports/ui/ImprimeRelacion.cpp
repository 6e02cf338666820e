/*
 * Prepares the data of a printed list of reports inside the callback given to the launcher. The
 * report rows come first, then the summaries computed under a progress bar, then the heading with
 * the dates and the company table. All of them gather in `rows`, which reaches inf.Informe only at
 * the end, so a cancelled calculation leaves inf.Informe untouched.
 */
#include "workreports/ui/ImprimeRelacion.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "reports/InvoiceSummary.h"
#include "reports/ReportTable.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportRows.h"

#include <QSet>

namespace workreports {

namespace {

// Gives an invalid QVariant when the configuration is closed, empty or lacks the field, which lets
// callers choose their own default.
QVariant config(TDMGeneral &g, const char *campo)
{
    data::Dataset *c = g.Configuracion;
    if (!c || !c->active() || c->isEmpty() || !c->findField(QLatin1String(campo)))
        return {};
    return c->fieldByName(QLatin1String(campo)).value();
}

} // namespace

bool ImprimeRelacion(QWidget *parent, const reports::FilaCatalogo &fila, const CriteriosRelacion &criterios,
                     const QVector<int> &numeros, reports::AccionInforme accion)
{
    // Captures by reference, so the callback must run before this function returns.
    return reports::EjecutaInformeListado(fila, accion, parent, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        reports::OpcionesPartes op;
        op.nobra = criterios.obra.trimmed();
        op.desde = criterios.desde;
        op.hasta = criterios.hasta;
        op.numPartes = QList<int>(numeros.begin(), numeros.end());
        op.carpetaDatos = g.CarpetaObras;
        reports::InformePresupuesto rows = reports::PreparaInformePartes(*g.BravonettaGeneral, op);

        // The summaries of exactly the reports listed.
        const QSet<int> listados(numeros.begin(), numeros.end());
        reports::OpcionesResumen res;
        res.obra = op.nobra;
        res.tipo = TipoDeIndice(criterios.tipo);
        res.estado = criterios.estado == kEstadoPendiente ? QStringLiteral("P")
                     : criterios.estado == kEstadoFacturado ? QStringLiteral("F")
                                                              : QString();
        res.desde = criterios.desde;
        res.hasta = criterios.hasta;
        // The works, type, state and dates alone could let in reports that are not in the list, so
        // the number decides: with 12 and 15 listed, a report 13 of the same dates adds nothing to
        // the summaries. The set is copied into the filter.
        res.filtro = [listados](const data::Dataset &p) {
            return listados.contains(p.fieldByName(QStringLiteral("NUMPART")).asInteger());
        };
        // Labour billed by groups sums the categories of a group into one row.
        res.agrupaCategorias = config(g, "FACTAG").toBool();
        auto barra = data::prompt().beginProgress(QStringLiteral("Recálculo de Resumenes de Partes de Obra"), int(numeros.size()));
        // Returning false asks the calculation to stop; resumen.cancelado tells afterwards whether
        // it did.
        res.avance = [&barra](const QString &linea, int hechos, int) {
            barra->setText(linea);
            barra->setPosition(hechos);
            return !barra->cancelled();
        };
        const reports::ResumenFactura resumen = reports::CalculaResumenFactura(*g.BravonettaGeneral, res);
        // The progress is released before the warning is shown. res.avance still refers to barra,
        // so it must not be called after this point.
        barra.reset();
        if (resumen.cancelado) {
            data::prompt().warn(QStringLiteral("Impresión cancelada por el usuario"));
            return false;
        }
        // Decimals for unit prices and totals fall back to 2 only when the setting cannot be read;
        // a stored 0 is kept as 0.
        const QVariant pu = config(g, "REDDECPU"), tot = config(g, "REDDECTOT");
        reports::TablasResumenFactura(resumen, pu.isValid() ? pu.toInt() : 2, tot.isValid() ? tot.toInt() : 2, rows.tablas);

        reports::ReportTable cab(QStringLiteral("Cabecera"), reports::CamposCabecera());
        const int r = cab.addRow();
        const QString formato = QStringLiteral("dd/MM/yyyy");
        // Open ends are replaced in the printed text only: with no dates it reads "Desde :
        // 01/01/1980 hasta : 31/12/2999", while the selection above keeps the criteria as given.
        cab.set(r, QStringLiteral("COL1"),
                QStringLiteral("Desde : ") + (criterios.desde.isValid() ? criterios.desde : QDate(1980, 1, 1)).toString(formato)
                    + QStringLiteral(" hasta : ")
                    + (criterios.hasta.isValid() ? criterios.hasta : QDate(2999, 12, 31)).toString(formato));
        rows.tablas[cab.name()] = std::move(cab);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows.tablas[emp.name()] = std::move(emp);
        inf.Informe = std::move(rows);
        return true;
    });
}

} // namespace workreports
