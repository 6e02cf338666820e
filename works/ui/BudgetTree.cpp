/*
 * Builds a tree of budgets, chapters and items from a table's rows, and keeps it in step as single
 * rows change. Load reads the rows into plain structures, sorts them, makes the nodes and only
 * then hangs each from its parent; AddNode, UpdateNode and RemoveNode later work on one node or
 * branch without reading the table. All of them share m_nodes, which leads from a record number to
 * its node and has to match the tree. A node's image number also tells its kind, and searches and
 * updates depend on it. NodeChosen is emitted only with m_quiet at 0 and no build running.
 */
#include "works/ui/BudgetTree.h"

#include "core/ui/PimbrelPrint.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "data/Table.h"

#include <QApplication>
#include <QHelpEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <map>
#include <set>

namespace works {

namespace {

constexpr int kRecordRole = Qt::UserRole;          // record number of the node's row
constexpr int kImageRole = Qt::UserRole + 2;       // image number
// The three values live in the data of the same node, so two equal role numbers would make one
// overwrite the other.
static_assert(core::TreeStateIndexRole != kRecordRole && core::TreeStateIndexRole != kImageRole);

// Rows that could not be read, for the one report after the tree is built.
struct Unreadable {
    QString table;
    std::vector<uint32_t> records;
    QString firstReason;

    void add(uint32_t r, const std::exception &e)
    {
        // Only the first failure keeps its text; later ones add just their record number.
        if (records.empty())
            firstReason = QString::fromUtf8(e.what());
        records.push_back(r);
    }
    void report() const
    {
        if (records.empty())
            return;
        QStringList numbers;
        // With 25 bad records the message gives the count 25, lists the first 20 numbers and ends
        // the list with "...".
        for (size_t i = 0; i < records.size() && i < 20; ++i)
            numbers << QString::number(records[i]);
        if (records.size() > 20)
            numbers << QStringLiteral("...");
        data::prompt().error(QStringLiteral("No se pueden leer %1 registro(s) de %2 (%3); el árbol se muestra sin "
                                            "ellos.\r\n%4\r\nCompruebe la integridad de la tabla o reindéxela.")
                                 .arg(records.size())
                                 .arg(table, numbers.join(QStringLiteral(", ")), firstReason),
                             data::caption::ErrorDatos);
    }
};

QString tableOf(const data::Dataset &ds)
{
    if (auto *t = dynamic_cast<const data::Table *>(&ds))
        return t->tableName();
    return ds.name();
}

// Goes through the records by number, since Load sorts them afterwards. The try block is inside
// the loop, so a record that throws is noted in `bad` and costs its own node, not the whole tree.
// A field lookup that throws does leave the function.
std::vector<BudgetTreeRow> readRows(data::Dataset &table, bool readsLock, Unreadable &bad)
{
    std::vector<BudgetTreeRow> out;
    data::RowAccess rows(table);
    const int iNobra = rows.index("NOBRA"), iNumpre = rows.index("NUMPRE"), iMaster = rows.index("MASTER"),
              iCodigo = rows.index("CODIGO"), iCap = rows.index("CAP"), iSubcap = rows.index("SUBCAP"),
              iDenom = rows.index("DENOMPRE"), iEstat = rows.index("ESTAT"), iNivel = rows.index("NIVEL"),
              iOrden = rows.index("ORDEN");
    // -1 means LOCK was not asked for: the column is then not looked up, and `lock` stays false in
    // every row.
    const int iLock = readsLock ? rows.index("LOCK") : -1;
    const uint32_t n = rows.count();
    out.reserve(n);
    for (uint32_t r = 1; r <= n; ++r) {
        try {
            // Records for which read answers false are skipped without being reported as
            // unreadable.
            if (!rows.read(r))
                continue;
            BudgetTreeRow f;
            f.recno = r;
            f.nobra = rows.text(iNobra).trimmed();
            // CODCERT keeps five characters for the budget number; budgets have four.
            f.numpre = rows.text(iNumpre).trimmed().left(4);
            f.master = rows.text(iMaster).trimmed();
            f.codigo = rows.text(iCodigo).trimmed();
            f.cap = rows.text(iCap).trimmed();
            f.subcap = rows.text(iSubcap).trimmed();
            f.denom = rows.text(iDenom).trimmed();
            f.estat = rows.text(iEstat).trimmed();
            f.nivel = rows.value(iNivel).toInt();
            f.orden = rows.number(iOrden);
            f.lock = iLock >= 0 && rows.value(iLock).toBool();
            out.push_back(std::move(f));
        } catch (const std::exception &e) {
            bad.add(r, e);
        }
    }
    return out;
}

// NOBRA|NUMPRE|CAP|SUBCAP of every note.
std::set<QString> readNotes(data::Dataset &notes, Unreadable &bad)
{
    std::set<QString> out;
    data::RowAccess rows(notes);
    const int a = rows.index("NOBRA"), b = rows.index("NUMPRE"), c = rows.index("CAP"), d = rows.index("SUBCAP");
    for (uint32_t r = 1, n = rows.count(); r <= n; ++r) {
        try {
            // The key must be put together just as Load does for a first-level chapter, with
            // trimmed texts and the same order; a chapter with an empty SUBCAP ends in a bare "|".
            if (rows.read(r))
                out.insert(rows.text(a).trimmed() + QLatin1Char('|') + rows.text(b).trimmed() + QLatin1Char('|') +
                           rows.text(c).trimmed() + QLatin1Char('|') + rows.text(d).trimmed());
        } catch (const std::exception &e) {
            bad.add(r, e);
        }
    }
    return out;
}

// Pads to at least three digits: 7 gives "007", while 1234 stays "1234".
QString threeDigits(uint32_t n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

BudgetTree::BudgetTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Clearing the tree or deleting a node can also change the current node, so the signal is held
    // back unless the change comes outside a build and with m_quiet at 0.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *) {
        if (m_quiet == 0 && !m_building)
            emit NodeChosen(current);
    });
}

// --- Pictures --------------------------------------------------------------------------------

QIcon BudgetTree::Picture(int image)
{
    // A budget's tree has one node per row: looking the picture up in the theme for every node
    // costs seconds on a large budget, so each picture is made once.
    static QHash<int, QIcon> made;
    // Folded before the lookup, so both numbers share one cached icon; the node itself keeps its
    // own number.
    if (image == CertChapterWithNote)
        image = ChapterWithNote;
    auto it = made.constFind(image);
    if (it != made.constEnd())
        return *it;
    // The style's standard picture is used where the desktop's icon theme has none of that name.
    QStyle *s = QApplication::style();
    auto icon = [s](const char *theme, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(theme), s->standardIcon(fallback));
    };
    QIcon i;
    switch (image) {
    case Budget: i = icon("x-office-spreadsheet", QStyle::SP_FileIcon); break;
    case Chapter: i = icon("folder", QStyle::SP_DirIcon); break;
    case Item: i = icon("text-x-generic", QStyle::SP_FileDialogDetailedView); break;
    case Locked: i = icon("changes-prevent", QStyle::SP_MessageBoxWarning); break;
    case Annulled: i = icon("process-stop", QStyle::SP_DialogCancelButton); break;
    case Certified: i = icon("emblem-default", QStyle::SP_DialogApplyButton); break;
    case Administration: i = icon("preferences-system", QStyle::SP_ComputerIcon); break;
    case ChapterWithNote: i = icon("folder-documents", QStyle::SP_DirLinkIcon); break;
    case AdministrationInvoiced: i = icon("emblem-important", QStyle::SP_DriveHDIcon); break;
    default: i = icon("text-x-generic", QStyle::SP_FileIcon); break;
    }
    return made.insert(image, i).value();
}

// Locked, annulled, certified and the others are states of a budget, so each still counts as one.
// A budget given an image outside this list would no longer be found by BudgetNode.
bool BudgetTree::IsBudgetImage(int image)
{
    return image == Budget || image == Locked || image == Annulled || image == Certified || image == Administration ||
           image == AdministrationInvoiced;
}

bool BudgetTree::IsChapterImage(int image)
{
    return image == Chapter || image == CertChapterWithNote || image == ChapterWithNote;
}

int BudgetTree::ImageOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kImageRole).toInt() : -1;
}

// Records are numbered from 1, so 0 can stand for no node.
uint32_t BudgetTree::RecordOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kRecordRole).toUInt() : 0;
}

// Number and icon are set together: the code tells kinds apart by the number, the user by the
// icon.
void BudgetTree::SetImage(QTreeWidgetItem *node, int image)
{
    if (!node)
        return;
    node->setData(0, kImageRole, image);
    node->setIcon(0, Picture(image));
}

// Shows a node's whole text as its tip, whether or not it fits, for as long as the mouse stays
// within the node's rectangle. Away from any node, an open tip is hidden.
bool BudgetTree::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        if (QTreeWidgetItem *item = itemAt(help->pos())) {
            QToolTip::showText(help->globalPos(), item->text(0), viewport(), visualItemRect(item));
            return true;
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QTreeWidget::viewportEvent(e);
}

// The width that shows the widest row uncut. Collapsed nodes are measured too, so opening a branch
// later needs no more room. With an indentation of 20 and icons of 16, a node two levels below its
// root with 100 pixels of text takes 60 + 16 + 100 + 12 = 188.
int BudgetTree::WidthForWholeTexts() const
{
    const QFontMetrics fm(font());
    const int icono = iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    int ancho = 0;
    for (QTreeWidgetItemIterator it(const_cast<BudgetTree *>(this)); *it; ++it) {
        int nivel = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++nivel;
        ancho = std::max(ancho, (nivel + 1) * indentation() + icono + fm.horizontalAdvance((*it)->text(0)) + 12);
    }
    // Room for the scroll bar is counted even while it is not showing.
    return ancho + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

// Registers the node in m_nodes but places it nowhere: the caller must add it to a parent or to
// the top level, since until then no tree owns it. A record number used twice would replace the
// earlier entry.
QTreeWidgetItem *BudgetTree::makeNode(uint32_t recno, const QString &caption, int image, int stateIndex)
{
    auto *item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, kRecordRole, uint(recno));
    item->setData(0, core::TreeStateIndexRole, stateIndex);
    SetImage(item, image);
    m_nodes.insert(recno, item);
    return item;
}

// --- Building --------------------------------------------------------------------------------

int BudgetTree::Load(data::Dataset &table, data::Dataset *notes)
{
    // The tree shows the rows as stored: one being typed is kept first.
    if (table.editing())
        table.post();
    Unreadable badRows{tableOf(table), {}, {}};
    Unreadable badNotes{notes ? tableOf(*notes) : QString(), {}, {}};
    // Both tables are read before the old tree is cleared, so an error that escapes the reading
    // leaves that tree in place.
    std::vector<BudgetTreeRow> rows = readRows(table, TreeRules.readsLock, badRows);
    // Children are later added in this order, so siblings, which share a MASTER, come out by NIVEL
    // and then ORDEN. MASTER is compared as text, which puts "10" before "2". Rows equal in
    // everything keep their order in the file.
    std::stable_sort(rows.begin(), rows.end(), [](const BudgetTreeRow &a, const BudgetTreeRow &b) {
        if (a.numpre != b.numpre)
            return a.numpre < b.numpre;
        if (a.master != b.master)
            return a.master < b.master;
        if (a.nivel != b.nivel)
            return a.nivel < b.nivel;
        return a.orden < b.orden;
    });
    const std::set<QString> withNote = notes ? readNotes(*notes, badNotes) : std::set<QString>{};

    m_building = true;
    // Its destructor also runs when an exception leaves the build; otherwise the tree would stay
    // frozen and NodeChosen silent.
    struct Done {
        BudgetTree *t;
        ~Done()
        {
            t->setUpdatesEnabled(true);
            t->m_building = false;
        }
    } done{this};
    setUpdatesEnabled(false);
    clear();
    // clear() has deleted the nodes, so the pointers kept here must go with them.
    m_nodes.clear();

    std::map<QString, QTreeWidgetItem *> budgets;   // NUMPRE -> its (first) root
    QHash<QString, QTreeWidgetItem *> chapters;      // NUMPRE|CODIGO -> chapter
    QList<QTreeWidgetItem *> top;
    int shown = 0;
    for (const BudgetTreeRow &f : rows) {
        // A budget left out here never enters `budgets`, and the loops below then pass over its
        // chapters and items as well.
        if (f.nivel != 0 || (TreeRules.showsBudget && !TreeRules.showsBudget(f)))
            continue;
        const int image = TreeRules.budgetImage ? TreeRules.budgetImage(f) : Budget;
        QTreeWidgetItem *item = makeNode(f.recno, f.numpre + QStringLiteral(" - ") + f.denom, image,
                                         TreeRules.rootStateIsRecord ? int(f.recno) : -1);
        // emplace keeps the first root of a repeated budget number: the second one is shown and
        // counted, but gets no children.
        budgets.emplace(f.numpre, item);
        top << item;
        ++shown;
    }

    // A first-level chapter's place among its budget's chapters, by CAP.
    QHash<uint32_t, uint32_t> place;
    if (TreeRules.chapterNumber == ChapterNumber::PlaceByChapter) {
        // The pointers lead into `rows`, which must not grow or be sorted again from here on.
        std::map<QString, std::vector<const BudgetTreeRow *>> firstLevel;
        for (const BudgetTreeRow &f : rows)
            if (f.nivel == 1 && budgets.count(f.numpre))
                firstLevel[f.numpre].push_back(&f);
        for (auto &[numpre, list] : firstLevel) {
            std::stable_sort(list.begin(), list.end(), [](const BudgetTreeRow *a, const BudgetTreeRow *b) { return a->cap < b->cap; });
            // The number is the place, not the CAP: chapters with CAP 01, 04 and 07 are shown as
            // 001, 002 and 003.
            for (size_t i = 0; i < list.size(); ++i)
                place.insert(list[i]->recno, uint32_t(i + 1));
        }
    }

    // A row may come before its parent in tree order (codes that are not numbers), so every
    // node is made before any is placed.
    std::vector<std::pair<const BudgetTreeRow *, QTreeWidgetItem *>> children;
    for (const BudgetTreeRow &f : rows) {
        if (f.nivel == 0 || !budgets.count(f.numpre))
            continue;
        QTreeWidgetItem *item = nullptr;
        if (f.nivel == 1) {
            const bool note = withNote.count(f.nobra + QLatin1Char('|') + f.numpre + QLatin1Char('|') + f.cap +
                                             QLatin1Char('|') + f.subcap) > 0;
            // The record number or the place worked out above; `place` is filled only under
            // PlaceByChapter.
            const uint32_t number = TreeRules.chapterNumber == ChapterNumber::RecordNumber ? f.recno : place.value(f.recno);
            item = makeNode(f.recno, threeDigits(number) + QStringLiteral(" - ") + f.denom,
                            note ? TreeRules.chapterNoteImage : Chapter, int(f.recno));
        } else if (f.nivel < 9) {
            item = makeNode(f.recno, f.codigo + QStringLiteral(" - ") + f.denom, Chapter, int(f.recno));
        } else {
            item = makeNode(f.recno, f.denom, Item, int(f.recno));
        }
        // Rows of level 9 and above are items and are not entered, so no row can hang from them.
        // If a code is repeated within a budget, the last row with it receives the children.
        if (f.nivel < 9)
            chapters.insert(f.numpre + QLatin1Char('|') + f.codigo, item);
        children.emplace_back(&f, item);
    }
    for (const auto &[f, item] : children) {
        // A first-level chapter hangs from its budget whatever its MASTER says. Deeper rows look
        // their MASTER up together with the budget number, so equal codes in two budgets do not
        // mix.
        QTreeWidgetItem *parent = f->nivel == 1 ? budgets[f->numpre] : chapters.value(f->numpre + QLatin1Char('|') + f->master);
        // A row whose MASTER is its own CODIGO finds itself, and a node cannot be its own child;
        // it is treated as having no parent.
        if (parent == item)
            parent = nullptr;
        if (!parent && TreeRules.orphans == Orphans::UnderBudget)
            parent = budgets[f->numpre];
        if (parent)
            parent->addChild(item);
        else
            top << item;   // no parent found: at the top, after the budgets
    }
    addTopLevelItems(top);
    // Budgets were put in `top` before any orphan, so the first entry is a budget. Under
    // expandOnlyBudget it is opened only when it is the only one shown.
    if (!budgets.empty() && (!TreeRules.expandOnlyBudget || shown == 1))
        top.first()->setExpanded(true);
    // Done before the reports rather than left to the destructor, so the tree is drawn and
    // answering while a message is up.
    setUpdatesEnabled(true);
    m_building = false;
    badRows.report();
    badNotes.report();
    return shown;
}

void BudgetTree::SelectQuietly(QTreeWidgetItem *node)
{
    Quiet q(*this);
    setCurrentItem(node);
}

// --- Finding nodes ---------------------------------------------------------------------------

QTreeWidgetItem *BudgetTree::BudgetNode(const QString &numPre) const
{
    // Orphan rows can stand at the top too, hence the test of the image. The caption opens with
    // the budget number, as in "0012 - ...", so a prefix is enough; an empty numPre matches the
    // first budget.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *n = topLevelItem(i);
        if (IsBudgetImage(ImageOf(n)) && n->text(0).startsWith(numPre))
            return n;
    }
    return nullptr;
}

QTreeWidgetItem *BudgetTree::FindCaption(const QString &numPre, const QString &caption) const
{
    QTreeWidgetItem *root = BudgetNode(numPre);
    if (!root)
        return nullptr;
    if (root->text(0) == caption)
        return root;
    // Searches level by level, so of several nodes with the same caption the one nearest the root
    // is returned.
    QList<QTreeWidgetItem *> pending{root};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *x = pending.takeFirst();
        for (int i = 0; i < x->childCount(); ++i) {
            if (x->child(i)->text(0) == caption)
                return x->child(i);
            pending << x->child(i);
        }
    }
    return nullptr;
}

std::vector<data::Bookmark> BudgetTree::Branch() const
{
    // Goes from the current node up to its root, for example item, chapter, budget; empty when no
    // node is current.
    std::vector<data::Bookmark> out;
    for (QTreeWidgetItem *n = currentItem(); n; n = n->parent())
        out.push_back(RecordOf(n));
    return out;
}

bool BudgetTree::HasChildren(uint32_t recno) const
{
    QTreeWidgetItem *n = m_nodes.value(recno);
    return n && n->childCount() > 0;
}

// --- Keeping up with the rules -----------------------------------------------------------------

void BudgetTree::AddNode(uint32_t recno, const QString &caption, int image)
{
    // A second node for the record would take over its entry in m_nodes, and the first could no
    // longer be found by record.
    if (m_nodes.contains(recno))
        return;
    Quiet q(*this);
    const bool budget = IsBudgetImage(image);
    // Gives the same state index as Load does: -1 for a budget, unless rootStateIsRecord is set.
    QTreeWidgetItem *item =
        makeNode(recno, caption, image, budget && !TreeRules.rootStateIsRecord ? -1 : int(recno));
    if (budget) {
        addTopLevelItem(item);
        return;
    }
    // The new node's place depends on the current one, so the caller must have the right branch
    // selected. Items take no children: with an item current, the node becomes the last child of
    // the chapter holding that item.
    QTreeWidgetItem *parent = currentItem();
    while (parent && ImageOf(parent) == Item)
        parent = parent->parent();
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
}

bool BudgetTree::UpdateNode(uint32_t recno, const QString &caption, const QString &budgetPrefix)
{
    QTreeWidgetItem *n = m_nodes.value(recno);
    if (!n)
        return false;
    QTreeWidgetItem *root = n;
    while (root->parent())
        root = root->parent();
    // A non-empty prefix must open the root's caption; otherwise the node belongs to another
    // budget and is left as it is.
    if (!budgetPrefix.isEmpty() && !root->text(0).startsWith(budgetPrefix))
        return false;
    const bool firstLevel = IsChapterImage(ImageOf(n)) && n->parent() && !n->parent()->parent();
    // The number in front is the one the tree gave the chapter, so it stays and only the text
    // after the first separator is taken: "003 - Old" with the caption "01 - New - A" becomes "003
    // - New - A".
    if (firstLevel)
        n->setText(0, n->text(0).section(QStringLiteral(" - "), 0, 0) + QStringLiteral(" - ") +
                          caption.section(QStringLiteral(" - "), 1));
    else
        n->setText(0, caption);
    return true;
}

void BudgetTree::RemoveNode(uint32_t recno)
{
    QTreeWidgetItem *n = m_nodes.value(recno);
    if (!n)
        return;
    // Deleting a node deletes its children too, so the whole branch leaves m_nodes first, while
    // its record numbers can still be read.
    std::function<void(QTreeWidgetItem *)> forget = [&](QTreeWidgetItem *x) {
        m_nodes.remove(RecordOf(x));
        for (int i = 0; i < x->childCount(); ++i)
            forget(x->child(i));
    };
    forget(n);
    Quiet q(*this);
    QTreeWidgetItem *current = currentItem();
    bool inside = false;
    // Climbs from the current node to learn whether it is `n` or lies somewhere below it.
    for (QTreeWidgetItem *x = current; x && !inside; x = x->parent())
        inside = x == n;
    // The selection leaves the branch before it is deleted and goes to the visible row above; when
    // `n` is the first row there is none, and no node stays current.
    if (inside)
        setCurrentItem(itemAbove(n));
    delete n;
}

} // namespace works
