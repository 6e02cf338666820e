#include "core/Rights.h"

#include "core/PimbrelError.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"

#include <set>

namespace core {

namespace {

const QString kAccesos = QStringLiteral("ACCESOS.dbf");

std::unique_ptr<data::Table> openRights(data::Connection &general, const QString &codigo)
{
    auto t = std::make_unique<data::Table>(general, kAccesos, QStringLiteral("Accesos"));
    t->setIndexFieldNames(QStringLiteral("CODIGO;MENU"));
    t->open();
    t->setRange({codigo});
    return t;
}

int clampLevel(int level)
{
    if (level < 0 || level > AccesoTotal)
        return AccesoTotal;
    return level;
}

} // namespace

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

void UserRights::addRow(const QString &menu, int permiso, bool acceso)
{
    const QString key = RightsKey(menu);
    Row row{permiso, acceso};
    auto it = m_rows.find(key);
    if (it == m_rows.end()) {
        m_rows.emplace(key, row);
        return;
    }
    // Rows of one key that disagree: the most restrictive counts.
    const auto levelOf = [](const Row &x) { return x.acceso ? x.permiso : int(SinAcceso); };
    if (!row.acceso || levelOf(row) < levelOf(it->second))
        it->second = Row{std::min(levelOf(row), levelOf(it->second)), it->second.acceso && row.acceso};
}

int UserRights::Level(const QString &captionOrKey) const
{
    auto it = m_rows.find(RightsKey(captionOrKey));
    if (it == m_rows.end())
        return AccesoTotal;
    if (!it->second.acceso)
        return SinAcceso;
    return it->second.permiso;
}

bool UserRights::Enabled(const QString &captionOrKey) const
{
    auto it = m_rows.find(RightsKey(captionOrKey));
    return it == m_rows.end() || it->second.acceso;
}

// --- RightsMap -------------------------------------------------------------------------------

RightsMap::RightsMap(const std::vector<RightsMenuItem> &menu, const UserRights &rights, bool aplicaImprimir,
                     bool imprimir, const QString &informesCaption)
    : m_rights(rights)
{
    m_enabled.resize(menu.size());
    // Reachability along the path from the top: an entry is reachable when it and every
    // entry above it are enabled and visible.
    std::vector<bool> pathOpen;   // by depth
    const QString informesKey = RightsKey(informesCaption);
    for (size_t i = 0; i < menu.size(); ++i) {
        const RightsMenuItem &item = menu[i];
        bool enabled = rights.Enabled(item.caption);
        if (item.depth == 0 && aplicaImprimir && RightsKey(item.caption) == informesKey)
            enabled = imprimir;
        m_enabled[i] = enabled;
        const size_t depth = size_t(std::max(0, item.depth));
        pathOpen.resize(depth);
        const bool above = std::all_of(pathOpen.begin(), pathOpen.end(), [](bool b) { return b; });
        const bool open = above && enabled && item.visible;
        pathOpen.push_back(open);
        const QString key = RightsKey(item.caption);
        if (key.isEmpty() || key == QLatin1String("-"))
            continue;
        bool &reach = m_reachable.try_emplace(key, false).first->second;
        reach = reach || open;
    }
}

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
    return key.isEmpty() ? int(AccesoTotal) : std::max(int(SoloLectura), m_rights.Level(key));
}

// --- RightsTree ------------------------------------------------------------------------------

RightsTree::RightsTree(const std::vector<RightsMenuItem> &menu, const UserRights &rights)
{
    std::vector<int> parentAt;   // node index by depth along the current path
    int skipBelow = -1;          // depth of a skipped entry whose sub-entries are skipped too
    for (const RightsMenuItem &item : menu) {
        if (skipBelow >= 0 && item.depth > skipBelow)
            continue;
        skipBelow = -1;
        if (item.caption.trimmed() == QLatin1String("-") || !item.visible || RightsKey(item.caption).isEmpty()) {
            skipBelow = item.depth;
            continue;
        }
        Node n;
        n.menu = RightsMenuText(item.caption);
        n.key = RightsKey(item.caption);
        n.text = n.key;
        n.depth = item.depth;
        parentAt.resize(size_t(std::max(0, item.depth)));
        n.parent = item.depth > 0 && !parentAt.empty() ? parentAt.back() : -1;
        m_nodes.push_back(n);
        parentAt.push_back(int(m_nodes.size()) - 1);
        m_levels.try_emplace(n.key, rights.Level(n.key));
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
    if (level == AccesoTotal && parent >= 0 && Level(parent) == SinAcceso)
        m_levels[m_nodes[size_t(parent)].key] = SoloLectura;
}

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
                journal.push_back({Op::Edited, row->recno, row->permiso, row->acceso});
            } else {
                t->append();
                fCodigo.setAsString(codigo);
                fMenu.setAsString(menu);
            }
            fAcceso.setAsBoolean(level != SinAcceso);
            fPermiso.setAsInteger(level);
            t->post();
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
        throw;
    }
}

void DeleteUserRights(data::Connection &general, const QString &codigo)
{
    auto t = openRights(general, codigo);
    auto progress = data::prompt().beginProgress(QStringLiteral("Inicializando permisos"), t->recordCount());
    data::deleteRows(*t, [&](data::Dataset &) { progress->step(); });
}

} // namespace core
