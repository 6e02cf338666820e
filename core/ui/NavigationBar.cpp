/*
 * Runs a tool bar that moves through, edits and prints the data of whichever MDI child window is
 * active. Follow ties it to the MDI area; childActivated then takes over the new window's dataset
 * through Bind and its report menu through setPrintMenu. A click goes through run, or through the
 * window's own menu, method or handler where it has one. updateState works out afresh which
 * buttons are enabled, after data operations, dataset changes and changes of access rights.
 */
#include "core/ui/NavigationBar.h"

#include "data/Dataset.h"
#include "widgets/DBFieldLink.h"
#include "core/ui/TMdiChild.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowAccess.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QCursor>
#include <QToolButton>

namespace {

// A window whose new rows are made elsewhere (a list whose new row opens its card) answers the
// New button with its own invokable NuevoRegistro().
bool tieneNuevoPropio(const TMdiChild *child)
{
    // Looks the method up by its exact signature, so it must be a slot or invokable without
    // parameters; otherwise the index is -1 and the window counts as having none.
    return child && child->metaObject()->indexOfMethod("NuevoRegistro()") >= 0;
}

} // namespace

NavigationBar::NavigationBar(QWidget *parent) : QToolBar(QStringLiteral("Barra de Navegación"), parent)
{
    setObjectName(QStringLiteral("DBNavegacionBar"));
    // Pictures only, the hint as tooltip, as on every tool bar of the main window.
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(22, 22));
    // Makes a button whose click passes `op` to run(). `op` is copied into the connection, because
    // this helper's parameter is gone by the time of the click.
    auto add = [this](const QString &text, const QString &hint, auto op) {
        QAction *a = addAction(text);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, op] { run(op); });
        return a;
    };
    First = add(QStringLiteral("|<"), QStringLiteral("Primer registro"), [](data::Dataset &d) { d.first(); });
    Prior = add(QStringLiteral("<"), QStringLiteral("Registro Anterior"), [](data::Dataset &d) { d.prior(); });
    Next = add(QStringLiteral(">"), QStringLiteral("Registro siguiente"), [](data::Dataset &d) { d.next(); });
    Last = add(QStringLiteral(">|"), QStringLiteral("Último registro"), [](data::Dataset &d) { d.last(); });
    Post = add(QStringLiteral("✓"), QStringLiteral("Guardar los cambios"), [](data::Dataset &d) { d.post(); });
    Cancel = add(QStringLiteral("✗"), QStringLiteral("Cancelar los cambios"), [](data::Dataset &d) { d.cancel(); });
    Refresh = add(QStringLiteral("↻"), QStringLiteral("Refrescar Datos"), [](data::Dataset &d) { d.refresh(); });
    addSeparator();
    // A window with its own kinds of new rows or its own deletion takes New and Delete over.
    AcNuevo = addAction(QStringLiteral("Nuevo"));
    AcNuevo->setToolTip(QStringLiteral("Insertar registro"));
    // After the right to add, three ways are tried in order: the window's menu of new rows, its
    // own NuevoRegistro(), and last a plain append to the dataset. The first that applies ends the
    // click.
    connect(AcNuevo, &QAction::triggered, this, [this] {
        if (m_child && !m_child->ExigePermiso(data::Operacion::Anadir))
            return;
        widgets::UserWindowScope enLaVentana(m_child);
        if (m_child && m_child->NewMenu()) {
            // The menu opens at the lower left corner of the button, or at the mouse position when
            // the button is not visible.
            QWidget *b = widgetForAction(AcNuevo);
            m_child->NewMenu()->popup(b && b->isVisible() ? b->mapToGlobal(QPoint(0, b->height())) : QCursor::pos());
            return;
        }
        if (tieneNuevoPropio(m_child)) {
            // A QPointer turns null when the window is destroyed, so the call below is skipped if
            // the window has gone by then.
            QPointer<TMdiChild> child = m_child;
            RunDataAction([child] {
                if (child)
                    QMetaObject::invokeMethod(child, "NuevoRegistro", Qt::DirectConnection);
            });
            updateState();
            return;
        }
        run([](data::Dataset &d) { d.append(); });
    });
    // Does the same as Post, and updateState enables both under the same condition.
    AcGuardar = add(QStringLiteral("Guardar"), QStringLiteral("Guardar los cambios"), [](data::Dataset &d) { d.post(); });
    AcBorrarRegistre = addAction(QStringLiteral("Borrar"));
    AcBorrarRegistre->setToolTip(QStringLiteral("Borrar registro"));
    connect(AcBorrarRegistre, &QAction::triggered, this, [this] {
        if (m_child && !m_child->ExigePermiso(data::Operacion::Borrar))
            return;
        widgets::UserWindowScope enLaVentana(m_child);
        // The window's own deletion replaces deleteRecord() and bypasses run(), so the buttons
        // have to be refreshed here.
        if (m_child && m_child->DeleteHandler) {
            RunDataAction(m_child->DeleteHandler);
            updateState();
            return;
        }
        run([](data::Dataset &d) { d.deleteRecord(); });
    });
    const std::pair<QAction *, const char *> icons[] = {
        {First, "go-first"},      {Prior, "go-previous"},    {Next, "go-next"},         {Last, "go-last"},
        {Post, "document-save"},  {Cancel, "edit-undo"},     {Refresh, "view-refresh"}, {AcNuevo, "list-add"},
        {AcGuardar, "document-save"}, {AcBorrarRegistre, "list-remove"},
    };
    for (const auto &[a, name] : icons)
        a->setIcon(widgets::ThemeIcon(QLatin1String(name)));
    BuscarBtn = addAction(QStringLiteral("B&uscar"));
    BuscarBtn->setIcon(widgets::ThemeIcon(QStringLiteral("edit-find")));
    BuscarBtn->setToolTip(QStringLiteral("Buscar"));
    // The handler is looked up at the click, so it is that of the window active at that moment.
    connect(BuscarBtn, &QAction::triggered, this, [this] {
        if (m_child && m_child->SearchHandler)
            m_child->SearchHandler();
    });
    // A tool button of its own, not one made by addAction, so that its popup mode can be set:
    // InstantPopup opens the report menu on the first press.
    ImprimirBtn = new QToolButton(this);
    ImprimirBtn->setText(QStringLiteral("&Imprimir"));
    ImprimirBtn->setToolTip(QStringLiteral("Imprimir "));
    ImprimirBtn->setPopupMode(QToolButton::InstantPopup);
    ImprimirBtn->setIcon(widgets::ThemeIcon(QStringLiteral("document-print")));
    ImprimirBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addWidget(ImprimirBtn);
    addSeparator();
    AyudaBtn = addAction(QStringLiteral("A&yuda"));
    AyudaBtn->setIcon(widgets::ThemeIcon(QStringLiteral("help-browser")));
    AyudaBtn->setToolTip(QStringLiteral("Ayuda"));
    updateState();
    // Rights can change while the same window stays active, with no other signal to refresh the
    // buttons.
    connect(&widgets::AccessNotifier::instance(), &widgets::AccessNotifier::AccessChanged, this, [this] { updateState(); });
}

void NavigationBar::Follow(QMdiArea *area)
{
    // The signal tells of later changes; the window that is already active is taken over by the
    // direct call.
    connect(area, &QMdiArea::subWindowActivated, this, &NavigationBar::childActivated);
    childActivated(area->activeSubWindow());
}

void NavigationBar::childActivated(QMdiSubWindow *sub)
{
    // Drops all connections from the old window to the bar. Otherwise a window in the background
    // could still change the bar's dataset or report menu.
    if (m_child)
        disconnect(m_child, nullptr, this, nullptr);
    // Null when no window is active or its content is not a TMdiChild; the bar then lets go of
    // dataset and menu.
    m_child = sub ? qobject_cast<TMdiChild *>(sub->widget()) : nullptr;
    if (m_child) {
        connect(m_child, &TMdiChild::dataSourceChanged, this, &NavigationBar::Bind);
        connect(m_child, &TMdiChild::printMenuChanged, this, [this](QMenu *m) { setPrintMenu(m); });
        // The signals above report changes, so the present menu and dataset are fetched once here.
        setPrintMenu(m_child->PrintMenu());
        Bind(m_child->DataSource());
    } else {
        setPrintMenu(nullptr);
        Bind(nullptr);
    }
}

void NavigationBar::setPrintMenu(QMenu *menu)
{
    // The button is of use only with reports to choose, one of them open to this user.
    ImprimirBtn->setMenu(menu);
    // Entries are tested at this moment, so a window whose reports change later has to emit
    // printMenuChanged. A null or empty menu leaves the button disabled.
    bool any = false;
    if (menu)
        for (QAction *a : menu->actions())
            any = any || a->isEnabled();
    ImprimirBtn->setEnabled(any);
}

void NavigationBar::Bind(data::Dataset *ds)
{
    // Without this the former dataset would go on refreshing the bar, and each return to a window
    // would add one more connection.
    if (m_dsConnection)
        disconnect(m_dsConnection);
    m_ds = ds;
    if (ds)
        m_dsConnection = connect(ds, &data::Dataset::changed, this, [this] { updateState(); });
    updateState();
}

void NavigationBar::run(const std::function<void(data::Dataset &)> &op)
{
    if (!m_ds)
        return;
    // A rule that refused (and said why) ends the operation silently; other errors are shown.
    // What the bar writes, it writes for the active window.
    widgets::UserWindowScope enLaVentana(m_child);
    RunDataAction([this, &op] { op(*m_ds); });
    // Needed after a refused operation too, when the dataset may not have signalled a change.
    updateState();
}

void NavigationBar::updateState()
{
    // m_ds is used below only behind `active` or `browse`, which rules out null; those tests must
    // stay first in their conditions.
    const bool active = m_ds && m_ds->active();
    const bool editing = active && m_ds->editing();
    // Moving, refreshing and deleting wait until an edit is saved or cancelled: with active and
    // editing both true, browse is false, so First to Last go off and Cancel goes on.
    const bool browse = active && !editing;
    // The active window's right: a window whose user may only look offers no new row, save or
    // delete.
    const bool mayAdd = !m_child || m_child->Permite(data::Operacion::Anadir);
    const bool mayDelete = !m_child || m_child->Permite(data::Operacion::Borrar);
    // Despite its name, this decides about new rows alone, and it looks at the right to add, not
    // the right to modify.
    const bool canModify = active && !m_ds->readOnly() && mayAdd;
    for (QAction *a : {First, Prior})
        a->setEnabled(browse && !m_ds->bof());
    for (QAction *a : {Next, Last})
        a->setEnabled(browse && !m_ds->eof());
    // Either right is enough, since the pending row can be a changed or a new one. Cancel asks for
    // neither, so an edit can be dropped without them.
    const bool mayChange = !m_child || m_child->Permite(data::Operacion::Modificar) || m_child->Permite(data::Operacion::Anadir);
    Post->setEnabled(editing && mayChange);
    AcGuardar->setEnabled(editing && mayChange);
    Cancel->setEnabled(editing);
    Refresh->setEnabled(browse);
    const bool propios = m_child && (m_child->NewMenu() || tieneNuevoPropio(m_child));
    // A window that makes its own rows needs an open dataset that is not already inserting;
    // read-only does not matter there, as the bar appends nothing itself. Otherwise canModify
    // decides.
    AcNuevo->setEnabled(mayAdd && (propios ? active && m_ds->state() != data::DatasetState::Insert : canModify));
    // A read-only dataset holds back the plain deletion but not the window's own. Both need the
    // right to delete, no edit in progress and at least one row.
    AcBorrarRegistre->setEnabled(mayDelete && (m_child && m_child->DeleteHandler ? browse && !m_ds->isEmpty()
                                                                                 : browse && active && !m_ds->readOnly()
                                                                                       && !m_ds->isEmpty()));
    // Search asks for a handler and not for a dataset, so it can be enabled while the other data
    // buttons are off.
    BuscarBtn->setEnabled(m_child && m_child->SearchHandler);
}
