#include "workreports/ui/ImprimeParte.h"

#include "core/TDMGeneral.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportRows.h"

namespace workreports {

bool ImprimeParte(const reports::FilaCatalogo &fila, int numPart, reports::AccionInforme accion, QWidget *parent)
{
    return reports::EjecutaInformeListado(fila, accion, parent, [numPart](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        reports::OpcionesPartes op;
        op.numPartes = {numPart};
        op.carpetaDatos = g.CarpetaObras;
        reports::InformePresupuesto rows = reports::PreparaInformePartes(*g.BravonettaGeneral, op);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        rows.tablas[emp.name()] = std::move(emp);
        inf.Informe = std::move(rows);
        return true;
    });
}

} // namespace workreports
