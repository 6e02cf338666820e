#pragma once
// The works subsystem's commands and windows in the main window (app/Subsystems.cpp).

class TDMGeneral;
class TFrmMain;

namespace works {

// The commands that open a works and its windows, the FIEBDC-3 import, the navigators' host
// (EnlazaVentanaPrincipal) and the works windows the navigator makes.
void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

// "Reorganizar...": asks, then repairs and renumbers every budget of the works in course and
// rebuilds the budget window's tree.
void ReorganizarObraEnCurso();

} // namespace works
