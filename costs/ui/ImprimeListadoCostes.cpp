/*
 * Asks for the period and budget of a cost listing, has its rows prepared in memory and hands them
 * to the chosen report. The dialog is filled first from the window's budgets and the dates of its
 * labour list. Once accepted, its answers become the options of PreparaListadoCostes, which runs
 * inside the report launcher's callback with a progress box that can stop it. The finished rows,
 * together with the company table, are moved into the report module.
 */
#include "costs/ui/ImprimeListadoCostes.h"

#include "core/TDMGeneral.h"
#include "costs/ControlCostes.h"
#include "costs/ListadoCostes.h"
#include "costs/ui/ObraCostes.h"
#include "costs/ui/TFrameParamCostes.h"
#include "costs/ui/TFrmCosteFacturas.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "reports/TDMInformes.h"
#include "reports/ui/TFrameListado.h"
#include "reports/ui/TFrmParamImp.h"

namespace costs {

namespace {

// The budgets the listing offers: the roots of the budgets not annulled and, when the company
// books costs on a base budget, "0000" named as the structure's first row.
void cargaPresupuestos(TFrmCosteFacturas &w, TDMGeneral &dm, data::MemTable &mem)
{
    data::Dataset &p = *w.Presupuesto;
    data::CursorGuard keep(p);
    // The window may have narrowed this table to one budget; range and filter are lifted so that
    // the walk meets the root of each budget. The guard is taken first, before the cursor is
    // disturbed.
    p.cancelRange();
    p.setFiltered(false);
    for (p.first(); !p.eof(); p.next())
        if (p["NIVEL"].asInteger() == 0 && p["ESTAT"].asString().trimmed() != QLatin1String("A")) {
            mem.append();
            mem["NOBRA"].setValue(p["NOBRA"].asString());
            mem["NUMPRE"].setValue(p["NUMPRE"].asString());
            mem["DENOMPRE"].setValue(p["DENOMPRE"].asString().left(120));
            mem.post();
        }
    data::Dataset *c = dm.Configuracion;
    // Booking on a base budget counts as off when the configuration is absent, closed or empty, or
    // lacks the ACCBASE field.
    const bool base = c && c->active() && !c->isEmpty() && c->findField(QStringLiteral("ACCBASE")) &&
                      (*c)["ACCBASE"].asBoolean();
    if (base && w.CapCostes && !w.CapCostes->isEmpty()) {
        data::CursorGuard keepCost(*w.CapCostes);
        w.CapCostes->cancelRange();
        w.CapCostes->first();
        mem.append();
        mem["NOBRA"].setValue((*w.CapCostes)["NOBRA"].asString());
        mem["NUMPRE"].setValue(QStringLiteral("0000"));
        mem["DENOMPRE"].setValue((*w.CapCostes)["DENOMPRE"].asString());
        mem.post();
    }
}

// The period the window's labour list runs over, as the dates first offered.
void fechasDeManoDeObra(TDMGeneral &dm, QDate &desde, QDate &hasta)
{
    // Takes the dates of the last and first rows, not a minimum and maximum, so the result is the
    // true period only while the list is in date order. With a closed or empty list both dates
    // stay null.
    data::Dataset &l = *dm.PartesPersonalAux;
    if (!l.active() || l.isEmpty())
        return;
    data::ControlsGuard quiet(l);
    l.last();
    hasta = l["DATA"].asDate();
    l.first();
    desde = l["DATA"].asDate();
}

} // namespace

bool ImprimeListadoCostes(TFrmCosteFacturas &w, TDMGeneral &dm, const reports::FilaCatalogo &fila,
                          reports::AccionInforme accion, const std::function<int(QDialog &)> &responde)
{
    if (!w.Presupuesto || w.CodigoObra().isEmpty())
        return false;
    TFrmParamImp dlg(&w);
    dlg.Tag = 9;
    auto *frame = new TFrameParamCostes(&dlg);
    dlg.DockFrame(frame);
    cargaPresupuestos(w, dm, *frame->LocPresupMem);
    frame->CargaPresupuestos(w.NumPresup());
    QDate desde, hasta;
    fechasDeManoDeObra(dm, desde, hasta);
    reports::PonFecha(frame->FecIniEdt, desde);
    reports::PonFecha(frame->FecFinEdt, hasta);
    const std::optional<QDate> limite = LimiteFechaCostes(dm);
    frame->PonLimite(limite);
    dlg.resize(dlg.sizeHint().expandedTo(QSize(520, 260)));
    // Everything the dialog offers is set by now, so `responde` finds the same state a user would
    // see.
    if ((responde ? responde(dlg) : dlg.exec()) != QDialog::Accepted)
        return false;

    // The limit holds whatever the box says: it is applied again to what is listed.
    const PeriodoListado periodo = PeriodoListadoCostes(frame->Desde(), frame->Hasta(), limite);
    OpcionesListadoCostes op;
    op.obra = w.CodigoObra();
    op.numPre = frame->Presupuesto();
    op.desde = periodo.desde;
    op.hasta = periodo.hasta;
    op.decPrecio = dm.DecPrecio;
    op.decTotal = dm.DecTotal;
    // Throws core::Refusal when the works or its folder cannot be found, which ends the listing
    // before the report is launched.
    const QString carpeta = CarpetaObraCostes(dm, op.obra);
    return reports::EjecutaInformeListado(fila, accion, &w, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        data::Connection conn(carpeta, g.BravonettaGeneral->tipoConn());
        std::optional<reports::InformePresupuesto> rows;
        {
            // The box lives only in this block, so it is closed before the cancellation message
            // appears. It starts with a maximum of 0 because the number of work reports is not
            // known until the first call of `avance`.
            std::unique_ptr<data::Progress> progreso =
                data::prompt().beginProgress(QStringLiteral("Recálculo de Resumenes de Partes de Obra"), 0);
            bool primero = true;
            op.avance = [&](const QString &linea, int hechos, int total) {
                if (primero) {
                    progreso->setMaximum(total);
                    primero = false;
                }
                progreso->setText(linea);
                progreso->setPosition(hechos);
                // False here makes PreparaListadoCostes stop and return no rows, which is told to
                // the user below.
                return !progreso->cancelled();
            };
            rows = PreparaListadoCostes(*g.BravonettaGeneral, conn, op);
        }
        if (!rows) {
            data::prompt().inform(QStringLiteral("Proceso Cancelado por el usuario"), data::caption::Informacion);
            return false;
        }
        inf.FechaDesde = op.desde;
        inf.FechaHasta = op.hasta;
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        // std::move is only a cast, so the key is still read from an intact `emp` before the
        // assignment empties it.
        rows->tablas[emp.name()] = std::move(emp);
        // The company table has to be in place by now: `rows` is moved from here and must not be
        // used afterwards.
        inf.Informe = std::move(*rows);
        return true;
    });
}

} // namespace costs
