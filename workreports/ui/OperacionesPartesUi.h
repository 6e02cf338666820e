#pragma once
// The main-window commands that act on many work reports: the bulk deletion, the recalculation
// of one works or of every works, the relation of reports, the labour rates, the re-pricing,
// the transfer between works and the monthly labour control.

class TFrmMain;
class TDMGeneral;

namespace workreports {

void WireOperacionesPartes(TFrmMain &main, TDMGeneral &dm);

} // namespace workreports
