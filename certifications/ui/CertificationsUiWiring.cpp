#include "certifications/ui/CertificationsUiWiring.h"

#include "certifications/ui/TFrmCertific.h"
#include "certifications/ui/TImpCertificFrame.h"
#include "core/ui/TFrmMain.h"
#include "works/ui/TFrmDatos.h"

#include <QAction>

namespace certifications {

void WireMainWindow(TFrmMain &main, TDMGeneral &)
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
}

} // namespace certifications
