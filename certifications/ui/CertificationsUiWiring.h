#pragma once
// Ties the certification windows to the main window once both exist: the certification window
// of a works ("&Confeccionar Certificación..." and the works navigator's "Certificaciones").

class TDMGeneral;
class TFrmMain;

namespace certifications {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm);

} // namespace certifications
