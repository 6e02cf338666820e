#pragma once
// The tree of budgets, chapters and items that the windows over a works' budgets show on their
// left: the budget editor over CODPRE, the certification window over its mirror CODCERT (and the
// cost by chapters and the offers on chapters after them). One widget reads the rows, orders
// them, names and pictures the nodes and keeps each row's node at hand; what a window does its
// own way (which budgets show, their pictures, how a first-level chapter is numbered, where a
// row without parent goes) it says in `Rules`.
//
// Reading: the rows as the table stores them (no calculated field), in the order
// NUMPRE;MASTER;NIVEL;ORDEN. A row that cannot be read (a damaged record) is reported to the user,
// naming the table and the records, and the tree is built with the others: it is never left out
// without a word.
//
// Nodes: each carries its row's record number (the bookmark the window moves to; a data::Bookmark
// is a record number), the state
// index the works rules find nodes by (core::TreeStateIndexRole: the record number; -1 on budget
// roots where the rules say so) and an image number:
//   0 budget, 1 chapter, 2 item, 7 locked, 8 annulled, 9 chapter with a note (certification),
//   10 certified, 13 by administration, 14 chapter with a note, 15 by administration, invoiced.
//
// Changing the current node emits NodeChosen, except while the tree is built or kept Quiet: the
// window shows the node's rows then.

#include "data/Dataset.h"

#include <QHash>
#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <vector>

namespace works {

// One row of a budget tree table, as the tree reads it.
struct BudgetTreeRow {
    uint32_t recno = 0;
    QString nobra, numpre, master, codigo, cap, subcap, denom, estat;
    int nivel = 0;
    double orden = 0;
    bool lock = false;
};

class BudgetTree : public QTreeWidget {
    Q_OBJECT
public:
    enum Image {
        Budget = 0,
        Chapter = 1,
        Item = 2,
        Locked = 7,
        Annulled = 8,
        CertChapterWithNote = 9,
        Certified = 10,
        Administration = 13,
        ChapterWithNote = 14,
        AdministrationInvoiced = 15,
    };

    // How a first-level chapter is numbered in front of its name: by its record number, or by
    // its place among the chapters of its budget in CAP order.
    enum class ChapterNumber { RecordNumber, PlaceByChapter };
    // Where a row whose parent is not in the tree goes: at the top after the budgets, or under
    // its budget.
    enum class Orphans { TopLevel, UnderBudget };

    struct Rules {
        // Budget roots shown (their rows below go with them); all when not given.
        std::function<bool(const BudgetTreeRow &)> showsBudget;
        // A root's picture; 0 when not given.
        std::function<int(const BudgetTreeRow &)> budgetImage;
        // The table has the LOCK column (budget roots).
        bool readsLock = false;
        int chapterNoteImage = ChapterWithNote;
        ChapterNumber chapterNumber = ChapterNumber::RecordNumber;
        Orphans orphans = Orphans::TopLevel;
        // Budget roots' state index: -1, or their record number.
        bool rootStateIsRecord = false;
        // Expands the budget when it is the only one shown; else the first one.
        bool expandOnlyBudget = true;
    };

    explicit BudgetTree(QWidget *parent = nullptr);

    Rules TreeRules;

    // Builds the tree again from the stored rows of `table`, with the chapters that have a row in
    // `notes` (NOBRA, NUMPRE, CAP, SUBCAP) drawn as chapters with a note. Gives the number of
    // budgets shown. Rows that cannot be read are reported once the tree stands.
    int Load(data::Dataset &table, data::Dataset *notes);
    // True while Load runs.
    bool Building() const { return m_building; }

    // While one lives, changing the current node emits nothing.
    class Quiet {
    public:
        explicit Quiet(BudgetTree &t) : m_t(t) { ++m_t.m_quiet; }
        ~Quiet() { --m_t.m_quiet; }
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        BudgetTree &m_t;
    };
    bool Quieted() const { return m_quiet > 0; }
    // The same for rules that start and end a bulk change in two calls.
    void SetQuiet(bool on) { m_quiet += on ? 1 : -1; }
    // Makes `node` current without emitting NodeChosen.
    void SelectQuietly(QTreeWidgetItem *node);

    // --- Nodes -------------------------------------------------------------------------------
    static int ImageOf(const QTreeWidgetItem *node);
    static uint32_t RecordOf(const QTreeWidgetItem *node);
    static QIcon Picture(int image);
    static bool IsBudgetImage(int image);
    static bool IsChapterImage(int image);
    void SetImage(QTreeWidgetItem *node, int image);

    // The node of record `recno` (null when none).
    QTreeWidgetItem *NodeOf(uint32_t recno) const { return m_nodes.value(recno); }
    // The budget root whose caption begins with the budget number.
    QTreeWidgetItem *BudgetNode(const QString &numPre) const;
    // The node captioned `caption` in the budget `numPre` (the root itself included); null when
    // none.
    QTreeWidgetItem *FindCaption(const QString &numPre, const QString &caption) const;
    // The record numbers of the current node and of each node above it.
    std::vector<data::Bookmark> Branch() const;

    // A node for a row just added: a budget at the top, anything else under the current node (its
    // chapter when the current node is an item), or at the top without one. Nothing when the row
    // has a node already.
    void AddNode(uint32_t recno, const QString &caption, int image);
    // A row's new caption; a first-level chapter keeps its number in front. With `budgetPrefix`,
    // only a node of that budget. False when the row has no node there.
    bool UpdateNode(uint32_t recno, const QString &caption, const QString &budgetPrefix = {});
    // Takes a row's node (and those below it) out of the tree; the node above becomes current when
    // it was.
    void RemoveNode(uint32_t recno);
    bool HasChildren(uint32_t recno) const;

    // The width the tree needs to show every node's code and name whole, its branches open.
    int WidthForWholeTexts() const;

signals:
    void NodeChosen(QTreeWidgetItem *node);

protected:
    // A node's whole text under the pointer, when the panel is too narrow to show it.
    bool viewportEvent(QEvent *e) override;

private:
    QTreeWidgetItem *makeNode(uint32_t recno, const QString &caption, int image, int stateIndex);

    QHash<uint32_t, QTreeWidgetItem *> m_nodes;
    int m_quiet = 0;
    bool m_building = false;
};

} // namespace works
