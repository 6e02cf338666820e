/*
 * Builds the shared frame of a document window inside a plain QWidget: the header rows, the lines
 * and the commands are stacked in the body layout that the maintenance window gives. The
 * constructor makes the header and line panels; the other parts are made on request and find their
 * place by looking up a panel's index in that body, so the order of the calls decides the layout.
 * Two event filters handle keys: one gives the window's own keys to a callback, the other posts,
 * adds and deletes lines typed in the grid. Commands that change data pass through the window's
 * access rights.
 */
#include "widgets/DocumentWindow.h"

#include "data/Dataset.h"
#include "widgets/CellEscape.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowAccess.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace widgets {

namespace {

// The keypad flag is left out on purpose, so that Enter or Down on the numeric keypad counts as a
// key without modifiers.
constexpr Qt::KeyboardModifiers kModifiers = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

// Sees the window's keys before the control with the focus (an edit box would take Ctrl+Del for
// itself, a list F4) and before the main window's shortcuts (ShortcutOverride).
class WindowKeys : public QObject {
public:
    WindowKeys(DocumentWindow *doc, std::function<void(QKeyEvent *)> run) : QObject(doc), m_doc(doc), m_run(std::move(run)) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // One key stroke can arrive twice: first as ShortcutOverride, where accepting it makes Qt
        // deliver it as an ordinary key instead of firing a shortcut, then as KeyPress. The
        // callback runs on the second only, so it runs once per press.
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (!m_doc->IsWindowKey(k))
            return false;
        e->accept();
        if (e->type() == QEvent::KeyPress)
            m_run(k);
        // Stops the event here, so the focused control and its parents do not act on the same key.
        return true;
    }

private:
    DocumentWindow *m_doc;
    std::function<void(QKeyEvent *)> m_run;
};

// The keys of lines typed in the grid (see TypedLines).
class LineKeys : public QObject {
public:
    LineKeys(DBGrid *grid, TypedLines typed) : QObject(grid), m_grid(grid), m_typed(std::move(typed)) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & kModifiers;
        // A line being typed is kept by Enter, and by Down before the move (on the last line
        // Down then starts the next one); a line refused stays as typed, the reason told.
        if (!mods && m_typed.newLine && typing()) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // An open cell is written and closed by its editor after this key (queued):
                // the line is posted after that.
                if (m_grid->OpenEditor())
                    QMetaObject::invokeMethod(m_grid, [this] { postTyped(); }, Qt::QueuedConnection);
                else
                    postTyped();
                return true;
            }
            if (k->key() == Qt::Key_Down) {
                // The post comes before the onLast() test, which is false while the line is still
                // in edit. A refused line consumes the key, so the cursor stays on it.
                if (!postTyped())
                    return true;
                if (!onLast())
                    return false;   // the grid moves down
                m_typed.newLine(false);
                return true;
            }
        }
        std::function<void()> run;
        if (k->key() == Qt::Key_F3 && !mods)
            run = m_typed.search;
        else if (k->key() == Qt::Key_Insert && !mods && m_typed.newLine)
            run = [this] { m_typed.newLine(true); };
        else if (k->key() == Qt::Key_Delete && mods == Qt::ControlModifier)
            run = m_typed.deleteLine;
        else if (k->key() == Qt::Key_Down && !mods && m_typed.newLine && onLast())
            run = [this] { m_typed.newLine(false); };
        // No command for this key, or one whose callback was not given: the grid handles the key
        // itself.
        if (!run)
            return false;
        // A line added or taken away changes the document.
        if (k->key() != Qt::Key_F3 && !Allows(m_grid, data::Operacion::Modificar)) {
            // Down is also plain movement, so without the right to modify it goes on to the grid.
            // Insert and Ctrl+Del are put to Require and end here.
            if (k->key() == Qt::Key_Down)
                return false;
            Require(m_grid, data::Operacion::Modificar);
            return true;
        }
        run();
        return true;
    }

private:
    // A grid without a dataset, or with a closed one, has no line being typed; postTyped() relies
    // on this test having been made, as it uses the dataset without a null check.
    bool typing() const
    {
        data::Dataset *ds = m_grid->DataSource();
        return ds && ds->active() && ds->editing();
    }

    // What the open cell shows goes into the line, then the line is posted. False when it is
    // still being typed (refused).
    bool postTyped()
    {
        if (QWidget *editor = m_grid->OpenEditor()) {
            // The commit must precede the close: it moves the editor's value into the model, and a
            // closed editor has nothing left to give.
            emit m_grid->itemDelegate()->commitData(editor);
            emit m_grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        data::Dataset *ds = m_grid->DataSource();
        RunDataAction([ds] {
            // Asked again because a queued call runs later, when the line may already be out of
            // edit state; there is then nothing to post and the result is true.
            if (ds->editing())
                ds->post();
        });
        // The outcome is read from the dataset, not from RunDataAction: a line that was refused is
        // still in edit state.
        return !ds->editing();
    }

    // On the last line, or on none, while no line is being typed.
    bool onLast() const
    {
        data::Dataset *ds = m_grid->DataSource();
        if (!ds || ds->editing())
            return false;
        // With 3 rows the last is row 2, so Down on row 1 just moves. An empty dataset counts as
        // being on the last line, which lets Down start the first one.
        return ds->isEmpty() || m_grid->currentIndex().row() == m_grid->model()->rowCount() - 1;
    }

    DBGrid *m_grid;
    TypedLines m_typed;
};

QFrame *panel(QWidget *window)
{
    auto *f = new QFrame(window);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

} // namespace

// The header's grid is its panel's own layout, while the line panel's grid is made without a
// parent because it goes inside a vertical layout, above the buttons. The initialisers depend on
// the members' declaration order: each panel must exist before the rows built on it.
DocumentWindow::DocumentWindow(QWidget *window, data::Dataset *header, data::Dataset *lines)
    : QObject(window), m_window(window), m_maintenance(new MaintenanceWindow(window, header)),
      m_headerPanel(panel(window)), m_header(header, m_headerPanel, new QGridLayout(m_headerPanel)),
      m_linePanel(panel(window)), m_line(lines, m_linePanel, new QGridLayout), m_lineButtons(new QHBoxLayout)
{
    auto *lineLayout = new QVBoxLayout(m_linePanel);
    lineLayout->addLayout(m_line.Grid());
    // The stretch goes in first, so the buttons added after it are pushed to the right.
    m_lineButtons->addStretch();
    lineLayout->addLayout(m_lineButtons);
    Body()->addWidget(m_headerPanel);
    Body()->addWidget(m_linePanel);
    // Esc while a line is typed is the window's to answer (it offers to save), as for the header.
    if (lines)
        m_maintenance->AlsoEdited(lines);
}

QVBoxLayout *DocumentWindow::Body() const
{
    return m_maintenance->Body();
}

QList<QAction *> DocumentWindow::AddToolBar(const DocumentToolBar &bar)
{
    m_toolBar = new QToolBar(m_window);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QList<QAction *> actions;
    using data::Operacion;
    // Makes one action, or returns null for a command without text, which leaves the matching
    // public pointer null. The callback is copied into the connection, so the caller's
    // DocumentToolBar may be a temporary.
    auto add = [&](const DocumentCommand &c, const char *icon, QStyle::StandardPixmap fallback,
                   Operacion standard = Operacion::Consultar) -> QAction * {
        if (c.text.isEmpty())
            return nullptr;
        const bool own = !c.icon.isEmpty();
        QAction *a = m_toolBar->addAction(ThemeIcon(own ? c.icon : QLatin1String(icon), own ? c.fallback : fallback), c.text);
        a->setToolTip(c.hint.isEmpty() ? c.text : c.hint);
        // Consultar is the default of DocumentCommand and is read here as "not given". A
        // new-document command left at Consultar becomes Anadir; one set to Modificar keeps it.
        const Operacion op = c.op == Operacion::Consultar ? standard : c.op;
        if (c.run)
            connect(a, &QAction::triggered, this, [w = m_window, op, run = c.run] {
                if (Require(w, op))
                    run();
            });
        else
            a->setEnabled(false);
        GuardAction(a, m_window, op);
        actions << a;
        return a;
    };
    Search = add(bar.search, "edit-find", QStyle::SP_FileDialogContentsView);
    NewDocument = add(bar.newDocument, "document-new", QStyle::SP_FileIcon, Operacion::Anadir);
    DeleteDocument = add(bar.deleteDocument, "edit-delete", QStyle::SP_TrashIcon, Operacion::Borrar);
    for (const DocumentCommand &c : bar.beforePrint)
        add(c, "system-run", QStyle::SP_FileIcon);
    Print = add(bar.print, "document-print", QStyle::SP_DialogSaveButton, Operacion::Imprimir);
    for (const DocumentCommand &c : bar.after)
        add(c, "system-run", QStyle::SP_FileIcon);
    // Goes to the window's outer layout, not to Body(), and only if that layout is a QVBoxLayout;
    // with another kind the bar is made but not placed.
    if (auto *lay = qobject_cast<QVBoxLayout *>(m_window->layout()))
        lay->insertWidget(0, m_toolBar);
    return actions;
}

// Replaces the rows object with one over the same dataset, panel and grid, so only the starting
// column differs.
FormRows &DocumentWindow::HeaderFrom(int column)
{
    m_header = FormRows(m_header.DataSource(), m_headerPanel, m_header.Grid(), column);
    return m_header;
}

DBGrid *DocumentWindow::AddLinesGrid(const QList<GridColumn> &columns, const TypedLines &typed)
{
    m_grid = new DBGrid(m_window);
    m_grid->SetDesignColumns(columns);
    if (typed.newLine) {
        // Enter and Down store the line being typed; Esc, its open cell kept, is the window's
        // to answer for the whole line (it offers to save it).
        m_grid->installEventFilter(new LineKeys(m_grid, typed));
        SetEscapeKeepsTypedCell(m_grid);
    } else {
        m_grid->SetReadOnly(true);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    // The stretch of 1 gives the grid the spare height. The header panel must still be directly in
    // the body: once it is in a caption group its index is -1 and the grid would go to the top.
    Body()->insertWidget(Body()->indexOf(m_headerPanel) + 1, m_grid, 1);
    return m_grid;
}

QPushButton *DocumentWindow::AddLineButton(const QString &icon, QStyle::StandardPixmap fallback, const QString &text,
                                           data::Operacion op)
{
    auto *b = new QPushButton(ThemeIcon(icon, fallback), text, m_linePanel);
    GuardButton(b, op);
    m_lineButtons->addWidget(b);
    return b;
}

// Made on first use. It looks for the line panel directly in the body, so the first call belongs
// before AddSideColumn, which moves that panel into a column.
QHBoxLayout *DocumentWindow::Foot()
{
    if (!m_foot) {
        m_foot = new QHBoxLayout;
        Body()->insertLayout(Body()->indexOf(m_linePanel) + 1, m_foot);
    }
    return m_foot;
}

QList<QPushButton *> DocumentWindow::AddFootButtons(const QList<DocumentCommand> &buttons, int perRow)
{
    auto *grid = new QGridLayout;
    QList<QPushButton *> made;
    for (const DocumentCommand &c : buttons) {
        auto *b = new QPushButton(ThemeIcon(c.icon, c.fallback), c.text, m_window);
        if (!c.hint.isEmpty())
            b->setToolTip(c.hint);
        if (c.run)
            connect(b, &QPushButton::clicked, this, [b, op = c.op, run = c.run] {
                if (Require(b, op))
                    run();
            });
        else
            b->setEnabled(false);
        GuardButton(b, c.op);
        // Filled row by row from the number already made: with perRow 3, the fifth button (4 made)
        // goes to row 1, column 1. perRow must be above zero.
        grid->addWidget(b, made.size() / perRow, made.size() % perRow);
        made << b;
    }
    Foot()->insertLayout(0, grid);
    return made;
}

DocumentWindow::LinePage DocumentWindow::AddLinePage(const QString &title, data::Dataset *lines)
{
    // The first page creates the tabs and hides the common line panel they replace; later pages
    // are just added.
    if (!m_pages) {
        m_pages = new QTabWidget(m_window);
        Body()->insertWidget(Body()->indexOf(m_headerPanel) + 1, m_pages, 1);
        m_linePanel->hide();
    }
    LinePage p;
    p.page = new QWidget(m_pages);
    p.panel = panel(p.page);
    // Held by unique_ptr so that the FormRows pointer given out in LinePage stays valid when the
    // vector grows.
    m_pageRows.push_back(std::make_unique<FormRows>(lines, p.panel, new QGridLayout(p.panel)));
    p.rows = m_pageRows.back().get();
    p.layout = new QVBoxLayout(p.page);
    p.layout->addWidget(p.panel);
    m_pages->addTab(p.page, title);
    if (lines)
        m_maintenance->AlsoEdited(lines);
    return p;
}

QGroupBox *DocumentWindow::CaptionHeader(const QString &title)
{
    auto *group = new QGroupBox(title, m_window);
    // The index is taken before the panel leaves the body, so that the group lands in the same
    // place.
    const int at = Body()->indexOf(m_headerPanel);
    Body()->removeWidget(m_headerPanel);
    m_headerPanel->setFrameShape(QFrame::NoFrame);
    auto *inside = new QVBoxLayout(group);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_headerPanel);
    Body()->insertWidget(at, group);
    return group;
}

QVBoxLayout *DocumentWindow::AddSideColumn(const QString &linesTitle)
{
    // The grid, when there is one, stands above the line panel, so its index marks where the new
    // row goes. It is read before both are taken out of the body.
    const int at = Body()->indexOf(m_grid ? static_cast<QWidget *>(m_grid) : m_linePanel);
    auto *row = new QHBoxLayout;
    m_linesColumn = new QVBoxLayout;
    if (linesTitle.isEmpty()) {
        row->addLayout(m_linesColumn, 1);
    } else {
        auto *group = new QGroupBox(linesTitle, m_window);
        group->setLayout(m_linesColumn);
        row->addWidget(group, 1);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_grid), static_cast<QWidget *>(m_linePanel)})
        if (w) {
            Body()->removeWidget(w);
            m_linesColumn->addWidget(w, w == m_grid ? 1 : 0);
        }
    auto *side = new QVBoxLayout;
    row->addLayout(side);
    Body()->insertLayout(at, row, 1);
    return side;
}

void DocumentWindow::BlinkNumber(QWidget *number, bool on)
{
    QFont f = number->font();
    f.setBold(on);
    number->setFont(f);
    if (!m_blink) {
        m_blink = new QTimer(this);
        m_blink->setInterval(500);
    }
    // Drops the connection of an earlier call; without this, repeated calls would toggle the
    // number several times per tick. A timer already running keeps its rhythm.
    m_blink->disconnect(this);
    if (on) {
        connect(m_blink, &QTimer::timeout, this, [this, number] {
            number->setVisible(!number->isVisible());
            if (m_blinkTick)
                m_blinkTick();
        });
        if (!m_blink->isActive())
            m_blink->start();
    } else {
        m_blink->stop();
        // A tick may have left the number hidden, so stopping shows it again.
        number->setVisible(true);
    }
}

void DocumentWindow::SetWindowKeys(const QList<QKeyCombination> &keys, std::function<void(QKeyEvent *)> run)
{
    m_keys = keys;
    auto *filter = new WindowKeys(this, std::move(run));
    for (QWidget *w : m_window->findChildren<QWidget *>())
        w->installEventFilter(filter);
}

bool DocumentWindow::IsWindowKey(const QKeyEvent *e) const
{
    const QKeyCombination k(e->modifiers() & kModifiers, Qt::Key(e->key()));
    return m_keys.contains(k);
}

// Stops at the first set of rows that reports a search: header, line panel, then the pages in the
// order added.
bool DocumentWindow::SearchFocused()
{
    if (m_header.SearchFocused() || m_line.SearchFocused())
        return true;
    for (const auto &rows : m_pageRows)
        if (rows->SearchFocused())
            return true;
    return false;
}

} // namespace widgets
