/*
 * Lets the user pick a budget, chapter or item of a works in a tree and leaves the choice in the
 * Elegido members, which SeleccionaCosteObra copies to the general module. PonObra opens the
 * works' three tables on one connection, ConstruyeArbol builds the nodes in m_arbol and draws
 * them, and NodoElegido turns the current item into the choice. Mode "C" shows the cost structure,
 * other modes the budgets, and "P" allows several rows. Mode, preset budget and MostrarPartidas
 * must be set before PonObra, because it builds the tree. Node pointers, m_elegido among them,
 * last only until the next build.
 */
#include "costs/ui/TFrmImputaCostes.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "costs/EstructuraCostes.h"
#include "costs/Imputacion.h"
#include "costs/ui/ArbolCostesVista.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "works/ui/EligeObra.h"
#include "widgets/WindowAccess.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The cost table is switched between these two orders: by chapter code to find a chapter, and by
// place in the tree to match a budget row. Code that depends on the order sets it first, since
// another method may have left the other one.
const QString kOrdenCostes = QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP");
const QString kOrdenArbol = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");

bool esRaiz(costs::IconoCoste i)
{
    return i == costs::IconoCoste::Raiz || i == costs::IconoCoste::Anulado || i == costs::IconoCoste::Facturado ||
           i == costs::IconoCoste::Administracion;
}

} // namespace

TFrmImputaCostes::TFrmImputaCostes(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmImputaCostes"));
    setWindowTitle(QStringLiteral("Imputación de Costes a Obra"));
    auto *main = new QVBoxLayout(this);

    PanelObra = new QFrame(this);
    auto *obra = new QHBoxLayout(PanelObra);
    obra->setContentsMargins(0, 0, 0, 0);
    auto *obraLbl = new QLabel(QStringLiteral("&Obra"), PanelObra);
    ObraEdt = new QComboBox(PanelObra);
    works::LlenaCodigosObra(*ObraEdt, dm);
    // The combo starts blank although the list is filled. This happens before editTextChanged is
    // connected, so no works is loaded by it.
    ObraEdt->setCurrentIndex(-1);
    ObraEdt->setEditText(QString());
    obraLbl->setBuddy(ObraEdt);
    BuscaObraBtn = works::BotonBuscaObras(PanelObra);
    NombreObraLbl = new QLabel(PanelObra);
    NombreObraLbl->hide();
    obra->addWidget(obraLbl);
    obra->addWidget(ObraEdt);
    obra->addWidget(BuscaObraBtn);
    obra->addWidget(NombreObraLbl, 1);
    main->addWidget(PanelObra);

    Arbol = new QTreeWidget(this);
    Arbol->setHeaderHidden(true);
    Arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Arbol->setContextMenuPolicy(Qt::CustomContextMenu);
    main->addWidget(Arbol, 1);

    PanelDescripcion = new QFrame(this);
    auto *desc = new QVBoxLayout(PanelDescripcion);
    desc->setContentsMargins(0, 0, 0, 0);
    DescripcionMemo = new QPlainTextEdit(PanelDescripcion);
    DescripcionMemo->setReadOnly(true);
    DescripcionMemo->setMaximumHeight(fontMetrics().height() * 6);
    desc->addWidget(DescripcionMemo);
    PanelDescripcion->hide();
    main->addWidget(PanelDescripcion);

    PanelSeleccion = new QFrame(this);
    PanelSeleccion->setFrameShape(QFrame::StyledPanel);
    auto *sel = new QGridLayout(PanelSeleccion);
    PresupSelLbl = new QLabel(PanelSeleccion);
    CapSelLbl = new QLabel(PanelSeleccion);
    DescPresupSelLbl = new QLabel(PanelSeleccion);
    DescCapSelLbl = new QLabel(PanelSeleccion);
    sel->addWidget(new QLabel(QStringLiteral("Presupuesto"), PanelSeleccion), 0, 0);
    sel->addWidget(PresupSelLbl, 0, 1);
    sel->addWidget(DescPresupSelLbl, 0, 2);
    sel->addWidget(new QLabel(QStringLiteral("Capítulo"), PanelSeleccion), 1, 0);
    sel->addWidget(CapSelLbl, 1, 1);
    sel->addWidget(DescCapSelLbl, 1, 2);
    sel->setColumnStretch(2, 1);
    main->addWidget(PanelSeleccion);

    auto *botones = new QGridLayout;
    DescripcionBtn = new QPushButton(QStringLiteral("Mostrar la descripción de la partida"), this);
    DescripcionBtn->setCheckable(true);
    RefrescarBtn = new QPushButton(QStringLiteral("Refrescar los datos de Coste con los presupuestos..."), this);
    BuscarBtn = new QPushButton(QStringLiteral("Buscar"), this);
    CrearBtn = new QPushButton(QStringLiteral("Crear"), this);
    CrearBtn->setEnabled(false);   // no cost item is made here: items come from the budgets
    BorrarBtn = new QPushButton(QStringLiteral("&Borrar"), this);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    // Push buttons in a dialog are autoDefault and take over the Enter key when they get the
    // focus. With it off on these, Enter stays with "&Aceptar", which gets the property back just
    // below.
    for (QPushButton *b : {BuscarBtn, CrearBtn, BorrarBtn, AceptarBtn, CancelarBtn})
        b->setAutoDefault(false);
    AceptarBtn->setAutoDefault(true);
    botones->addWidget(DescripcionBtn, 0, 0, 1, 2);
    botones->addWidget(RefrescarBtn, 1, 0, 1, 2);
    auto *fila = new QHBoxLayout;
    for (QPushButton *b : {BuscarBtn, CrearBtn, BorrarBtn})
        fila->addWidget(b);
    fila->addStretch(1);
    fila->addWidget(AceptarBtn);
    fila->addWidget(CancelarBtn);
    botones->addLayout(fila, 2, 0, 1, 2);
    main->addLayout(botones);
    // Stays hidden until NombraImputado names a row to clear.
    BorrarBtn->hide();

    VerPartidasAct = new QAction(QStringLiteral("&Ver Partidas del capítulo"), this);
    VerPartidasAct->setCheckable(true);

    // A works is loaded while typing only once the text is a complete code: eight characters
    // without a space. Seven characters do nothing and the eighth loads the works; a code equal to
    // the one on show is not loaded again.
    connect(ObraEdt, &QComboBox::editTextChanged, this, [this](const QString &t) {
        if (t.size() == 8 && !t.contains(QLatin1Char(' ')) && t != m_obra)
            PonObra(t);
    });
    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] { works::BuscaCodigoObra(this, *ObraEdt, m_dm); });
    connect(Arbol, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { NodoElegido(item); });
    // A double click does the same work on the tables as "&Aceptar" but leaves the dialog open.
    connect(Arbol, &QTreeWidget::itemDoubleClicked, this, [this] { Aceptar(false); });
    connect(Arbol, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (QTreeWidgetItem *item = Arbol->itemAt(p))
            Arbol->setCurrentItem(item);   // a right click selects
        // The entry is disabled on a normal or annulled budget root, and stays enabled when there
        // is no current item.
        const costs::NodoCoste *n = nodo(Arbol->currentItem());
        VerPartidasAct->setEnabled(!n || (n->icono != costs::IconoCoste::Raiz && n->icono != costs::IconoCoste::Anulado));
        QMenu menu(this);
        menu.addAction(VerPartidasAct);
        menu.exec(Arbol->viewport()->mapToGlobal(p));
    });
    connect(VerPartidasAct, &QAction::triggered, this, [this] { CambiaVerPartidas(); });
    connect(DescripcionBtn, &QPushButton::toggled, this, [this](bool on) { CambiaDescripcion(on); });
    connect(RefrescarBtn, &QPushButton::clicked, this, [this] { Refrescar(); });
    connect(BuscarBtn, &QPushButton::clicked, this, [this] { Buscar(); });
    connect(BorrarBtn, &QPushButton::clicked, this, [this] { Borrar(); });
    widgets::GuardButton(BorrarBtn, data::Operacion::Borrar);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { Aceptar(true); });
    connect(CancelarBtn, &QPushButton::clicked, this, [this] { Cancelar(); });

    SetModo(QString());
    resize(620, 560);
}

TFrmImputaCostes::~TFrmImputaCostes() = default;

// Stores the mode and adapts the widgets but does not rebuild the tree, so it belongs before
// PonObra. "P" allows an extended selection and "C" shows the refresh button; any other text gives
// a budget tree with a single selection.
void TFrmImputaCostes::SetModo(const QString &modo)
{
    m_modo = modo;
    Arbol->setSelectionMode(modo == QLatin1String("P") ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
    RefrescarBtn->setVisible(modo == QLatin1String("C"));
}

// The dataset is not owned and has to outlive the dialog, as Borrar writes through it. Null hides
// the delete button.
void TFrmImputaCostes::NombraImputado(data::Dataset *ds, const QString &tipoLinea)
{
    m_imputado = ds;
    m_tipoLinea = tipoLinea;
    BorrarBtn->setVisible(ds != nullptr);
}

// May be called before the tables are open: the panel is then hidden, and PonObra draws it again.
// In mode "C" the same data goes to the tree builder, so it has to be in place before the tree is
// built.
void TFrmImputaCostes::MuestraImputacion(const costs::ImputacionActual &actual)
{
    m_actual = actual;
    muestraSeleccion();
}

void TFrmImputaCostes::MuestraPanelObra(bool visible)
{
    PanelObra->setVisible(visible);
}

// Old tables are released before the connection they were opened on is replaced. The public
// pointers are cleared first and set only when all three tables are open, so if one fails to open
// they stay null, and methods that test them do nothing.
void TFrmImputaCostes::abreTablas(const QString &carpeta)
{
    m_capCostes.reset();
    m_presupuesto.reset();
    m_certificacion.reset();
    CapCostes = Presupuesto = Certificacion = nullptr;
    m_conn = std::make_unique<data::Connection>(carpeta, m_dm.BravonettaGeneral->tipoConn());
    m_capCostes = std::make_unique<data::Table>(*m_conn, QStringLiteral("CAPCOST.DBF"), QStringLiteral("CapCostes"));
    m_presupuesto = std::make_unique<data::Table>(*m_conn, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presupuesto"));
    m_certificacion =
        std::make_unique<data::Table>(*m_conn, QStringLiteral("CODCERT.DBF"), QStringLiteral("Certificacion"));
    m_capCostes->open();
    m_capCostes->setIndexFieldNames(kOrdenCostes);
    m_presupuesto->open();
    m_presupuesto->setIndexFieldNames(kOrdenArbol);
    m_certificacion->open();
    m_certificacion->setIndexFieldNames(kOrdenArbol);
    CapCostes = m_capCostes.get();
    Presupuesto = m_presupuesto.get();
    Certificacion = m_certificacion.get();
}

// An unknown code returns false without a message and leaves the tables of the previous works
// open; telling the user is left to the caller.
bool TFrmImputaCostes::PonObra(const QString &codigo)
{
    const QString code = codigo.trimmed();
    QString nombre;
    const QString carpeta = works::CarpetaDeCodigoObra(m_dm, code, &nombre);
    if (carpeta.isEmpty()) {
        NombreObraLbl->hide();
        return false;
    }
    if (!RunDataAction([&] { abreTablas(carpeta); }))
        return false;
    m_obra = code;
    if (ObraEdt->currentText() != code) {
        // Writing the code back would emit editTextChanged, the very signal that may have started
        // this load.
        const QSignalBlocker quiet(ObraEdt);
        ObraEdt->setEditText(code);
    }
    NombreObraLbl->setText(nombre);
    NombreObraLbl->show();
    // Items asked for by the caller or by the description button stay on; this line can turn them
    // on but not off.
    MostrarPartidas = MostrarPartidas || DescripcionBtn->isChecked();
    ConstruyeArbol();
    muestraSeleccion();
    return true;
}

// Rebuilds nodes and tree items from the tables. While m_construyendo is set, NodoElegido ignores
// the currentItemChanged signals that clear() and setCurrentItem() emit; otherwise it would look
// up nodes that are being replaced and overwrite the choice. m_elegido is cleared first because it
// points into the node list about to be assigned.
void TFrmImputaCostes::ConstruyeArbol()
{
    if (!CapCostes)
        return;
    HourglassGuard hourglass;
    m_construyendo = true;
    m_elegido = nullptr;
    Arbol->clear();
    RunDataAction([&] {
        if (m_modo == QLatin1String("C")) {
            // The cost structure is synchronised with the budgets before it is read, so that the
            // tree is built on rows already brought over.
            costs::SincronizaCostes(*CapCostes, *Presupuesto, m_obra, PresupElegido);
            m_arbol = costs::ArbolEstructura(*CapCostes, *Presupuesto, m_obra, PresupElegido, MostrarPartidas, m_actual);
        } else {
            m_arbol = costs::ArbolPresupuestos(*Presupuesto, PresupElegido);
        }
    });
    BuscarBtn->setVisible(m_modo == QLatin1String("C") || PresupElegido.isEmpty());
    const std::vector<QTreeWidgetItem *> items = costs::DibujaArbolCostes(*Arbol, m_arbol);
    if (QTreeWidgetItem *top = Arbol->topLevelItem(0))
        top->setExpanded(true);
    // The preselected position indexes both the drawn items and the nodes, so the two lists must
    // keep the same order; a negative one means none. The parents are expanded so that the item
    // can be seen.
    if (m_arbol.preseleccion >= 0) {
        QTreeWidgetItem *pre = items[m_arbol.preseleccion];
        for (QTreeWidgetItem *p = pre->parent(); p; p = p->parent())
            p->setExpanded(true);
        Arbol->setCurrentItem(pre);
        // Set by hand, because NodoElegido does not react while the tree is being built.
        m_elegido = &m_arbol.nodos[m_arbol.preseleccion];
    }
    m_construyendo = false;
    // The cost table goes back to the imputation shown, as the callers read it.
    if (CapCostes->tag() == 0 && m_modo == QLatin1String("C") && !m_actual.cap.isEmpty()) {
        CapCostes->setIndexFieldNames(kOrdenCostes);
        CapCostes->locate(QStringLiteral("NOBRA;NUMPRE;CAP"), {m_actual.obra, m_actual.presup, m_actual.cap});
    }
}

// The pointer refers to an element of m_arbol and must not be kept across a ConstruyeArbol.
const costs::NodoCoste *TFrmImputaCostes::nodo(QTreeWidgetItem *item) const
{
    return costs::NodoDeItem(m_arbol, item);
}

QTreeWidgetItem *TFrmImputaCostes::BuscaNodo(const QString &titulo) const
{
    return costs::BuscaItemCoste(*Arbol, titulo);
}

// Turns the current node into the choice. The code taken from the caption is provisional: chapters
// and items replace it with the node's own budget and chapter. Rows are reached through the node's
// bookmark on the budget table, so a node without one gives no description.
void TFrmImputaCostes::NodoElegido(QTreeWidgetItem *item)
{
    if (m_construyendo)
        return;
    const costs::NodoCoste *n = nodo(item);
    m_elegido = n;
    if (!n)
        return;
    CapElegido = n->titulo.left(2);
    DescripcionMemo->clear();
    if (n->icono == costs::IconoCoste::Raiz || n->icono == costs::IconoCoste::Anulado) {
        // A root's caption begins with the four characters of its budget number: a caption
        // starting "0012" selects budget 0012.
        PresupElegido = n->titulo.left(4);
    } else if (n->icono == costs::IconoCoste::Capitulo) {
        // The chapter's own budget and code: a sub-chapter's caption starts with its own code,
        // and the budget tree numbers chapters by place, not by code.
        PresupElegido = n->presupuesto;
        CapElegido = n->capitulo;
        if (CapCostes)
            CapCostes->locate(QStringLiteral("NOBRA;NUMPRE;CAP"), {m_obra, PresupElegido, CapElegido});
    } else if (n->icono == costs::IconoCoste::Partida) {
        CapElegido = n->capitulo;
        PresupElegido = n->presupuesto;
        if (n->filaPresupuesto && Presupuesto) {
            RunDataAction([&] {
                Presupuesto->gotoBookmark(n->filaPresupuesto);
                const QString subcap = (*Presupuesto)["SUBCAP"].asString().trimmed();
                // The item number has to fit the field that will receive it. With a width of 6,
                // "01.002" passes and "01.0021" is refused. The throw comes before SubcapElegido
                // is assigned, so the long number does not enter the choice, while the chapter and
                // budget set above stay.
                if (subcap.size() > AnchoPartida)
                    throw core::Refusal(QStringLiteral("El número de la partida %1 tiene más de %2 caracteres y no cabe "
                                                       "en la imputación: elija su capítulo.")
                                            .arg(subcap)
                                            .arg(AnchoPartida));
                SubcapElegido = (*Presupuesto)["SUBCAP"].asString();
                DescElegida = (*Presupuesto)["DESC1"].asString();
                PresupElegido = (*Presupuesto)["NUMPRE"].asString().trimmed();
                DescripcionMemo->setPlainText(DescElegida);
                CapCostes->setIndexFieldNames(kOrdenCostes);
                // A range left on the cost table could hide the row that belongs to the item, so
                // it is lifted before the call.
                CapCostes->cancelRange();
                costs::PartidaCosteElegida(*CapCostes, *Presupuesto, m_obra);
            });
        }
    }
    // Roots and chapters show their budget text too, but without changing the item chosen.
    if (n->icono != costs::IconoCoste::Partida && n->filaPresupuesto && Presupuesto)
        RunDataAction([&] {
            Presupuesto->gotoBookmark(n->filaPresupuesto);
            DescripcionMemo->setPlainText((*Presupuesto)["DESC1"].asString());
        });
    actualizaPaneles();
}

// The description panel has three independent reasons to be open: the button, the menu entry, or
// an item being the current choice. Turning one off hides it only when the other two do not hold.
void TFrmImputaCostes::actualizaPaneles()
{
    const bool partida = m_elegido && m_elegido->icono == costs::IconoCoste::Partida;
    PanelDescripcion->setVisible(DescripcionBtn->isChecked() || VerPartidasAct->isChecked() || partida);
}

// Describes the imputation the caller passed in, not the node being picked. Chapter "00" is the
// row that carries the budget's own name: for budget "0012" and chapter "03", the first lookup
// reads "0012" with "00" and the second "0012" with "03". An empty chapter is not looked up.
void TFrmImputaCostes::muestraSeleccion()
{
    const bool hay = !m_actual.presup.isEmpty() && CapCostes;
    PanelSeleccion->setVisible(hay);
    if (!hay)
        return;
    PresupSelLbl->setText(m_actual.presup);
    CapSelLbl->setText(m_actual.cap);
    const QVariant raiz = CapCostes->lookup(QStringLiteral("NOBRA;NUMPRE;CAP"), {m_obra, m_actual.presup, QStringLiteral("00")},
                                            QStringLiteral("DENOMPRE"));
    DescPresupSelLbl->setText(QStringLiteral(" ") + raiz.toString().trimmed());
    const QVariant cap = m_actual.cap.isEmpty()
                             ? QVariant()
                             : CapCostes->lookup(QStringLiteral("NOBRA;NUMPRE;CAP"), {m_obra, m_actual.presup, m_actual.cap},
                                                 QStringLiteral("DENOMPRE"));
    DescCapSelLbl->setText(cap.isValid() ? QStringLiteral(" ") + cap.toString().trimmed() : QString());
}

// Refuses a budget whose level 0 row has state A or F. Without a budget chosen there is nothing to
// check, and a budget with no such row gives an empty state and passes.
bool TFrmImputaCostes::puedeCerrar()
{
    if (!Presupuesto || PresupElegido.isEmpty())
        return true;
    const QVariant estat = Presupuesto->lookup(QStringLiteral("NUMPRE;NIVEL"), {PresupElegido, 0},
                                               QStringLiteral("ESTAT"));
    const QString e = estat.toString().trimmed();
    if (e == QLatin1String("A") || e == QLatin1String("F")) {
        data::prompt().error(QStringLiteral("No se puede facturar un presupuesto Anulado o ya Facturado"));
        return false;
    }
    return true;
}

// The first part acts only when the current item has no children, or when there is no current item
// at all. It hands over rows or a table position according to the mode. With `cerrar` false it
// stops there; otherwise the budget's state decides whether the dialog may close.
bool TFrmImputaCostes::Aceptar(bool cerrar)
{
    QTreeWidgetItem *actual = Arbol->currentItem();
    const QList<QTreeWidgetItem *> elegidos = Arbol->selectedItems();
    if (Arbol->topLevelItemCount() == 0 || !actual || actual->childCount() == 0) {
        if (m_modo == QLatin1String("P") && !elegidos.isEmpty() && Presupuesto) {
            // The general module's Selected table is made anew with the structure of the budget
            // table and gets one row per selected node. Nodes without a budget row are skipped,
            // and so are calculated fields, which hold no stored value to copy.
            data::MemTable &sel = *m_dm.Selected;
            RunDataAction([&] {
                if (sel.active())
                    sel.close();
                sel.createFrom(*Presupuesto);
                sel.open();
                for (QTreeWidgetItem *item : elegidos) {
                    const costs::NodoCoste *n = nodo(item);
                    if (!n || !n->filaPresupuesto)
                        continue;
                    Presupuesto->gotoBookmark(n->filaPresupuesto);
                    sel.append();
                    for (const auto &f : Presupuesto->fields())
                        if (!f->isCalculated())
                            if (data::Field *d = sel.findField(f->fieldName()))
                                d->setValue(f->value());
                    sel.post();
                }
            });
        } else if (m_modo == QLatin1String("C") && m_elegido && m_elegido->icono == costs::IconoCoste::Partida &&
                   m_elegido->filaPresupuesto && CapCostes) {
            RunDataAction([&] {
                // Leaves the cost table on the row with the same place in the tree as the budget
                // item, for a caller that goes on from there. The range is lifted first so that it
                // cannot hide that row.
                Presupuesto->gotoBookmark(m_elegido->filaPresupuesto);
                CapCostes->cancelRange();
                CapCostes->setIndexFieldNames(kOrdenArbol);
                CapCostes->locate(kOrdenArbol, {(*Presupuesto)["NUMPRE"].value(), (*Presupuesto)["MASTER"].value(),
                                                (*Presupuesto)["NIVEL"].value(), (*Presupuesto)["ORDEN"].value()});
            });
        } else if (Arbol->topLevelItemCount() == 0) {
            // With an empty tree nothing can be chosen, so a preset budget or an earlier choice
            // must not be returned. The state check below then passes, as there is no budget.
            PresupElegido.clear();
            CapElegido.clear();
            SubcapElegido.clear();
        }
    }
    if (!cerrar)
        return true;
    if (!puedeCerrar())
        return false;
    accept();
    return true;
}

// The budget is emptied as well as the dialog rejected, so that a caller reading PresupElegido
// directly finds no choice.
void TFrmImputaCostes::Cancelar()
{
    PresupElegido.clear();
    reject();
}

// Asks for the permission and the confirmation before touching the row. If the deletion fails the
// dialog stays open.
void TFrmImputaCostes::Borrar()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (!m_imputado)
        return;
    if (data::prompt().ask(QStringLiteral("¿ Está seguro que desea eliminar la imputación al coste de la obra ?"),
                           data::Buttons::YesNo, QStringLiteral("Pregunta ")) != data::Answer::Yes)
        return;
    if (!RunDataAction([&] {
            costs::BorraImputacion(*m_imputado, m_tipoLinea);
            if (m_tipoLinea.isEmpty())
                m_imputado->refresh();
        }))
        return;
    // Closes as rejected although the row was cleared: an accepted close would make the caller
    // take the node on show as a new imputation.
    reject();
}

// Offers only the level 0 rows, one per budget, and then makes the matching root the current item,
// which runs NodoElegido as a click would. A budget that is not among the roots leaves the
// selection as it was.
void TFrmImputaCostes::Buscar()
{
    if (!CapCostes)
        return;
    const QVariant numpre = BuscaCodigo(this, QStringLiteral("Selección del Presupuesto"), *CapCostes,
                                        {GridColumn(QStringLiteral("DENOMPRE"), 40), GridColumn(QStringLiteral("NUMPRE"), 4)},
                                        QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"), QStringLiteral("NIVEL = 0"));
    // Restored before the cancel test, so that both ways out leave the cost table in chapter
    // order.
    CapCostes->setIndexFieldNames(kOrdenCostes);
    if (!numpre.isValid())
        return;
    const QString n = numpre.toString().trimmed();
    for (int i = 0; i < Arbol->topLevelItemCount(); ++i)
        if (const costs::NodoCoste *nd = nodo(Arbol->topLevelItem(i)); nd && nd->nivel == 0 && nd->presupuesto == n) {
            Arbol->setCurrentItem(Arbol->topLevelItem(i));
            return;
        }
}

void TFrmImputaCostes::Refrescar()
{
    if (!CapCostes)
        return;
    HourglassGuard hourglass;
    // The tree is rebuilt only after a successful refresh; on failure the one on show stays.
    if (RunDataAction([&] { costs::RefrescaCostes(*CapCostes, *Presupuesto, Certificacion, m_obra); }))
        ConstruyeArbol();
}

void TFrmImputaCostes::CambiaDescripcion(bool on)
{
    MostrarPartidas = on;
    // The tree builders receive PresupElegido, so it is emptied before the rebuild to keep the
    // last node clicked from deciding what is shown.
    PresupElegido.clear();
    actualizaPaneles();
    ConstruyeArbol();
}

// Affects only the description panel; which nodes the tree has depends on MostrarPartidas, which
// is not changed here.
void TFrmImputaCostes::CambiaVerPartidas()
{
    actualizaPaneles();
}

void TFrmImputaCostes::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3) {
        // In an editable combo the focus sits on the inner line edit, so both are tested. F3 is
        // consumed even when neither the works box nor the tree has the focus.
        if (ObraEdt->hasFocus() || (ObraEdt->lineEdit() && ObraEdt->lineEdit()->hasFocus()))
            works::BuscaCodigoObra(this, *ObraEdt, m_dm);
        else if (Arbol->hasFocus())
            Buscar();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();   // Esc keeps the budget chosen, unlike "&Cancelar"
        return;
    }
    QDialog::keyPressEvent(e);
}

QString SeleccionaCosteObra(TDMGeneral &dm, QWidget *parent, const QString &obra, const QString &modo,
                            bool mostrarPartidas, bool mostrarObra, const QString &presup, data::Dataset *imputado,
                            const QString &tipoLinea)
{
    // Emptied before anything can fail, so that after a cancel or an error the general module does
    // not still hold the choice of an earlier call.
    dm.CosteObra.clear();
    dm.CostePresup.clear();
    dm.CosteCap.clear();
    dm.CosteSubcap.clear();
    dm.CosteDesc.clear();
    std::unique_ptr<TFrmImputaCostes> dlg;
    {
        // The busy cursor covers only the preparation; the block ends before exec(), where the
        // user needs the normal one.
        HourglassGuard hourglass;
        dlg = std::make_unique<TFrmImputaCostes>(dm, parent);
        dlg->MuestraPanelObra(mostrarObra);
        dlg->MostrarPartidas = mostrarPartidas;
        dlg->SetModo(modo);
        // "&Borrar" clears only a row the caller names, and only in the cost structure.
        dlg->NombraImputado(modo == QLatin1String("C") ? imputado : nullptr, tipoLinea);
        if (imputado)
            for (const char *campo : {"PARTCOST", "SUBCAP"})
                if (const data::Field *f = imputado->findField(QLatin1String(campo))) {
                    // The first field found sets the longest item number that NodoElegido accepts:
                    // with a PARTCOST of size 6, numbers of up to 6 characters pass and SUBCAP is
                    // not looked at. With neither field the dialog keeps its own width.
                    dlg->AnchoPartida = f->size();
                    break;
                }
        dlg->PanelSeleccion->hide();
        dlg->PresupElegido = presup;
        const QString code = obra.trimmed();
        // An empty code or "/" opens the dialog without a works. When a given code cannot be
        // loaded, the dialog goes on only if the works box is visible, since without it there
        // would be no way to pick another.
        if (!code.isEmpty() && code != QLatin1String("/") && !dlg->PonObra(code)) {
            data::prompt().error(QStringLiteral("La obra %1 no está en el fichero de obras.").arg(code));
            if (!mostrarObra)
                return {};
        }
        if (!dlg->Obra().isEmpty())
            dlg->Arbol->setFocus();
        else if (mostrarObra)
            dlg->ObraEdt->setFocus();
    }
    if (dlg->exec() != QDialog::Accepted)
        return {};
    // Reached only after an accepted close, so a non-empty return means that the five values
    // belong together.
    dm.CosteObra = dlg->Obra();
    dm.CostePresup = dlg->PresupElegido;
    dm.CosteCap = dlg->CapElegido;
    dm.CosteSubcap = dlg->SubcapElegido;
    dm.CosteDesc = dlg->DescElegida;
    return dlg->Obra();
}
