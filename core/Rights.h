#pragma once
// Rights of the users on the entries of the main window's classic menu (ACCESOS.dbf).
//
// The file keeps one row per user and menu caption (trimmed, with its "&"): CODIGO, MENU,
// PERMISO (0 no access, 1 read only, 2 modify, 3 full access) and ACCESO (PERMISO is not 0).
// An entry without a row for the user has full access, so a user without rows may do
// everything.
//
// A right belongs to the entry it was set on. Entries are known by their rights key, the
// caption without "&" and blanks; entries whose captions give the same key (namesakes, such as
// "Clientes..." under "Mantenimientos" and under "Gestión de Cuentas") are known by their path
// instead ("Gestión de Cuentas>Clientes..."). A row is stored under the entry's caption; the
// second and later entries of one caption store their path (within the field's 40
// characters), so that namesakes never share a row. A row stored under a caption no entry has
// exactly (written by an older version, another "&") belongs to the first entry of its key in
// menu order, the one it was first shown under. Differing rows for one entry: the most
// restrictive counts.
//
// An entry is reachable when it and every entry above it in the classic menu are enabled; the
// program's actions follow reachability, so a command under a closed menu stays closed even
// though its own right is kept.

#include "data/Access.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace data {
class Connection;
class Dataset;
} // namespace data

namespace core {

enum NivelPermiso : int { SinAcceso = 0, SoloLectura = 1, Modificacion = 2, AccesoTotal = 3 };

// What each level lets a user do in the windows the right guards; every window asks this.
//  - Sin Acceso: nothing (the window does not open).
//  - Solo Lectura: look, search, list and print.
//  - Acceso Modificación: also add and change, lock, issue and convert; not delete, unlock
//    or renumber.
//  - Acceso Total: everything.
bool NivelPermite(int nivel, data::Operacion op);
// The same answer as a window carries it.
data::Acceso AccesoDeNivel(int nivel);

// One entry of the classic menu as the rights see it, in menu order.
struct RightsMenuItem {
    int depth = 0;
    QString caption;       // as the entry shows it, with its "&"
    bool visible = true;   // invisible entries (and their sub-entries) carry no right
};

// The caption without "&" and surrounding blanks.
QString RightsKey(const QString &caption);

// How each entry of a classic menu is known to the rights (see above), in menu order.
struct RightsEntry {
    QString key;          // unique among the menu's entries
    QString stored;       // the MENU text of its row
    QString captionKey;   // RightsKey of its caption
    bool ownsOldRows = false;   // first entry of its caption key: takes rows of a caption no entry has
};
std::vector<RightsEntry> RightsEntries(const std::vector<RightsMenuItem> &menu);
// The caption as the file stores it: surrounding blanks removed, "&" kept.
QString RightsMenuText(const QString &caption);

// The stored rights of one user.
class UserRights {
public:
    UserRights() = default;
    // Every row of `codigo` in ACCESOS.dbf of `general` (read through a cursor of its own).
    static UserRights Load(data::Connection &general, const QString &codigo);
    // The rows of a dataset's view (the general Accesos, a detail of the current user).
    static UserRights FromRows(data::Dataset &accesos);

    // Adds one row as read from the file.
    void addRow(const QString &menu, int permiso, bool acceso);
    bool empty() const { return m_rows.empty(); }
    // The level of a row found by its stored text, else by the key of a caption (the most
    // restrictive of the rows of that key): ACCESO false is 0, else PERMISO; no row is 3.
    int Level(const QString &captionOrKey) const;
    // ACCESO of that row; no row is enabled.
    bool Enabled(const QString &captionOrKey) const;
    // The level of entry `entry` of a menu whose entries are `entries` (its own row, or an old
    // row it owns); 3 without one.
    int LevelOf(const std::vector<RightsEntry> &entries, size_t entry) const;

private:
    struct Row {
        int permiso = AccesoTotal;
        bool acceso = true;
        int level() const { return acceso ? permiso : 0; }
    };
    static void keepStricter(std::optional<Row> &into, const Row &row);
    std::map<QString, Row> m_rows;   // by stored text (trimmed, "&" kept)
};

// The classic menu with one user's rights applied: which entries are enabled and which rights
// keys may be used. Built when the rights are applied; asked by every surface of an action.
class RightsMap {
public:
    RightsMap() = default;
    // `imprimir`: the print right (LIMPRIMIR) of the user, which opens or closes the reports
    // menu `informesCaption`; ignored when `aplicaImprimir` is false (no users yet).
    RightsMap(const std::vector<RightsMenuItem> &menu, const UserRights &rights, bool aplicaImprimir,
              bool imprimir, const QString &informesCaption = QStringLiteral("&Informes"));

    // The entry at `index` of the menu is enabled (its own right; the reports menu also by the
    // print right).
    bool EntryEnabled(size_t index) const { return index < m_enabled.size() && m_enabled[index]; }
    // A rights key may be used: some entry with that key is reachable. A key that names no
    // entry of the menu goes by its row alone.
    bool Allowed(const QString &rightsKey) const;
    // The level of a rights key as the windows it guards use it: 0 when the key cannot be
    // used, else the level of its row (no row: full access).
    int Level(const QString &rightsKey) const;

private:
    std::vector<bool> m_enabled;
    std::map<QString, bool> m_reachable;   // by rights key
    std::map<QString, int> m_levels;       // by rights key
    UserRights m_rights;
};

// The rights tree of the users window: the visible entries of the classic menu (skipping
// separators and invisible entries with everything under them) with one level per rights key.
class RightsTree {
public:
    struct Node {
        QString text;      // caption without "&"
        QString menu;      // the caption as the file stores it
        QString key;
        int parent = -1;   // index of the parent node; -1 at the top
        int depth = 0;
    };

    RightsTree() = default;
    RightsTree(const std::vector<RightsMenuItem> &menu, const UserRights &rights);

    const std::vector<Node> &Nodes() const { return m_nodes; }
    int Level(int node) const;
    // Gives `node` and every node under it `level` (-1 means full access). Nodes that share a
    // key share the level. When full access is given under a parent without access, the parent
    // becomes read only.
    void SetLevel(int node, int level);
    bool Modified() const { return m_modified; }

    // Writes the tree as the rights of `codigo`: every node gets its row. All or nothing: when a
    // write fails or the user cancels the progress, the rows of `codigo` are put back as they
    // were and the error goes on to the caller.
    void Save(data::Connection &general, const QString &codigo) const;

private:
    std::vector<Node> m_nodes;
    std::map<QString, int> m_levels;   // by rights key
    bool m_modified = false;
};

// Deletes every rights row of `codigo` (the user then has full access everywhere).
void DeleteUserRights(data::Connection &general, const QString &codigo);

} // namespace core
