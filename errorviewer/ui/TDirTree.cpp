#include "errorviewer/ui/TDirTree.h"

#include "core/PimbrelError.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace errorviewer {

class DirTreeFilter : public QSortFilterProxyModel {
public:
    explicit DirTreeFilter(TDirTree *tree) : QSortFilterProxyModel(tree), m_tree(tree) {}
    void refilter() { invalidateFilter(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == 0) {
            const auto *model = static_cast<const QFileSystemModel *>(sourceModel());
            QString folder = model->filePath(mapToSource(index));
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            return m_tree->iconOf(folder);
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *model = static_cast<const QFileSystemModel *>(sourceModel());
        const QModelIndex index = model->index(row, 0, parent);
        const QFileInfo info = model->fileInfo(index);
        if (info.isRoot())
            return true;
        if (!m_tree->acceptsFolder(info.absoluteFilePath(), info.isHidden()))
            return false;
        return m_tree->listedByFindDir(info.absolutePath(), info.fileName());
    }

private:
    TDirTree *m_tree;
};

TDirTree::TDirTree(QWidget *parent) : QTreeView(parent)
{
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    m_model->setReadOnly(true);
    m_model->setRootPath(QStringLiteral("/"));
    m_filter = new DirTreeFilter(this);
    m_filter->setSourceModel(m_model);
    m_filter->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setDynamicSortFilter(true);
    m_filter->sort(0, Qt::AscendingOrder);
    setModel(m_filter);
    for (int c = 1; c < m_model->columnCount(); ++c)
        hideColumn(c);
    header()->hide();
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(false);
    m_initialDirectory = QDir::currentPath();
    // Nodes come and go with the rows of the tree; each one that goes is told to OnDeleteItem.
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &TDirTree::nodesAdded);
    connect(m_filter, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TDirTree::nodesGoing);
    connect(m_filter, &QAbstractItemModel::modelAboutToBeReset, this, &TDirTree::releaseAll);
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] {
        nodesAdded(QModelIndex(), 0, m_filter->rowCount() - 1);
    });
    nodesAdded(QModelIndex(), 0, m_filter->rowCount() - 1);
}

TDirTree::~TDirTree()
{
    // Destruction releases every node.
    disconnect(m_filter, nullptr, this, nullptr);
    releaseAll();
}

QString TDirTree::folderOfRow(const QModelIndex &proxyParent, int row) const
{
    return pathOf(m_filter->index(row, 0, proxyParent));
}

void TDirTree::nodesAdded(const QModelIndex &parent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_filter->index(row, 0, parent);
        m_nodes.insert(pathOf(index));
        // Rows of a folder read before it was shown arrive with it.
        if (m_filter->rowCount(index) > 0)
            nodesAdded(index, 0, m_filter->rowCount(index) - 1);
    }
}

void TDirTree::nodesGoing(const QModelIndex &parent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QString folder = folderOfRow(parent, row);
        // The node's subfolders go with it, deepest first.
        QStringList below;
        for (const QString &n : std::as_const(m_nodes))
            if (n != folder && n.startsWith(folder))
                below << n;
        std::sort(below.begin(), below.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &n : below)
            releaseNode(n);
        releaseNode(folder);
    }
}

void TDirTree::releaseNode(const QString &folder)
{
    if (!m_nodes.remove(folder))
        return;
    m_icons.remove(folder);
    m_found.remove(folder);
    if (OnDeleteItem)
        OnDeleteItem(this, folder);
}

void TDirTree::releaseAll()
{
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

QIcon TDirTree::iconOf(const QString &folder)
{
    auto it = m_icons.constFind(folder);
    if (it != m_icons.constEnd())
        return *it;
    // The folder's own icon, and the open folder while it is selected.
    QIcon icon = m_model->iconProvider() ? m_model->iconProvider()->icon(QFileInfo(folder)) : QIcon();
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

const QSet<QString> &TDirTree::foundFolders(const QString &folder) const
{
    auto it = m_found.find(folder);
    if (it != m_found.end())
        return *it;
    QSet<QString> names;
    TDirRec rec;
    int result = 0;
    bool first = true;
    // A listing that never says it ended stops at a bound, so a faulty handler cannot hang
    // the tree.
    for (int guard = 0; guard < 1000000; ++guard) {
        result = 0;
        rec = TDirRec{};
        OnFindDir(const_cast<TDirTree *>(this), folder, rec, result, first);
        first = false;
        if (result != 0)
            break;
        if ((rec.Attr & faDirectory) && rec.Name != QLatin1String(".") && rec.Name != QLatin1String(".."))
            names.insert(rec.Name);
    }
    return *m_found.insert(folder, names);
}

bool TDirTree::listedByFindDir(const QString &parentFolder, const QString &name) const
{
    if (!OnFindDir)
        return true;
    QString folder = parentFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return foundFolders(folder).contains(name);
}

bool TDirTree::acceptsFolder(const QString &path, bool hidden) const
{
    if (!dirTypesAccept(m_dirTypes, hidden) || !recycleBinAccepts(path, m_goBelowRecycleBin))
        return false;
    bool add = true;
    if (OnAddDir)
        OnAddDir(const_cast<TDirTree *>(this), path, add);
    return add;
}

QString TDirTree::pathOf(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return QStringLiteral("?");
    QString path = m_model->filePath(m_filter->mapToSource(proxyIndex));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString TDirTree::Path() const
{
    return pathOf(currentIndex());
}

void TDirTree::setPath(const QString &path)
{
    if (path.isEmpty())
        throw core::Error(QStringLiteral("Invalid Path Name"));
    if (path == QLatin1String("?"))
        return;
    QString wanted = QDir::fromNativeSeparators(path);
    if (!QFileInfo(resolveOnDiskCase(wanted)).isDir())
        wanted = QStringLiteral("/");
    const QString resolved = resolveOnDiskCase(wanted);
    if (resolved.isEmpty())
        return;
    const QString clean = resolved.size() > 1 ? resolved.chopped(1) : resolved;
    const QModelIndex source = m_model->index(clean);
    const QModelIndex proxy = m_filter->mapFromSource(source);
    if (!proxy.isValid())
        return; // a level is not shown: leave the selection as it was
    BeginUpdate();
    for (QModelIndex p = proxy.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(proxy);
    scrollTo(proxy);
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
    viewport()->setAcceptDrops(on);
}

void TDirTree::Reload()
{
    const QString kept = Path();
    BeginUpdate();
    m_found.clear();
    m_filter->refilter();
    EndUpdate();
    if (kept != QLatin1String("?"))
        setPath(kept);
}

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
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    if (OnDropFiles)
        OnDropFiles(this, at.x(), at.y(), pathOf(target), files, event->modifiers());
}

} // namespace errorviewer
