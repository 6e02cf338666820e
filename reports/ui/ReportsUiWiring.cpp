#include "reports/ui/ReportsUiWiring.h"

#include "core/TDMGeneral.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmEmpresa.h"
#include "core/ui/TFrmMain.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/ShippedTemplates.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QFileDialog>

namespace reports {

void WireGeneral(TDMGeneral &dm)
{
    // A fresh database gets the shipped reports once its company rows can be read.
    dm.afterOpen += [](TDMGeneral &g) {
        try {
            SiembraCatalogoInformes(g);
        } catch (const std::exception &e) {
            // The program runs without the shipped reports; the catalogue page can link them later.
            qWarning("Informes: %s", e.what());
        }
    };
}

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    core::AcImprimirInforme = [](const QString &nombre, int tipo, int tag) { AcImprimirInformeExecute(nombre, tipo, tag); };
    core::ImprimeInformeTipo = [](QWidget *parent, int tipo) { ::ImprimeInformeTipo(parent, tipo); };
    core::ImprimePresupuestoObra = [](QWidget *parent, const QString &carpeta, const QString &numPresup,
                                      const QString &nombre) { ::ImprimePresupuestoObra(parent, carpeta, numPresup, nombre); };
    core::ImprimeFichaObra = [](QWidget *parent, const QString &carpeta) { ::ImprimeFichaObra(parent, carpeta); };

    TDMGeneral *g = &dm;
    TFrmMain *m = &main;
    main.EnableCommand(QStringLiteral("GeneradorInformes"), [g, m] {
        if ((m->SoloAlmacen) || !PuedeImprimirInformes()) {
            MessageBox::Error(QStringLiteral("No tiene Permisos para diseñar informes."));
            return;
        }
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
    TFrmEmpresa::DisenoInforme = [m](const QString &fichero) { DisenaInforme(fichero, m); };

    main.EnableCommand(QStringLiteral("ToolButton13"), [m] { MuestraSelectInformes(m, 0, QString(), true); });
}

} // namespace reports
