#pragma once
// Ties the works subsystem to the main window once both exist: the navigators' host over
// TFrmMain, the commands that open a works and its windows (AcAbrir, AcCreaPantalla, AcVerDM,
// "&Abrir Obra...", "&Ficha de la Obra...", "&Confeccionar Presupuesto...",
// "&Confeccionar Certificación...") and the works in course the reindex commands free and
// take back. The core cannot reach a works itself; the program calls this after creating the
// main window. What the windows use of the navigation lives in WorksNavigation.h.

#include "works/ui/WorksNavigation.h"

class TDMGeneral;
class TFrmMain;

namespace works {

void EnlazaVentanaPrincipal(TFrmMain &main, TDMGeneral &dm);

} // namespace works
