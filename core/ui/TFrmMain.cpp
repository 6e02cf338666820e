/*
 * Runs the program's main window: an MDI area with menus, tool bars, a status bar and a wallpaper.
 * Commands live once in an ActionRegistry and are shared by id between menus and bars; one without
 * a handler stays disabled until EnableCommand supplies it. The constructor must register the
 * actions before the bars look them up, and FormCreate then restores the layout and applies the
 * user's rights. Closing passes through closeEvent to FormCloseQuery, which asks, closes the child
 * windows, removes this run's temporary files and saves the layout.
 */
#include "core/ui/TFrmMain.h"

#include "core/ui/TFrmEmpresa.h"
#include "core/ui/TFrmUsuarios.h"
#include "core/ui/TFrmUsuariosPermisos.h"

#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/TDMGeneralModules.h"
#include "core/ui/CommandIcons.h"
#include "core/ui/MainMenuCatalogue.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmAcerca.h"
#include "core/ui/TFrmConfigTapiz.h"
#include "core/ui/TFrmComprobarIntegridad.h"
#include "core/ui/TFrmEnviaObra.h"
#include "core/ui/TFrmNotasVersion.h"
#include "core/ui/TFrmReindexa.h"
#include "core/ui/TFrmSMICalc.h"
#include "core/ui/TMDIWallpaper.h"
#include "core/ui/TMdiChild.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"
#include "widgets/HourglassGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <stdexcept>
#include <unistd.h>

QPointer<TFrmMain> FrmMain;
// Must return 1 when a user logged in. While it is unset, a double click on the status bar counts
// as a cancelled login.
std::function<int(TDMGeneral &)> TFrmMain::LoginHook;

namespace {

const QString kSalirText = QStringLiteral("¿ Desea salir del programa ?") + QString(35, QLatin1Char(' '));

} // namespace

TFrmMain::TFrmMain(TDMGeneral &dm, QWidget *parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmMain"));
    // Set before anything is built, so that code run during the construction already finds the
    // window.
    FrmMain = this;
    resize(1024, 545);
    QFont f(QStringLiteral("Segoe UI"));
    setFont(f);

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setBackground(Qt::white);
    setCentralWidget(MdiArea);
    Tapiz = new TMDIWallpaper(MdiArea);

    Acciones = new ActionRegistry(this);
    Acciones->setObjectName(QStringLiteral("ActionManager1"));

    // The order decides who owns an id and a key: command() hands back an action that already
    // exists and refuses a shortcut already in use. The general actions come first, so "AcNuevo"
    // takes Ctrl+N ahead of any later claimant. The tool bars come after the menu bar because
    // addButton only looks actions up.
    buildGeneralActions();
    buildDropDownMenus();
    buildMenuBar();
    buildToolBars();
    buildClassicMenu();

    BarraEstado = new TBarraEstado(this);
    setStatusBar(BarraEstado);
    connect(BarraEstado, &TBarraEstado::doubleClicked, this, &TFrmMain::BarraEstadoDblClick);

    // The open-works count follows the register of data modules instead of a 100 ms poll.
    connect(&core::DataModuleRegister::instance(), &core::DataModuleRegister::changed, this, &TFrmMain::ActivaMenus);

    FormCreate();
    // Every command with its picture: the tool bars show pictures only, the menus both.
    AsignaIconosComandos(*Acciones);
}

TFrmMain::~TFrmMain()
{
    // The child windows go while the window they report to is still whole (a navigator
    // that closes writes on the status bar). A child may take others with it.
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow *sub : MdiArea->subWindowList())
        subs << sub;
    for (const QPointer<QMdiSubWindow> &sub : subs)
        delete sub.data();
    // Cleared only while it still points here, so that another window which took the pointer
    // meanwhile keeps it.
    if (FrmMain == this)
        FrmMain = nullptr;
    OlvidaPermisos();
}

// --- Commands -----------------------------------------------------------------------------

QAction *TFrmMain::command(const QString &id, const QString &caption, const QString &shortcut,
                           std::function<void()> handler, const QString &scope)
{
    // The first registration of an id wins. A later call gets the same action back, and the
    // caption, shortcut and handler it brought are dropped.
    if (QAction *existing = Acciones->Find(id))
        return existing;
    ActionDef def;
    def.id = id;
    def.caption = caption;
    def.shortcut = QKeySequence(shortcut);
    // One key runs one command of a window: the narrower command, registered first, keeps it.
    if (!def.shortcut.isEmpty())
        for (QAction *other : Acciones->Actions(scope))
            if (other->shortcut() == def.shortcut) {
                // Records the loser and then the winner: a later command of the main window asking
                // for Ctrl+D would be noted as its own id with "AcBorrarRegistre". The action is
                // still created, just without a key.
                m_shortcutsGivenUp << qMakePair(id, other->objectName());
                def.shortcut = QKeySequence();
                break;
            }
    def.scope = scope;
    // The user's rights close a menu-bar command on every surface that shows it.
    if (scope.isEmpty())
        def.rightsKey = RightsKeyForAction(id);
    // Every command runs through the registry; one without a window yet stays disabled.
    const bool ready = handler != nullptr;
    // The handler lives in a shared slot. The registered lambda holds the slot and not the
    // function, so EnableCommand can change what the command does without registering it again.
    // Whether there is a handler was noted just before, because the move empties the parameter.
    auto slot = std::make_shared<std::function<void()>>(std::move(handler));
    // A command of the main window opens its windows with its right and does its own work;
    // the commands that act on the active window leave what they write to its right.
    static const QStringList enLaVentana = {
        QStringLiteral("AcNuevo"),   QStringLiteral("AcGuardar"),  QStringLiteral("AcBorrarRegistre"),
        QStringLiteral("EditCut"),   QStringLiteral("EditPaste"),  QStringLiteral("EditUndo"),
        QStringLiteral("Calculadora"), QStringLiteral("CalculadoraBtn"),
    };
    // "Salir" has no scope and is not in the list, so it runs as a command of its own. "AcNuevo"
    // is in the list, and "AcAbrir" has the scope "TFrmBusca"; both run without the ComandoEnCurso
    // mark.
    const bool propio = scope.isEmpty() && !enLaVentana.contains(id);
    def.handler = [slot, id, propio] {
        if (!*slot)
            return;
        if (!propio) {
            (*slot)();
            return;
        }
        // The mark lasts until the handler returns, so a modal dialog run inside the handler is
        // covered as well.
        ComandoEnCurso enCurso(id, true);
        (*slot)();
    };
    QAction *a = Acciones->Add(def);
    // The same slot is kept under the id for EnableCommand.
    m_handlerSlots.insert(id, slot);
    Acciones->SetEnabledByState(id, ready);
    // Shortcuts work while the window is active, whatever shows the action; a command of
    // another window (its scope) answers its key only there.
    if (scope.isEmpty())
        addAction(a);
    return a;
}

// Gives a registered command its handler, replacing any earlier one. The id must have gone through
// command() before.
void TFrmMain::EnableCommand(const QString &id, std::function<void()> handler)
{
    auto it = m_handlerSlots.find(id);
    // A misspelt id would leave a command dead without anyone noticing.
    if (it == m_handlerSlots.end())
        throw std::logic_error("EnableCommand: unknown command id " + id.toStdString());
    **it = std::move(handler);
    // The first star reaches the shared slot and the second the function in it. An empty handler
    // disables the command again.
    Acciones->SetEnabledByState(id, **it != nullptr);
}

// An unknown id, an action without a tag and a real tag 0, such as that of
// "CuentasdeProveedores2", all give 0.
int TFrmMain::CommandTag(const QString &id) const
{
    QAction *a = Acciones->Find(id);
    return a ? a->data().toInt() : 0;
}

// An unknown id is ignored here, whereas EnableCommand throws for it.
void TFrmMain::SetCommandTag(const QString &id, int tag)
{
    if (QAction *a = Acciones->Find(id))
        a->setData(tag);
}

// The handlers of the record commands read DBNavegacionBar when they are triggered, not when they
// are registered. This matters because the bar does not exist yet: buildToolBars creates it later.
void TFrmMain::buildGeneralActions()
{
    // The general module's shared window and dataset actions.
    command(QStringLiteral("AcOrganizarIconos"), QStringLiteral("&Organizar iconos..."), {}, [this] {
        for (QMdiSubWindow *w : MdiArea->subWindowList())
            if (w->isMinimized())
                w->showMinimized();
    });
    command(QStringLiteral("AcCascada"), QStringLiteral("&Cascada"), {}, [this] { MdiArea->cascadeSubWindows(); });
    QAction *close = command(QStringLiteral("AcTancaFinestra"), QStringLiteral("&Cerrar..."), {},
                             [this] { MdiArea->closeActiveSubWindow(); });
    close->setToolTip(QStringLiteral("Cerrar la ventana Activa"));
    command(QStringLiteral("AcMinimizarTodo"), QStringLiteral("&Minimizar Todo.."), {}, [this] {
        for (QMdiSubWindow *w : MdiArea->subWindowList())
            w->showMinimized();
    });
    command(QStringLiteral("AcMosaicoHorizontal"), QStringLiteral("Mosaico &Horizontal"), {}, [this] { TileHorizontal(); });
    command(QStringLiteral("AcMosaicoVertical"), QStringLiteral("Mosaico &Vertical"), {}, [this] { TileVertical(); });
    // Opening from the works explorer belongs to that window: Ctrl+F4 there, the explorer
    // command's Ctrl+F4 here.
    command(QStringLiteral("AcAbrir"), QString(), QStringLiteral("Ctrl+F4"), nullptr, QStringLiteral("TFrmBusca"));
    command(QStringLiteral("AcVerDM"), QStringLiteral("Ver DataModules..."), {}, nullptr);
    command(QStringLiteral("AcBarraNavegacion"), QStringLiteral("AcActivaBarraNav"), {}, [] {});
    command(QStringLiteral("AcCreaPantalla"), QStringLiteral("AcCreaPantalla"), {}, nullptr);
    command(QStringLiteral("AcImprimirInforme"), QStringLiteral("osCer"), {}, nullptr);
    command(QStringLiteral("AcImprimeMaterial"), QStringLiteral("Imprimie Listado de Materiales"), {}, nullptr);
    // The record commands work on the active window's data through the navigation bar; they
    // are narrower than the program's "Nueva Obra" and keep Ctrl+N.
    QAction *borrar = command(QStringLiteral("AcBorrarRegistre"), QStringLiteral("&Borrar"), QStringLiteral("Ctrl+D"),
                              [this] { DBNavegacionBar->AcBorrarRegistre->trigger(); });
    borrar->setToolTip(QStringLiteral("Borrar Registro Actual"));
    QAction *nuevo = command(QStringLiteral("AcNuevo"), QStringLiteral("&Nuevo"), QStringLiteral("Ctrl+N"),
                             [this] { DBNavegacionBar->AcNuevo->trigger(); });
    nuevo->setToolTip(QStringLiteral("Nuevo Registro"));
    QAction *guardar = command(QStringLiteral("AcGuardar"), QStringLiteral("&Guardar"), QStringLiteral("Ctrl+G"),
                               [this] { DBNavegacionBar->AcGuardar->trigger(); });
    guardar->setToolTip(QStringLiteral("Guardar Registro"));
    // Makes a handler that calls the named slot on whatever widget has the focus at that moment,
    // so one handler serves single-line and multi-line editors alike. A widget without that slot
    // is left unchanged. The name is kept as a bare pointer, so it must be a string literal.
    auto edit = [](const char *slot) {
        return [slot] {
            if (QWidget *w = QApplication::focusWidget())
                QMetaObject::invokeMethod(w, slot);
        };
    };
    command(QStringLiteral("EditCut"), QStringLiteral("Cor&tar"), QStringLiteral("Ctrl+X"), edit("cut"));
    command(QStringLiteral("EditCopy"), QStringLiteral("&Copiar"), QStringLiteral("Ctrl+C"), edit("copy"));
    command(QStringLiteral("EditPaste"), QStringLiteral("&Pegar"), QStringLiteral("Ctrl+V"), edit("paste"));
    command(QStringLiteral("EditSelectAll"), QStringLiteral("Seleccion&ar Todo"), QStringLiteral("Ctrl+A"), edit("selectAll"));
    command(QStringLiteral("EditUndo"), QStringLiteral("&Deshacer"), QStringLiteral("Ctrl+Z"), edit("undo"));
}

// Turns the flat list of catalogue entries into nested menus. Each entry carries its depth, and a
// stack holds the menus open above it. Entries that name an action get it from command(), so an id
// registered earlier keeps its first caption and handler.
void TFrmMain::buildMenuBar()
{
    // What this part of the program already does; every other command waits for its window.
    const QHash<QString, std::function<void()>> ready = {
        {QStringLiteral("Salir"), [this] { close(); }},
        {QStringLiteral("VerBarraMantenimientos"), [this] { Barrade1Click(0); }},
        {QStringLiteral("VerBarraAux"), [this] { Barrade1Click(1); }},
        {QStringLiteral("BarraNav"), [this] { Barrade1Click(2); }},
        {QStringLiteral("WindowCascade1"), [this] { MdiArea->cascadeSubWindows(); }},
        {QStringLiteral("WindowTileHorizontal1"), [this] { TileHorizontal(); }},
        {QStringLiteral("WindowTileVertical1"), [this] { TileVertical(); }},
        {QStringLiteral("Calculadora"), [this] { CalculadoraBtnClick(); }},
        {QStringLiteral("BorraFicherosTemporales"), [this] { BorraFicherosTemporalesExecute(); }},
        {QStringLiteral("ForzarSalida"), [] { ::_exit(0); }},
        {QStringLiteral("NotasVersion"), [this] { Notasalaversin1Click(); }},
        {QStringLiteral("Acercade"), [this] { Acercade1Click(); }},
        {QStringLiteral("ComprobarIntegridad"), [this] { ComprobarIntegridad1Click(); }},
        {QStringLiteral("EnviarObra"), [this] { EnviarObraaSoporte1Click(); }},
        {QStringLiteral("CerrarObraAbierta"), [this] { Acciones->Trigger(QStringLiteral("AcTancaFinestra")); }},
        {QStringLiteral("ReindexarObraEnCurso"), [this] { Reindexacin1Click(); }},
        {QStringLiteral("ReindexarTodasLasObras"), [this] { ReindexarTodaslasobras1Click(); }},
        {QStringLiteral("ReindexarFicherosComunes"), [this] { ReindexarFicherosComunes1Click(); }},
    };
    // The works explorer keeps Ctrl+F4; the warehouse drop-down's "Devolución de Obras"
    // gives it up (one key cannot run two commands of one window).
    std::vector<QMenu *> stack;
    const auto &entries = MainMenuBarEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const MenuBarEntry &e = entries[i];
        const QString caption = QString::fromUtf8(e.caption);
        const QString actionId = QString::fromUtf8(e.action);
        // Cutting the stack to the entry's depth leaves its parent on top. A top menu (depth 0)
        // empties the stack and is pushed; its entry of depth 1 then finds one menu there and
        // joins it. A depth may therefore grow by one at most from an entry to the next, or the
        // stack would be filled up with null menus.
        stack.resize(size_t(e.depth));
        const bool hasChildren = i + 1 < entries.size() && entries[i + 1].depth > e.depth;
        // An entry without an action becomes a menu when deeper entries follow or when it stands
        // on the bar. The two captions are named because their menus have no entries in the
        // catalogue; buildReportEntries fills them from the report table.
        if (actionId.isEmpty() && (hasChildren || e.depth == 0 || caption == QLatin1String("&Presupuestos...")
                                   || caption == QLatin1String("&Certificaciones..."))) {
            QMenu *m = e.depth == 0 ? menuBar()->addMenu(caption) : stack.back()->addMenu(caption);
            // The key is the caption with its ampersand, so TopMenu must be asked for "V&entanas"
            // and not "Ventanas".
            if (e.depth == 0)
                m_topMenus.insert(caption, m);
            stack.push_back(m);
            continue;
        }
        // An id missing from the ready table yields an empty function, which command() registers
        // as a disabled command.
        QAction *a = command(actionId, caption, QString::fromUtf8(e.shortcut), ready.value(actionId));
        // These three show a check mark. Barrade1Click reads it to decide whether the bar is
        // shown.
        if (actionId == QLatin1String("VerBarraMantenimientos") || actionId == QLatin1String("VerBarraAux")
            || actionId == QLatin1String("BarraNav"))
            a->setCheckable(true);
        stack.back()->addAction(a);
    }
    // The window list.
    if (QMenu *ventanas = TopMenu(QStringLiteral("V&entanas"))) {
        ventanas->addSeparator();
        // The list is rebuilt each time the menu is about to open, so it shows the current windows
        // and titles. The property marks the entries made here; without it the fixed entries of
        // the menu would be removed with the old ones.
        connect(ventanas, &QMenu::aboutToShow, this, [this, ventanas] {
            for (QAction *a : ventanas->actions())
                if (a->property("bvWindowEntry").toBool())
                    ventanas->removeAction(a), a->deleteLater();
            for (QMdiSubWindow *w : MdiArea->subWindowList()) {
                QAction *a = ventanas->addAction(w->windowTitle());
                a->setProperty("bvWindowEntry", true);
                connect(a, &QAction::triggered, this, [this, w] { MdiArea->setActiveSubWindow(w); });
            }
        });
    }
}

void TFrmMain::buildDropDownMenus()
{
    // Each entry starts without a handler, hence disabled. The tag goes into the action's data,
    // where CommandTag reads it; in the accounts and due-date menus 0 is the supplier entry and 1
    // the customer entry.
    auto entry = [this](QMenu *menu, const QString &id, const QString &caption, int tag, const QString &shortcut = {}) {
        QAction *a = command(id, caption, shortcut, nullptr);
        a->setData(tag);
        menu->addAction(a);
    };
    CuentasMenu = new QMenu(this);
    CuentasMenu->setObjectName(QStringLiteral("CuentasMenu"));
    entry(CuentasMenu, QStringLiteral("CuentasdeProveedores2"), QStringLiteral("Cuentas de Proveedores..."), 0);
    entry(CuentasMenu, QStringLiteral("CuentasdeClientes2"), QStringLiteral("Cuentas de Clientes..."), 1);
    VencimientosMenu = new QMenu(this);
    VencimientosMenu->setObjectName(QStringLiteral("VencimientosMenu"));
    entry(VencimientosMenu, QStringLiteral("VencimientosdeProveedores1"), QStringLiteral("Vencimientos de Proveedores..."), 0);
    entry(VencimientosMenu, QStringLiteral("VencimientosdeClientes1"), QStringLiteral("Vencimientos de Clientes..."), 1);
    AlmacenMenu = new QMenu(this);
    AlmacenMenu->setObjectName(QStringLiteral("AlmacenMenu"));
    entry(AlmacenMenu, QStringLiteral("EntradasdeAlmacn2"), QStringLiteral("&Entradas de Almacén..."), 0);
    entry(AlmacenMenu, QStringLiteral("SalidasdeAlmacn2"), QStringLiteral("&Salidas de Almacén..."), 1);
    // Ctrl+F4 stays with the works explorer (see buildMenuBar).
    entry(AlmacenMenu, QStringLiteral("DevolucindeObras2"), QStringLiteral("&Devolución de Obras..."), 2);
    entry(AlmacenMenu, QStringLiteral("DevolucinDirectaaProveedor2"), QStringLiteral("Devolución Directa a Proveedor..."), 3);
    OfertasMenu = new QMenu(this);
    OfertasMenu->setObjectName(QStringLiteral("OfertasMenu"));
    entry(OfertasMenu, QStringLiteral("OfertasdeCapitulosPartidas1"), QStringLiteral("Ofertas de Capitulos/Partidas..."), 0);
    entry(OfertasMenu, QStringLiteral("OfertasdeMateriales1"), QStringLiteral("Ofertas de Materiales..."), 0);
    PersonalMenu = new QMenu(this);
    PersonalMenu->setObjectName(QStringLiteral("PersonalMenu"));
    // The action Personal is added when the menu bar registers it.
    entry(PersonalMenu, QStringLiteral("SeguridadySalud1"), QStringLiteral("Seguridad y Salud..."), 0);
}

// Puts an already registered action on the bar and names the button that the bar makes for it. The
// button has its own object name while the action keeps its own, so one action can have
// differently named buttons. The id must be registered before the call.
QToolButton *TFrmMain::addButton(QToolBar *bar, const QString &name, const QString &actionId)
{
    QAction *a = Acciones->Find(actionId);
    bar->addAction(a);
    auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a));
    if (b)
        b->setObjectName(name);
    return b;
}

// Registers a command whose id is the button's name and puts it on the bar. Either text may be
// left empty: without a text the hint becomes the caption, and without a hint the tooltip is the
// text minus its ampersand, so "&Calculadora" gives "Calculadora".
QToolButton *TFrmMain::addPlainButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint,
                                      std::function<void()> handler)
{
    QAction *a = command(name, text.isEmpty() ? hint : text, {}, std::move(handler));
    a->setToolTip(hint.isEmpty() ? QString(text).remove(QLatin1Char('&')) : hint);
    return addButton(bar, name, name);
}

// This button is not a registered command, so it sets its own icon instead of waiting for
// AsignaIconosComandos. A click opens the menu at once. Several buttons may share a menu, as
// AlmacenMenu does on two bars.
QToolButton *TFrmMain::addMenuButton(QToolBar *bar, const QString &name, const QString &hint, QMenu *menu)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(hint);
    b->setToolTip(hint);
    b->setIcon(CommandIcon(name));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(b);
    return b;
}

// Creates the bars in their order on screen. The menu bar must be built already, because many
// buttons reuse its actions and PersonalMenu takes the action "Personal" from it.
void TFrmMain::buildToolBars()
{
    auto makeBar = [this](const QString &name, const QString &title) {
        auto *bar = new QToolBar(title, this);
        bar->setObjectName(name);
        // Pictures only, the hint as tooltip: every bar fits beside the others.
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setIconSize(QSize(22, 22));
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    OpcionesBar = makeBar(QStringLiteral("OpcionesBar"), QStringLiteral("Opciones del Programa"));
    addButton(OpcionesBar, QStringLiteral("ToolButton39"), QStringLiteral("Nuevo"));
    addButton(OpcionesBar, QStringLiteral("BuscarObras"), QStringLiteral("AbrirObra"));
    addPlainButton(OpcionesBar, QStringLiteral("ToolButton13"), {}, QStringLiteral("Selección del tipo de Listado"), nullptr);
    addPlainButton(OpcionesBar, QStringLiteral("CalculadoraBtn"), QStringLiteral("&Calculadora"), {},
                   [this] { Acciones->Trigger(QStringLiteral("Calculadora")); });
    addButton(OpcionesBar, QStringLiteral("ToolButton5"), QStringLiteral("AcCascada"));
    addButton(OpcionesBar, QStringLiteral("ToolButton6"), QStringLiteral("AcMosaicoHorizontal"));
    addButton(OpcionesBar, QStringLiteral("ToolButton7"), QStringLiteral("AcMosaicoVertical"));
    addPlainButton(OpcionesBar, QStringLiteral("ToolButton1"), {}, QStringLiteral("Tapiz de la Aplicación"),
                   [this] { ToolButton1Click(); });
    addPlainButton(OpcionesBar, QStringLiteral("ToolButton10"), {}, QStringLiteral("Acceso a la Ayuda del Programa"), nullptr);
    // The exit button: its caption says what its hint and its handler do.
    addPlainButton(OpcionesBar, QStringLiteral("ToolButton3"), QStringLiteral("&Salir"),
                   QStringLiteral("Salir de la Aplicación"), [this] { close(); });

    // Two rows of bars: the program's options with the navigator, then the maintenance bars;
    // in one row they would not fit a small screen and would hide buttons behind an overflow.
    DBNavegacionBar = new NavigationBar(this);
    DBNavegacionBar->setObjectName(QStringLiteral("DBNavegacionBar"));
    DBNavegacionBar->setWindowTitle(QStringLiteral("Barra de Navegación"));
    addToolBar(Qt::TopToolBarArea, DBNavegacionBar);
    DBNavegacionBar->Follow(MdiArea);
    // Hidden for now; RestorePlacement shows it later if it was on view when the settings were
    // saved.
    DBNavegacionBar->hide();
    // The record commands of the menu act through the bar: they are enabled when its buttons
    // are (a window with data is active), never dead.
    for (const auto &[id, barAction] : {std::pair{QStringLiteral("AcNuevo"), DBNavegacionBar->AcNuevo},
                                        std::pair{QStringLiteral("AcGuardar"), DBNavegacionBar->AcGuardar},
                                        std::pair{QStringLiteral("AcBorrarRegistre"), DBNavegacionBar->AcBorrarRegistre}}) {
        QAction *bar = barAction;
        const QString command = id;
        auto follow = [this, command, bar] { Acciones->SetEnabledByState(command, bar->isEnabled()); };
        connect(bar, &QAction::changed, this, follow);
        // Run once by hand, because the signal reports only later changes and the two enabled
        // states must agree from the start.
        follow();
    }
    // Ctrl+N is the active window's (a new record, through "&Nuevo" or the window's own key);
    // with no window active it is "&Nueva Obra...", and the menu shows it there then.
    if (QAction *nuevaObra = Acciones->Find(QStringLiteral("Nuevo")), *nuevoRegistro = Acciones->Find(QStringLiteral("AcNuevo"));
        nuevaObra && nuevoRegistro) {
        // Shares out Ctrl+N. With a child window active, or a new record possible, "Nuevo" loses
        // the key. With neither, it receives it, and "AcNuevo" does not compete because a disabled
        // action does not answer its shortcut.
        auto reparte = [this, nuevaObra, nuevoRegistro] {
            const bool ventana = nuevoRegistro->isEnabled() || MdiArea->activeSubWindow();
            const QKeySequence tecla = ventana ? QKeySequence() : QKeySequence(QStringLiteral("Ctrl+N"));
            // Compared first so that the shortcut is set only when it really changes.
            if (nuevaObra->shortcut() != tecla)
                nuevaObra->setShortcut(tecla);
        };
        // Both signals are needed: a window may gain or lose the chance of a new record while it
        // stays active, and a window without records may be activated without any change in
        // "AcNuevo".
        connect(nuevoRegistro, &QAction::changed, this, reparte);
        connect(MdiArea, &QMdiArea::subWindowActivated, this, reparte);
        reparte();
    }

    addToolBarBreak(Qt::TopToolBarArea);
    MantenimientosBar = makeBar(QStringLiteral("MantenimientosBar"), QStringLiteral("Mantenimientos"));
    // Inserted before the present first entry, so that it heads the menu.
    PersonalMenu->insertAction(PersonalMenu->actions().value(0), Acciones->Find(QStringLiteral("Personal")));
    addMenuButton(MantenimientosBar, QStringLiteral("PersonalBtn"), QStringLiteral("Mantenimiento de Personal"), PersonalMenu);
    addPlainButton(MantenimientosBar, QStringLiteral("MaterialBtn"), QStringLiteral("Materiales..."), {}, nullptr);
    addPlainButton(MantenimientosBar, QStringLiteral("MaquinariaBtn"), {}, QStringLiteral("Mantenimiento de Maquinaria"), nullptr);
    addButton(MantenimientosBar, QStringLiteral("ClientesBtn"), QStringLiteral("Clientes"));
    addButton(MantenimientosBar, QStringLiteral("ProveedoresBtn"), QStringLiteral("Proveedores"));
    addButton(MantenimientosBar, QStringLiteral("BuscaRapidaBtn"), QStringLiteral("BuscaContactos"));

    AuxiliaresBar = makeBar(QStringLiteral("AuxiliaresBar"), QStringLiteral("Menú de Auxiliares"));
    addButton(AuxiliaresBar, QStringLiteral("CategoriasBtn"), QStringLiteral("Categorias"));
    addButton(AuxiliaresBar, QStringLiteral("FamiliasBtn"), QStringLiteral("Familias"));
    addButton(AuxiliaresBar, QStringLiteral("SubFamiliasBtn"), QStringLiteral("Subfamilias"));
    addButton(AuxiliaresBar, QStringLiteral("CategoriasProfesionalesBtn"), QStringLiteral("CategoriasProfesionales"));
    addButton(AuxiliaresBar, QStringLiteral("FormasPagoBtn"), QStringLiteral("FormasdePago"));
    addButton(AuxiliaresBar, QStringLiteral("BancosBtn"), QStringLiteral("Bancos"));
    addButton(AuxiliaresBar, QStringLiteral("MonedasBtn"), QStringLiteral("Monedas"));
    addButton(AuxiliaresBar, QStringLiteral("DBCapitulosBtn3"), QStringLiteral("Capitulos"))
        ->setToolTip(QStringLiteral("Mantenimiento de Capítulos de la Base de Datos de Precios"));
    addButton(AuxiliaresBar, QStringLiteral("DBPartidasBtn"), QStringLiteral("Partidas"))
        ->setToolTip(QStringLiteral("Mantenimiento de la  base de datos de Precios"));

    MenuPartes = makeBar(QStringLiteral("MenuPartes"), QStringLiteral("Menú de Costes"));
    addButton(MenuPartes, QStringLiteral("PartesBtn"), QStringLiteral("PartesDeTrabajo"));
    addMenuButton(MenuPartes, QStringLiteral("ToolButton21"), QStringLiteral("Control de Almacén"), AlmacenMenu);
    addButton(MenuPartes, QStringLiteral("PartesPendientesBtn"), QStringLiteral("ControPartes"));
    addButton(MenuPartes, QStringLiteral("CostePorPartidasBtn"), QStringLiteral("CostePorPartidas"))
        ->setToolTip(QStringLiteral("Control de Coste por Partidas"));
    addMenuButton(MenuPartes, QStringLiteral("ToolButton33"), QStringLiteral("Ofertas"), OfertasMenu);
    addMenuButton(MenuPartes, QStringLiteral("ToolButton17"), QStringLiteral("Extractos de Proveedores y Clientes"), CuentasMenu);
    addMenuButton(MenuPartes, QStringLiteral("VencimientosBtn"), QStringLiteral("Control de Vencimientos"), VencimientosMenu);
    addPlainButton(MenuPartes, QStringLiteral("ToolButton22"), QStringLiteral("Resumen de Coste..."), {}, nullptr);

    AlmacenBar = makeBar(QStringLiteral("AlmacenBar"), QStringLiteral("Almacén"));
    addPlainButton(AlmacenBar, QStringLiteral("ToolButton24"), QStringLiteral("Materiales..."), {}, nullptr);
    addMenuButton(AlmacenBar, QStringLiteral("ToolButton23"), QStringLiteral("Almacén"), AlmacenMenu);
    addPlainButton(AlmacenBar, QStringLiteral("ToolButton26"), {}, QStringLiteral("Salir del Programa"), [this] { close(); });
    addPlainButton(AlmacenBar, QStringLiteral("ToolButton28"), {}, QStringLiteral("Ayuda de Bravonetta (Módulo de Almacén)"),
                   nullptr);
    // ActivaSoloAlmacen is what shows this bar.
    AlmacenBar->hide();

    // The check marks of "Barra de ..." follow their bars, whoever shows or hides them (a works
    // window shows the navigation bar), so that the entry always toggles what the user sees.
    for (const auto &[id, bar] : {std::pair{QStringLiteral("VerBarraMantenimientos"), static_cast<QToolBar *>(MantenimientosBar)},
                                  std::pair{QStringLiteral("VerBarraAux"), static_cast<QToolBar *>(AuxiliaresBar)},
                                  std::pair{QStringLiteral("BarraNav"), static_cast<QToolBar *>(DBNavegacionBar)}}) {
        QAction *a = Acciones->Find(id);
        QToolBar *b = bar;
        if (!a)
            continue;
        connect(b, &QToolBar::visibilityChanged, a, [a, b] {
            // While the window is hidden every bar reports hidden: only real changes count.
            if (b->window()->isVisible())
                a->setChecked(b->isVisible());
        });
    }
}

// Builds a second menu tree from its own catalogue. Its items are plain actions outside the
// registry, found by name through ClassicItem, and their first enabled and visible states come
// from the catalogue.
void TFrmMain::buildClassicMenu()
{
    MenuPrincipal = new QMenu(this);
    MenuPrincipal->setObjectName(QStringLiteral("MenuPrincipal"));
    std::vector<QMenu *> stack{MenuPrincipal};
    const auto &entries = ClassicMenuEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ClassicMenuEntry &e = entries[i];
        // Here the stack starts with the root menu, so it keeps one level more than the depth: at
        // depth 0 only MenuPrincipal is left, and at depth 1 the submenu opened last is on top.
        stack.resize(size_t(e.depth) + 1);
        QString caption = QString::fromUtf8(e.caption);
        const QString handler = QString::fromUtf8(e.handler);
        // A handler beginning with "@" names a registered command whose caption is borrowed when
        // the entry has none: "@AcCascada" would give "&Cascada".
        if (caption.isEmpty() && handler.startsWith(QLatin1Char('@')))
            if (const ActionDef *d = Acciones->Definition(handler.mid(1)))
                caption = d->caption;
        const bool hasChildren = i + 1 < entries.size() && entries[i + 1].depth > e.depth;
        QAction *a = nullptr;
        if (hasChildren) {
            QMenu *m = stack.back()->addMenu(caption);
            // A submenu is represented by its menu action, so the name, tag and state below apply
            // to submenus and single items alike.
            a = m->menuAction();
            stack.push_back(m);
        } else {
            a = stack.back()->addAction(caption);
        }
        a->setObjectName(QString::fromUtf8(e.name));
        a->setData(e.tag);
        a->setEnabled(e.state == MenuState::Enabled);
        a->setVisible(e.state != MenuState::Hidden);
        // ActivaMenus looks items up under these names. If a name came twice, the later item would
        // replace the earlier one.
        m_classic.insert(a->objectName(), a);
    }
}

// Takes the exact caption, ampersand included, and gives null when there is no such top menu.
QMenu *TFrmMain::TopMenu(const QString &caption) const
{
    return m_topMenus.value(caption);
}

QAction *TFrmMain::ClassicItem(const QString &name) const
{
    return m_classic.value(name);
}

// Adds one command for each row of the report table, first those of type 0 to the budgets submenu
// and then those of type 1 to the certifications submenu. It does nothing without the table or the
// reports menu.
void TFrmMain::buildReportEntries()
{
    data::Table *inf = m_dm.InfControl;
    if (!inf)
        return;
    QMenu *informes = TopMenu(QStringLiteral("&Informes"));
    if (!informes)
        return;
    // Searches only the direct entries of the reports menu. With no match it gives null, and the
    // commands of that type are still registered but appear in no submenu.
    auto submenu = [informes](const QString &caption) -> QMenu * {
        for (QAction *a : informes->actions())
            if (a->menu() && a->text() == caption)
                return a->menu();
        return nullptr;
    };
    if (!inf->active())
        inf->open();
    // The range works on the fields of the current index, so the index by TIPO must be set first.
    // Equal limits at both ends then leave just the rows of one type.
    inf->setIndexFieldNames(QStringLiteral("TIPO"));
    for (int tipo : {0, 1}) {
        QMenu *menu = submenu(tipo == 0 ? QStringLiteral("&Presupuestos...") : QStringLiteral("&Certificaciones..."));
        inf->setRange({tipo}, {tipo});
        for (inf->first(); !inf->eof(); inf->next()) {
            // Record number 7 gives the id "Informe7". A repeated id would get the earlier action
            // back from command() instead of a new entry.
            const QString id = QStringLiteral("Informe") + QString::number(inf->recNo());
            // Printing comes with the report launcher; until then the entries show, disabled.
            QAction *a = command(id, inf->fieldByName(QStringLiteral("NOMBRE")).asString(), {}, nullptr);
            a->setData(tipo);
            a->setProperty("bvCategory", tipo == 0 ? QStringLiteral("Presupuestos") : QStringLiteral("Certificaciones"));
            if (menu)
                menu->addAction(a);
            m_reportEntries << a;
        }
    }
    // The range on certifications stays, as the report launcher expects.
}

// --- Creation -----------------------------------------------------------------------------

QString TFrmMain::SettingsApplication() const
{
    // The name selects the settings store, so loading and saving meet in the same place only if
    // the title is the same at both times.
    return m_dm.TituloPrograma.isEmpty() ? QStringLiteral("Bravonetta") : m_dm.TituloPrograma;
}

// Needs all the actions and bars in place. Commands receive their handlers before the rights are
// applied, and the report entries are added after that.
void TFrmMain::FormCreate()
{
    SinAvisosBD = false;
    ActivaMenus();
    RestorePlacement();

    // Caption, program date, user.
    const QString exe = QCoreApplication::applicationFilePath();
    setWindowTitle(m_dm.TituloPrograma + QStringLiteral(" · Ver. ") + core::FileVersionText(exe, 3));
    // The date shown is the modification date of the executable, written only if the panel is
    // still empty.
    if (BarraEstado->PanelText(2).isEmpty() && QFileInfo::exists(exe))
        BarraEstado->SetPanelText(2, QLocale().toString(QFileInfo(exe).lastModified().date(), QLocale::ShortFormat));
    BarraEstado->SetPanelIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    BarraEstado->SetPanelIcon(1, style()->standardIcon(QStyle::SP_DirIcon));
    MuestraConexion();
    // "Usuarios..." only with logins on.
    if (m_dm.LoginActivo)
        EnableCommand(QStringLiteral("Usuarios"),
                      [this] { MuestraUsuarios(MdiArea, *m_dm.BravonettaGeneral, *m_dm.Usuarios); });
    else
        Acciones->SetEnabledByState(QStringLiteral("Usuarios"), false);
    EnableCommand(QStringLiteral("Configuracion"), [this] { MuestraEmpresa(MdiArea, m_dm); });
    updateUserPanel();
    VersionWindows = core::WindowsVersionName();
    AplicaPermisos();
    buildReportEntries();
    // AplicaPermisos has already done this once, but the report entries came later and may change
    // whether their menus hold anything the user may open.
    CierraMenusSinPermiso();

    // Coming back to the program counts as an activation. FormActivate itself makes sure that its
    // question is asked only once.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible())
            FormActivate();
    });
}

void TFrmMain::MuestraConexion()
{
    BarraEstado->SetPanelText(0, m_dm.ConexionRemota() ? QStringLiteral("Conn=REMOTA") : QStringLiteral("Conn=LOCAL"));
    BarraEstado->SetPanelText(1, m_dm.BravonettaGeneral->folder());
}

// With the users table closed or empty the panel keeps its last text.
void TFrmMain::updateUserPanel()
{
    data::Table *usr = m_dm.Usuarios;
    if (usr && usr->active() && !usr->isEmpty())
        BarraEstado->SetPanelText(3, QStringLiteral(" USUARIO : ") + usr->fieldByName(QStringLiteral("NOMBRE")).asString());
}

// Reads what SavePlacement wrote. With nothing saved yet, the two maintenance bars are shown, the
// navigation bar is hidden and the window keeps the size given in the constructor.
void TFrmMain::RestorePlacement()
{
    QSettings s(QStringLiteral("Bravonetta"), SettingsApplication());
    s.beginGroup(QStringLiteral("Config"));
    const QByteArray geometry = s.value(QStringLiteral("Placement")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const bool mant = s.value(QStringLiteral("VerBarraMantenimientos.Checked"), true).toBool();
    const bool aux = s.value(QStringLiteral("VerBarraAux.Checked"), true).toBool();
    const bool nav = s.value(QStringLiteral("BarraNav.Checked"), false).toBool();
    // The group is closed here because the wallpaper's keys lie outside "Config", as they do when
    // saving.
    s.endGroup();
    // Marks and bars are set separately. This runs inside the constructor, while the window is
    // hidden, and then the visibility handler of buildToolBars ignores the bars' reports.
    Acciones->Find(QStringLiteral("VerBarraMantenimientos"))->setChecked(mant);
    Acciones->Find(QStringLiteral("VerBarraAux"))->setChecked(aux);
    Acciones->Find(QStringLiteral("BarraNav"))->setChecked(nav);
    MantenimientosBar->setVisible(mant);
    AuxiliaresBar->setVisible(aux);
    DBNavegacionBar->setVisible(nav);

    // The wallpaper.
    Tapiz->Settings.load(s);
    RutaTapiz = s.value(QStringLiteral("Tapiz/Picture")).toString();
    if (!RutaTapiz.isEmpty())
        Tapiz->LoadPicture(RutaTapiz);
    else
        Tapiz->Apply();
}

// The counterpart of RestorePlacement; a key changed in one must be changed in the other. What is
// stored for each bar is the check mark of its action, not the visibility of the bar.
void TFrmMain::SavePlacement()
{
    QSettings s(QStringLiteral("Bravonetta"), SettingsApplication());
    s.beginGroup(QStringLiteral("Config"));
    s.setValue(QStringLiteral("Placement"), saveGeometry());
    s.setValue(QStringLiteral("VerBarraMantenimientos.Checked"),
               Acciones->Find(QStringLiteral("VerBarraMantenimientos"))->isChecked());
    s.setValue(QStringLiteral("VerBarraAux.Checked"), Acciones->Find(QStringLiteral("VerBarraAux"))->isChecked());
    s.setValue(QStringLiteral("BarraNav.Checked"), Acciones->Find(QStringLiteral("BarraNav"))->isChecked());
    s.endGroup();
    Tapiz->Settings.save(s);
    s.setValue(QStringLiteral("Tapiz/Picture"), RutaTapiz);
}

// --- Behaviour ----------------------------------------------------------------------------

void TFrmMain::ActivaMenus()
{
    // Runs at the start and again whenever the register of data modules reports a change. One open
    // works is enough to enable the entries, and they close again when the count returns to 0.
    ObrasAbiertas = core::DataModuleRegister::instance().openWorksCount();
    const bool open = ObrasAbiertas > 0;
    for (const char *name : {"Imprimir1", "Certificaciones3", "ReindexarlaobraenCurso1"})
        if (QAction *a = ClassicItem(QLatin1String(name)))
            a->setEnabled(open);
    Acciones->SetEnabledByState(QStringLiteral("ReindexarObraEnCurso"), open);
}

// Switches to the warehouse layout. It needs the finished title and bars, and it adds its suffix
// to whatever title is there, so it is meant for a single call after construction.
void TFrmMain::ActivaSoloAlmacen()
{
    SoloAlmacen = true;
    // Taken out and put back before OpcionesBar, so that it comes first. removeToolBar also hides
    // the bar, which is why it is shown explicitly at the end.
    removeToolBar(AlmacenBar);
    insertToolBar(OpcionesBar, AlmacenBar);
    setWindowTitle(windowTitle() + QStringLiteral(" [Modulo Almacén]"));
    OpcionesBar->hide();
    MantenimientosBar->hide();
    MenuPartes->hide();
    AuxiliaresBar->hide();
    AlmacenBar->show();
    // The classic main menu is not attached here; the action menu bar stays.
    if (QAction *a = Acciones->Find(QStringLiteral("EntradasdeAlmacn2")))
        a->setVisible(false);
}

namespace {
// Set on the main window once the VAT question was asked in this start.
const char *const kIvaPreguntado = "bvIvaPreguntado";
} // namespace

// Asked once per start: the window is activated again by every box closed over it and every
// return to the program, and the question would come back over its own answer.
bool TFrmMain::FormActivate()
{
    // Returns true only when the question was asked in this very call.
    if (property(kIvaPreguntado).toBool())
        return false;
    // Leaving here does not mark the question as asked, so a later activation can still ask it
    // once the table is open.
    data::Table *cfg = m_dm.Configuracion;
    if (!cfg || !cfg->active())
        return false;
    // No company row counts as both rates being 0. Rates of 21 and 10 end the check in silence,
    // while 21 and 0 bring up the question, as one missing rate is enough.
    const bool empty = cfg->isEmpty();
    const int general = empty ? 0 : cfg->fieldByName(QStringLiteral("IVAGENERAL")).asInteger();
    const int reducido = empty ? 0 : cfg->fieldByName(QStringLiteral("IVAREDUCID")).asInteger();
    if (general != 0 && reducido != 0)
        return false;
    // Marked before the box shows: the activations the box itself brings find it asked.
    setProperty(kIvaPreguntado, true);
    const data::Answer a = data::prompt().message(
        data::MessageKind::Information, data::caption::Informacion,
        QStringLiteral("No se han definido los tipos de IVA por defecto. ¿Desea abrir la \r\nventana de configuración "
                       "para asignar dichos valores ?"),
        data::Buttons::YesNo);
    if (a == data::Answer::Yes)
        Acciones->Trigger(QStringLiteral("Configuracion"));
    return true;
}

// Returns true when the window may close. The steps run from the refusable to the final: first the
// user's answer, then the child windows, and only when none is left the deletion of files and the
// saving of the layout.
bool TFrmMain::FormCloseQuery()
{
    if (data::prompt().message(data::MessageKind::Question, QStringLiteral("Bravonetta"), kSalirText,
                               data::Buttons::YesNo)
        != data::Answer::Yes)
        return false;
    // Every child learns that the program is closing, from the last to the first.
    const QList<QMdiSubWindow *> subs = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (int i = int(subs.size()) - 1; i >= 0; --i) {
        QMdiSubWindow *sub = subs[i];
        // The mark is set before close(), so the child can already see it while it handles its own
        // closing.
        if (auto *child = qobject_cast<TMdiChild *>(sub->widget()))
            child->Tag = -1;
        sub->close();
    }
    // Closed child windows are deleted through the event loop. Without handling those deletions
    // now, the list below would still contain them and the program would refuse to close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!MdiArea->subWindowList().isEmpty())
        return false;   // a window kept its pending changes

    // This run's temporary files, and nothing of other runs or users.
    if (!m_dm.CarpetaTemporal.isEmpty() && QDir(m_dm.CarpetaTemporal).exists()) {
        // The connection lets go of the folder before the folder is deleted.
        m_dm.TempConnection->setFolder(QString());
        QDir(m_dm.CarpetaTemporal).removeRecursively();
    }
    if (core::ReportsDataModule *reports = core::reportsModule()) {
        try {
            reports->DataModuleDestroy();
        } catch (...) {
            // The close goes on whatever the reports module says.
        }
    }
    SavePlacement();
    return true;
}

void TFrmMain::BorraFicherosTemporalesExecute()
{
    if (data::prompt().message(data::MessageKind::Question, data::caption::Pregunta,
                               QStringLiteral("¿ Desea borrar TODOS los ficheros temporales ?"), data::Buttons::YesNo)
        != data::Answer::Yes)
        return;
    {
        // The inner block ends the hourglass before the final message appears. Only names that
        // begin with "tmp" are deleted here and the folder stays, whereas closing the program
        // removes the folder whole.
        HourglassGuard busy;
        // The temporary folder is this run's own. The general folder's "tmp" files may be
        // another workstation's work in progress and stay.
        if (!m_dm.CarpetaTemporal.isEmpty() && QDir(m_dm.CarpetaTemporal).exists())
            core::DeleteFolderFiles(m_dm.CarpetaTemporal, QStringLiteral("tmp*.*"));
    }
    data::prompt().inform(QStringLiteral("Proceso finalizado"), data::caption::Informacion);
}

void TFrmMain::BarraEstadoDblClick()
{
    data::Table *usr = m_dm.Usuarios;
    if (!usr || !usr->active())
        return;
    // Read again first, so that the check for an empty table uses the current rows.
    usr->refresh();
    if (usr->isEmpty())
        return;
    const int result = LoginHook ? LoginHook(m_dm) : 2;
    // Anything but 1 leaves the panel and the rights of the previous user untouched.
    if (result == 1) {
        updateUserPanel();
        AplicaPermisos();
    }
}

void TFrmMain::AplicaPermisos()
{
    // The destructor runs after the call that follows, also when that call throws, so the menus
    // always match the rights as they stand. The leading colons of that call select the free
    // function; without them the name would mean this method.
    struct MenusAfter {
        TFrmMain *w;
        ~MenusAfter() { w->CierraMenusSinPermiso(); }
    } menus{this};
    ::AplicaPermisos(*Acciones, *m_dm.Usuarios, *m_dm.BravonettaGeneral);
}

namespace {

// A menu holds something the user may open: an entry the rights allow (an action no right
// closes counts), or a submenu that does. An empty menu (filled when it opens) keeps its
// state.
bool MenuOfrecePermitido(QMenu *menu, const ActionRegistry &acciones, bool &vacio)
{
    vacio = true;
    // There is no early return once something is found: every submenu must be visited, because the
    // walk also sets its enabled state. Take a menu whose only entry is a submenu with two
    // forbidden commands: the submenu gives false and is not empty, so it is disabled, and the
    // menu gives false in its turn.
    bool algo = false;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        vacio = false;
        if (QMenu *sub = a->menu()) {
            bool subVacio = false;
            const bool abre = MenuOfrecePermitido(sub, acciones, subVacio);
            // An empty submenu is left enabled, and it counts as something to open for the menu
            // above it.
            a->setEnabled(abre || subVacio);
            algo = algo || abre || subVacio;
            continue;
        }
        // An action the registry does not know, such as an entry of the window list, is closed by
        // no right and counts as allowed.
        if (!acciones.Definition(a->objectName()) || acciones.Allowed(a->objectName()))
            algo = true;
    }
    return algo;
}

} // namespace

void TFrmMain::CierraMenusSinPermiso()
{
    // A menu whose every entry the rights close would open on nothing: it is closed too.
    for (QAction *top : menuBar()->actions())
        if (QMenu *m = top->menu()) {
            bool vacio = false;
            const bool abre = MenuOfrecePermitido(m, *Acciones, vacio);
            // Set in both directions, so that a login with wider rights opens again what was
            // closed for the previous user.
            top->setEnabled(abre || vacio);
        }
}

void TFrmMain::CalculadoraBtnClick()
{
    // The field the calculator works on: the one of the focused data-aware edit, or the
    // current column of the focused grid.
    // The tool bar takes no focus, but the window may have lost the activation meanwhile:
    // then the active child's own focused control.
    QWidget *focus = QApplication::focusWidget();
    // A focused widget outside this window counts as no focus at all.
    if (!focus || !isAncestorOf(focus))
        if (QMdiSubWindow *sub = MdiArea->activeSubWindow(); sub && sub->widget())
            focus = sub->widget()->focusWidget();
    data::Dataset *ds = nullptr;
    data::Field *field = nullptr;
    if (focus) {
        if (auto *grid = qobject_cast<DBGrid *>(focus)) {
            ds = grid->DataSource();
            // Without a valid current cell the field stays null and the calculator opens on its
            // own.
            if (ds && ds->active() && grid->currentIndex().isValid())
                field = grid->Model()->FieldAt(grid->currentIndex().column());
        } else if (auto *link = focus->findChild<DBFieldLink *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Called before the field is read, so that what was just typed in the edit is taken
            // into account.
            link->Commit();
            ds = link->DataSource();
            field = link->Field();
        }
    }
    // With no field to work on, the calculator starts at 0 and its result is dropped.
    if (!ds || !field) {
        double v = 0;
        ShowSMICalc(v, true, false, this);
        return;
    }
    const data::FieldType type = field->dataType();
    const bool numeric = type == data::FieldType::Float || type == data::FieldType::Currency
                         || type == data::FieldType::Integer;
    // Stays 0 for a text field and for a dataset without rows.
    double value = 0;
    if (numeric && !ds->isEmpty())
        RunDataAction([&] { value = field->asFloat(); });
    // The result goes back only when the user accepts it; "C" on an empty display leaves the
    // field as it was.
    if (ShowSMICalc(value, true, true, this) != QDialog::Accepted)
        return;
    RunDataAction([&] {
        // edit() is called only when the dataset is not already being edited, so a change or a new
        // record in progress simply goes on.
        if (!ds->editing())
            ds->edit();
        // The result is adapted to the field: an integer one is rounded with halves going away
        // from zero (2.5 gives 3, -2.5 gives -3), a decimal one takes the value as it is, and any
        // other type gets text with two decimals in the current locale, where 2.5 is "2,50" in
        // Spanish.
        if (type == data::FieldType::Integer)
            field->setAsInteger(int(std::llround(value)));
        else if (numeric)
            field->setAsFloat(value);
        else
            field->setAsString(QLocale().toString(value, 'f', 2));
    });
}

// The dialog works on the wallpaper object itself; only the picture's path is kept here, and
// SavePlacement writes it when the program closes. An accepted path has priority, and in the other
// cases the path is cleared if the picture was removed.
void TFrmMain::ToolButton1Click()
{
    TFrmConfigTapiz dlg(*Tapiz, RutaTapiz, nullptr);
    if (dlg.exec() == QDialog::Accepted && !dlg.ChosenPath().isEmpty())
        RutaTapiz = dlg.ChosenPath();
    else if (dlg.Removed())
        RutaTapiz.clear();
}

void TFrmMain::Acercade1Click()
{
    TFrmAcerca dlg(m_dm.TituloPrograma, QCoreApplication::applicationFilePath(), this);
    dlg.exec();
}

void TFrmMain::Notasalaversin1Click()
{
    TFrmNotasVersion dlg(m_dm.ProgramFolder(), this);
    dlg.exec();
}

void TFrmMain::Barrade1Click(int tag)
{
    // Both arrays follow the order of the tag: 0 maintenance, 1 auxiliary, 2 navigation. Other
    // tags are ignored.
    static const char *const kIds[] = {"VerBarraMantenimientos", "VerBarraAux", "BarraNav"};
    QToolBar *bars[] = {MantenimientosBar, AuxiliaresBar, DBNavegacionBar};
    if (tag < 0 || tag > 2)
        return;
    QAction *a = Acciones->Find(QLatin1String(kIds[tag]));
    // The action toggles its own check mark when it comes from a menu; the bar follows it.
    bars[tag]->setVisible(a->isChecked());
}

void TFrmMain::ComprobarIntegridad1Click()
{
    std::vector<data::Dataset *> datasets;
    for (data::Table *t : m_dm.TableDatasets())
        datasets.push_back(t);
    TFrmComprobarIntegridad f(std::move(datasets), *m_dm.BravonettaGeneral, this);
    f.TipoProcesoLbl->setText(QStringLiteral("Comprobación de Integridad de Datos"));
    f.exec();
}

void TFrmMain::EnviarObraaSoporte1Click()
{
    // The current company's name goes in the mail body.
    QString empresa;
    data::Table *cfg = m_dm.Configuracion;
    // With no company row the name stays empty and the dialog opens all the same.
    if (cfg && cfg->active() && !cfg->isEmpty())
        empresa = cfg->fieldByName(QStringLiteral("NOMBRE")).asString().trimmed();
    TFrmEnviaObra f(*m_dm.DenomObras, *m_dm.ObrasAux, m_dm.CarpetaObras, empresa, this);
    f.exec();
}

void TFrmMain::Reindexacin1Click()
{
    ReindexarObraEnCurso(m_dm);
}

void TFrmMain::ReindexarTodaslasobras1Click()
{
    ReindexarTodasLasObras(m_dm);
}

void TFrmMain::ReindexarFicherosComunes1Click()
{
    ReindexarFicherosComunes(m_dm);
}

// Stacks the windows in rows of full width. The height is a whole division: three windows in 700
// pixels get 233 each, at 0, 233 and 466, and one pixel is left at the bottom. The early return
// avoids dividing by zero.
void TFrmMain::TileHorizontal()
{
    const QList<QMdiSubWindow *> subs = MdiArea->subWindowList();
    if (subs.isEmpty())
        return;
    const QSize area = MdiArea->viewport()->size();
    const int h = area.height() / int(subs.size());
    for (int i = 0; i < subs.size(); ++i) {
        // Restored first, so that the geometry is given to a normal window and not to a minimised
        // or maximised one.
        subs[i]->showNormal();
        subs[i]->setGeometry(0, i * h, area.width(), h);
    }
}

// Places the windows side by side in columns of full height. Three windows in 1000 pixels are 333
// wide and start at 0, 333 and 666.
void TFrmMain::TileVertical()
{
    const QList<QMdiSubWindow *> subs = MdiArea->subWindowList();
    if (subs.isEmpty())
        return;
    const QSize area = MdiArea->viewport()->size();
    const int w = area.width() / int(subs.size());
    for (int i = 0; i < subs.size(); ++i) {
        subs[i]->showNormal();
        subs[i]->setGeometry(i * w, 0, w, area.height());
    }
}

void TFrmMain::closeEvent(QCloseEvent *e)
{
    // Once a close has been granted, further close events pass without asking again or repeating
    // the clean-up.
    if (m_closeAccepted) {
        e->accept();
        return;
    }
    // The question and the closing children run event loops or handlers of their own, so a second
    // close can arrive while the first is still being decided. It is ignored.
    if (m_closing) {
        e->ignore();
        return;
    }
    m_closing = true;
    bool ok = false;
    try {
        ok = FormCloseQuery();
    } catch (...) {
        // The flag must be reset before the exception goes on; otherwise every later attempt to
        // close would be ignored.
        m_closing = false;
        e->ignore();
        throw;
    }
    m_closing = false;
    m_closeAccepted = ok;
    if (ok)
        e->accept();
    else
        e->ignore();
}

void TFrmMain::keyPressEvent(QKeyEvent *e)
{
    // Escape without modifiers takes the same way as the close button, question included.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool TFrmMain::event(QEvent *e)
{
    // Only the first showing counts. The call is queued so that its question box opens after this
    // event has been handled and not in the middle of showing the window.
    if (e->type() == QEvent::Show && !m_activated) {
        m_activated = true;
        // The first activation of the window; the later ones come with the application's.
        QMetaObject::invokeMethod(this, [this] { FormActivate(); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(e);
}
