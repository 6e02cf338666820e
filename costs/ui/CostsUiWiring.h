#pragma once
// The cost control subsystem's windows in the main window: labour cost imputation and the
// works history.

class TDMGeneral;
class TFrmMain;

namespace costs {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

} // namespace costs
