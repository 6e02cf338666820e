#pragma once
// Print drop-downs of the report catalogue (INFCONTROL.dbf). The entries run the reports
// subsystem's launcher (core::servicios().informes, core/Servicios.h); until it is wired
// (or in tests that leave it out) the entries do nothing.
//
//     SetPrintMenu(CargaMenuInformes(0, m_printMenu, 0));   // the budget window

#include <QString>
#include <functional>

class QMenu;
class QWidget;
class TMdiChild;

namespace core {

// The reports subsystem's chooser on one report type (core::servicios().informes), under the
// name the windows have always used.
extern std::function<void(QWidget *parent, int tipo)> &ImprimeInformeTipo;

} // namespace core

// Fills `menu` (a new one without owner when null) with one entry per catalogue row of report
// type `tipo` of the current company: caption NOMBRE, hint INFORME, the entry runs the report
// launcher with `tag`. Entries are disabled when the logged-in user may not print. Only appends:
// a caller that refills a menu clears it first. Returns the menu.
QMenu *CargaMenuInformes(int tipo, QMenu *menu, int tag = 9);
// The same entries for a window that prints its own subject rather than the works in use: each
// entry runs `ejecuta` with the report's caption (every "&" removed).
QMenu *CargaMenuInformes(int tipo, QMenu *menu, const std::function<void(const QString &nombre)> &ejecuta);
// The print drop-down of `ventana`, refilled with the catalogue's reports of type `tipo` (its
// own menu "ImprimirMenu", made once) and handed to the main window's print button.
void CargaMenuInformesVentana(TMdiChild &ventana, int tipo, int tag);
