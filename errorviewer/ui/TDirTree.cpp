#include "errorviewer/ui/TDirTree.h"

#include "core/PimbrelError.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeData>
#include <QSortFilterProxyModel>

namespace errorviewer {

class DirTreeFilter : public QSortFilterProxyModel {
public:
    explicit DirTreeFilter(TDirTree *tree) : QSortFilterProxyModel(tree), m_tree(tree) {}
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *model = static_cast<const QFileSystemModel *>(sourceModel());
        const QModelIndex index = model->index(row, 0, parent);
        const QFileInfo info = model->fileInfo(index);
        if (info.isRoot())
            return true;
        return m_tree->acceptsFolder(info.absoluteFilePath(), info.isHidden());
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
}

TDirTree::~TDirTree() = default;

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
