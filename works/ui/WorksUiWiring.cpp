#include "works/ui/WorksUiWiring.h"

#include "works/ui/MainWindowWiring.h"

namespace works {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    EnlazaVentanaPrincipal(main, dm);
}

} // namespace works
