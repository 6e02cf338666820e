#include "costs/ui/CostsUiWiring.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "costs/ui/ListadoCostesSeleccion.h"
#include "costs/ui/TFrmCosteFacturas.h"
#include "costs/ui/TFrmCostePartidas.h"
#include "costs/ui/TFrmHistorico.h"
#include "costs/ui/TFrmImputaCostePersonal.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "costs/EstructuraCostes.h"
#include "widgets/DBFieldLink.h"
#include "reports/ui/TFrameListCost.h"
#include "purchasing/ui/TFrmFacturaCompra.h"
#include "purchasing/ui/TFrmOfertasCapPart.h"

#include <QPointer>

namespace costs {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("ControlCostesManodeObra"), [m, g] {
        if (m)
            MuestraImputaCostePersonal(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("HistoricoObra"), [m, g] {
        if (m)
            MuestraHistorico(m->MdiArea, *g);
    });
    // Cost by chapters: the "Costes" menu entry, the "Control de Coste" summary and its tool button.
    for (const char *id : {"Costeporindustriales", "ResumenCoste", "ToolButton22"})
        main.EnableCommand(QLatin1String(id), [m, g] {
            if (m)
                MuestraCosteFacturas(m->MdiArea, *g);
        });
    main.EnableCommand(QStringLiteral("CostePorPartidas"), [m, g] {
        if (m)
            MuestraCostePartidas(m->MdiArea, *g);
    });
    core::ServiciosCostes &costes = core::servicios().costes;
    // The account entries and the direct invoice choose where a cost goes in the dialog.
    costes.seleccionaCosteObra = [](TDMGeneral &d, QWidget *parent, const QString &obra, const QString &modo,
                                    bool mostrarPartidas, bool mostrarObra, const QString &presup) {
        return SeleccionaCosteObra(d, parent, obra, modo, mostrarPartidas, mostrarObra, presup);
    };
    // The work-report window charges its lines to a chapter chosen in the cost dialog; a works
    // without a cost structure gets its budgets' first.
    costes.eligeCoste = [g](QWidget *parent, const QString &obra, const QString &tipoLinea,
                            const core::EleccionCoste &actual) -> std::optional<core::EleccionCoste> {
        TFrmImputaCostes dlg(*g, parent);
        dlg.SetModo(tipoLinea.isEmpty() ? QString() : QStringLiteral("C"));
        dlg.MuestraPanelObra(false);
        dlg.MuestraImputacion({obra, actual.presup, actual.cap});
        if (!dlg.PonObra(obra) || !dlg.CapCostes || !dlg.Presupuesto)
            return std::nullopt;
        if (dlg.CapCostes->isEmpty()) {
            if (!RunDataAction([&] { SincronizaCostes(*dlg.CapCostes, *dlg.Presupuesto, obra); }))
                return std::nullopt;
            dlg.ConstruyeArbol();
        }
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        core::EleccionCoste e{dlg.PresupElegido, dlg.CapElegido, dlg.SubcapElegido, {}};
        if (e.presup.trimmed().isEmpty() || e.cap.trimmed().isEmpty())
            return std::nullopt;   // a node without chapter charges nothing
        // The chosen budget is brought into the structure, so that the chapter has its row.
        if (!RunDataAction([&] { SincronizaCostes(*dlg.CapCostes, *dlg.Presupuesto, obra, e.presup); }))
            return std::nullopt;
        e.master = dlg.CapCostes->lookup(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"), {obra, e.presup, e.cap, e.subcap},
                                         QStringLiteral("MASTER"))
                       .toString();
        return e;
    };
    // The reports menu's cost listing takes its chapters, entries and summaries from here.
    reports::ListadoCosteServicio() = [](TDMGeneral &dm, const reports::SeleccionListadoCoste &sel,
                                         const reports::PasoListado &paso, int &partes) {
        return ListadoCostesDeSeleccion(dm, sel, paso, partes);
    };
    // A supplier invoice's cost chapter is chosen among the works' cost chapters.
    purchasing::EligeCapituloCoste = [](QWidget *parent, TDMGeneral &d, const QString &obra) {
        return !SeleccionaCosteObra(d, parent, obra, QStringLiteral("C"), false, true, QString()).isEmpty();
    };
    // The offers on chapters and items take their budget rows from the same dialog.
    purchasing::SeleccionaFilasPresupuesto = [](QWidget *parent, TDMGeneral &d, const QString &obra, const QString &presup) {
        return !SeleccionaCosteObra(d, parent, obra, QStringLiteral("P"), true, true, presup).isEmpty();
    };
    QObject::connect(&main, &QObject::destroyed, [] {
        core::servicios().costes = {};
        reports::ListadoCosteServicio() = nullptr;
        purchasing::EligeCapituloCoste = nullptr;
        purchasing::SeleccionaFilasPresupuesto = nullptr;
    });
}

} // namespace costs
