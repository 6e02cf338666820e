#pragma once
// The main window's command catalogue as data: the visible menu bar (entries with the
// action behind each and its shortcut) and the classic menu tree, which is never shown
// but whose trimmed captions are the keys of the users' rights (ACCESOS.dbf) and the
// nodes of the users window's rights tree.

#include <QString>
#include <vector>

struct MenuBarEntry {
    int depth;             // 0 = top-level menu
    const char *caption;   // with its "&" accelerator
    const char *action;    // action name; empty for a submenu or an entry filled at run time
    const char *shortcut;  // "Ctrl+N", "F4", or empty
};

enum class MenuState { Enabled, Disabled, Hidden };

struct ClassicMenuEntry {
    int depth;
    const char *name;      // component name, e.g. "Empresa1"
    const char *caption;   // empty when the entry takes its action's caption
    const char *handler;   // handler name, "@Action" for an action, or empty
    const char *shortcut;
    int tag;
    MenuState state;
};

struct ActionRightsEntry {
    const char *action;        // action of the menu bar
    const char *classicEntry;  // component name of the classic entry that carries its right
};

const std::vector<MenuBarEntry> &MainMenuBarEntries();
const std::vector<ClassicMenuEntry> &ClassicMenuEntries();

// The caption an entry shows, without "&" and trimmed: the key of its right.
QString RightsKeyOf(const QString &caption);

// The rights key of a menu-bar action: the key of the classic entry that carries its right (its
// caption without "&", or its path when other entries share that caption, core::RightsEntry);
// empty for commands that no right closes.
QString RightsKeyForAction(const QString &action);
