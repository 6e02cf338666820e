/*
 * Keeps the program's commands by id and turns each definition into a QAction whose triggered
 * signal comes back through Trigger. An action is enabled when three things hold: its window
 * state, the user's right and a handler. applyEnabled works this out again when the state or the
 * rights change, and Trigger tests the same three before it runs anything. m_order keeps the order
 * of registration, which the hash does not.
 */
#include "widgets/ActionRegistry.h"

ActionRegistry::ActionRegistry(QObject *parent) : QObject(parent) {}

QAction *ActionRegistry::Add(const ActionDef &def)
{
    auto *action = new QAction(def.caption, this);
    action->setObjectName(def.id);
    if (!def.shortcut.isEmpty())
        action->setShortcut(def.shortcut);
    const QString id = def.id;
    // The id is captured, not the entry, because a later insert may move the entries of the hash.
    connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
    Entry e;
    e.def = def;
    e.action = action;
    m_entries.insert(id, e);
    m_order << id;
    applyEnabled(m_entries[id]);
    return action;
}

QAction *ActionRegistry::Find(const QString &id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->action.data();
}

// The pointer leads into the hash, so it must not be kept across a later Add.
const ActionDef *ActionRegistry::Definition(const QString &id) const
{
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->def;
}

QList<QAction *> ActionRegistry::Actions(const QString &scope) const
{
    QList<QAction *> out;
    for (const QString &id : m_order) {
        const Entry &e = m_entries[id];
        if (e.def.scope == scope && e.action)
            out << e.action;
    }
    return out;
}

void ActionRegistry::SetRights(RightsCheck check)
{
    m_rights = std::move(check);
    for (auto &e : m_entries)
        applyEnabled(e);
}

bool ActionRegistry::Allowed(const QString &id) const
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    // An action without a rights key is open to everyone, and so is every registered one until a
    // check is set.
    if (it->def.rightsKey.isEmpty() || !m_rights)
        return true;
    return m_rights(it->def.rightsKey);
}

void ActionRegistry::SetEnabledByState(const QString &id, bool on)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    it->enabledByState = on;
    applyEnabled(*it);
}

void ActionRegistry::applyEnabled(Entry &e)
{
    if (e.action)
        e.action->setEnabled(e.enabledByState && Allowed(e.def.id) && e.def.handler != nullptr);
}

// True means that the handler ran, not that its work succeeded.
bool ActionRegistry::Trigger(const QString &id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->enabledByState || !Allowed(id) || !it->def.handler)
        return false;
    // Copy: the handler may register or remove actions.
    const auto handler = it->def.handler;
    handler();
    return true;
}

QList<QPair<QString, QString>> ActionRegistry::ShortcutClashes() const
{
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < m_order.size(); ++i) {
        const Entry &a = m_entries[m_order[i]];
        if (a.def.shortcut.isEmpty())
            continue;
        // Starting at i + 1 reports a pair once: three actions on one shortcut give three pairs.
        for (int j = i + 1; j < m_order.size(); ++j) {
            const Entry &b = m_entries[m_order[j]];
            if (b.def.scope == a.def.scope && b.def.shortcut == a.def.shortcut)
                out << qMakePair(a.def.id, b.def.id);
        }
    }
    return out;
}
