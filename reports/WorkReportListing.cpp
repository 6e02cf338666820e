/*
 * Joins two computations made from one selection: CalculaResumenFactura sums the lines into
 * summaries, and PreparaInformePartes lists the reports with their lines. The options are first
 * turned into an OpcionesResumen whose filters put each dataset record to SeleccionPartes through
 * campoDe. The summary runs first because it can be cancelled, so a stop costs no listing work.
 */
#include "reports/WorkReportListing.h"

#include "data/Currency.h"
#include "data/Dataset.h"
#include "reports/InvoiceSummary.h"

#include <algorithm>

namespace reports {

namespace {

CampoFila campoDe(const data::Dataset &d)
{
    // The reader keeps a reference to the dataset, so it must not outlive it.
    return [&d](const char *f) { return d.fieldByName(QLatin1String(f)).value(); };
}

} // namespace

std::optional<InformePresupuesto> PreparaListadoPartes(data::Connection &general, const OpcionesListadoPartes &op,
                                                       const std::function<bool(const QString &, int, int)> &avance)
{
    const SeleccionPartes &sel = op.partes.seleccion;
    OpcionesResumen r;
    r.obra = op.partes.nobra.trimmed();
    r.tipo = sel.tipo;
    r.estado = sel.estado == 0 ? QStringLiteral("P") : sel.estado == 1 ? QStringLiteral("F") : QString();
    r.desde = op.partes.desde;
    r.hasta = op.partes.hasta;
    r.filtro = [&](const data::Dataset &p) { return sel.parte(campoDe(p)); };
    r.filtroPersonal = [&](const data::Dataset &l) { return sel.personalResumen(campoDe(l)); };
    r.filtroMaterial = [&](const data::Dataset &l) {
        // The material conditions leave the auxiliary means alone.
        return l.fieldByName(QStringLiteral("TIPO")).asString().trimmed() == QLatin1String("X") || sel.material(campoDe(l));
    };
    r.filtroIndustrial = [&](const data::Dataset &l) { return sel.industrialLinea(campoDe(l)); };
    r.agrupaCategorias = op.agrupaCategorias;
    r.preciosNetos = true;
    r.avance = avance;
    ResumenFactura resumen = CalculaResumenFactura(general, r);
    if (resumen.cancelado)
        return std::nullopt;
    // By code, the order CalculaResumenFactura gave is kept; only the order by name is made here.
    if (!op.materialesPorCodigo)
        std::stable_sort(resumen.materiales.begin(), resumen.materiales.end(),
                         [](const FilaResumenMaterial &a, const FilaResumenMaterial &b) {
                             return std::pair(a.tipo, a.desc) < std::pair(b.tipo, b.desc);
                         });

    InformePresupuesto out = PreparaInformePartes(general, op.partes);
    TablasResumenFactura(resumen, op.decPrecio, op.decTotal, out.tablas);
    double costeManoObra = 0;
    // Each row is rounded before adding, so the sum matches rows printed with two decimals: two
    // rows of 10.004 give 20.00, not 20.01.
    for (const FilaResumenCategoria &c : resumen.categorias)
        costeManoObra += data::RoundDec(c.cantCost * c.pCost, 2);
    ReportTable cab(QStringLiteral("Cabecera"), CamposCabecera());
    const int row = cab.addRow();
    cab.set(row, QStringLiteral("COL1"), op.cabecera);
    cab.set(row, QStringLiteral("NUM1"), costeManoObra);
    for (int i = 2; i <= 8; ++i)
        cab.set(row, QStringLiteral("NUM%1").arg(i), 0.0);
    out.tablas[cab.name()] = std::move(cab);
    return out;
}

} // namespace reports
