#pragma once
// Ties the personnel windows to the main window once both exist: the worker card, and the
// windows reached from it.

class TDMGeneral;
class TFrmMain;

namespace workreports {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

} // namespace workreports
