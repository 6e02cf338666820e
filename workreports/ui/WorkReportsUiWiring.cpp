/*
 * Connects the main window's commands to the windows they open, and fills two shared sets of
 * callbacks: core::servicios().partes, for callers that know a report by its key or number, and
 * ventanasPersonalUi(), for the personnel windows to reach one another. The command handlers keep
 * a guarded pointer to the main window and do nothing once it has gone. Several callbacks position
 * the shared Partes dataset before opening a dialog on it. When the main window is destroyed, both
 * sets are reset.
 */
#include "workreports/ui/WorkReportsUiWiring.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/MaintenanceWindow.h"
#include "workreports/ui/ImprimeParte.h"
#include "workreports/ui/OperacionesPartesUi.h"
#include "workreports/ui/PersonalVentanas.h"
#include "workreports/ui/TFrmAnticipos.h"
#include "workreports/ui/TFrmCalendario.h"
#include "workreports/ui/TFrmCategoriaProfesional.h"
#include "workreports/ui/TFrmFichaParte.h"
#include "workreports/ui/TFrmFormacion.h"
#include "workreports/ui/TFrmPartes.h"
#include "workreports/ui/TFrmPersonal.h"
#include "workreports/ui/TFrmResumenParte.h"
#include "workreports/ReglasPartes.h"

#include <QApplication>
#include <QGroupBox>
#include <QPointer>

namespace workreports {

VentanasPersonalUi &ventanasPersonalUi()
{
    // Created on the first call and returned by reference, so what WireMainWindow assigns is what
    // later callers get.
    static VentanasPersonalUi v;
    return v;
}

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    // The QPointer turns null when the window is destroyed, hence the test of m in each handler.
    // The module pointer has no such guard: dm must outlive the last use of these callbacks.
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("Personal"), [m, g] {
        if (!m)
            return;
        // A worker is filed under a category: without any there is nothing to file him under.
        bool hay = false;
        // The flag is set only after the refresh has come through, and starts as false so that an
        // empty list leads to the warning.
        RunDataAction([&] {
            g->Profesiones->refresh();
            hay = !g->Profesiones->isEmpty();
        });
        if (!hay) {
            data::prompt().warn(QStringLiteral("No se han definido las categorias del personal\r\n                    Alta Cancelada"),
                                QStringLiteral("Aviso !"));
            return;
        }
        MuestraPersonal(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("PartesDeTrabajo"), [m, g] {
        if (m)
            MuestraEntradaPartes(m->MdiArea, *g);
    });
    // The windows of the warehouse, invoicing and cost control open, print and show the report
    // a row of theirs names.
    core::ServiciosVentanasPartes &partes = core::servicios().partes;
    partes.abreParte = [m, g](const QString &obra, const QString &presup, const QString &tipo, const QDate &fecha) {
        return m && AbreParte(m->MdiArea, *g, obra, presup, tipo, fecha);
    };
    partes.imprimeParte = [](QWidget *parent, int numPart, const QString &informe, bool imprimir) {
        // The ampersand marks a shortcut letter in a menu caption, so "&Parte" is looked up as
        // "Parte". The message below still shows the name as it was received.
        QString limpio = informe;
        limpio.remove(QLatin1Char('&'));
        const std::optional<reports::FilaCatalogo> fila = reports::BuscaInforme(limpio, 19);
        if (!fila) {
            QApplication::beep();
            data::prompt().inform(QStringLiteral("No Existe el Informe : ") + informe, data::caption::Informacion);
            return;
        }
        ImprimeParte(*fila, numPart, imprimir ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia, parent);
    };
    partes.verFichaParte = [g](QWidget *parent, int numPart) {
        data::Dataset &p = *g->Partes;
        bool hay = false;
        RunDataAction([&] {
            p.checkBrowseMode();
            // The card is given the module but no report number, so Partes must stand on the
            // report before the card is built. An unknown number ends without a message.
            hay = p.locate(QStringLiteral("NUMPART"), {numPart});
        });
        if (!hay)
            return;
        // Shown only: the invoicing of reports does not change the card.
        TFrmFichaParte ficha(*g, parent);
        ficha.DatosPanel->setEnabled(false);
        ficha.DatosObra->setEnabled(false);
        ficha.exec();
    };
    // The supplies window picks a supply line's report through the report summary.
    partes.resumenParte = [g](QWidget *parent, int numParte) -> std::optional<core::ClaveParte> {
        data::Dataset &p = *g->Partes;
        bool hay = false;
        RunDataAction([&] {
            p.checkBrowseMode();
            // Number 0 means no report: it skips the search and gets the same message as a number
            // that is not found.
            hay = numParte != 0 && p.locate(QStringLiteral("NUMPART"), {numParte});
        });
        if (!hay) {
            data::prompt().error(QStringLiteral("El parte de Trabajo no existe"), data::caption::ErrorDatos);
            return std::nullopt;
        }
        OrigenResumen o;
        data::Dataset *c = g->Configuracion;
        // The order of the tests matters: the field is read only from a configuration table that
        // exists, is open and has a row. Otherwise the value is false.
        const bool obraEntera = c && c->active() && !c->isEmpty() && c->fieldByName(QStringLiteral("ACCBASE")).asBoolean();
        // Without rules the project list stays empty and the selector is disabled below; a failed
        // read of the projects gives up before the summary opens.
        if (ReglasPartes *reglas = Reglas(*g))
            if (!RunDataAction([&] {
                    o.proyectos = reglas->ProyectosObra(p.fieldByName(QStringLiteral("NOBRA")).asString(), QStringLiteral(" D"), obraEntera);
                }))
                return std::nullopt;
        o.proyectoActivo = !o.proyectos.isEmpty();
        o.seleccion = true;
        const ResultadoResumen r = MuestraResumenParte(parent, *g, o);
        // A cancelled summary gives the caller the same empty result as a report that does not
        // exist.
        if (!r.aceptado)
            return std::nullopt;
        return core::ClaveParte{r.clave.obra, r.clave.presup, r.clave.tipo, r.clave.fecha};
    };
    main.EnableCommand(QStringLiteral("CategoriasProfesionales"), [m, g] {
        if (m)
            MuestraCategoriasProfesionales(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("Calendario"), [m, g] {
        if (m)
            MuestraCalendario(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("Anticipos"), [m, g] {
        if (m)
            MuestraAnticipos(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("SeguridadySalud1"), [m, g] {
        if (m)
            MuestraFormacion(m->MdiArea, *g);
    });

    WireOperacionesPartes(main, dm);

    VentanasPersonalUi &v = ventanasPersonalUi();
    v.anticipos = [m, g](QWidget *, const QString &codi) {
        if (m)
            MuestraAnticipos(m->MdiArea, *g, codi);
    };
    v.formacion = [m, g](QWidget *, const QString &codi) {
        if (m)
            MuestraFormacion(m->MdiArea, *g, codi);
    };
    v.ficha = [m, g](QWidget *, const QString &codi) {
        if (m)
            MuestraPersonal(m->MdiArea, *g, codi);
    };
    // Closing a worker's card closes the advances window fixed on that worker, no other.
    v.cierraAnticipos = [](const QString &codi) {
        // An empty code closes nothing, since it would otherwise match a window whose Trabajador()
        // is empty too.
        if (FrmAnticipos && !codi.isEmpty() && FrmAnticipos->Trabajador() == codi)
            widgets::CloseWindow(FrmAnticipos);
    };
    // The callbacks hold pointers to the window and the module, so they are dropped along with the
    // window.
    QObject::connect(&main, &QObject::destroyed, [] {
        ventanasPersonalUi() = {};
        core::servicios().partes = {};
    });
}

} // namespace workreports
