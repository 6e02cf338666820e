/*
 * Lays out the window shared by the budget tree windows and routes what the user does in the tree
 * to the derived window. A chosen node travels from EstructuraTree's NodeChosen to the derived
 * MuestraNodo, but only while m_treeTag is 0. CargarArbol holds that tag at 9 while the derived
 * LeeArbol refills the tree. F8 and the tree button share one handler, which also fills an empty
 * tree when it is shown. The remaining methods are helpers for derived windows: guarded actions,
 * pages of grids, line type menus, field formats and notes opened for editing.
 */
#include "works/ui/BudgetTreeWindow.h"

#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "widgets/WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The signals are connected last, so checking VerArbreBtn here does not run its handler. That
// handler can reach LeeArbol, which is pure virtual and cannot be called before the derived window
// is constructed. The tree is therefore still empty when the constructor ends.
BudgetTreeWindow::BudgetTreeWindow(QWidget *parent, const char *nombre, const char *titulo) : TMdiChild(parent)
{
    setObjectName(QLatin1String(nombre));
    setWindowTitle(QString::fromUtf8(titulo));
    // The window takes the main window's whole area whatever its parts would ask for: the
    // splitters and grids share what there is.
    setMinimumSize(200, 150);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    QFont bold = font();
    bold.setBold(true);

    // Top bar: the tree button, the works code and name, the window's tool bar.
    auto *header = new QHBoxLayout;
    VerArbreBtn = new QToolButton(this);
    VerArbreBtn->setObjectName(QStringLiteral("VerArbreBtn"));
    VerArbreBtn->setCheckable(true);
    VerArbreBtn->setChecked(true);
    VerArbreBtn->setIcon(QIcon::fromTheme(QStringLiteral("view-list-tree"), style()->standardIcon(QStyle::SP_FileDialogListView)));
    VerArbreBtn->setToolTip(QStringLiteral("Permite Mostrar o esconder el arbol de presupuestos"));
    NumeroObraDbLbl = new QLabel(this);
    NumeroObraDbLbl->setObjectName(QStringLiteral("NumeroObraDbLbl"));
    DenominacionObraDBLbl = new QLabel(this);
    DenominacionObraDBLbl->setObjectName(QStringLiteral("DenominacionObraDBLbl"));
    for (QLabel *l : {NumeroObraDbLbl, DenominacionObraDBLbl}) {
        l->setFont(bold);
        // A long name is cut, not allowed to widen the window past the main window's area.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Undoes for the works code the Ignored width set in the loop: the code keeps its natural
    // width and only the name, which has the stretch, gives way.
    NumeroObraDbLbl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setIconSize(QSize(20, 20));
    header->addWidget(VerArbreBtn);
    header->addWidget(NumeroObraDbLbl);
    header->addWidget(DenominacionObraDBLbl, 1);
    header->addWidget(ToolBar2);
    root->addLayout(header);

    // The small panel shown instead of the tree.
    ControlPanel = new QWidget(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    auto *control = new QHBoxLayout(ControlPanel);
    control->setContentsMargins(0, 0, 0, 0);
    auto *resumen = new QPushButton(QStringLiteral("Ir al Resumen por Capítulos"), ControlPanel);
    resumen->setObjectName(QStringLiteral("IrResumenBtn"));
    resumen->setIcon(QIcon::fromTheme(QStringLiteral("go-top"), style()->standardIcon(QStyle::SP_ArrowUp)));
    control->addWidget(resumen);
    control->addStretch(1);
    ControlPanel->hide();
    root->addWidget(ControlPanel);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("SplitterArbol"));
    PanelArbre = new QWidget(m_split);
    PanelArbre->setObjectName(QStringLiteral("PanelArbre"));
    m_panelArbre = new QVBoxLayout(PanelArbre);
    m_panelArbre->setContentsMargins(0, 0, 0, 0);
    EstructuraTree = new works::BudgetTree(PanelArbre);
    EstructuraTree->setObjectName(QStringLiteral("EstructuraTree"));
    EstructuraTree->setMinimumSize(80, 60);
    ActBtnPnl = new QPushButton(QStringLiteral("Actualizar Arbol"), PanelArbre);
    ActBtnPnl->setObjectName(QStringLiteral("ActBtnPnl"));
    ActBtnPnl->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh"), style()->standardIcon(QStyle::SP_BrowserReload)));
    m_panelArbre->addWidget(EstructuraTree, 1);
    m_panelArbre->addWidget(ActBtnPnl);

    m_derecha = new QWidget(m_split);
    auto *derecha = new QVBoxLayout(m_derecha);
    derecha->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(PanelArbre);
    m_split->addWidget(m_derecha);
    // Width gained when the window grows goes to the pages; the tree panel keeps its own.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // The tree starts narrow, some thirty characters: the pages beside it hold the grids
    // whose figures must read whole on a screen of 1366 points; the splitter widens it at will.
    const int arbol = fontMetrics().averageCharWidth() * 30;
    // The two sizes set a proportion of 1 to 4: with an average character 7 pixels wide they are
    // 210 and 840, and the splitter scales them to the width it really has.
    m_split->setSizes({arbol, 4 * arbol});
    root->addWidget(m_split, 1);

    // The tree panel and ControlPanel are always switched to opposite states. Hiding ends there;
    // showing loads the tree only if it has no top-level node, so hiding and showing a filled tree
    // does not read the table again.
    connect(VerArbreBtn, &QToolButton::toggled, this, [this](bool on) {
        PanelArbre->setVisible(on);
        ControlPanel->setVisible(!on);
        if (!on)
            return;
        if (EstructuraTree->topLevelItemCount() == 0)
            RunDataAction([this] { CargarArbol(); });
        // The focus matters for the keyboard: Del is taken as a node deletion only while the tree
        // has it.
        EstructuraTree->setFocus();
    });
    // Moves the current node rather than calling MuestraNodo, so the rows are shown through
    // NodeChosen like any other choice. An empty tree leaves everything as it is.
    connect(resumen, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *first = EstructuraTree->topLevelItem(0))
            EstructuraTree->setCurrentItem(first);
    });
    connect(EstructuraTree, &works::BudgetTree::NodeChosen, this, [this](QTreeWidgetItem *node) {
        if (m_treeTag == 0)
            RunDataAction([this, node] { MuestraNodo(node); });
    });
}

QTreeWidgetItem *BudgetTreeWindow::NodoSeleccionado() const
{
    return EstructuraTree->currentItem();
}

// The quiet selection keeps NodeChosen from showing the node a first time before the direct call.
// The direct call also shows a node that was already current. It is not wrapped in RunDataAction,
// so an error in MuestraNodo reaches the caller.
void BudgetTreeWindow::SeleccionaYMuestra(QTreeWidgetItem *node)
{
    EstructuraTree->SelectQuietly(node);
    MuestraNodo(node);
}

QAction *BudgetTreeWindow::Accion(const char *name, const char *caption, const char *theme,
                                  QStyle::StandardPixmap fallback, std::function<void()> run,
                                  std::optional<data::Operacion> op)
{
    auto *a = new QAction(QIcon::fromTheme(QLatin1String(theme), style()->standardIcon(fallback)),
                          QString::fromUtf8(caption), this);
    a->setObjectName(QLatin1String(name));
    // An action without an operation is neither guarded here nor checked when triggered.
    if (op)
        widgets::GuardAction(a, this, *op);
    // The right is asked for again at each trigger, before `run` starts, so a refusal leaves the
    // data untouched. `run` is moved into the connection and lives as long as it does.
    connect(a, &QAction::triggered, this, [this, op, run = std::move(run)] {
        if (op && !ExigePermiso(*op))
            return;
        RunDataAction(run);
    });
    return a;
}

void BudgetTreeWindow::CargarArbol()
{
    HourglassGuard hourglass;
    m_treeTag = 9;
    // Puts the tag back to 0 even when LeeArbol throws; otherwise the tree would stay deaf to node
    // choices after one failed load.
    struct Restore {
        int &tag;
        ~Restore() { tag = 0; }
    } restore{m_treeTag};
    LeeArbol();
}

// F8 toggles the button instead of the panels, so the button's checked state and the panels cannot
// disagree. Del goes through AccionBorrar's trigger, which does nothing while the action is
// disabled; while the pointer is null, or the focus is elsewhere, the key goes on to the base
// class.
void BudgetTreeWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F8) {
        VerArbreBtn->toggle();
        return;
    }
    if (e->key() == Qt::Key_Delete && EstructuraTree->hasFocus() && AccionBorrar) {
        AccionBorrar->trigger();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

// Static, so it takes the style from the application and not from a window. A type outside 0 to 3
// gives a null icon, which callers can use as it is.
QIcon BudgetTreeWindow::LineTypePicture(int tipo)
{
    QStyle *s = QApplication::style();
    switch (tipo) {
    case 0:
        return QIcon::fromTheme(QStringLiteral("system-users"), s->standardIcon(QStyle::SP_DirHomeIcon));
    case 1:
        return QIcon::fromTheme(QStringLiteral("package-x-generic"), s->standardIcon(QStyle::SP_DriveFDIcon));
    case 2:
        return QIcon::fromTheme(QStringLiteral("applications-engineering"), s->standardIcon(QStyle::SP_ComputerIcon));
    case 3:
        return QIcon::fromTheme(QStringLiteral("x-office-address-book"), s->standardIcon(QStyle::SP_DirLinkIcon));
    default:
        return {};
    }
}

void BudgetTreeWindow::MenuTiposLinea(QMenu *menu, std::function<void(int tipo)> elige)
{
    // The position in this array is the type number, and must agree with the cases of
    // LineTypePicture: position 2 is "Maquinaria...", drawn with picture 2 and passed to `elige`
    // as 2.
    const char *tipos[] = {"Mano de Obra...", "Materiales...", "Maquinaria...", "Industriales..."};
    for (int tipo = 0; tipo < 4; ++tipo) {
        QAction *a = menu->addAction(LineTypePicture(tipo), QString::fromUtf8(tipos[tipo]));
        a->setData(tipo);
        // `elige` and `tipo` are copied into the connection because the menu's actions are
        // triggered after this method has returned.
        connect(a, &QAction::triggered, this, [elige, tipo] { RunDataAction([&] { elige(tipo); }); });
    }
}

void BudgetTreeWindow::FormatoCampos(data::Dataset &ds, std::initializer_list<const char *> campos, const QString &formato)
{
    // Names that the dataset does not have are skipped, so one list can serve tables with
    // different columns. Calculated fields get the display format only.
    for (const char *c : campos)
        if (data::Field *f = ds.findField(QLatin1String(c))) {
            f->setDisplayFormat(formato);
            if (!f->isCalculated())
                f->setEditFormat(formato);
        }
}

// The page is created without a parent: the caller must put it in a container that takes
// ownership. Without `titulo`, `cabecera` and `titulo` stay null in the result, so check them
// before adding labels to the header.
BudgetTreeWindow::Pagina BudgetTreeWindow::NuevaPagina(const char *pagina, const char *titulo, const char *rejilla)
{
    Pagina p;
    p.page = new QWidget;
    p.page->setObjectName(QLatin1String(pagina));
    auto *lay = new QVBoxLayout(p.page);
    lay->setContentsMargins(2, 2, 2, 2);
    if (titulo) {
        p.cabecera = new QHBoxLayout;
        p.titulo = new QLabel(p.page);
        p.titulo->setObjectName(QLatin1String(titulo));
        QFont bold = font();
        bold.setBold(true);
        p.titulo->setFont(bold);
        // A long caption is cut, not allowed to widen the window past the main window's area.
        p.titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        p.cabecera->addWidget(p.titulo, 1);
        lay->addLayout(p.cabecera);
    }
    p.grid = new DBGrid(p.page);
    p.grid->setObjectName(QLatin1String(rejilla));
    p.grid->SetShowFooter(true);
    // A small minimum lets the splitters shrink the grid instead of the grid holding the window
    // open.
    p.grid->setMinimumSize(80, 50);
    lay->addWidget(p.grid, 1);
    return p;
}

QSplitter *BudgetTreeWindow::PaginasSobreTextos(QWidget *paginas, QWidget *textos, const char *nombre)
{
    auto *vsplit = new QSplitter(Qt::Vertical, m_derecha);
    vsplit->setObjectName(QLatin1String(nombre));
    vsplit->addWidget(paginas);
    vsplit->addWidget(textos);
    vsplit->setStretchFactor(0, 4);
    vsplit->setStretchFactor(1, 1);
    // Relies on the layout the constructor gave m_derecha; adding both widgets to the splitter has
    // already made it their parent.
    m_derecha->layout()->addWidget(vsplit);
    return vsplit;
}

// Leaves the table in edit or insert state without posting: the caller fills in the text and then
// posts or cancels.
bool BudgetTreeWindow::EditaNota(data::Table &n, const QString &nobra, const QString &numpre, const QString &cap)
{
    if (!n.active())
        n.open();
    // A leftover range or filter could hide the stored note and lead to a second one with the same
    // keys. The index must list its fields in the order of the values given to findKey.
    n.cancelRange();
    n.setFiltered(false);
    n.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
    if (n.findKey({nobra, numpre, cap, QStringLiteral("0000")})) {
        n.edit();
        return false;
    }
    n.append();
    n.fieldByName(QStringLiteral("NOBRA")).setAsString(nobra);
    n.fieldByName(QStringLiteral("NUMPRE")).setAsString(numpre);
    n.fieldByName(QStringLiteral("CAP")).setAsString(cap);
    // SUBCAP is "0000" both in the search and in the new row, so the next call finds the note
    // created here.
    n.fieldByName(QStringLiteral("SUBCAP")).setAsString(QStringLiteral("0000"));
    return true;
}
