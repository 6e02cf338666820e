#pragma once
// The rights of the logged-in user applied to the program's actions, and the classic menu as
// the rights see it.
//
// The main window calls AplicaPermisos when it is created and after every change of user. Every
// action whose rights key the user may not use is disabled on every surface that shows it
// (menus, tool bars, drop-downs) and its shortcut does nothing; ActionRegistry::Trigger asks the
// same rights again when the command runs.

#include "core/Rights.h"

#include <vector>

class ActionRegistry;
class QWidget;
namespace data {
class Connection;
class Dataset;
} // namespace data

// The classic menu of the main window (separators and hidden entries included, as the menu has
// them), with the captions of entries that show their action's caption filled in.
std::vector<core::RightsMenuItem> ClassicRightsMenu();

// Applies the rights of the current row of `usuarios` (the program's users dataset, refreshed
// first) to `registry`, with the print right of that user on the reports menu. With no user
// defined everything is allowed. When the rights cannot be read, every action that carries a
// right is closed and the error goes on to the caller.
core::RightsMap AplicaPermisos(ActionRegistry &registry, data::Dataset &usuarios, data::Connection &general);

// The level of the logged-in user on the right of the main window's command `actionId` (its
// classic entry): what a window that command opens lets him do (core::NivelPermite). Full
// access before any rights were applied and for commands no right closes.
int NivelComando(const QString &actionId);
// The main window goes: the rights it applied go with it.
void OlvidaPermisos();

// While a command of the main window runs: the windows it opens take its right, and what it
// writes is its own work (its right was asked before it ran). Commands that act on the active
// window (its record commands, the edit commands, the calculator) are not "own": what they
// write goes by that window's right.
class ComandoEnCurso {
public:
    ComandoEnCurso(const QString &actionId, bool propio);
    ~ComandoEnCurso();
    ComandoEnCurso(const ComandoEnCurso &) = delete;
    ComandoEnCurso &operator=(const ComandoEnCurso &) = delete;

private:
    QString m_previo;
    bool m_propioPrevio;
};
// The command running now (the innermost), empty when none.
QString ComandoActual();
// Whether the main-window command doing its own work now lets its user do `op` (its level,
// core::NivelPermite); otherwise a beep and data::SinPermisos(), and false. A command that
// writes after a question alone, with no window of its own to carry its right, asks this
// before the question. Outside such a command, the window holding `w` answers
// (widgets::Require).
bool ExigeNivelComando(data::Operacion op, const QWidget *w = nullptr);

// The write check of the program (data::setWriteCheck): a table file is not written on behalf
// of a window whose user may change nothing there (widgets::UserWindow), unless a command of
// the main window is doing its own work; the temporary folder is the program's own. Set once.
void InstalaControlEscrituras();
