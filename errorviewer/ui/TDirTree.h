#pragma once
// Folder tree: the file system from its root down, each folder's subfolders read when
// it is opened, sorted without regard to case and named as they are on disk (or as
// OnFindDir names them, when it lists the folders instead of the file system). The
// selected folder is offered as a path.

#include "errorviewer/DirTreeRules.h"

#include <QHash>
#include <QIcon>
#include <QSet>
#include <QStringList>
#include <QTreeView>
#include <functional>

class QStandardItem;

namespace errorviewer {

class DirTreeModel;

class TDirTree : public QTreeView {
    Q_OBJECT
public:
    explicit TDirTree(QWidget *parent = nullptr);
    ~TDirTree() override;

    // Veto for each folder about to be shown: (sender, full path, in/out add).
    using TAddFileEvent = std::function<void(QObject *, const QString &, bool &)>;
    // Files dropped on a node: (sender, x, y, the node's folder, the files, modifiers).
    using TDropFilesEvent =
        std::function<void(QObject *, int, int, const QString &, const QStringList &, Qt::KeyboardModifiers)>;
    // A node's icons once the tree has set them, to change: (sender, folder, icon, icon
    // while selected).
    using TGetIconEvent = std::function<void(QObject *, const QString &, QIcon &, QIcon &)>;
    // A node is gone (reload, its folder removed, the tree destroyed): (sender, folder).
    using TDeleteItemEvent = std::function<void(QObject *, const QString &)>;

    // One entry of a folder's listing, as OnFindDir fills it.
    static constexpr int faDirectory = 0x10;
    struct TDirRec {
        int Attr = 0;       // faDirectory for a folder
        QString Name;
        void *User = nullptr;
    };
    // Replaces the listing of a folder's subfolders: called with AFirst true, then with
    // AFirst false, until it sets AResult to a non-zero value (the end); each call with
    // AResult 0 gives one entry, and each folder entry becomes a node below the folder,
    // whether or not the file system has it. (sender, folder, entry, result, first)
    using TFindDirEvent = std::function<void(QObject *, const QString &, TDirRec &, int &, bool)>;

    // Selected folder, as on disk with a trailing "/"; "?" when nothing is selected.
    QString Path() const;
    // Selects a folder. Empty: throws core::Error "Invalid Path Name"; "?": nothing; a
    // path that does not exist selects the root; when a level cannot be found the
    // selection stays as it was. Levels typed in another case find their folder.
    void setPath(const QString &path);

    QString InitialDirectory() const { return m_initialDirectory; }
    void setInitialDirectory(const QString &path);

    TDriveTypes DriveTypes() const { return m_driveTypes; }
    void setDriveTypes(TDriveTypes types) { m_driveTypes = types; }
    TDirTypes DirTypes() const { return m_dirTypes; }
    void setDirTypes(TDirTypes types);
    bool GoBelowRecycleBin() const { return m_goBelowRecycleBin; }
    void setGoBelowRecycleBin(bool on);
    bool FastLoad() const { return m_fastLoad; }
    void setFastLoad(bool on) { m_fastLoad = on; }
    bool ReadOnStart() const { return m_readOnStart; }
    void setReadOnStart(bool on) { m_readOnStart = on; }
    bool AcceptDropFiles() const { return m_acceptDropFiles; }
    void setAcceptDropFiles(bool on);

    TAddFileEvent OnAddDir;
    TDropFilesEvent OnDropFiles;
    TGetIconEvent OnGetIcon;
    TDeleteItemEvent OnDeleteItem;
    TFindDirEvent OnFindDir;

    // The icon a node shows (normal and selected modes), after OnGetIcon; kept per node.
    QIcon iconOf(const QString &folder);
    // The folders the tree has as nodes now.
    QStringList Nodes() const;

    // Re-applies the folder rules, keeping the selected folder.
    void Reload();

    // Whether a folder passes the attribute, recycle-bin and OnAddDir rules.
    bool acceptsFolder(const QString &path, bool hidden) const;
    // The subfolder names shown below `folder` (with its trailing "/"): those OnFindDir
    // gives when it is set, else those of the file system, each passing the folder rules,
    // sorted without regard to case. Setting OnFindDir takes effect at the next Reload.
    QStringList Subfolders(const QString &folder) const;

    // Suspends change notifications; the last EndUpdate raises one.
    void BeginUpdate() { --m_updateCount; }
    void EndUpdate();

signals:
    // The selected folder changed (OnChange).
    void changed();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class DirTreeModel;
    QString pathOf(const QModelIndex &index) const;
    // The node of `folder`, reading the folders on the way; null when a level is not shown.
    QStandardItem *nodeOf(const QString &folder);
    QStandardItem *addNode(QStandardItem *parent, int row, const QString &name);
    // Reads a node's subfolders (once, until a reload).
    void readNode(QStandardItem *item);
    // Lists again the subfolders of a read node and those below it: nodes whose folder is
    // no longer listed go, new ones come, the others stay as they are.
    void refreshNode(QStandardItem *item);
    // Whether `folder` has a subfolder the tree would show (the node's expander).
    bool hasSubfolder(const QString &folder) const;
    void removeNode(QStandardItem *parent, int row);
    void releaseNode(const QString &folder);
    void releaseAll();
    // The subfolder names OnFindDir gives for `folder` (read once per folder and reload).
    const QStringList &foundFolders(const QString &folder) const;

    DirTreeModel *m_model = nullptr;
    QString m_initialDirectory;
    TDriveTypes m_driveTypes = kAllDriveTypes;
    TDirTypes m_dirTypes = dtNormal | dtAll;
    bool m_goBelowRecycleBin = false;
    bool m_fastLoad = false;
    bool m_readOnStart = true;
    bool m_acceptDropFiles = false;
    int m_updateCount = 0;
    QSet<QString> m_nodes;
    QHash<QString, QIcon> m_icons;
    mutable QHash<QString, QStringList> m_found;
};

} // namespace errorviewer
