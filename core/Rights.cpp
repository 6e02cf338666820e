/*
 * Works out what a user may do with the entries of a menu, from the user's rows in ACCESOS.dbf.
 * RightsEntries gives the menu's entries, in menu order, a key for use in memory and a text for
 * the table. UserRights holds the rows and finds an entry's level through these; RightsMap adds
 * the nesting, so that a closed entry closes what lies under it; RightsTree lets levels be changed
 * and saved. A missing row means full access: rows restrict, they do not grant.
 */
#include "core/Rights.h"

#include "core/PimbrelError.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"

#include <algorithm>
#include <set>

namespace core {

namespace {

const QString kAccesos = QStringLiteral("ACCESOS.dbf");

// The index starts with CODIGO, so a range of one value leaves just this user's rows. The caller
// owns the open table.
std::unique_ptr<data::Table> openRights(data::Connection &general, const QString &codigo)
{
    auto t = std::make_unique<data::Table>(general, kAccesos, QStringLiteral("Accesos"));
    t->setIndexFieldNames(QStringLiteral("CODIGO;MENU"));
    t->open();
    t->setRange({codigo});
    return t;
}

// A level outside 0 to AccesoTotal becomes AccesoTotal, not the nearest bound: -1 gives full
// access, not 0.
int clampLevel(int level)
{
    if (level < 0 || level > AccesoTotal)
        return AccesoTotal;
    return level;
}

} // namespace

// Gives the lowest level that allows an operation; with >= a higher level keeps what a lower one
// allows. An operation the switch does not list is refused.
bool NivelPermite(int nivel, data::Operacion op)
{
    using data::Operacion;
    switch (op) {
    case Operacion::Consultar:
    case Operacion::Imprimir:
        return nivel >= SoloLectura;
    case Operacion::Anadir:
    case Operacion::Modificar:
    case Operacion::Bloquear:
    case Operacion::Emitir:
    case Operacion::Convertir:
        return nivel >= Modificacion;
    case Operacion::Borrar:
    case Operacion::Desbloquear:
    case Operacion::Renumerar:
        return nivel >= AccesoTotal;
    }
    return false;
}

data::Acceso AccesoDeNivel(int nivel)
{
    return [nivel](data::Operacion op) { return NivelPermite(nivel, op); };
}

// Two captions that differ in ampersands alone share a key: "&Altas" and "Altas" both give
// "Altas". RightsMenuText keeps them apart, as ACCESOS.MENU does.
QString RightsKey(const QString &caption)
{
    QString s = caption;
    s.remove(QLatin1Char('&'));
    return s.trimmed();
}

QString RightsMenuText(const QString &caption)
{
    return caption.trimmed();
}

namespace {

const int kMenuWidth = 40;   // ACCESOS.MENU

bool carriesRight(const RightsMenuItem &item)
{
    const QString key = RightsKey(item.caption);
    return !key.isEmpty() && key != QLatin1String("-");
}

// The path of entry `i`: its `up` nearest ancestors and itself, each part made by `part`; a
// top-level entry's path is ">Caption".
QString pathOf(const std::vector<std::vector<size_t>> &ancestors, const std::vector<RightsMenuItem> &menu, size_t i,
               size_t up, const std::function<QString(const QString &)> &part)
{
    const std::vector<size_t> &a = ancestors[i];
    QStringList parts;
    // With two ancestors and `up` 1, the path holds the parent and the entry ("Clientes>Altas");
    // an `up` beyond the depth gives the whole path.
    const size_t from = a.size() > up ? a.size() - up : 0;
    if (a.empty())
        parts << QString();   // a top-level entry: ">Caption"
    for (size_t k = from; k < a.size(); ++k)
        parts << part(menu[a[k]].caption);
    parts << part(menu[i].caption);
    return parts.join(QLatin1Char('>'));
}

// Gives the members of each group (entries sharing `groupOf`) paths that tell them apart: the
// fewest ancestors that do. `first` keeps the group's plain name for its first member.
void pathsForGroups(const std::vector<RightsMenuItem> &menu, const std::vector<std::vector<size_t>> &ancestors,
                    const std::function<QString(const QString &)> &groupOf,
                    const std::function<QString(const QString &)> &part, bool first, size_t width,
                    std::vector<QString> &out)
{
    std::map<QString, std::vector<size_t>> groups;
    for (size_t i = 0; i < menu.size(); ++i)
        if (carriesRight(menu[i]))
            groups[groupOf(menu[i].caption)].push_back(i);
    for (const auto &[name, members] : groups) {
        for (size_t i : members)
            out[i] = groupOf(menu[i].caption);
        if (members.size() < 2)
            continue;
        const size_t start = first ? 1 : 0;
        // Adds one ancestor a turn until the group's paths all differ. `seen` starts with the
        // plain name, so no accepted path repeats the one the first member may keep. The eighth
        // turn is taken as it comes, and namesakes still equal there share a path.
        for (size_t up = 1; up <= 8; ++up) {
            std::set<QString> seen{out[members[0]]};
            bool distinct = true;
            std::vector<QString> paths(members.size());
            for (size_t m = start; m < members.size(); ++m) {
                QString p = pathOf(ancestors, menu, members[m], up, part);
                // Cut from the left, because the entry's own caption stands at the end: at width
                // 40, a path of 46 characters loses its first 6. Comparing after the cut tells the
                // texts apart as stored.
                if (width && size_t(p.size()) > width)
                    p = p.right(int(width));
                paths[m] = p;
                distinct = distinct && seen.insert(p).second;
            }
            if (first == false)
                distinct = distinct && std::set<QString>(paths.begin(), paths.end()).size() == paths.size();
            if (distinct || up == 8) {
                for (size_t m = start; m < members.size(); ++m)
                    out[members[m]] = paths[m];
                break;
            }
        }
    }
}

} // namespace

std::vector<RightsEntry> RightsEntries(const std::vector<RightsMenuItem> &menu)
{
    std::vector<std::vector<size_t>> ancestors(menu.size());
    std::vector<size_t> stack;
    for (size_t i = 0; i < menu.size(); ++i) {
        // Leaves on the stack the entries above this one: depths 0, 1, 1, 0 give the third entry
        // the first as ancestor and the fourth none. A negative depth counts as 0, a jump of
        // several levels as one.
        stack.resize(size_t(std::max(0, std::min(menu[i].depth, int(stack.size())))));
        ancestors[i] = stack;
        stack.push_back(i);
    }
    std::vector<QString> keys(menu.size()), stored(menu.size());
    // Keys: every namesake by its path; stored texts: the first entry of a caption keeps it.
    pathsForGroups(menu, ancestors, RightsKey, RightsKey, false, 0, keys);
    // With "Altas" under "Clientes" and then "Articulos", the keys are "Clientes>Altas" and
    // "Articulos>Altas", the stored texts "Altas" and "Articulos>Altas".
    pathsForGroups(menu, ancestors, RightsMenuText, RightsMenuText, true, kMenuWidth, stored);
    std::vector<RightsEntry> out(menu.size());
    std::set<QString> owned;
    for (size_t i = 0; i < menu.size(); ++i) {
        out[i].key = keys[i];
        out[i].stored = stored[i];
        out[i].captionKey = RightsKey(menu[i].caption);
        // One entry per caption key, the first, may take rows whose text no entry stores; LevelOf
        // relies on this.
        out[i].ownsOldRows = carriesRight(menu[i]) && owned.insert(out[i].captionKey).second;
    }
    return out;
}

// --- UserRights ------------------------------------------------------------------------------

UserRights UserRights::Load(data::Connection &general, const QString &codigo)
{
    UserRights r;
    auto t = openRights(general, codigo);
    for (t->first(); !t->eof(); t->next())
        r.addRow(t->fieldByName(QStringLiteral("MENU")).asString(),
                 t->fieldByName(QStringLiteral("PERMISO")).asInteger(),
                 t->fieldByName(QStringLiteral("ACCESO")).asBoolean());
    return r;
}

// Takes the records as they stand, without a filter by user, so the dataset must hold one user's
// rows. An inactive one gives no rows, hence full access.
UserRights UserRights::FromRows(data::Dataset &accesos)
{
    UserRights r;
    if (!accesos.active())
        return r;
    data::Field &menu = accesos.fieldByName(QStringLiteral("MENU"));
    data::Field &permiso = accesos.fieldByName(QStringLiteral("PERMISO"));
    data::Field &acceso = accesos.fieldByName(QStringLiteral("ACCESO"));
    const int n = accesos.recordCount();
    for (int i = 0; i < n; ++i)
        accesos.withRowAt(i, [&] { r.addRow(menu.asString(), permiso.asInteger(), acceso.asBoolean()); });
    return r;
}

void UserRights::keepStricter(std::optional<Row> &into, const Row &row)
{
    // On equal levels the row already kept stays. A stricter row takes over, but a false acceso
    // already kept remains false; when `into` is empty, value_or falls back on the row itself.
    if (!into || row.level() < into->level())
        into = Row{row.level(), row.acceso && into.value_or(row).acceso};
}

void UserRights::addRow(const QString &menu, int permiso, bool acceso)
{
    const QString text = RightsMenuText(menu);
    Row row{permiso, acceso};
    auto it = m_rows.find(text);
    if (it == m_rows.end()) {
        m_rows.emplace(text, row);
        return;
    }
    // Two rows of one entry that disagree: the most restrictive counts.
    std::optional<Row> kept = it->second;
    keepStricter(kept, row);
    it->second = *kept;
}

// The exact text wins. Failing that, rows are matched by key and the strictest counts, so "Altas"
// still finds a row stored as "&Altas".
int UserRights::Level(const QString &captionOrKey) const
{
    if (auto it = m_rows.find(RightsMenuText(captionOrKey)); it != m_rows.end())
        return it->second.level();
    std::optional<Row> found;
    const QString key = RightsKey(captionOrKey);
    for (const auto &[text, row] : m_rows)
        if (RightsKey(text) == key)
            keepStricter(found, row);
    return found ? found->level() : int(AccesoTotal);
}

bool UserRights::Enabled(const QString &captionOrKey) const
{
    return Level(captionOrKey) != SinAcceso;
}

// Reads the entry's own stored text first. A row under another spelling, such as "&Altas" for an
// entry now stored as "Altas", goes to the entry with ownsOldRows; its namesakes get AccesoTotal.
// `entries` must be the whole menu's, because a row counts as unclaimed when none of them stores
// its text.
int UserRights::LevelOf(const std::vector<RightsEntry> &entries, size_t entry) const
{
    if (entry >= entries.size())
        return AccesoTotal;
    const RightsEntry &e = entries[entry];
    if (auto it = m_rows.find(e.stored); it != m_rows.end())
        return it->second.level();
    if (!e.ownsOldRows)
        return AccesoTotal;
    // Rows of a caption no entry stores: the first entry of their key's.
    std::optional<Row> found;
    for (const auto &[text, row] : m_rows) {
        if (RightsKey(text) != e.captionKey)
            continue;
        const bool someonesOwn =
            std::any_of(entries.begin(), entries.end(), [&t = text](const RightsEntry &x) { return x.stored == t; });
        if (!someonesOwn)
            keepStricter(found, row);
    }
    return found ? found->level() : int(AccesoTotal);
}

// --- RightsMap -------------------------------------------------------------------------------

RightsMap::RightsMap(const std::vector<RightsMenuItem> &menu, const UserRights &rights, bool aplicaImprimir,
                     bool imprimir, const QString &informesCaption)
    : m_rights(rights)
{
    m_enabled.resize(menu.size());
    const std::vector<RightsEntry> entries = RightsEntries(menu);
    // Reachability along the path from the top: an entry is reachable when it and every
    // entry above it are enabled and visible.
    std::vector<bool> pathOpen;   // by depth
    const QString informesKey = RightsKey(informesCaption);
    for (size_t i = 0; i < menu.size(); ++i) {
        const RightsMenuItem &item = menu[i];
        int level = rights.LevelOf(entries, i);
        bool enabled = level != SinAcceso;
        // When it applies, the print permission overrides the rows for this top-level entry:
        // granted, it raises SinAcceso to SoloLectura and leaves higher levels alone; refused, it
        // closes the entry and what lies under it.
        if (item.depth == 0 && aplicaImprimir && RightsKey(item.caption) == informesKey) {
            enabled = imprimir;
            level = imprimir ? std::max(level, int(SoloLectura)) : int(SinAcceso);
        }
        m_enabled[i] = enabled;
        const size_t depth = size_t(std::max(0, item.depth));
        // Drops the flags of this depth and deeper, so those of the entries above remain: at depth
        // 2, flags open and closed make `above` false. A depth the menu jumped over is filled with
        // false and counts as closed.
        pathOpen.resize(depth);
        const bool above = std::all_of(pathOpen.begin(), pathOpen.end(), [](bool b) { return b; });
        const bool open = above && enabled && item.visible;
        pathOpen.push_back(open);
        const QString &key = entries[i].key;
        if (key.isEmpty() || key == QLatin1String("-"))
            continue;
        bool &reach = m_reachable.try_emplace(key, false).first->second;
        reach = reach || open;
        m_levels[key] = level;
    }
}

// A key of the menu answers by reachability, so an enabled entry under a closed parent is refused.
// Other texts, such as the plain caption of namesakes that are filed by path, fall back on the
// user's rows.
bool RightsMap::Allowed(const QString &rightsKey) const
{
    const QString key = RightsKey(rightsKey);
    if (key.isEmpty())
        return true;
    auto it = m_reachable.find(key);
    if (it != m_reachable.end())
        return it->second;
    return m_rights.Enabled(key);
}

int RightsMap::Level(const QString &rightsKey) const
{
    if (!Allowed(rightsKey))
        return SinAcceso;
    const QString key = RightsKey(rightsKey);
    if (key.isEmpty())
        return AccesoTotal;
    auto it = m_levels.find(key);
    // An allowed key gets at least SoloLectura, so the answer agrees with Allowed even when
    // entries sharing a key have different levels.
    return std::max(int(SoloLectura), it != m_levels.end() ? it->second : m_rights.Level(key));
}

// --- RightsTree ------------------------------------------------------------------------------

RightsTree::RightsTree(const std::vector<RightsMenuItem> &menu, const UserRights &rights)
{
    const std::vector<RightsEntry> entries = RightsEntries(menu);
    std::vector<int> parentAt;   // node index by depth along the current path
    int skipBelow = -1;          // depth of a skipped entry whose sub-entries are skipped too
    for (size_t i = 0; i < menu.size(); ++i) {
        const RightsMenuItem &item = menu[i];
        if (skipBelow >= 0 && item.depth > skipBelow)
            continue;
        skipBelow = -1;
        if (item.caption.trimmed() == QLatin1String("-") || !item.visible || RightsKey(item.caption).isEmpty()) {
            // Sub-entries go with their parent: after a skip at depth 1, entries are passed over
            // until one at depth 1 or less.
            skipBelow = item.depth;
            continue;
        }
        Node n;
        n.menu = entries[i].stored;
        n.key = entries[i].key;
        n.text = RightsKey(item.caption);
        n.depth = item.depth;
        parentAt.resize(size_t(std::max(0, item.depth)));
        n.parent = item.depth > 0 && !parentAt.empty() ? parentAt.back() : -1;
        m_nodes.push_back(n);
        parentAt.push_back(int(m_nodes.size()) - 1);
        // Nodes sharing a key share one level, the first one's. `i` is the place in the menu, not
        // the node's index; the two differ once an entry has been skipped.
        m_levels.try_emplace(n.key, rights.LevelOf(entries, i));
    }
}

int RightsTree::Level(int node) const
{
    if (node < 0 || size_t(node) >= m_nodes.size())
        return AccesoTotal;
    auto it = m_levels.find(m_nodes[size_t(node)].key);
    return it == m_levels.end() ? int(AccesoTotal) : it->second;
}

void RightsTree::SetLevel(int node, int level)
{
    if (node < 0 || size_t(node) >= m_nodes.size())
        return;
    level = clampLevel(level);
    m_modified = true;
    // The node and every node under it (they follow it in menu order with a greater depth).
    const int depth = m_nodes[size_t(node)].depth;
    m_levels[m_nodes[size_t(node)].key] = level;
    for (size_t i = size_t(node) + 1; i < m_nodes.size() && m_nodes[i].depth > depth; ++i)
        m_levels[m_nodes[i].key] = level;
    const int parent = m_nodes[size_t(node)].parent;
    // RightsMap needs the whole path open, so full access under a closed parent would have no
    // effect. The direct parent is opened for reading; entries higher up keep their levels.
    if (level == AccesoTotal && parent >= 0 && Level(parent) == SinAcceso)
        m_levels[m_nodes[size_t(parent)].key] = SoloLectura;
}

// Makes the user's rows match the tree: reuses the row with the same text, appends missing ones,
// then deletes the rest. AccesoTotal gets a row too. A journal of the steps is undone backwards
// when an exception stops the work; if that also fails, the error raised gives both reasons.
void RightsTree::Save(data::Connection &general, const QString &codigo) const
{
    // The rows wanted: one per stored caption, in tree order.
    std::vector<std::pair<QString, int>> wanted;
    std::set<QString> seen;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (seen.insert(m_nodes[i].menu).second)
            wanted.emplace_back(m_nodes[i].menu, Level(int(i)));

    auto t = openRights(general, codigo);
    data::Field &fCodigo = t->fieldByName(QStringLiteral("CODIGO"));
    data::Field &fMenu = t->fieldByName(QStringLiteral("MENU"));
    data::Field &fPermiso = t->fieldByName(QStringLiteral("PERMISO"));
    data::Field &fAcceso = t->fieldByName(QStringLiteral("ACCESO"));

    struct Existing {
        uint32_t recno;
        QString menu;
        QVariant permiso, acceso;
    };
    // Copied before the first write, since writing moves the cursor and undoing needs the old
    // values.
    std::vector<Existing> existing;
    for (t->first(); !t->eof(); t->next())
        existing.push_back({t->recNo(), fMenu.asString(), fPermiso.value(), fAcceso.value()});

    // What was done, to undo it when a later step fails.
    enum class Op { Edited, Appended, Deleted };
    struct Step {
        Op op;
        uint32_t recno;
        QVariant permiso, acceso;
    };
    std::vector<Step> journal;

    auto progress = data::prompt().beginProgress(QStringLiteral("Guardando permisos"),
                                                 std::max(0, int(m_nodes.size()) - 1));
    try {
        std::set<uint32_t> kept;
        for (const auto &[menu, level] : wanted) {
            progress->checkCancelled();
            const Existing *row = nullptr;
            for (const Existing &e : existing)
                if (e.menu == menu && !kept.count(e.recno)) {
                    row = &e;
                    break;
                }
            if (row) {
                kept.insert(row->recno);
                t->gotoBookmark(row->recno);
                t->edit();
                // Noted before the post: if the post fails, undoing just writes the old values
                // again.
                journal.push_back({Op::Edited, row->recno, row->permiso, row->acceso});
            } else {
                t->append();
                fCodigo.setAsString(codigo);
                fMenu.setAsString(menu);
            }
            fAcceso.setAsBoolean(level != SinAcceso);
            fPermiso.setAsInteger(level);
            t->post();
            // The record number is read once the post has succeeded; a failed append is dropped by
            // the cancel instead.
            if (!row)
                journal.push_back({Op::Appended, t->recNo(), {}, {}});
            progress->step();
        }
        // Rows of captions the tree no longer has, and second rows of one caption.
        for (const Existing &e : existing) {
            if (kept.count(e.recno))
                continue;
            progress->checkCancelled();
            t->gotoBookmark(e.recno);
            t->deleteRecord();
            journal.push_back({Op::Deleted, e.recno, {}, {}});
        }
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        // A pending edit is given up first, because undoing moves the cursor and starts edits of
        // its own.
        if (t->editing())
            t->cancel();
        try {
            for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
                switch (it->op) {
                case Op::Edited:
                    t->gotoBookmark(it->recno);
                    t->edit();
                    fPermiso.setValue(it->permiso);
                    fAcceso.setValue(it->acceso);
                    t->post();
                    break;
                case Op::Appended:
                    t->gotoBookmark(it->recno);
                    t->deleteRecord();
                    break;
                case Op::Deleted:
                    // Deleting a DBF record just marks it, so it can be recalled by its number;
                    // the refresh follows for the open table.
                    general.recall(kAccesos, it->recno);
                    t->refresh();
                    break;
                }
            }
        } catch (const std::exception &undo) {
            throw core::Error(QStringLiteral("No se han podido guardar los permisos del usuario %1 (%2), "
                                             "y los permisos anteriores no se han podido restaurar: %3")
                                  .arg(codigo, reason, QString::fromUtf8(undo.what())));
        }
        // Passes on the first exception with its own type, once the old rows are back.
        throw;
    }
}

// With the rows gone the user has full access to the menu, since a missing row restricts nothing.
void DeleteUserRights(data::Connection &general, const QString &codigo)
{
    auto t = openRights(general, codigo);
    auto progress = data::prompt().beginProgress(QStringLiteral("Inicializando permisos"), t->recordCount());
    data::deleteRows(*t, [&](data::Dataset &) { progress->step(); });
}

} // namespace core
