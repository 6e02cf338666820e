#pragma once
// Ties the online update to the main program: the menu command "Actualización On Line..."
// opens TFrmActualiza; when the user chose to install, the main window is closed in order
// (pending edits asked, windows and tables closed) and the program's entry starts the
// checked installer once everything is gone.

class TFrmMain;
class TDMGeneral;

namespace updater {

void EnlazaVentanaPrincipal(TFrmMain &main, TDMGeneral &dm);

// For the program's entry, after its loop ended and its data modules were freed: starts
// the installer the user chose, if any, telling the user when its checks refused it.
void ArrancaInstalacionAlSalir();

} // namespace updater
