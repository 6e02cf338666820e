#pragma once
// Ties the purchasing windows to the main window once both exist: the supplier card.

class TDMGeneral;
class TFrmMain;

namespace purchasing {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

} // namespace purchasing
