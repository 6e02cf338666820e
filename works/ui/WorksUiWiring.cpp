/*
 * Connects the main window's commands to the works' windows and dialogs. Each command that shows
 * something holds the window through a QPointer and the general module through a plain pointer, so
 * that module has to outlive the commands. Commands that need an open works offer the works search
 * first and give up quietly when there is still none. The reorganisation takes its works from the
 * navigator in course instead of the register's current row, and rebuilds the budget window when
 * that shows the same works.
 */
#include "works/ui/WorksUiWiring.h"

#include "core/PimbrelFiles.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmUsuariosPermisos.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "widgets/HourglassGuard.h"
#include "works/ReorganizaPresupuestos.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/OpenWorks.h"
#include "works/ui/TFrmAjustaPresup.h"
#include "works/ui/TFrmBasePrecios.h"
#include "works/ui/budget/TFrmCapitulosPartidas.h"
#include "works/ui/budget/TFrmListaConceptos.h"
#include "works/ui/budget/PresupBasePrecios.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/WorksRegister.h"
#include "works/ui/TFrmRecalculaPresup.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QCoreApplication>
#include <QPointer>

namespace works {

namespace {

// The module of the works that is current in the register; null (said) when it is not open.
TDMObra *moduloObraActual(TDMGeneral &dm)
{
    data::Dataset &obras = *dm.Obras;
    // The register's cursor is shared through the general module, so the guard is here to undo the
    // locate on each way out, the early return included.
    data::CursorGuard keep(obras);
    if (!obras.locate(QStringLiteral("NUMP"), {dm.ObraActual})) {
        data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos,
                               QStringLiteral("La obra ") + dm.ObraActual + QStringLiteral(" No existe"), data::Buttons::Ok);
        return nullptr;
    }
    // Open modules are looked up by a name made from the works' folder, not by its number.
    TDMObra *obra = BuscaDMObra(NombreModuloObra(obras.fieldByName(QStringLiteral("UBICACION")).asString().trimmed()));
    if (!obra)
        data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos,
                               QStringLiteral("La obra ") + dm.ObraActual + QStringLiteral(" no está abierta"), data::Buttons::Ok);
    return obra;
}

} // namespace

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    EnlazaVentanaPrincipal(main, dm);
    RegistraVentanaPresupuesto();
    EnlazaPresupuestoBasePrecios(&dm);
    // The price base link holds a pointer to the general module; it is cleared with the main
    // window so that nothing reaches the module through it afterwards.
    QObject::connect(&main, &QObject::destroyed, [] { EnlazaPresupuestoBasePrecios(nullptr); });
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("RecalcularPto"), [m, g] {
        if (!m)
            return;
        TFrmRecalculaPresup dlg(*g, m);
        dlg.exec();
    });
    main.EnableCommand(QStringLiteral("Reorganizar"), [] { ReorganizarObraEnCurso(); });
    main.EnableCommand(QStringLiteral("Ajustar"), [m, g] {
        if (!m)
            return;
        TFrmAjustaPresup dlg(*g, m);
        dlg.exec();
    });
    // The outline of the current works: the works search first when none is open.
    main.EnableCommand(QStringLiteral("EsquemadePresupuestos"), [m, g] {
        if (!m)
            return;
        // The search is an empty std::function until the works search installs itself, and calling
        // it empty would throw. Its answer is not used: the count of open works is asked again
        // below, which also covers a cancelled search.
        if (ObrasAbiertas() == 0 && BuscaObrasAbrir)
            BuscaObrasAbrir();
        if (ObrasAbiertas() == 0)
            return;
        MuestraEsquemaPresupuesto(m->MdiArea, *g);
    });
    // The price base and its chapters.
    main.EnableCommand(QStringLiteral("Capitulos"), [m, g] {
        if (m)
            MuestraCapitulosBase(m->MdiArea, *g, false);
    });
    main.EnableCommand(QStringLiteral("Partidas"), [m, g] {
        if (!m)
            return;
        TFrmBasePrecios *w = MuestraBasePrecios(m->MdiArea, *g);
        w->CargaCapitulos();
    });
    main.EnableCommand(QStringLiteral("RelacionPorConceptos"), [m, g] {
        if (!m)
            return;
        if (ObrasAbiertas() == 0 && BuscaObrasAbrir)
            BuscaObrasAbrir();
        if (ObrasAbiertas() == 0)
            return;
        // Some works being open does not mean the register's current one is; in that case
        // moduloObraActual has told the user and no window is made.
        if (TDMObra *obra = moduloObraActual(*g))
            MuestraListaConceptos(m->MdiArea, *g, *obra);
    });
}

void ReorganizarObraEnCurso()
{
    TFrmDatos *nav = NavegadorEnCurso();
    TDMObra *obra = nav ? nav->DMObra() : nullptr;
    if (!obra) {
        data::prompt().inform(QStringLiteral("No hay ninguna obra abierta."));
        return;
    }
    // It rewrites the budget's order: asked before the question.
    if (!ExigeNivelComando(data::Operacion::Modificar))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder a la reordenación del presupuesto ? ")))
        return;
    HourglassGuard hourglass;
    QString aviso;
    // An abort ends the work without a message, while other exceptions are shown. In both cases
    // the code goes on to the budget window's refresh, and aviso is still empty, so no warning
    // follows.
    try {
        aviso = AvisoPresupuestosOmitidos(
            ReorganizaPresupuestos(*obra, core::FileVersionText(QCoreApplication::applicationFilePath(), 1)));
    } catch (const data::AbortError &) {
    } catch (const std::exception &e) {
        hourglass.Release();
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
    }
    if (FrmPresup && FrmPresup->DMObra() == obra)
        FrmPresup->ActBtnPnlClick();
    if (!aviso.isEmpty()) {
        // The wait cursor is let go before the message, which waits for the user.
        hourglass.Release();
        data::prompt().warn(aviso);
    }
}

} // namespace works
