#pragma once
// Every menu and tool-bar entry of a program is an action registered here, with its
// caption, shortcut, rights key and handler. The logged-in user's rights apply to every
// surface that shows the action (menus, tool bars, shortcuts, drop-downs), and the
// handler checks the right again when it runs.

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

struct ActionDef {
    QString id;          // object name, e.g. "AcAbrir"
    QString caption;     // menu text with its "&" accelerator
    QKeySequence shortcut;
    QString rightsKey;   // trimmed caption of the classic menu entry that carries the right; empty: none
    QString scope;       // "" for the main window, else the window class that owns the action
    std::function<void()> handler;
};

class ActionRegistry : public QObject {
    Q_OBJECT
public:
    explicit ActionRegistry(QObject *parent = nullptr);

    // Registers an action; its QAction is parented to the registry.
    QAction *Add(const ActionDef &def);
    QAction *Find(const QString &id) const;
    QList<QAction *> Actions(const QString &scope = QString()) const;
    const ActionDef *Definition(const QString &id) const;

    // The rights of the current user: answers whether a rights key is allowed.
    using RightsCheck = std::function<bool(const QString &rightsKey)>;
    void SetRights(RightsCheck check);
    bool Allowed(const QString &id) const;

    // Windows enable and disable commands by their state (an open works, a selected row);
    // the action is enabled only when its state allows it and the user has the right.
    void SetEnabledByState(const QString &id, bool on);

    // Runs the handler when the user has the right (a shortcut, a button or a call from code).
    bool Trigger(const QString &id);

    // Pairs of actions of one scope that share a shortcut (Qt would fire neither).
    QList<QPair<QString, QString>> ShortcutClashes() const;

private:
    struct Entry {
        ActionDef def;
        QPointer<QAction> action;
        bool enabledByState = true;
    };
    void applyEnabled(Entry &e);
    QHash<QString, Entry> m_entries;
    QStringList m_order;
    RightsCheck m_rights;
};
