/*
 * Shows the folders of the file system, or those an OnFindDir handler names, as a tree read one
 * level at a time. Each node carries its path, which with its trailing slash is also the key into
 * m_nodes, m_icons and m_found. Expanding a node makes the view call fetchMore, which leads to
 * readNode; setPath reads level by level through nodeOf, and Reload compares the nodes already
 * there with a new listing. Names from either source pass acceptsFolder before they become nodes.
 * Selection changes are reported through changed, held back while m_updateCount is below zero.
 */
#include "errorviewer/ui/TDirTree.h"

#include "core/PimbrelError.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace errorviewer {

namespace {

// What a node keeps: its folder (with a trailing "/"), whether its subfolders were read, and
// whether it has any to show before they are read (its expander).
constexpr int kRolePath = Qt::UserRole + 1;
constexpr int kRoleRead = Qt::UserRole + 2;
constexpr int kRoleExpander = Qt::UserRole + 3;

// Paths serve as keys and are joined with names directly, so they need one form: "/home" becomes
// "/home/", while "/" stays as it is.
QString conBarra(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Names equal but for case fall back to the exact comparison, so "Log" comes before "log" on each
// listing. refreshNode needs that fixed order to match nodes with names by position.
bool menorSinMayusculas(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

// The tree's nodes: a folder's subfolders are read when the view asks for them (the node is
// opened, or a path is selected through it), and each node's icon comes from the tree.
class DirTreeModel : public QStandardItemModel {
public:
    explicit DirTreeModel(TDirTree *tree) : QStandardItemModel(tree), m_tree(tree) {}

    bool hasChildren(const QModelIndex &parent) const override
    {
        if (!parent.isValid())
            return QStandardItemModel::hasChildren(parent);
        const QStandardItem *item = itemFromIndex(parent);
        if (!item->data(kRoleRead).toBool())
            return item->data(kRoleExpander).toBool();
        return item->rowCount() > 0;
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return parent.isValid() && !itemFromIndex(parent)->data(kRoleRead).toBool();
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (canFetchMore(parent))
            m_tree->readNode(itemFromIndex(parent));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == 0)
            return m_tree->iconOf(QStandardItemModel::data(index, kRolePath).toString());
        return QStandardItemModel::data(index, role);
    }

private:
    TDirTree *m_tree;
};

TDirTree::TDirTree(QWidget *parent) : QTreeView(parent)
{
    m_model = new DirTreeModel(this);
    setModel(m_model);
    header()->hide();
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(false);
    m_initialDirectory = QDir::currentPath();
    // One drive: the root of the file system.
    addNode(m_model->invisibleRootItem(), 0, QStringLiteral("/"));
}

// Done here while the handlers are still alive, as OnDeleteItem is a member and is called for each
// node left.
TDirTree::~TDirTree()
{
    // Destruction releases every node.
    releaseAll();
}

// The parent's path already ends in "/", so "/home/" and "ana" give "/home/ana/". The item gets
// its path and flags before insertRow, because the view may ask the model about it as soon as the
// row appears.
QStandardItem *TDirTree::addNode(QStandardItem *parent, int row, const QString &name)
{
    const QString folder = parent == m_model->invisibleRootItem()
        ? conBarra(name)
        : parent->data(kRolePath).toString() + name + QLatin1Char('/');
    auto *item = new QStandardItem(name);
    item->setEditable(false);
    item->setData(folder, kRolePath);
    item->setData(false, kRoleRead);
    // The drive is not probed when loading fast; every other node shows an expander only when
    // it has a subfolder to show.
    const bool drive = parent == m_model->invisibleRootItem();
    item->setData(drive && m_fastLoad ? true : hasSubfolder(folder), kRoleExpander);
    parent->insertRow(row, item);
    m_nodes.insert(folder);
    return item;
}

// Asks OnFindDir once per folder and keeps the names in m_found until a reload or nodeOf drops
// them, so the expander check and the later reading share one listing. The returned reference
// points into that hash and lasts only until the hash changes.
const QStringList &TDirTree::foundFolders(const QString &folder) const
{
    auto it = m_found.find(folder);
    if (it != m_found.end())
        return *it;
    QStringList names;
    TDirRec rec;
    int result = 0;
    bool first = true;
    // A listing that never says it ended stops at a bound, so a faulty handler cannot hang
    // the tree.
    for (int guard = 0; guard < 1000000; ++guard) {
        result = 0;
        // A fresh record for each call, so a field the handler leaves unset does not carry over
        // from the entry before.
        rec = TDirRec{};
        OnFindDir(const_cast<TDirTree *>(this), folder, rec, result, first);
        first = false;
        if (result != 0)
            break;
        // A name with "/" would break the joined paths, and a repeated one would give two nodes
        // the same key.
        if ((rec.Attr & faDirectory) && !rec.Name.isEmpty() && rec.Name != QLatin1String(".")
            && rec.Name != QLatin1String("..") && !rec.Name.contains(QLatin1Char('/')) && !names.contains(rec.Name))
            names << rec.Name;
    }
    return *m_found.insert(folder, names);
}

QStringList TDirTree::Subfolders(const QString &folderGiven) const
{
    const QString folder = conBarra(folderGiven);
    QStringList out;
    // A handler's folders need not exist on disk, so there a leading dot marks a hidden one;
    // otherwise the file system's own flag decides.
    if (OnFindDir) {
        for (const QString &name : foundFolders(folder))
            if (acceptsFolder(folder + name, name.startsWith(QLatin1Char('.'))))
                out << name;
    } else {
        const QFileInfoList list =
            QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
        for (const QFileInfo &info : list)
            if (acceptsFolder(info.absoluteFilePath(), info.isHidden()))
                out << info.fileName();
    }
    std::sort(out.begin(), out.end(), menorSinMayusculas);
    return out;
}

// Must use the same sources and rules as Subfolders, or a node would get an expander with nothing
// beneath it. It stops at the first folder accepted, and OnAddDir may be asked about the same
// folders again when the node is read.
bool TDirTree::hasSubfolder(const QString &folder) const
{
    if (OnFindDir) {
        for (const QString &name : foundFolders(folder))
            if (acceptsFolder(folder + name, name.startsWith(QLatin1Char('.'))))
                return true;
        return false;
    }
    const QFileInfoList list =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &info : list)
        if (acceptsFolder(info.absoluteFilePath(), info.isHidden()))
            return true;
    return false;
}

void TDirTree::readNode(QStandardItem *item)
{
    if (!item || item->data(kRoleRead).toBool())
        return;
    // Marked first, so that canFetchMore says no if the view asks while rows are being removed and
    // added.
    item->setData(true, kRoleRead);
    while (item->rowCount() > 0)
        removeNode(item, item->rowCount() - 1);
    const QStringList names = Subfolders(item->data(kRolePath).toString());
    for (int i = 0; i < names.size(); ++i)
        addNode(item, i, names[i]);
    item->setData(!names.isEmpty(), kRoleExpander);
}

void TDirTree::refreshNode(QStandardItem *item)
{
    const QString folder = item->data(kRolePath).toString();
    if (!item->data(kRoleRead).toBool()) {
        item->setData(hasSubfolder(folder), kRoleExpander);
        return;
    }
    const QStringList names = Subfolders(folder);
    // The nodes no longer listed go (with everything below them).
    for (int row = item->rowCount() - 1; row >= 0; --row)
        if (!names.contains(item->child(row)->text()))
            removeNode(item, row);
    // The new ones come in their place of the order; the others are refreshed in turn.
    for (int i = 0; i < names.size(); ++i) {
        // The rows left are a subset of names in the same order, so a mismatch means a new name.
        // With rows a, c and names a, b, c, position 1 holds c, b is inserted there, and c is met
        // again at position 2.
        QStandardItem *child = i < item->rowCount() ? item->child(i) : nullptr;
        if (child && child->text() == names[i])
            refreshNode(child);
        else
            addNode(item, i, names[i]);
    }
    item->setData(!names.isEmpty(), kRoleExpander);
}

void TDirTree::removeNode(QStandardItem *parent, int row)
{
    QStandardItem *item = parent->child(row);
    if (!item)
        return;
    // The node's subfolders go with it, deepest first.
    while (item->rowCount() > 0)
        removeNode(item, item->rowCount() - 1);
    // Copied before removeRow, which deletes the item.
    const QString folder = item->data(kRolePath).toString();
    parent->removeRow(row);
    releaseNode(folder);
}

// A path missing from m_nodes was released already, so OnDeleteItem is not called for it a second
// time.
void TDirTree::releaseNode(const QString &folder)
{
    if (!m_nodes.remove(folder))
        return;
    m_icons.remove(folder);
    if (OnDeleteItem)
        OnDeleteItem(this, folder);
}

void TDirTree::releaseAll()
{
    // A copy, since releaseNode takes entries out of m_nodes. Sorting by length puts "/home/ana/"
    // before "/home/", so a folder is released before the one that holds it.
    QStringList all(m_nodes.begin(), m_nodes.end());
    std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &n : all)
        releaseNode(n);
    m_icons.clear();
    m_found.clear();
}

QStringList TDirTree::Nodes() const
{
    QStringList out(m_nodes.begin(), m_nodes.end());
    out.sort();
    return out;
}

// The result is kept under the path until the node is released, so a change in what OnGetIcon
// would give is not seen before then. A folder known only to OnFindDir starts with the style's
// closed-folder icon.
QIcon TDirTree::iconOf(const QString &folder)
{
    auto it = m_icons.constFind(folder);
    if (it != m_icons.constEnd())
        return *it;
    // The folder's own icon, and the open folder while it is selected.
    static QFileIconProvider provider;
    QIcon icon = QFileInfo(folder).isDir() ? provider.icon(QFileInfo(folder)) : QIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QIcon selected = QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon));
    if (OnGetIcon)
        OnGetIcon(this, folder, icon, selected);
    QIcon shown;
    for (int side : {16, 22, 32}) {
        shown.addPixmap(icon.pixmap(side, side), QIcon::Normal);
        shown.addPixmap(selected.pixmap(side, side), QIcon::Selected);
    }
    m_icons.insert(folder, shown);
    return shown;
}

// The built-in rules come first, so OnAddDir is asked only about folders they let through and
// cannot bring back one they refuse.
bool TDirTree::acceptsFolder(const QString &path, bool hidden) const
{
    if (!dirTypesAccept(m_dirTypes, hidden) || !recycleBinAccepts(path, m_goBelowRecycleBin))
        return false;
    bool add = true;
    if (OnAddDir)
        OnAddDir(const_cast<TDirTree *>(this), path, add);
    return add;
}

QString TDirTree::pathOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return QStringLiteral("?");
    return m_model->itemFromIndex(index)->data(kRolePath).toString();
}

QString TDirTree::Path() const
{
    return pathOf(currentIndex());
}

// cleanPath settles "..", "." and doubled slashes, so "/home//ana/../eva" is walked as home, eva.
// "/" has no levels and gives the root node; a relative path gives null.
QStandardItem *TDirTree::nodeOf(const QString &folderGiven)
{
    const QString folder = conBarra(QDir::cleanPath(folderGiven));
    QStandardItem *item = m_model->invisibleRootItem()->child(0);
    if (!item || !folder.startsWith(QLatin1Char('/')))
        return nullptr;
    // Level by level, each found among the subfolders read on the way; a level typed in
    // another case finds its node when no node has it as typed.
    const QStringList levels = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    auto busca = [](QStandardItem *parent, const QString &level) -> QStandardItem * {
        QStandardItem *sinMayusculas = nullptr;
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem *c = parent->child(r);
            if (c->text() == level)
                return c;
            if (!sinMayusculas && c->text().compare(level, Qt::CaseInsensitive) == 0)
                sinMayusculas = c;
        }
        return sinMayusculas;
    };
    for (const QString &level : levels) {
        // Noted before readNode sets the flag: a folder listed just now needs no second listing.
        const bool leida = item->data(kRoleRead).toBool();
        readNode(item);
        QStandardItem *next = busca(item, level);
        // A folder read earlier may have gained the subfolder since: it is listed again.
        if (!next && leida) {
            m_found.remove(item->data(kRolePath).toString());
            refreshNode(item);
            next = busca(item, level);
        }
        item = next;
        if (!item)
            return nullptr;
    }
    return item;
}

void TDirTree::setPath(const QString &path)
{
    if (path.isEmpty())
        throw core::Error(QStringLiteral("Invalid Path Name"));
    if (path == QLatin1String("?"))
        return;
    const QString wanted = QDir::fromNativeSeparators(path);
    QStandardItem *item = nodeOf(wanted);
    if (!item) {
        // A folder that does not exist selects the root; one that exists but is not shown
        // leaves the selection as it was.
        if (!resolveOnDiskCase(wanted).isEmpty() && QFileInfo(resolveOnDiskCase(wanted)).isDir())
            return;
        item = m_model->invisibleRootItem()->child(0);
        if (!item)
            return;
    }
    const QModelIndex index = m_model->indexFromItem(item);
    // Opening the parents and moving the selection count as one change. EndUpdate then signals
    // even when the folder was already selected, unless an outer update is still open.
    BeginUpdate();
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(index);
    scrollTo(index);
    EndUpdate();
}

void TDirTree::setInitialDirectory(const QString &path)
{
    m_initialDirectory = path;
    if (m_readOnStart && !path.isEmpty())
        setPath(path);
}

void TDirTree::setDirTypes(TDirTypes types)
{
    m_dirTypes = types;
    Reload();
}

void TDirTree::setGoBelowRecycleBin(bool on)
{
    m_goBelowRecycleBin = on;
    Reload();
}

void TDirTree::setAcceptDropFiles(bool on)
{
    m_acceptDropFiles = on;
    setAcceptDrops(on);
    // Drag and drop events of a scroll area arrive at its viewport, so both widgets need the
    // setting.
    viewport()->setAcceptDrops(on);
}

void TDirTree::Reload()
{
    // Taken first, because refreshing may remove the selected node. setPath looks for the kept
    // folder again afterwards; one gone from both tree and disk gives way to the root.
    const QString kept = Path();
    BeginUpdate();
    m_found.clear();
    for (int r = 0; r < m_model->invisibleRootItem()->rowCount(); ++r)
        refreshNode(m_model->invisibleRootItem()->child(r));
    EndUpdate();
    if (kept != QLatin1String("?"))
        setPath(kept);
}

// BeginUpdate counts down, so two nested updates go 0, -1, -2 and back, and only the return to 0
// signals.
void TDirTree::EndUpdate()
{
    if (++m_updateCount == 0)
        emit changed();
}

void TDirTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_updateCount >= 0)
        emit changed();
}

void TDirTree::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    // A folder selected before the window had its size is brought into view now.
    if (currentIndex().isValid())
        scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TDirTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_acceptDropFiles && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDirTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_acceptDropFiles && indexAt(event->position().toPoint()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDirTree::dropEvent(QDropEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex target = indexAt(at);
    if (!m_acceptDropFiles || !target.isValid()) {
        event->ignore();
        return;
    }
    QStringList files;
    // Addresses that are not local files are left out, so the handler may be given an empty list.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    if (OnDropFiles)
        OnDropFiles(this, at.x(), at.y(), pathOf(target), files, event->modifiers());
}

} // namespace errorviewer
