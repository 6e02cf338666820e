#include "reports/ui/ReportsUiWiring.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "core/ui/ReportMenus.h"
#include "core/Servicios.h"
#include "reports/TDMInformes.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmUsuariosPermisos.h"
#include "reports/ui/ImprimeAsunto.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/ShippedTemplates.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/MessageBox.h"
#include "widgets/WindowAccess.h"

#include <QAction>
#include <QFileDialog>

namespace reports {

void WireGeneral(TDMGeneral &dm)
{
    // A fresh database gets the shipped reports once its company rows can be read; every start
    // writes again a shipped template a failed write left empty.
    dm.afterOpen += [](TDMGeneral &g) {
        try {
            SiembraCatalogoInformes(g);
        } catch (const std::exception &e) {
            // The program runs without the shipped reports; the catalogue page can link them later.
            data::prompt().warn(QStringLiteral("No se ha podido preparar el catálogo de informes:\n")
                                + QString::fromUtf8(e.what()));
        }
    };
}

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    core::ServiciosInformes &servicios = core::servicios().informes;
    servicios.imprimeInforme = [](const QString &nombre, int tipo, int tag) { AcImprimirInformeExecute(nombre, tipo, tag); };
    servicios.imprimeInformeTipo = [](QWidget *parent, int tipo) { ::ImprimeInformeTipo(parent, tipo); };
    servicios.imprimeAsunto = [](QWidget *parent, int tipo, const QVariantHash &asunto) {
        reports::ImprimeAsunto(parent, tipo, asunto);
    };
    servicios.imprimePresupuestoObra = [](QWidget *parent, const QString &carpeta, const QString &numPresup,
                                          const QString &nombre) { ::ImprimePresupuestoObra(parent, carpeta, numPresup, nombre); };
    servicios.imprimeFichaObra = [](QWidget *parent, const QString &carpeta) { ::ImprimeFichaObra(parent, carpeta); };
    servicios.imprimeDocumentoAlmacen = [](QWidget *parent, int num, const QString &nombre, const QString &pista) {
        ImprimeDocumentoAlmacen(parent, num, nombre, pista);
    };
    servicios.imprimePersonal = [](QWidget *parent, int tipo, const QString &codigo) { ImprimePersonal(parent, tipo, codigo); };
    // The reindex commands let go of the reports module's tables around a rebuild.
    servicios.tablasInformes = [] { return DMInformes ? DMInformes->TableDatasets() : std::vector<data::Table *>(); };

    TDMGeneral *g = &dm;
    TFrmMain *m = &main;
    main.EnableCommand(QStringLiteral("GeneradorInformes"), [g, m] {
        if ((m->SoloAlmacen) || !PuedeImprimirInformes()) {
            MessageBox::Error(QStringLiteral("No tiene Permisos para diseñar informes."));
            return;
        }
        // The designer writes the report files: a right that lets nothing change shows none.
        if (!ExigeNivelComando(data::Operacion::Modificar))
            return;
        const QString file = QFileDialog::getOpenFileName(m, QStringLiteral("Abrir Informe"), g->CarpetaInformes,
                                                          QStringLiteral("Informes (*.frf)"));
        if (!file.isEmpty())
            DisenaInforme(file, m);
    });

    // The report entries the main window made from the catalogue: budgets here; the other
    // kinds wait for their launchers.
    for (QAction *a : main.ReportEntries()) {
        const int tipo = a->data().toInt();
        if (tipo != 0)
            continue;
        const QString nombre = a->text();
        main.EnableCommand(a->objectName(), [nombre] { AcImprimirInformeExecute(nombre, 0, 0); });
    }

    // The company window's catalogue page opens a template in the designer, under the same right.
    servicios.disenaInforme = [m](const QString &fichero) { DisenaInforme(fichero, m); };

    // The listings with a frame of their own: the chooser on the type docks it.
    struct Listado {
        const char *id;
        int tipo;
        const char *caption;
    };
    static const Listado kListados[] = {{"PosicionGlobal", 20, "Posició&n Global..."},
                                        {"ListadoVencimientos", 17, "&Vencimientos..."},
                                        {"ListadodeProveedores", 10, "Lista&do de Proveedores..."},
                                        {"ListadodeClientes", 11, "List&ado de Clientes..."},
                                        {"ExtractosdeCuentas", 16, "&Extractos de Cuentas..."},
                                        {"InformesDeCostes", 4, "&Partes de Obra..."},
                                        {"ListadosDeCostes", 7, "&Listados de Costes..."},
                                        {"ListadoControlMO", 5, "&Control de Mano de Obra..."},
                                        {"ListadosdePersonal", 12, "L&istados de Personal..."},
                                        {"ListadodeMateriales", 13, "Li&stado de Materiales..."},
                                        {"ListadosAlmacen", 15, "&Listados..."},
                                        // No catalogue row has this type: its chooser lists nothing.
                                        {"ListadodeMaquinaria", -1, "&Listado de Maquinaria..."}};
    for (const Listado &l : kListados) {
        const int tipo = l.tipo;
        const QString caption = QString::fromUtf8(l.caption);
        main.EnableCommand(QLatin1String(l.id), [m, tipo, caption] { MuestraSelectInformes(m, tipo, caption); });
    }

    main.EnableCommand(QStringLiteral("ToolButton13"), [m] { MuestraSelectInformes(m, 0, QString(), true); });
}

} // namespace reports
