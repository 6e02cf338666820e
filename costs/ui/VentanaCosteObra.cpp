/*
 * Keeps a window, the tables of one works folder and a tree drawn from them in step. A derived
 * window calls abreObra, which swaps the tables, runs the window's own step and then has
 * CargarArbol draw the tree; that is expected to go through dibujaArbol. Choosing a node reaches
 * MuestraNodo through the tree's signal. The chapter commands check tables and permission first,
 * change CAPCOST inside a data action and reload the tree only after a change. Node pointers lead
 * into m_arbol, so they must not be kept across a reload.
 */
#include "costs/ui/VentanaCosteObra.h"

#include "core/TDMGeneral.h"
#include "costs/ControlCostes.h"
#include "costs/EstructuraCostes.h"
#include "costs/ui/ArbolCostesVista.h"
#include "costs/ui/TFrmCreaCapCost.h"
#include "widgets/WindowAccess.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

VentanaCosteObra::VentanaCosteObra(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    Principal = new QVBoxLayout(this);
    Cabecera = new QHBoxLayout;
    Cabecera->addWidget(new QLabel(QStringLiteral("Obra"), this));
    ObraEdt = new QLineEdit(this);
    ObraEdt->setReadOnly(true);
    ObraEdt->setMaximumWidth(fontMetrics().averageCharWidth() * 12);
    NombreObraLbl = new QLabel(this);
    Cabecera->addWidget(ObraEdt);
    Cabecera->addWidget(NombreObraLbl, 1);
    Principal->addLayout(Cabecera);

    auto *split = new QSplitter(Qt::Horizontal, this);
    EstructuraTree = new QTreeWidget(split);
    EstructuraTree->setHeaderHidden(true);
    // Insert and Delete are caught on the tree alone, so the same keys in a text box elsewhere in
    // the window keep their editing meaning.
    EstructuraTree->installEventFilter(this);
    Derecha = new QWidget(split);
    DerechaLayout = new QVBoxLayout(Derecha);
    DerechaLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(EstructuraTree);
    split->addWidget(Derecha);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 5);
    // These are starting widths, 40 average characters for the tree against 140 for the right
    // side; the stretch factors above weigh the two sides when the window is resized.
    split->setSizes({fontMetrics().averageCharWidth() * 40, fontMetrics().averageCharWidth() * 140});
    Principal->addWidget(split, 1);

    connect(EstructuraTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { MuestraNodo(item); });
}

VentanaCosteObra::~VentanaCosteObra() = default;

// The bar is appended to Principal, so a window must add whatever belongs above it before calling
// this. Until then the three button pointers are null.
void VentanaCosteObra::ponPie(const QList<QPushButton *> &otros, const QString &ayudaReestruct)
{
    AltaCapBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("folder-new"), style()->standardIcon(QStyle::SP_FileDialogNewFolder)),
                                 QStringLiteral("Nuevo Capítulo"), this);
    AltaCapBtn->setToolTip(QStringLiteral("Crear un capítulo de coste"));
    ReestructBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("view-refresh"), style()->standardIcon(QStyle::SP_BrowserReload)),
                                   QStringLiteral("Reestruct."), this);
    ReestructBtn->setToolTip(ayudaReestruct);
    CerrarBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close"), style()->standardIcon(QStyle::SP_DialogCloseButton)),
                                QStringLiteral("Cerrar"), this);
    CerrarBtn->setToolTip(QStringLiteral("Cerrar la ventana Activa"));
    auto *pie = new QHBoxLayout;
    pie->addWidget(AltaCapBtn);
    for (QPushButton *b : otros)
        pie->addWidget(b);
    pie->addWidget(ReestructBtn);
    pie->addStretch(1);
    pie->addWidget(CerrarBtn);
    Principal->addLayout(pie);
    connect(AltaCapBtn, &QPushButton::clicked, this, [this] { NuevoCapitulo(); });
    widgets::GuardButton(AltaCapBtn, data::Operacion::Anadir);
    widgets::GuardButton(ReestructBtn, data::Operacion::Modificar);
    connect(ReestructBtn, &QPushButton::clicked, this, [this] { Reestructura(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { close(); });
}

QLabel *VentanaCosteObra::Caja(QWidget *parent, int chars)
{
    auto *l = new QLabel(parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(parent->fontMetrics().averageCharWidth() * chars);
    // Filled, so that a colour given to the box (percentages) shows.
    l->setAutoFillBackground(true);
    return l;
}

void VentanaCosteObra::abreTablas(const QString &carpeta)
{
    // Everything is opened into locals first. If a step throws, the members still hold the
    // previous works' tables, and the new tables are destroyed before their connection because
    // they were declared after it.
    auto conn = std::make_unique<data::Connection>(carpeta, m_dm.BravonettaGeneral->tipoConn());
    auto cap = std::make_unique<data::Table>(*conn, QStringLiteral("CAPCOST.DBF"), QStringLiteral("CapCostes"));
    auto pre = std::make_unique<data::Table>(*conn, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presupuesto"));
    // In the windows' orders before they open: not laid out whole in their own order first.
    cap->setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
    pre->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    cap->open();
    pre->open();
    pre->setReadOnly(true);
    // At this point CapCostes and Presupuesto still point to the previous works, so an override
    // must work from the connection it is given.
    abreOtras(*conn);
    // The old tables go before the folder they were read from.
    m_capCostes = std::move(cap);
    m_presupuesto = std::move(pre);
    m_conn = std::move(conn);
    // The public pointers do not own the tables and change with every works opened; a copy kept
    // from before would dangle.
    CapCostes = m_capCostes.get();
    Presupuesto = m_presupuesto.get();
}

void VentanaCosteObra::abreOtras(data::Connection &) {}

bool VentanaCosteObra::abreObra(const QString &obra, const std::function<void()> &despues)
{
    const QString code = obra.trimmed();
    QString nombre;
    HourglassGuard hourglass;
    // The folder is resolved and its tables opened before m_obra changes, so a works that fails
    // there leaves the previous code and tables in place. The window's step runs last and can
    // already use the new tables and code.
    const bool ok = RunDataAction([&] {
        const QString carpeta = costs::CarpetaObraCostes(m_dm, code, &nombre);
        abreTablas(carpeta);
        m_obra = code;
        m_dm.Obras->setIndexFieldNames(QStringLiteral("NUMP"));
        m_dm.Obras->locate(QStringLiteral("NUMP"), {code});
        ObraEdt->setText(code);
        NombreObraLbl->setText(nombre);
        despues();
    });
    // The tree is loaded only after success, outside the data action but still under the
    // hourglass.
    if (ok)
        CargarArbol();
    return ok;
}

void VentanaCosteObra::dibujaArbol(bool conPartidas)
{
    // Clearing and refilling would emit currentItemChanged and call MuestraNodo while items and
    // m_arbol do not match. Since signals are held, the caller has to show the current node itself
    // afterwards.
    EstructuraTree->blockSignals(true);
    EstructuraTree->setUpdatesEnabled(false);
    EstructuraTree->clear();
    // If reading throws, the assignment does not happen and the previous nodes are drawn again.
    RunDataAction([&] { m_arbol = costs::ArbolEstructura(*CapCostes, *Presupuesto, m_obra, {}, conPartidas); });
    costs::DibujaArbolCostes(*EstructuraTree, m_arbol);
    EstructuraTree->expandToDepth(0);
    EstructuraTree->setUpdatesEnabled(true);
    EstructuraTree->blockSignals(false);
}

const costs::NodoCoste *VentanaCosteObra::nodo(QTreeWidgetItem *item) const
{
    return costs::NodoDeItem(m_arbol, item);
}

QTreeWidgetItem *VentanaCosteObra::BuscaNodo(const QString &titulo) const
{
    return costs::BuscaItemCoste(*EstructuraTree, titulo);
}

bool VentanaCosteObra::situaEnNodo(const costs::NodoCoste &n)
{
    // A range or filter left by the window could hide the node's row, so both are lifted and stay
    // lifted; a caller that needs them must set them again.
    CapCostes->cancelRange();
    CapCostes->setFiltered(false);
    // The bookmark dates from when the tree was drawn, and the row may have been deleted since.
    if (!n.filaCoste || !CapCostes->bookmarkValid(n.filaCoste))
        return false;
    CapCostes->gotoBookmark(n.filaCoste);
    return true;
}

int VentanaCosteObra::ejecuta(QDialog &dlg)
{
    return RespondeDialogo ? RespondeDialogo(dlg) : dlg.exec();
}

void VentanaCosteObra::NuevoCapitulo()
{
    if (!CapCostes || !ExigePermiso(data::Operacion::Anadir))
        return;
    TFrmCreaCapCost dlg(*CapCostes, this);
    // An accepted dialog with no budget chosen counts as a cancel, since the new chapter has to
    // hang from a budget.
    if (ejecuta(dlg) != QDialog::Accepted || dlg.Presupuesto().isEmpty())
        return;
    if (RunDataAction([&] { costs::NuevoCapituloCoste(*CapCostes, m_obra, dlg.Presupuesto(), dlg.Nombre()); }))
        CargarArbol();
}

void VentanaCosteObra::BorraCapitulo()
{
    const costs::NodoCoste *n = nodo(EstructuraTree->currentItem());
    // Permission is asked last, once there is a row that could be deleted.
    if (!n || !CapCostes || !n->filaCoste || !ExigePermiso(data::Operacion::Borrar))
        return;
    // Tells a real deletion from an action that merely ran without error: when the row is gone or
    // BorraCapituloCoste declines, it stays false and the tree is left alone. The reload must come
    // after the last use of n, which it invalidates.
    bool borrado = false;
    RunDataAction([&] {
        if (situaEnNodo(*n))
            borrado = costs::BorraCapituloCoste(*CapCostes);
    });
    if (borrado)
        CargarArbol();
}

void VentanaCosteObra::Reestructura()
{
    if (!CapCostes || !ExigePermiso(data::Operacion::Modificar))
        return;
    HourglassGuard hourglass;
    // The certification is null unless the window overrides certificacionEstructura.
    if (RunDataAction([&] { costs::ReestructuraCostes(*CapCostes, *Presupuesto, certificacionEstructura(), m_obra); }))
        CargarArbol();
}

bool VentanaCosteObra::eventFilter(QObject *o, QEvent *e)
{
    if (o == EstructuraTree && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Delete) {
            BorraCapitulo();
            // The key is consumed even when the command did nothing, so the tree never handles it
            // as well.
            return true;
        }
        if (k->key() == Qt::Key_Insert) {
            NuevoCapitulo();
            return true;
        }
    }
    return TMdiChild::eventFilter(o, e);
}

void VentanaCosteObra::keyPressEvent(QKeyEvent *e)
{
    // Escape arrives here only if the focused control left it unhandled.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}
