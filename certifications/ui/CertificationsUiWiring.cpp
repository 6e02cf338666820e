#include "certifications/ui/CertificationsUiWiring.h"

#include "certifications/ui/TFrmBorrarCertificacion.h"
#include "certifications/ui/TFrmCertific.h"
#include "certifications/ui/TImpCertificFrame.h"
#include "certifications/ui/TFrmEmiteCert.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Table.h"
#include "works/OpenWorks.h"
#include "works/WorksRegister.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/TFrmDatos.h"

#include <QAction>
#include <QPointer>

namespace certifications {

namespace {

// The works module the issue and deletion work on: the general module's current works when
// it is open, else the navigator in course. With no works open the works search comes
// first; null when the user opened none.
TDMObra *obraEnCurso(TDMGeneral &dm)
{
    if (works::ObrasAbiertas() == 0) {
        if (!works::BuscaObrasAbrir || !works::BuscaObrasAbrir() || works::ObrasAbiertas() == 0)
            return nullptr;
    }
    if (!dm.ObraActual.isEmpty() && dm.ObrasAux) {
        const QString ubicacion =
            dm.ObrasAux->lookup(QStringLiteral("NUMP"), {dm.ObraActual}, QStringLiteral("UBICACION")).toString().trimmed();
        if (!ubicacion.isEmpty())
            if (TDMObra *obra = works::BuscaDMObra(works::NombreModuloObra(ubicacion)))
                return obra;
    }
    TFrmDatos *nav = works::NavegadorEnCurso();
    return nav ? nav->DMObra() : nullptr;
}

} // namespace

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    // The works navigator's commands follow the registration (works/ui/MainWindowWiring).
    RegistraVentanaCertificacion();
    QObject::connect(&main, &QObject::destroyed, [] { RegistraVentanaObra(2, {}); });
    // The main menu's certification reports ask their options and print.
    for (QAction *a : main.ReportEntries()) {
        if (a->data().toInt() != 1)
            continue;
        const QString nombre = a->text();
        main.EnableCommand(a->objectName(), [nombre] { ImprimeCertificacionMenu(nombre); });
    }

    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("EmitirCertificacion"), [m, g] {
        if (!m)
            return;
        if (TDMObra *obra = obraEnCurso(*g))
            MuestraEmiteCert(m->MdiArea, *g, obra);
    });
    main.EnableCommand(QStringLiteral("BorrarCertificacionEmitida"), [m, g] {
        if (!m)
            return;
        if (TDMObra *obra = obraEnCurso(*g))
            MuestraBorrarCertificacion(*g, *obra, m);
    });
}

} // namespace certifications
