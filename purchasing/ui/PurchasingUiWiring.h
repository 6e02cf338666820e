#pragma once
// Ties the purchasing windows to the main window once both exist: the supplier card, the
// material and family windows, and the material search and card other windows open.

class TDMGeneral;
class TFrmMain;

namespace purchasing {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

} // namespace purchasing
