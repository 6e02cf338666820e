#pragma once
// The works' navigation the windows use: which works to open (the works explorer and the works
// search put themselves here), opening a works by its folder, and the navigator the commands
// work on. Windows include this, not the main window's wiring (MainWindowWiring.h), which
// includes the windows.

#include <QString>
#include <functional>

class TFrmDatos;

namespace works {

// Chooses the folder of the works to open; empty when the user cancels. The works explorer
// puts itself here; until then a list of the register's works whose folders exist.
extern std::function<QString()> EligeCarpetaObra;

// Runs the works search in opening mode; true when the user opened a works (or the one chosen
// was open already and came forward). The works search puts itself here; until then the
// chooser above, and the works opens with its works card.
extern std::function<bool()> BuscaObrasAbrir;

// Opens the works of folder `carpeta` as AcAbrir does (navigator, then its works card); when
// that works is open already its navigator comes forward instead and no second module of it
// is made. False when nothing was chosen.
bool AbreObraEnCarpeta(const QString &carpeta, int tag = 0);

// The window the explorer's drop-down chose for the works it returns (EligeCarpetaObra).
extern int TagEligeCarpeta;

// The navigator the main window's commands work on: the one opened last, else the active one.
TFrmDatos *NavegadorEnCurso();

} // namespace works
