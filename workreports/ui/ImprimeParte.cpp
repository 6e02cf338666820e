/*
 * Prints or previews one report in two stages: its stored date is checked first, then the launcher
 * is given a callback that fills the template's tables. The callback gathers the rows for the
 * single number, adds the company table and hands the whole set to inf.Informe.
 */
#include "workreports/ui/ImprimeParte.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportRows.h"
#include "widgets/DBFieldLink.h"
#include "workreports/ReglasVentanaPartes.h"

namespace workreports {

namespace {

// The date of stored report `numPart` (invalid when there is none).
QDate FechaParte(TDMGeneral &dm, int numPart)
{
    data::Table partes(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"));
    partes.setIndexFieldNames(QStringLiteral("NUMPART"));
    partes.open();
    return partes.findKey({numPart}) ? partes.fieldByName(QStringLiteral("DATA")).asDate() : QDate();
}

} // namespace

bool ImprimeParte(const reports::FilaCatalogo &fila, int numPart, reports::AccionInforme accion, QWidget *parent)
{
    if (TDMGeneral *dm = DMGeneral) {
        bool puede = false;
        // puede starts false and RunDataAction's own result is tested too, so a false from either
        // one ends the call before the launcher is reached.
        if (!RunDataAction([&] { puede = PuedeImprimirParte(*dm, FechaParte(*dm, numPart)); }) || !puede)
            return false;
    }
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
