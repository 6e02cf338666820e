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
