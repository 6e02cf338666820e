/*
 * Shows one row of the users table at a time for editing, with a tree of access levels beside its
 * fields. Plain fields go through m_form, bound to the row; the code, the two passwords and the
 * tree are handled by hand. Commands that a rule may refuse go through run(), which turns an
 * AbortError into a reload of the controls. The dataset's changed signal drives the window: a
 * change of state sets the buttons, a change of row loads its code and rights. Levels chosen in
 * the tree stay in m_tree until GuardarBtnClick passes a copy to the module.
 */
#include "core/ui/TFrmUsuarios.h"

#include "core/ui/TFrmUsuariosPermisos.h"
#include "data/DataError.h"
#include "platform/SecretStore.h"
#include "widgets/FieldWidth.h"
#include "widgets/FormBinding.h"
#include "widgets/HourglassGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgramSetup.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The users window, or null. MuestraUsuarios passes it to ShowMdiChild, and as a QPointer it turns
// null when the window is deleted.
QPointer<TFrmUsuarios> FrmUsuarios;

namespace {

// The user with this code gets no rights page; see afterScroll.
const QString kAdm = QStringLiteral("ADM");

// The four level icons of the rights tree: no access, read only, modify, full access.
QIcon levelIcon(int level)
{
    static const QColor colors[] = {QColor(200, 40, 40), QColor(230, 150, 30), QColor(60, 120, 210), QColor(40, 160, 60)};
    QPixmap pm(14, 14);
    // A new pixmap holds undefined pixels, so the corners around the circle must be cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A level outside 0 to 3 takes the nearest colour instead of reading past the array: -1 gives
    // the red of 0, 7 the green of 3.
    p.setBrush(colors[std::clamp(level, 0, 3)]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 12, 12);
    return QIcon(pm);
}

} // namespace

// The order matters: the controls are built and bound, then the module opens the data, then the
// widths are taken from its fields, and only then is the dataset's changed signal connected.
TFrmUsuarios::TFrmUsuarios(data::Connection &general, data::Dataset &usuarios, QWidget *parent)
    : TMdiChild(parent), m_module(std::make_unique<core::UsersModule>(general, usuarios)), m_logged(usuarios)
{
    setObjectName(QStringLiteral("FrmUsuarios"));
    setWindowTitle(QStringLiteral("Mantenimiento de Usuarios"));
    data::Table *users = m_module->Usuarios;
    // The controls bound to the shown user's fields: what is typed goes into the row when it
    // is saved, whoever saves it, and stays as typed until then (blanks included).
    m_form = new FormBinding(users, this);

    // Header.
    NomEdt = new QLineEdit(this);
    NomEdt->setObjectName(QStringLiteral("NomEdt"));
    CodigoEdt = new QLineEdit(this);
    CodigoEdt->setObjectName(QStringLiteral("CodigoEdt"));
    CodigoEdt->setMaxLength(3);
    // setText puts the cursor at the end, so its place is restored: an x typed between A and B
    // gives AXB with the cursor still at 2, not 3. textEdited comes only from the user's typing,
    // so setText doesn't call this again.
    connect(CodigoEdt, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = CodigoEdt->cursorPosition();
        CodigoEdt->setText(t.toUpper());
        CodigoEdt->setCursorPosition(pos);
    });
    connect(CodigoEdt, &QLineEdit::editingFinished, this, &TFrmUsuarios::CodigoEdtExit);
    // Left empty, the box gets a free code even though nothing was typed in it (the box tells
    // a change only when its text changed).
    CodigoEdt->installEventFilter(this);
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Usuario : "), this));
    header->addLayout(widgets::FieldRow(NomEdt, CodigoEdt), 1);
    m_form->bind(QStringLiteral("NOMBRE"), NomEdt);

    // Page "Datos".
    auto *datos = new QWidget(this);
    auto *personal = new QFormLayout;
    const std::pair<const char *, const char *> personalFields[] = {
        {"DNI", "D.N.I."},       {"DIRECCION", "Dirección"}, {"CP", "C.P."},     {"POBLACION", "Población"},
        {"TEL1", "Teléfono 1"}, {"TEL2", "Teléfono 2"},     {"MOVIL", "Móvil"},  {"EMAIL", "E-mail"},
        {"WEB", "Web"},
    };
    for (const auto &[field, label] : personalFields) {
        auto *e = new QLineEdit(datos);
        // The object name is the field name, and the width step after Open() finds the field by
        // it.
        e->setObjectName(QString::fromLatin1(field));
        personal->addRow(QString::fromUtf8(label), widgets::FieldRow(e));
        m_form->bind(QString::fromLatin1(field), e);
    }
    auto *pwGroup = new QGroupBox(QStringLiteral(" Password "), datos);
    PasswordEdt = new QLineEdit(pwGroup);
    PasswordEdt->setObjectName(QStringLiteral("PasswordEdt"));
    PasswordEdt->setEchoMode(QLineEdit::Password);
    PasswordEdt->setPlaceholderText(QStringLiteral("(sin cambios)"));
    // This box is not bound to m_form; empty means no change. The text is taken out before
    // AsignaPassword runs, so a second editingFinished, such as Enter and then leaving the box,
    // finds nothing to assign. After a refusal it has to be typed again.
    connect(PasswordEdt, &QLineEdit::editingFinished, this, [this] {
        if (m_form->Loading() || PasswordEdt->text().isEmpty())
            return;
        const QString typed = PasswordEdt->text();
        PasswordEdt->clear();
        run([this, typed] { m_module->AsignaPassword(typed); });
    });
    widgets::SizeToChars(PasswordEdt, 24);
    (new QVBoxLayout(pwGroup))->addLayout(widgets::FieldRow(PasswordEdt));

    TipoUsuarioGrp = new QGroupBox(QStringLiteral(" Tipo de Usuario "), datos);
    IsVendedor = new QCheckBox(QStringLiteral("Es un Operario"), TipoUsuarioGrp);
    AccesoSeguroChk = new QCheckBox(QStringLiteral("Acceso Seguro"), TipoUsuarioGrp);
    ImprimirChk = new QCheckBox(QStringLiteral("Acceso a Imprimir / Visualizar"), TipoUsuarioGrp);
    CarpetaLbl = new QLabel(QStringLiteral("Carpeta de Informes :"), TipoUsuarioGrp);
    InformesLocalEdt = new QLineEdit(TipoUsuarioGrp);
    TipoUsuarioCombo = new QComboBox(TipoUsuarioGrp);
    // The numbers are item data, not list positions: Administrador stands at position 0 but
    // carries 3.
    TipoUsuarioCombo->addItem(QStringLiteral("Administrador (Acceso completo sin limitaciones)"), 3);
    TipoUsuarioCombo->addItem(QStringLiteral("Experto (Acceso de lectura y escritura, con limitaciones de seguridad)"), 2);
    m_form->bind(QStringLiteral("ISOPERARIO"), IsVendedor)
        .bind(QStringLiteral("LSEGURO"), AccesoSeguroChk)
        .bind(QStringLiteral("LIMPRIMIR"), ImprimirChk)
        .bind(QStringLiteral("DIRINFORM"), InformesLocalEdt)
        .bind(QStringLiteral("TIPO"), TipoUsuarioCombo);
    // The reports folder only counts for a user who may print.
    const auto followPrintRight = [this] {
        InformesLocalEdt->setEnabled(ImprimirChk->isChecked());
        CarpetaLbl->setEnabled(ImprimirChk->isChecked());
    };
    connect(ImprimirChk, &QCheckBox::toggled, this, followPrintRight);
    // toggled stays silent when a loaded row leaves the tick as it was, so the load is followed as
    // well. Otherwise a first user without the right would find the folder box enabled.
    connect(m_form, &FormBinding::loaded, this, followPrintRight);
    auto *tipoLayout = new QGridLayout(TipoUsuarioGrp);
    tipoLayout->addWidget(IsVendedor, 0, 0);
    tipoLayout->addWidget(AccesoSeguroChk, 0, 1);
    tipoLayout->addWidget(ImprimirChk, 1, 0, 1, 2);
    tipoLayout->addWidget(CarpetaLbl, 2, 0);
    tipoLayout->addLayout(widgets::FieldRow(InformesLocalEdt), 2, 1);
    tipoLayout->addWidget(TipoUsuarioCombo, 3, 0, 1, 2, Qt::AlignLeft);
    tipoLayout->setColumnStretch(1, 1);

    auto *datosLayout = new QVBoxLayout(datos);
    datosLayout->addLayout(personal);
    datosLayout->addWidget(pwGroup);
    datosLayout->addWidget(TipoUsuarioGrp);
    datosLayout->addStretch();

    // Page "Permisos".
    PermisosUsuario = new QWidget(this);
    PermisosUsuario->setObjectName(QStringLiteral("PermisosUsuario"));
    View = new QTreeWidget(PermisosUsuario);
    View->setObjectName(QStringLiteral("View"));
    View->setHeaderHidden(true);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy the tree doesn't send customContextMenuRequested, and the level menu
    // would not open.
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    Progreso = new QProgressBar(PermisosUsuario);
    Progreso->hide();
    InicializarBtn = new QPushButton(QStringLiteral("Inicializar"), PermisosUsuario);
    connect(InicializarBtn, &QPushButton::clicked, this, &TFrmUsuarios::InicializarBtnClick);
    auto *permLayout = new QVBoxLayout(PermisosUsuario);
    permLayout->addWidget(View, 1);
    permLayout->addWidget(Progreso);
    permLayout->addWidget(InicializarBtn, 0, Qt::AlignLeft);

    AccesoMenu = new QMenu(this);
    auto *levels = new QActionGroup(AccesoMenu);
    const char *levelCaptions[] = {" &Sin Acceso...", " Acceso &Solo Lectura...", " Acceso &Modificación...",
                                   " &Acceso Total..."};
    // The index is the level itself, 0 for no access up to 3 for full access, the same scale
    // levelIcon and m_tree use. The action group keeps a single level ticked.
    for (int level = 0; level < 4; ++level) {
        QAction *a = AccesoMenu->addAction(QString::fromUtf8(levelCaptions[level]));
        a->setCheckable(true);
        a->setData(level);
        a->setChecked(level == 3);
        levels->addAction(a);
        connect(a, &QAction::triggered, this, [this, level] { AsignaPermisoSeleccionado(level); });
        m_levelActions.push_back(a);
    }
    connect(View, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = View->itemAt(pos);
        if (!item)
            return;
        // AsignaPermisoSeleccionado works on the current item, so the one under the mouse must
        // become current before the menu opens.
        View->setCurrentItem(item);
        const int level = m_tree.Level(item->data(0, Qt::UserRole).toInt());
        for (QAction *a : m_levelActions) {
            // setChecked doesn't send triggered, so showing the present level assigns nothing.
            // Below level 3 the menu still shows the level but can't change it.
            a->setChecked(a->data().toInt() == level);
            a->setEnabled(m_module->NivelUsuario() > 2);
        }
        AccesoMenu->popup(View->viewport()->mapToGlobal(pos));
    });

    // Page "Google".
    auto *google = new QWidget(this);
    GmailEdt = new QLineEdit(google);
    GmailEdt->setObjectName(QStringLiteral("GMAIL"));
    m_form->bind(QStringLiteral("GMAIL"), GmailEdt);
    PassGmailEdt = new QLineEdit(google);
    PassGmailEdt->setObjectName(QStringLiteral("PASSGMAIL"));
    PassGmailEdt->setEchoMode(QLineEdit::Password);
    PassGmailEdt->setPlaceholderText(QStringLiteral("(se guarda en el almacén de contraseñas del escritorio)"));
    // The modified mark decides here, not emptiness: a box typed in and then emptied passes an
    // empty text to GuardaClaveCorreo, while merely passing through the box does nothing.
    connect(PassGmailEdt, &QLineEdit::editingFinished, this, [this] {
        if (m_form->Loading() || !PassGmailEdt->isModified())
            return;
        const QString typed = PassGmailEdt->text();
        PassGmailEdt->clear();
        // Drops the mark left by the typing; with it the next editingFinished would pass on the
        // box that was just emptied.
        PassGmailEdt->setModified(false);
        // run() catches only AbortError, so a failure of the password store has to be caught and
        // told here.
        try {
            run([this, typed] { m_module->GuardaClaveCorreo(typed); });
        } catch (const platform::SecretStoreError &e) {
            MessageBox::Error(e.message());
        }
    });
    auto *googleLayout = new QFormLayout(google);
    googleLayout->addRow(QStringLiteral("Correo gmail"), widgets::FieldRow(GmailEdt));
    googleLayout->addRow(QStringLiteral("Password"), widgets::FieldRow(PassGmailEdt));

    Paginas = new QTabWidget(this);
    Paginas->addTab(datos, QStringLiteral("Datos      "));
    Paginas->addTab(PermisosUsuario, QStringLiteral("Permisos  "));
    Paginas->addTab(google, QStringLiteral("Google     "));

    // Bottom tool bar.
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("BarraEines"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The moves go through run() too, so a rule that aborts one ends in a reload of the controls
    // and not in an exception leaving the slot. `f` is copied into the connection because the
    // reference dies with the constructor.
    const auto nav = [&](const char *themeName, QStyle::StandardPixmap icon, const QString &hint, std::function<void()> f) {
        QAction *a = bar->addAction(widgets::ThemeIcon(QLatin1String(themeName), icon), QString());
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, f] { run(f); });
    };
    nav("go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"), [users] { users->first(); });
    nav("go-previous", QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), [users] { users->prior(); });
    nav("go-next", QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"), [users] { users->next(); });
    nav("go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Último"), [users] { users->last(); });
    nav("edit-undo", QStyle::SP_DialogCancelButton, QStringLiteral("Cancelar"), [users] { if (users->editing()) users->cancel(); });
    nav("view-refresh", QStyle::SP_BrowserReload, QStringLiteral("Refrescar"), [users] { users->refresh(); });
    bar->addSeparator();
    // Makes a tool button and, when a key is given, a shortcut for it. A null `slot` leaves the
    // click unconnected.
    const auto button = [&](const QString &name, const QString &text, const QString &hint, const QKeySequence &key,
                            void (TFrmUsuarios::*slot)()) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        bar->addWidget(b);
        if (slot)
            connect(b, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
        if (!key.isEmpty()) {
            auto *shortcut = new QAction(this);
            shortcut->setShortcut(key);
            // The key works only while the focus is inside this window, so other windows can use
            // the same one.
            shortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(shortcut);
            // The key presses the button, so it obeys the same enabling: Ctrl+D does nothing while
            // Borrar is disabled.
            connect(shortcut, &QAction::triggered, b, [b] {
                if (b->isEnabled())
                    b->click();
            });
        }
        return b;
    };
    NuevoBtn = button(QStringLiteral("NuevoBtn"), QStringLiteral("&Nuevo"), QStringLiteral("Dar de Alta un nuevo Usuario"),
                      QKeySequence(QStringLiteral("Ctrl+N")), &TFrmUsuarios::NuevoBtnClick);
    GuardarBtn = button(QStringLiteral("GuardarBtn"), QStringLiteral("Guardar"), QStringLiteral("Guardar los Cambios Realizados"),
                        QKeySequence(QStringLiteral("Ctrl+G")), &TFrmUsuarios::GuardarBtnClick);
    BorrarBtn = button(QStringLiteral("BorrarBtn"), QStringLiteral("Borrar"), QStringLiteral("Eliminar el Usuario Activo"),
                       QKeySequence(QStringLiteral("Ctrl+D")), &TFrmUsuarios::BorrarBtnClick);
    BuscaBtn = button(QStringLiteral("BuscaBtn"), QStringLiteral("Buscar"), QStringLiteral("Buscar Usuarios"),
                      QKeySequence(QStringLiteral("Ctrl+B")), &TFrmUsuarios::BuscaBtnClick);
    auto *f3 = new QAction(this);
    f3->setShortcut(Qt::Key_F3);
    f3->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(f3);
    connect(f3, &QAction::triggered, this, &TFrmUsuarios::BuscaBtnClick);
    ImprimirBtn = button(QStringLiteral("ImprimirBtn"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir Lista de Usuarios"),
                         {}, nullptr);
    SalirBtn = button(QStringLiteral("SalirBtn"), QStringLiteral("Salir"), QStringLiteral("Salir de la Ventana de Usuarios"),
                      {}, nullptr);
    // Connected by hand because QWidget::close returns bool and doesn't fit the helper's slot
    // type.
    connect(SalirBtn, &QToolButton::clicked, this, &QWidget::close);
    // Each button with its picture beside its caption; the hint stays as tooltip.
    const std::pair<QToolButton *, const char *> icons[] = {
        {NuevoBtn, "list-add"},  {GuardarBtn, "document-save"}, {BorrarBtn, "list-remove"},
        {BuscaBtn, "edit-find"}, {ImprimirBtn, "document-print"}, {SalirBtn, "system-log-out"},
    };
    for (const auto &[b, name] : icons) {
        b->setIcon(widgets::ThemeIcon(QLatin1String(name)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(Paginas, 1);
    layout->addWidget(bar);

    // Open the data (FormCreate) and follow it.
    HourglassGuard busy;
    m_module->Open();
    // Each box as wide as its field.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        const QString field = e == NomEdt ? QStringLiteral("NOMBRE")
                              : e == CodigoEdt ? QStringLiteral("CODIGO")
                              : e == InformesLocalEdt ? QStringLiteral("DIRINFORM")
                                                      : e->objectName();
        // PasswordEdt keeps the 24 characters set above, PassGmailEdt gets 40, the others the size
        // of their field.
        if (const data::Field *f = users->findField(field); f && e != PasswordEdt)
            widgets::SizeToChars(e, e == PassGmailEdt ? 40 : f->size());
    }
    // Set once from m_logged, not from the shown row, so editing LIMPRIMIR here doesn't change
    // this button.
    ImprimirBtn->setEnabled(core::PuedeImprimir(m_logged));
    SetDataSource(users);
    AddEditDataset(users);
    SearchHandler = [this] { BuscaBtnClick(); };
    // The two kinds of change are kept apart because afterScroll replaces the tree: a mere change
    // of state must not drop levels chosen but not yet saved.
    connect(users, &data::Dataset::changed, this, [this, users](data::Dataset::Change c) {
        // Closing the window closes the datasets: nothing is left to show.
        if (!users->active())
            return;
        if (c == data::Dataset::Change::State)
            stateChanged();
        if (c == data::Dataset::Change::Scroll || c == data::Dataset::Change::DataSet)
            afterScroll();
    });
    // With no users yet nobody is restricted here. The type box and the two buttons are worked out
    // again by the calls below and at later changes, so a lasting rule for them belongs in
    // afterScroll and stateChanged; AccesoSeguroChk is set only here.
    if (m_module->Logged().hayUsuarios && !m_module->Administrador()) {
        TipoUsuarioCombo->setEnabled(false);
        NuevoBtn->setEnabled(false);
        BorrarBtn->setEnabled(false);
        AccesoSeguroChk->setEnabled(false);
    }
    // Called by hand because Open() ran before the signal was connected. afterScroll goes first:
    // stateChanged reads m_tree.Modified() from the tree it loads.
    afterScroll();
    stateChanged();
}

// The QPointer clears itself only in the base destructors, so until then it would name a
// half-destroyed window. The comparison leaves it alone when it already names another one.
TFrmUsuarios::~TFrmUsuarios()
{
    if (FrmUsuarios == this)
        FrmUsuarios = nullptr;
}

// An AbortError ends here, so the caller goes on after run() whether the command finished or not
// and must look at the dataset if it matters. Other exceptions pass through.
void TFrmUsuarios::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const data::AbortError &) {
        // The rule has said why; the controls show the row as it stands.
        m_form->Load();
    }
}

void TFrmUsuarios::stateChanged()
{
    data::Table *u = m_module->Usuarios;
    const int level = m_module->NivelUsuario();
    const bool browsing = !u->editing();
    // A user being added has no rights rows: his tree starts from full access, not from the
    // rights of the user shown before, and what is chosen in it is his.
    const bool alta = u->state() == data::DatasetState::Insert;
    // Only the step into the insert resets the tree. This method also runs after each level
    // chosen, and without m_enAlta that would throw the choice away.
    if (alta && !m_enAlta) {
        Paginas->setTabVisible(Paginas->indexOf(PermisosUsuario), true);
        muestraArbol(core::RightsTree(ClassicRightsMenu(), core::UserRights()));
    }
    m_enAlta = alta;
    NuevoBtn->setEnabled(browsing && level > 1 && m_module->Administrador());
    // Saving a row being edited takes level 2, saving changed rights takes 3: at level 2 the
    // button is enabled while editing, but a modified tree alone doesn't enable it.
    GuardarBtn->setEnabled((!browsing && level >= 2) || (m_tree.Modified() && level > 2));
    BorrarBtn->setEnabled(browsing && level > 2);
}

// Shows the current row's code and rights, the parts that m_form doesn't bind. The type box is set
// before the early return, so it is also right for an empty table or a row being edited.
void TFrmUsuarios::afterScroll()
{
    data::Table *u = m_module->Usuarios;
    TipoUsuarioCombo->setEnabled(m_module->PuedeCambiarTipo());
    // During an edit or insert the code box and the tree hold the user's own input, which a reload
    // would overwrite.
    if (u->isEmpty() || u->editing())
        return;
    HourglassGuard busy;
    const QString codigo = u->fieldByName(QStringLiteral("CODIGO")).asString();
    CodigoEdt->setText(codigo);
    TipoUsuarioGrp->show();
    const bool adm = codigo == kAdm;
    // For ADM the page is hidden and no rights are read.
    Paginas->setTabVisible(Paginas->indexOf(PermisosUsuario), !adm);
    if (!adm)
        cargarArbol();
    InicializarBtn->setEnabled(m_module->NivelUsuario() == 3);
}

// Reads the shown user's rights from the module; levels chosen in the old tree and not saved are
// lost.
void TFrmUsuarios::cargarArbol()
{
    muestraArbol(m_module->ArbolPermisos(ClassicRightsMenu()));
}

// Replaces both the tree data and its picture. m_items runs parallel to m_tree.Nodes(): item i
// shows node i, and the two must be rebuilt together.
void TFrmUsuarios::muestraArbol(const core::RightsTree &tree)
{
    m_tree = tree;
    View->clear();
    // View->clear() has deleted the items, so the old pointers must go before anything uses them.
    m_items.clear();
    // A node's parent must come earlier in the list, because its item is taken from m_items: node
    // 3 with parent 1 hangs under m_items[1], already made. A negative parent gives a top-level
    // item.
    for (size_t i = 0; i < m_tree.Nodes().size(); ++i) {
        const auto &n = m_tree.Nodes()[i];
        QTreeWidgetItem *item = n.parent < 0 ? new QTreeWidgetItem(View)
                                             : new QTreeWidgetItem(m_items[size_t(n.parent)]);
        item->setText(0, n.text);
        // The node's index travels with the item; the context menu and AsignaPermisoSeleccionado
        // read it back to reach m_tree.
        item->setData(0, Qt::UserRole, int(i));
        m_items.push_back(item);
    }
    pintarArbol();
}

// Repaints all the icons, not just the chosen one, so they agree with m_tree whatever nodes
// SetLevel touched.
void TFrmUsuarios::pintarArbol()
{
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setIcon(0, levelIcon(m_tree.Level(int(i))));
}

// Changes the level in memory only. The closing stateChanged() sees the tree as modified and
// enables Guardar, which does the writing.
void TFrmUsuarios::AsignaPermisoSeleccionado(int level)
{
    if (m_module->NivelUsuario() <= 2)
        return;
    QTreeWidgetItem *item = View->currentItem();
    if (!item)
        return;
    m_tree.SetLevel(item->data(0, Qt::UserRole).toInt(), level);
    pintarArbol();
    stateChanged();
}

void TFrmUsuarios::NuevoBtnClick()
{
    // Pending edits are settled first; a false answer leaves the window on the present user.
    if (!ConfirmPendingEdits())
        return;
    run([this] { m_module->Nuevo(); });
    // afterScroll does nothing during an insert, so the box would still show the previous user's
    // code.
    CodigoEdt->clear();
    CodigoEdt->setFocus();
}

bool TFrmUsuarios::eventFilter(QObject *o, QEvent *e)
{
    // Acts only while a user is being added, so an existing user's emptied box gets no new code.
    // active() is asked before state() because the focus can also leave when the tables are
    // already closed.
    if (o == CodigoEdt && e->type() == QEvent::FocusOut && CodigoEdt->text().trimmed().isEmpty() &&
        m_module->Usuarios->active() && m_module->Usuarios->state() == data::DatasetState::Insert)
        CodigoEdtExit();
    // The event goes on to the base class in any case, so the box still handles its loss of focus.
    return TMdiChild::eventFilter(o, e);
}

// The module answers with the code to show. If it aborts, setText is not reached and the box keeps
// what was typed.
void TFrmUsuarios::CodigoEdtExit()
{
    run([this] { CodigoEdt->setText(m_module->SalidaCodigo(CodigoEdt->text())); });
}

void TFrmUsuarios::GuardarBtnClick()
{
    HourglassGuard busy;
    Progreso->show();
    // The rights chosen are saved from a copy: the post of a new user shows the stored row,
    // which loads its (still empty) rights into the window's tree before they are written.
    core::RightsTree arbol = m_tree;
    // A refusal ends inside run(), but other exceptions come out of it; the progress bar must be
    // hidden for them too before they go on.
    try {
        run([this, &arbol] { m_module->Guardar(&arbol); });
    } catch (...) {
        Progreso->hide();
        throw;
    }
    Progreso->hide();
    // Still editing means the save was refused, and what was typed stays. Otherwise the row and
    // its rights are read again, so stateChanged judges Guardar by a freshly loaded tree.
    if (!m_module->Usuarios->editing())
        afterScroll();
    stateChanged();
}

void TFrmUsuarios::BorrarBtnClick()
{
    // Nothing is refreshed by hand: the window relies on the dataset's changed signal to follow
    // the deletion.
    run([this] { m_module->Borrar(); });
}

void TFrmUsuarios::InicializarBtnClick()
{
    run([this] { m_module->Inicializar(); });
    // Runs after a refusal as well, and then simply reads the rights again.
    afterScroll();
}

// Builds two parallel lists, the codes and the texts offered, so that the position of the chosen
// text gives the code to go to.
void TFrmUsuarios::BuscaBtnClick()
{
    data::Table *u = m_module->Usuarios;
    QStringList items;
    QStringList codes;
    const int n = u->recordCount();
    for (int i = 0; i < n; ++i) {
        u->withRowAt(i, [&] {
            codes << u->fieldByName(QStringLiteral("CODIGO")).asString();
            // The code in front keeps users of the same name apart: "A01  Taller" and "A02
            // Taller" are different entries, so indexOf finds the right one.
            items << codes.last() + QStringLiteral("  ") + u->fieldByName(QStringLiteral("NOMBRE")).asString();
        });
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Búsqueda de Usuarios"), QStringLiteral("COD"),
                                                 items, 0, false, &ok);
    if (!ok)
        return;
    const int index = int(items.indexOf(chosen));
    // An index of -1, as with an empty list, moves nowhere. The move goes through run() because a
    // rule may abort it.
    if (index >= 0)
        run([u, code = codes[index]] { u->locate(QStringLiteral("CODIGO"), {code}); });
}

void TFrmUsuarios::closeEvent(QCloseEvent *e)
{
    // The base class goes first and may refuse the close; then the datasets and connections must
    // stay as they are.
    TMdiChild::closeEvent(e);
    if (!e->isAccepted())
        return;
    data::Table *u = m_module->Usuarios;
    // Only when the row shown is the logged-in user's own is his print right passed on as it now
    // stands. It has to be read before Close().
    if (AlCerrarImprimir && u->active() && !u->isEmpty() &&
        u->fieldByName(QStringLiteral("CODIGO")).asString() == m_module->Logged().codigo)
        AlCerrarImprimir(u->fieldByName(QStringLiteral("LIMPRIMIR")).asBoolean());
    // The main window's navigation bar lets go of the users before they close.
    SetDataSource(nullptr);
    // Cut before Close(), so that what the closing tables announce no longer reaches this window.
    disconnect(u, nullptr, this, nullptr);
    m_module->Close();
}

// `busy` lives until the return, so the hourglass covers the window's constructor, which opens the
// data.
TFrmUsuarios *MuestraUsuarios(QMdiArea *area, data::Connection &general, data::Dataset &usuarios)
{
    HourglassGuard busy;
    return ShowMdiChild<TFrmUsuarios>(area, FrmUsuarios, general, usuarios);
}
