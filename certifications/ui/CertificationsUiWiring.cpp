#include "certifications/ui/CertificationsUiWiring.h"

#include "certifications/ui/TFrmCertific.h"
#include "core/ui/TFrmMain.h"
#include "works/ui/TFrmDatos.h"

namespace certifications {

void WireMainWindow(TFrmMain &main, TDMGeneral &)
{
    // The works navigator's commands follow the registration (works/ui/MainWindowWiring).
    RegistraVentanaCertificacion();
    QObject::connect(&main, &QObject::destroyed, [] { RegistraVentanaObra(2, {}); });
}

} // namespace certifications
