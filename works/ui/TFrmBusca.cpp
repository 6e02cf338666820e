/*
 * Lists the works folders as items and passes the user's commands on to the works:: functions that
 * create, rename, remove, recover or erase a folder. The selected item's text is the key for these
 * commands, and a leading '~' marks a deleted works. After a command Listar rebuilds the list from
 * the folders, so item pointers do not outlive it and the selection is carried over by name. A
 * name edit spans several events, with its state in m_editando, m_nuevo and m_anterior until
 * FinEdicion or CancelaEdicion. Opening ends the dialog with CarpetaElegida and TagAbrir set for
 * the caller.
 */
#include "works/ui/TFrmBusca.h"

#include "core/PimbrelError.h"
#include "data/Prompt.h"
#include "widgets/WindowAccess.h"
#include "data/Table.h"
#include "widgets/HourglassGuard.h"
#include "works/OpenWorks.h"
#include "works/WorksRegister.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(name), QApplication::style()->standardIcon(fallback));
}

} // namespace

TFrmBusca::TFrmBusca(const works::ExploradorObras &e, QWidget *parent) : QDialog(parent), m_e(e)
{
    setObjectName(QStringLiteral("FrmBusca"));
    setWindowTitle(QStringLiteral("Exploración de Obras"));
    setSizeGripEnabled(true);

    Barra = new QToolBar(this);
    Barra->setIconSize(QSize(24, 24));
    AbrirBtn = new QToolButton(Barra);
    AbrirBtn->setIcon(themeIcon("document-open", QStyle::SP_DialogOpenButton));
    AbrirBtn->setToolTip(QStringLiteral("Abrir la Obra Seleccionada"));
    AbrirBtn->setPopupMode(QToolButton::InstantPopup);
    AbrirMenu = new QMenu(AbrirBtn);
    const char *items[] = {"&Ficha de Obra...", "&Presupuesto...", "&Certificaciones...", "&Facturas...", "&Costes..."};
    // The position in items is the tag handed to AbrirClick, so the order of the captions must
    // follow the values of TagAbrir: "&Presupuesto..." is at index 1 and opens with tag 1.
    for (int t = 0; t < 5; ++t)
        AbrirMenu->addAction(QString::fromUtf8(items[t]), this, [this, t] { AbrirClick(t); });
    AbrirBtn->setMenu(AbrirMenu);
    Barra->addWidget(AbrirBtn);
    NuevoBtn = Barra->addAction(themeIcon("folder-new", QStyle::SP_FileDialogNewFolder), QStringLiteral("Crear una Nueva Obra"),
                                this, &TFrmBusca::NuevoBtnClick);
    BorrarBtn = Barra->addAction(themeIcon("edit-delete", QStyle::SP_TrashIcon), QStringLiteral("Eliminar la Obra Seleccionada"),
                                 this, &TFrmBusca::BorrarBtnClick);
    RecuperaBtn = Barra->addAction(themeIcon("edit-undo", QStyle::SP_BrowserReload),
                                   QStringLiteral("Recuperación de obras de Baja"), this, &TFrmBusca::RecuperaBtnClick);
    // Creating, removing and recovering works follow the right this list was opened with.
    widgets::GuardAction(NuevoBtn, this, data::Operacion::Anadir);
    widgets::GuardAction(BorrarBtn, this, data::Operacion::Borrar);
    widgets::GuardAction(RecuperaBtn, this, data::Operacion::Modificar);
    Barra->addSeparator();
    IconosBtn = Barra->addAction(themeIcon("view-list-icons", QStyle::SP_FileDialogContentsView), QStringLiteral("Formato Iconos"));
    ListaBtn = Barra->addAction(themeIcon("view-list-details", QStyle::SP_FileDialogDetailedView), QStringLiteral("Formato Lista"));
    IconosBtn->setCheckable(true);
    ListaBtn->setCheckable(true);
    IconosBtn->setChecked(true);
    connect(IconosBtn, &QAction::triggered, this, [this] {
        // A click on a checked action would uncheck it, and the two actions are in no exclusive
        // group. Both handlers therefore set the two marks themselves, so that one stays checked.
        IconosBtn->setChecked(true);
        ListaBtn->setChecked(false);
        ListView1->setViewMode(QListView::IconMode);
        ListView1->setGridSize(QSize(120, 64));
    });
    connect(ListaBtn, &QAction::triggered, this, [this] {
        ListaBtn->setChecked(true);
        IconosBtn->setChecked(false);
        ListView1->setViewMode(QListView::ListMode);
        // An empty QSize turns the grid off, so rows take their natural height instead of the icon
        // cells.
        ListView1->setGridSize(QSize());
        ListView1->setIconSize(QSize(16, 16));
    });
    Barra->addSeparator();
    PropiedadesBtn = Barra->addAction(themeIcon("document-properties", QStyle::SP_FileDialogInfoView),
                                      QStringLiteral("Acceso a las propiedades de la obra..."), this,
                                      &TFrmBusca::PropiedadesBtnClick);
    VerBorradosChk = new QCheckBox(QStringLiteral("   Ver Borrados"), Barra);
    Barra->addWidget(VerBorradosChk);
    connect(VerBorradosChk, &QCheckBox::clicked, this, &TFrmBusca::Listar);

    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setViewMode(QListView::IconMode);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setMovement(QListView::Static);
    ListView1->setIconSize(QSize(32, 32));
    ListView1->setGridSize(QSize(120, 64));
    ListView1->setWordWrap(true);
    // The names are edited only through RenombrarClick and NuevoBtnClick (F2, Insert, the
    // button): an edit the list opened by itself on F2 would end with the new name shown and
    // the folder left as it was.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    EliminarAction = new QAction(QStringLiteral("Eliminar..."), this);
    EliminarAction->setShortcut(QKeySequence::Delete);
    connect(EliminarAction, &QAction::triggered, this, &TFrmBusca::EliminarClick);
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // Only a deleted works can be erased for good.
        if (m_editando || !Seleccionada().startsWith(QLatin1Char('~')))
            return;
        QMenu menu;
        menu.addAction(EliminarAction);
        menu.exec(ListView1->viewport()->mapToGlobal(p));
    });
    connect(ListView1, &QListWidget::itemSelectionChanged, this, &TFrmBusca::actualizaBotones);
    connect(ListView1, &QListWidget::itemDoubleClicked, this, [this] { AbrirClick(); });
    // A name's edit ends however the editor closes: Return or a click elsewhere keep the name
    // typed, Esc abandons it (a new works is then not made). The end relists the folders, so it
    // runs once the list has closed its editor.
    connect(ListView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // The pointer is first compared and then used: if Listar ran before the timer
                // fires, the item is gone and m_editando no longer matches, so the delayed call
                // returns without touching it.
                QListWidgetItem *item = m_editando;
                if (!item)
                    return;
                // Qt's item delegate closes with RevertModelCache on Esc; other hints count here
                // as an accepted name.
                const bool abandona = hint == QAbstractItemDelegate::RevertModelCache;
                QTimer::singleShot(0, this, [this, item, abandona] {
                    if (item != m_editando)
                        return;
                    if (abandona)
                        CancelaEdicion();
                    else
                        FinEdicion(item->text());
                });
            });

    CancelarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(CancelarBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Barra);
    layout->addWidget(ListView1, 1);
    layout->addLayout(bottom);
    resize(640, 420);
    Listar();
}

void TFrmBusca::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (ListView1->count() > 0)
        ListView1->setFocus();
}

// Reads the folders afresh and tries to select the same name again. A folder renamed or removed
// meanwhile is not found, which leaves nothing selected; callers that know the new name call
// Selecciona afterwards.
void TFrmBusca::Listar()
{
    const QString keep = Seleccionada();
    ListView1->clear();
    // clear() has destroyed the items, so m_editando would dangle. Null also tells a pending
    // closeEditor call that the edit is over.
    m_editando = nullptr;
    try {
        for (const QString &f : works::ListaCarpetasObras(m_e.carpetaObras, VerBorradosChk->isChecked())) {
            // The open state is noted in Qt::UserRole at listing time; actualizaBotones relies on
            // it to keep an open works from being deleted.
            const bool abierta = works::BuscaDMObra(f) != nullptr;
            auto *item = new QListWidgetItem(
                abierta ? themeIcon("folder-open", QStyle::SP_DirOpenIcon) : themeIcon("folder", QStyle::SP_DirIcon), f, ListView1);
            item->setData(Qt::UserRole, abierta);
            // editItem opens an editor only on an item with this flag, which list items lack by
            // default.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    } catch (const std::exception &e) {
        muestraError(e);
        return;
    }
    if (!keep.isEmpty())
        Selecciona(keep);
    actualizaBotones();
}

bool TFrmBusca::Selecciona(const QString &folder)
{
    for (int i = 0; i < ListView1->count(); ++i)
        if (ListView1->item(i)->text() == folder) {
            ListView1->setCurrentRow(i);
            return true;
        }
    return false;
}

// The current item can be unselected, for instance after a Ctrl+click on it, so both conditions
// must hold. Empty text stands for no selection, and callers test for that.
QString TFrmBusca::Seleccionada() const
{
    QListWidgetItem *item = ListView1 ? ListView1->currentItem() : nullptr;
    return item && item->isSelected() ? item->text() : QString();
}

// Derives the buttons from the selected name, the open mark and a running edit. BorrarBtnClick and
// AbrirClick test these buttons again, so the rules here also hold for a double-click or Return.
void TFrmBusca::actualizaBotones()
{
    const QString s = Seleccionada();
    QListWidgetItem *item = ListView1->currentItem();
    const bool abierta = item && item->data(Qt::UserRole).toBool();
    RecuperaBtn->setEnabled(s.startsWith(QLatin1Char('~')));
    BorrarBtn->setEnabled(!s.isEmpty() && !s.startsWith(QLatin1Char('~')) && !abierta && !m_editando);
    // A closed live works enables both buttons; an open one, say "Casa", can be opened but not
    // deleted; a closed "~Casa" enables neither. abierta comes from the current item, which may be
    // unselected, so the name is tested too.
    AbrirBtn->setEnabled(BorrarBtn->isEnabled() || (abierta && !s.isEmpty()));
    for (QAction *a : AbrirMenu->actions())
        a->setEnabled(!s.isEmpty());
    PropiedadesBtn->setEnabled(!s.isEmpty());
}

void TFrmBusca::muestraError(const std::exception &e)
{
    data::prompt().error(QString::fromUtf8(e.what()));
}

// Adds a provisional item and opens its editor; the call that makes the works waits until
// FinEdicion has the final name. A second press during an edit does nothing, since m_editando can
// track one item.
void TFrmBusca::NuevoBtnClick()
{
    if (m_editando || !widgets::Require(this, data::Operacion::Anadir))
        return;
    m_nuevo = true;
    m_anterior.clear();
    ListView1->setSortingEnabled(false);
    auto *item = new QListWidgetItem(themeIcon("folder-new", QStyle::SP_FileDialogNewFolder),
                                     works::NombreCarpetaUnica(m_e.carpetaObras, QStringLiteral("Nueva")), ListView1);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Set before the item becomes current: that change of selection runs actualizaBotones, which
    // needs m_editando to see that an edit is under way.
    m_editando = item;
    ListView1->setCurrentItem(item);
    BorrarBtn->setEnabled(false);
    ListView1->editItem(item);
}

void TFrmBusca::RenombrarClick()
{
    QListWidgetItem *item = ListView1->currentItem();
    if (!item || m_editando || item->text().startsWith(QLatin1Char('~')))
        return;
    m_nuevo = false;
    // Saved here because the editor overwrites the item's text before FinEdicion runs.
    m_anterior = item->text();
    m_editando = item;
    ListView1->editItem(item);
}

void TFrmBusca::CancelaEdicion()
{
    // Deleting the item also takes it out of the list widget. An abandoned rename gets its old
    // caption back from Listar, which takes the names from the folders.
    if (m_editando && m_nuevo)
        delete m_editando;
    m_editando = nullptr;
    m_nuevo = false;
    Listar();
}

void TFrmBusca::FinEdicion(const QString &text)
{
    if (!m_editando)
        return;
    // The state is copied and cleared before any work, because a message box runs its own event
    // loop: a second end of edit arriving meanwhile meets a null m_editando and returns.
    const bool nuevo = m_nuevo;
    const QString anterior = m_anterior;
    m_editando = nullptr;
    m_nuevo = false;
    const QString nombre = works::NombreCarpetaExplorador(text);
    if (nombre.isEmpty()) {
        data::prompt().error(QStringLiteral("Nombre de obra no válido"));
        Listar();
        return;
    }
    QString hecho;
    try {
        HourglassGuard wait;
        if (nuevo)
            hecho = works::CreaObraExplorador(m_e, nombre);
        else if (nombre != anterior)
            hecho = works::RenombraCarpetaObra(m_e, anterior, nombre);
        else
            hecho = anterior;
    } catch (const std::exception &e) {
        muestraError(e);
    }
    // Runs after a failure too, since the item still shows the typed name, which no folder may
    // bear. hecho is then empty and nothing more is selected.
    Listar();
    if (!hecho.isEmpty())
        Selecciona(hecho);
}

void TFrmBusca::BorrarBtnClick()
{
    const QString carpeta = Seleccionada();
    // The button's state carries the rules of actualizaBotones: a works that is open, already
    // deleted or being edited does not get past here.
    if (carpeta.isEmpty() || !BorrarBtn->isEnabled() || !widgets::Require(this, data::Operacion::Borrar))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea Eliminar la Obra ") + carpeta + QStringLiteral(" ?")))
        return;
    try {
        HourglassGuard wait;
        works::EliminaObra(m_e, carpeta);
    } catch (const std::exception &e) {
        muestraError(e);
    }
    Listar();
}

void TFrmBusca::RecuperaBtnClick()
{
    const QString carpeta = Seleccionada();
    if (!carpeta.startsWith(QLatin1Char('~')) || !widgets::Require(this, data::Operacion::Modificar))
        return;
    QString hecho;
    try {
        HourglassGuard wait;
        hecho = works::RecuperaObra(m_e, carpeta);
    } catch (const std::exception &e) {
        muestraError(e);
    }
    Listar();
    if (!hecho.isEmpty())
        Selecciona(hecho);
}

void TFrmBusca::EliminarClick()
{
    const QString carpeta = Seleccionada();
    if (m_editando || !carpeta.startsWith(QLatin1Char('~')))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar PERMANENTEMENTE la capeta ?")))
        return;
    try {
        HourglassGuard wait;
        works::BorraObraDefinitiva(m_e, carpeta);
    } catch (const std::exception &e) {
        muestraError(e);
    }
    Listar();
}

// Ends the dialog with the selected folder. If TagAbrir was 1, a double-click passes -1 and keeps
// 1, while "&Certificaciones..." passes 2 and replaces it.
void TFrmBusca::AbrirClick(int tag)
{
    const QString carpeta = Seleccionada();
    if (carpeta.isEmpty())
        return;
    if (!AbrirBtn->isEnabled()) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("No se puede Abrir una obra Borrada..."));
        return;
    }
    CarpetaElegida = carpeta;
    if (tag >= 0)
        TagAbrir = tag;
    accept();
}

void TFrmBusca::PropiedadesBtnClick()
{
    const QString carpeta = Seleccionada();
    if (carpeta.isEmpty() || !m_e.obras)
        return;
    data::Dataset &o = *m_e.obras;
    data::CursorGuard keep(o);
    // A filter or range left on the register could hide the row looked for, so both are dropped
    // once the guard has been set up.
    o.setFiltered(false);
    o.cancelRange();
    if (!o.locate(QStringLiteral("UBICACION"), {carpeta}))
        return;
    data::prompt().inform(QStringLiteral("Información de la obra ") + carpeta + QStringLiteral("\r\n\r\nObra   : ")
                              + o.fieldByName(QStringLiteral("NUMP")).asString() + QStringLiteral("\r\nFecha  : ")
                              + o.fieldByName(QStringLiteral("DATAP")).asDate().toString(QStringLiteral("dd/MM/yyyy"))
                              + QStringLiteral("\r\nEstado : ") + o.fieldByName(QStringLiteral("ESTADO")).asString(),
                          QStringLiteral("Información de Obra"));
}

void TFrmBusca::keyPressEvent(QKeyEvent *e)
{
    // Left to QDialog, Esc would reject the whole dialog instead of giving up just the name.
    if (e->key() == Qt::Key_Escape && m_editando) {
        CancelaEdicion();
        return;
    }
    if (e->key() == Qt::Key_Insert) {
        NuevoBtnClick();
        return;
    }
    // Left to QDialog, Return would press the default push button, and the dialog's own push
    // button is CancelarBtn.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !m_editando) {
        AbrirClick();
        return;
    }
    if (e->key() == Qt::Key_F2) {
        RenombrarClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

// tag goes in as the window to propose and comes out as the one chosen; a cancelled dialog leaves
// it untouched.
QString EligeCarpetaConExplorador(const works::ExploradorObras &e, int &tag, QWidget *parent)
{
    TFrmBusca f(e, parent);
    f.TagAbrir = tag;
    if (f.exec() != QDialog::Accepted)
        return {};
    tag = f.TagAbrir;
    return f.CarpetaElegida;
}
