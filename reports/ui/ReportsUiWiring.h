#pragma once
// The reports subsystem's place in the program: a new database's catalogue gets the shipped
// templates; the main window's report entries, "Generador de Informes..." and the report-type
// button open the launcher, the designer and the chooser; every print drop-down
// (CargaMenuInformes) runs the launcher.

class TDMGeneral;
class TFrmMain;

namespace reports {

void WireGeneral(TDMGeneral &dm);
void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

} // namespace reports
