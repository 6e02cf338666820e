#pragma once
// Print drop-downs of the report catalogue (INFCONTROL.dbf) and the report services every
// window's print button reaches. The reports subsystem sets the services at start-up; until
// it does (or in tests that leave it out) they are empty and the entries do nothing.
//
//     SetPrintMenu(CargaMenuInformes(0, m_printMenu, 0));   // the budget window

#include <QString>
#include <functional>

class QMenu;
class QWidget;
class TMdiChild;

namespace core {

// The report launcher: runs the catalogue report of type `tipo` whose caption is `nombre`
// (every "&" removed) with path `tag` (0 budget options first, 1 certification, 9 plain).
extern std::function<void(const QString &nombre, int tipo, int tag)> AcImprimirInforme;
// The report chooser on one report type: lists the catalogue's rows of that type and
// previews or prints the chosen one for the works and budget in use.
extern std::function<void(QWidget *parent, int tipo)> ImprimeInformeTipo;
// The budgets window's print: the launcher runs budget report `nombre` (its caption in the
// catalogue; empty: the report chooser on budget reports asks for one) on budget `numPresup` of
// the works in folder `carpetaObra` (a name under the works root), whether that works is open or
// not.
extern std::function<void(QWidget *parent, const QString &carpetaObra, const QString &numPresup, const QString &nombre)>
    ImprimePresupuestoObra;
// The works search's print: the report chooser on works card reports, run on the works in
// folder `carpetaObra` (a name under the works root), whether that works is open or not.
extern std::function<void(QWidget *parent, const QString &carpetaObra)> ImprimeFichaObra;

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
