/*
 * Runs the window that sets the costs of one works against its budgets, with a tree of budgets and
 * chapters, the ledger entries, their report lines, the labour lines and the totals. PonObra comes
 * first and ranges the tables on the works; MuestraNodo then narrows them to the budget or chapter
 * chosen in the tree. The figures come from one full calculation kept in m_totales, so moving
 * through the tree only looks them up, and RecalculaCifras renews them. The ledger cursor is the
 * window's own, but the labour list is the general module's shared table, whose order and range
 * are changed here.
 */
#include "costs/ui/TFrmCosteFacturas.h"

#include "widgets/WindowAccess.h"

#include "core/PimbrelData.h"
#include "core/PimbrelError.h"
#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "core/ui/TInputBoxFrm.h"
#include "costs/CostesDirectos.h"
#include "costs/EstructuraCostes.h"
#include "costs/Imputacion.h"
#include "costs/ui/ImprimeListadoCostes.h"
#include "costs/ui/ObraCostes.h"
#include "costs/ui/TFrmCosteDirecto.h"
#include "costs/ui/TFrmCreaCapCost.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "data/Currency.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "workreports/ReglasPartes.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "works/PrecioUnitario.h"
#include "works/ui/EligeObra.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

// QPointer goes null by itself when the window is destroyed, so it does not dangle between one
// opening and the next.
QPointer<TFrmCosteFacturas> FrmCosteFacturas;

namespace {

// Settings key that remembers between sessions whether the labour panel is shown.
const QString kAjustes = QStringLiteral("ControlCostes/VerManoDeObra");

QString importe(const data::Currency &c)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), c.toDouble());
}

QToolButton *botonNavegador(QWidget *parent, const char *icon, QStyle::StandardPixmap fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(QIcon::fromTheme(QLatin1String(icon), parent->style()->standardIcon(fallback)));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// The range of the lines of no entry: a number no entry has (the lines' filter refuses it too).
constexpr int kSinApunte = -1;

} // namespace

// The tables are set up before the grids that show them. The ledger is still closed when the
// constructor ends, so whatever is tied to it here has to cope with a closed dataset.
TFrmCosteFacturas::TFrmCosteFacturas(TDMGeneral &dm, QWidget *parent) : VentanaCosteObra(dm, parent)
{
    setObjectName(QStringLiteral("FrmCosteFacturas"));
    setWindowTitle(QStringLiteral("Control de Costes de Obra [Industriales]"));

    // The entries of the ledger, through a cursor of the window's own: the account rules of the
    // general module's cursor do not run on it (deleting another kind of entry goes there).
    m_facturas = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Saldos.dbf"), QStringLiteral("Facturas"));
    Facturas = m_facturas.get();
    // The supplier's name is not part of the ledger: it is looked up by CODI in the shared
    // supplier table.
    Facturas->addLookupField(QStringLiteral("NOMPROVEEDOR"), data::FieldType::String, 60, QStringLiteral("CODI"),
                             *dm.ProveedoresAux, QStringLiteral("CODI"), QStringLiteral("NOM"));
    Facturas->addCalcField(QStringLiteral("TOTFRA"), data::FieldType::Currency);
    Facturas->onCalcFields += [](data::Dataset &ds) { ds["TOTFRA"].setAsCurrency(costs::TotalApunteCoste(ds)); };
    // Order and filter before the cursor opens: the ledger and the report lines are long, and a
    // cursor opened first in the table's own order would be laid out twice. It opens on the
    // works' range (PonObra): the ledger of the whole firm is never walked nor counted.
    Facturas->setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;CAP;SUBCAP;DATAFAC"));
    // The filter stays on under the ranges set later: an entry is listed only if it lies in the
    // range and is of one of these two kinds.
    Facturas->setFilter(QStringLiteral("TIPCUEN = 'P' OR TIPCUEN = 'X'"));
    Facturas->setFiltered(true);
    // findField may give null, so a column the ledger lacks is passed over.
    for (const char *f : {"IMPORTE", "IMPORTEIVA", "IMPORTIRPF", "TOTFRA"})
        if (data::Field *fld = Facturas->findField(QLatin1String(f)))
            fld->setDisplayFormat(QStringLiteral("#,###,##0.00"));
    Facturas->fieldByName(QStringLiteral("NUMAP")).setDisplayFormat(QStringLiteral("###,###"));

    m_detFactura = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("ParteMaterial.dbf"),
                                                 QStringLiteral("DetFactura"));
    DetFactura = m_detFactura.get();
    DetFactura->addCalcField(QStringLiteral("TOTLINCOST"), data::FieldType::Currency);
    // The lambda keeps the module's pointer and reads DecPrecio and DecTotal at each calculation,
    // so a change of decimals there reaches the rows calculated afterwards.
    TDMGeneral *g = &dm;
    DetFactura->onCalcFields += [g](data::Dataset &ds) {
        ds["TOTLINCOST"].setAsCurrency(workreports::TotalLineaMaterial(ds["CANT"].asFloat(), ds["PREUCOST"].asFloat(),
                                                                       ds["DTO"].asFloat(), g->DecPrecio, g->DecTotal));
    };
    // The order has to start with NUMAP because muestraLineas ranges on that field.
    DetFactura->setIndexFieldNames(QStringLiteral("NUMAP"));
    DetFactura->setFilter(QStringLiteral("NUMAP > 0"));
    DetFactura->setFiltered(true);
    // The lines of the current entry, ranged on its number (muestraLineas); an entry without a
    // number has none. The range is never the lines of no entry: they are most of the table.
    DetFactura->setRange({kSinApunte});
    DetFactura->open();
    DetFactura->fieldByName(QStringLiteral("CANT")).setDisplayFormat(dm.FormatoDecimales(1));
    DetFactura->fieldByName(QStringLiteral("PREUCOST")).setDisplayFormat(dm.FormatoDecimales(2));
    DetFactura->fieldByName(QStringLiteral("TOTLINCOST")).setDisplayFormat(dm.FormatoDecimales(3));

    m_trabajo = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("Trabajo"));
    Trabajo = m_trabajo.get();
    // cambioLinea and VerTrabajo look the report up by its number with findKey, which needs this
    // order.
    Trabajo->setIndexFieldNames(QStringLiteral("NUMPART"));
    Trabajo->open();

    BuscaObraBtn = works::BotonBuscaObras(this);
    Cabecera->insertWidget(Cabecera->indexOf(ObraEdt) + 1, BuscaObraBtn);
    // Unlike NoContextMenu, this setting does not hand the right click on to the parent widget.
    EstructuraTree->setContextMenuPolicy(Qt::PreventContextMenu);
    QWidget *derecha = Derecha;
    QVBoxLayout *der = DerechaLayout;
    FacturasGrd = new DBGrid(derecha);
    FacturasGrd->SetReadOnly(true);
    FacturasGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    FacturasGrd->SetDataSource(Facturas);
    FacturasGrd->SetColumns({ReadOnlyColumn("DATAFAC", 12, "FECHA"), ReadOnlyColumn("NUMAP", 8, "APT"),
                             ReadOnlyColumn("NOMPROVEEDOR", 30, "PROVEEDOR"), ReadOnlyColumn("CONCEPTO", 34, "CONCEPTO"),
                             ReadOnlyColumn("IMPORTE", 13, "IMPORTE"), ReadOnlyColumn("CAP", 4, "CAP"),
                             ReadOnlyColumn("SUBCAP", 8, "SUBCAP")});
    FacturasGrd->SetIniAttributes(QStringLiteral("ControlCostes"), QStringLiteral("CosteFactura"));
    // An entry with a budget and no chapter counts nowhere: it stands out in red.
    FacturasGrd->Model()->CellColors = [this](data::Field &, GridCellStyle &style) {
        // The test reads the ledger and not the field passed in, so all the cells of such an entry
        // take the colour.
        if (!(*Facturas)["NUMPRE"].asString().trimmed().isEmpty() && (*Facturas)["CAP"].asString().trimmed().isEmpty()) {
            style.background = Qt::red;
            style.foreground = Qt::white;
        }
    };
    FacturasGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    FacturasGrd->installEventFilter(this);
    der->addWidget(FacturasGrd, 3);

    auto *nav = new QHBoxLayout;
    auto *primero = botonNavegador(derecha, "go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"));
    auto *anterior = botonNavegador(derecha, "go-previous", QStyle::SP_ArrowLeft, QStringLiteral("Anterior"));
    auto *siguiente = botonNavegador(derecha, "go-next", QStyle::SP_ArrowRight, QStringLiteral("Siguiente"));
    auto *ultimo = botonNavegador(derecha, "go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Último"));
    auto *insertar = botonNavegador(derecha, "list-add", QStyle::SP_FileDialogNewFolder, QStringLiteral("Nuevo coste directo"));
    auto *borrar = botonNavegador(derecha, "list-remove", QStyle::SP_TrashIcon, QStringLiteral("Borrar el apunte"));
    auto *guardar = botonNavegador(derecha, "document-save", QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"));
    auto *exportar = botonNavegador(derecha, "x-office-spreadsheet", QStyle::SP_FileIcon,
                                    QStringLiteral("Exportar los apuntes a una hoja de cálculo"));
    for (QToolButton *b : {primero, anterior, siguiente, ultimo, insertar, borrar, guardar, exportar})
        nav->addWidget(b);
    nav->addStretch(1);
    nav->addWidget(new QLabel(QStringLiteral("Total Coste Capítulo"), derecha));
    TotalCosteCapLbl = Caja(derecha, 16);
    nav->addWidget(TotalCosteCapLbl);
    der->addLayout(nav);
    // The ledger opens with the works (PonObra).
    connect(primero, &QToolButton::clicked, this, [this] { if (Facturas->active()) Facturas->first(); });
    connect(anterior, &QToolButton::clicked, this, [this] { if (Facturas->active()) Facturas->prior(); });
    connect(siguiente, &QToolButton::clicked, this, [this] { if (Facturas->active()) Facturas->next(); });
    connect(ultimo, &QToolButton::clicked, this, [this] { if (Facturas->active()) Facturas->last(); });
    connect(insertar, &QToolButton::clicked, this, [this] {
        if (ExigePermiso(data::Operacion::Anadir))
            NuevoCosteDirecto();
    });
    connect(borrar, &QToolButton::clicked, this, [this] {
        if (ExigePermiso(data::Operacion::Borrar))
            BorraApunte(false);
    });
    // What the window's right refuses stays disabled.
    widgets::GuardButton(insertar, data::Operacion::Anadir);
    widgets::GuardButton(borrar, data::Operacion::Borrar);
    widgets::GuardButton(guardar, data::Operacion::Modificar);
    connect(guardar, &QToolButton::clicked, this, [this] { RunDataAction([this] { Facturas->checkBrowseMode(); }); });
    connect(exportar, &QToolButton::clicked, this, [this] { Exporta(); });

    CabeceraFacturaLbl = new QLabel(derecha);
    CabeceraFacturaLbl->setFrameShape(QFrame::StyledPanel);
    der->addWidget(CabeceraFacturaLbl);
    DetFacturaGrd = new DBGrid(derecha);
    DetFacturaGrd->SetReadOnly(true);
    DetFacturaGrd->SetDataSource(DetFactura);
    DetFacturaGrd->SetColumns({ReadOnlyColumn("DATA", 12, "FECHA"), ReadOnlyColumn("NUMDOCPRO", 14, "NUM.ALBARAN"),
                               ReadOnlyColumn("CODMAT", 16, "COD.MAT."), ReadOnlyColumn("DESC", 34, "DESCRIPCION"),
                               ReadOnlyColumn("CANT", 10, "CANT."), ReadOnlyColumn("PREUCOST", 11, "P.COST"),
                               ReadOnlyColumn("DTO", 6, "DTO"), ReadOnlyColumn("TOTLINCOST", 13, "TOTLINCOST")});
    der->addWidget(DetFacturaGrd, 2);

    ManoObraPanel = new QGroupBox(QStringLiteral("Mano de Obra "), derecha);
    auto *mo = new QGridLayout(ManoObraPanel);
    ManoObraGrd = new DBGrid(ManoObraPanel);
    ManoObraGrd->SetReadOnly(true);
    ManoObraGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Its lines come once the works is chosen (PonObra): given the general module's list now,
    // the grid would count the whole firm's labour lines.
    ManoObraGrd->SetColumns(ExistingColumns({ReadOnlyColumn("DATA", 12, "FECHA "), ReadOnlyColumn("NUMPART", 8, "N.PART"),
                                             ReadOnlyColumn("TIPO", 2, "T"), ReadOnlyColumn("CAPCOST", 4, "CAP"),
                                             ReadOnlyColumn("CODI", 7, "CODI"), ReadOnlyColumn("NOMBRE", 28, "NOMBRE"),
                                             ReadOnlyColumn("TOTLINCOST", 13, "TOTAL COSTE")},
                                            dm.PartesPersonalAux));
    ManoObraGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *memo = new DBMemo(ManoObraPanel);
    memo->setReadOnly(true);
    // The memo has no link of its own to the labour grid: it shows whatever report cambioLinea has
    // moved Trabajo to.
    memo->SetDataSource(Trabajo);
    memo->SetDataField(QStringLiteral("DESCTREB"));
    TrabajoMemo = memo;
    mo->addWidget(ManoObraGrd, 0, 0);
    mo->addWidget(TrabajoMemo, 0, 1);
    mo->setColumnStretch(0, 3);
    mo->setColumnStretch(1, 1);
    auto *moPie = new QHBoxLayout;
    TrabajoBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open"), style()->standardIcon(QStyle::SP_FileIcon)),
                                 QStringLiteral("Ver el trabajo realizado este dia..."), ManoObraPanel);
    moPie->addWidget(TrabajoBtn);
    moPie->addStretch(1);
    moPie->addWidget(new QLabel(QStringLiteral("Total Coste Mano de Obra Capítulo"), ManoObraPanel));
    TotalManoObraCapLbl = Caja(ManoObraPanel, 16);
    moPie->addWidget(TotalManoObraCapLbl);
    mo->addLayout(moPie, 1, 0, 1, 2);
    der->addWidget(ManoObraPanel, 3);
    ManoObraPanel->setVisible(false);

    auto *totales = new QGridLayout;
    NumPresupLbl = new QLabel(this);
    TotalPresupCapLbl = Caja(this, 16);
    TotalCosteLbl = Caja(this, 16);
    TotalPresupObraLbl = Caja(this, 16);
    TotalCosteObraLbl = Caja(this, 16);
    totales->addWidget(new QLabel(QStringLiteral("Presupuesto"), this), 0, 0);
    totales->addWidget(NumPresupLbl, 1, 0);
    totales->addWidget(new QLabel(QStringLiteral("Total Presupuesto/Capítulo "), this), 0, 1);
    totales->addWidget(TotalPresupCapLbl, 1, 1);
    totales->addWidget(new QLabel(QStringLiteral("Total Coste "), this), 0, 2);
    totales->addWidget(TotalCosteLbl, 1, 2);
    totales->addWidget(new QLabel(QStringLiteral("Total Presupuesto OBRA "), this), 0, 3);
    totales->addWidget(TotalPresupObraLbl, 1, 3);
    totales->addWidget(new QLabel(QStringLiteral("Total Coste OBRA "), this), 0, 4);
    totales->addWidget(TotalCosteObraLbl, 1, 4);
    totales->setColumnStretch(5, 1);
    Principal->addLayout(totales);

    ImprimirBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileIcon)),
                                  QStringLiteral("Imprimir"), this);
    ImprimirBtn->setToolTip(QStringLiteral("Listado de costes (F12)"));
    VerManodeObraBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("system-users"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)),
                                       QStringLiteral("Ver Detalle de Mano de Obra"), this);
    VerManodeObraBtn->setCheckable(true);
    ponPie({ImprimirBtn, VerManodeObraBtn}, QStringLiteral("Rehacer la estructura de costes con los presupuestos"));

    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] { CambiaObra(); });
    connect(EstructuraTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { RenombraCapitulo(item); });
    connect(VerManodeObraBtn, &QPushButton::toggled, this, [this](bool on) { VerManoDeObra(on); });
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] { Imprimir(); });
    connect(TrabajoBtn, &QPushButton::clicked, this, [this] { VerTrabajo(); });
    connect(ManoObraGrd, &QAbstractItemView::doubleClicked, this, [this] { AbreParteLinea(); });
    connect(ManoObraGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Seleccionar Capítulo Coste..."), this, [this] { SeleccionarCapituloCoste(); });
        menu.addAction(QStringLiteral("Ir al Parte de Trabajo"), this, [this] { AbreParteLinea(); });
        menu.exec(ManoObraGrd->viewport()->mapToGlobal(p));
    });
    connect(FacturasGrd, &QAbstractItemView::doubleClicked, this, [this] { EditaApunte(); });
    connect(FacturasGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Asignar Capítulo de Coste..."), this, [this] { AsignaCapituloApunte(); });
        menu.addAction(QStringLiteral("Elegir Columnas Visibles..."), this, [this] {
            // The grid rereads its stored layout after the dialog, so that the columns shown
            // follow the choice.
            ElegirColumnasVisibles(FacturasGrd);
            FacturasGrd->LoadFromIniFile();
        });
        menu.exec(FacturasGrd->viewport()->mapToGlobal(p));
    });
    // The report lines are ranged again only when the row or the whole set changes. A change
    // inside the row touches just the heading, which spares a new range for each field edited.
    connect(Facturas, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c == data::Dataset::Change::DataSet || c == data::Dataset::Change::Scroll)
            muestraLineas();
        cambioFactura();
    });
    // The table is shared, so the button and the memo also follow moves made on it from outside
    // this window.
    connect(dm.PartesPersonalAux, &data::Dataset::changed, this, [this](data::Dataset::Change) { cambioLinea(); });

    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    // Restored last, once toggled is connected: a stored true makes setChecked run VerManoDeObra,
    // which shows the panel. A stored false changes nothing and emits nothing, and the panel stays
    // hidden as set above.
    VerManodeObraBtn->setChecked(s.value(kAjustes, false).toBool());
}

// Covers a window destroyed without an accepted close event. After a normal close it runs a second
// time, which does no harm because it only clears a pointer.
TFrmCosteFacturas::~TFrmCosteFacturas()
{
    suelta();
}

void TFrmCosteFacturas::suelta()
{
    // The general module's labour list keeps the order and range the window gave it, as other
    // windows set their own; only the window's hooks go.
    m_personal = nullptr;
}

bool TFrmCosteFacturas::PonObra(const QString &obra, bool cambio)
{
    // The steps are handed to abreObra, whose result is returned. They read m_obra and not the
    // argument, so they use the code the base class has settled on.
    return abreObra(obra, [&] {
        const QString &code = m_obra;
        // The copy comes before the emptiness test below, which has to see the chapters that the
        // budgets brought in.
        costs::CopiaEstructuraPresupuesto(*CapCostes, *Presupuesto, code);
        // A works without budget gets the one root its costs go to.
        if (!cambio && CapCostes->isEmpty())
            costs::CreaRaizCostes(*CapCostes, code);
        // Setting the range first lets the initial open start on this works; when the works
        // changes later, the cursor is already open and only its range moves.
        Facturas->setRange({code});
        if (!Facturas->active())
            Facturas->open();
        data::Table &personal = *m_dm.PartesPersonalAux;
        {
            // Order and range change as one: the labour grid counts the works' lines, not the
            // whole firm's in the new order first.
            data::ControlsGuard unaVez(personal);
            personal.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;DATA;CAPCOST"));
            // The values pair with the leading fields of the order just set, NOBRA and then
            // NUMPRE: {code} takes in all the budgets of the works, {code, "0001"} only budget
            // 0001.
            if (cambio)
                personal.setRange({code, QStringLiteral("0001")});
            else
                personal.setRange({code});
        }
        // The grid is attached to the shared table once. Its columns are read before and set again
        // after, so the layout from the constructor holds whatever SetDataSource does to it.
        if (ManoObraGrd->DataSource() != &personal) {
            const QList<GridColumn> columnas = ManoObraGrd->Columns();
            ManoObraGrd->SetDataSource(&personal);
            ManoObraGrd->SetColumns(columnas);
        }
        m_personal = &personal;
    });
}

void TFrmCosteFacturas::CargarArbol()
{
    // CapCostes is null until a works has been opened, and then there is nothing to draw.
    if (!CapCostes)
        return;
    HourglassGuard hourglass;
    dibujaArbol(false);

    // The totals are worked out even when the tree could not be read whole.
    calculaTotales();
    // No node counts as chosen after a redraw, so RecalculaCifras shows the figures of the whole
    // works until MuestraNodo runs.
    m_nodoMostrado = false;
    muestraTotalesObra();
    cambioLinea();
}

void TFrmCosteFacturas::calculaTotales()
{
    RunDataAction([&] {
        // The sums use two cursors of their own, which live only during this call. The window's
        // ranges and filters therefore do not cut the totals short, and its current rows do not
        // move.
        data::Table personal(*m_dm.BravonettaGeneral, QStringLiteral("PartePersonal.dbf"));
        data::Table saldos(*m_dm.BravonettaGeneral, QStringLiteral("Saldos.dbf"));
        // In the orders the totals read them in, laid out once.
        personal.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAPCOST;DATA"));
        saldos.setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;CAP;SUBCAP;DATAFAC"));
        personal.open();
        saldos.open();
        // Each budget's items rounded as the budget itself rounds them.
        const int decEmpresa = m_dm.Configuracion && m_dm.Configuracion->active() && !m_dm.Configuracion->isEmpty()
                                   ? m_dm.Configuracion->fieldByName(QStringLiteral("DECPRPRE")).asInteger()
                                   : 2;
        // Without a connection for the budgets, the decimals come from the firm's setting alone,
        // which is itself 2 when there is no configuration row.
        data::Connection *obra = Presupuesto->connection();
        auto decimales = [&](const QString &numPre) {
            return obra ? works::DecimalesPrecioPresupuesto(*obra, numPre, decEmpresa) : works::DecimalesPresupuesto(0, decEmpresa);
        };
        // The assignment is the last step, so if anything before it throws, m_totales keeps its
        // previous figures.
        m_totales = costs::CalculaTotalesCostes(*CapCostes, *Presupuesto, saldos, personal, m_obra, decimales);
    });
}

// With no node chosen, the budget and cost boxes of the chapter repeat the sums of the works. The
// entries and labour boxes are cleared, since they belong to a single node.
void TFrmCosteFacturas::muestraTotalesObra()
{
    TotalCosteLbl->setText(importe(m_totales.costeObra()) + QLatin1Char(' '));
    TotalPresupCapLbl->setText(importe(m_totales.presupuesto) + QLatin1Char(' '));
    TotalCosteObraLbl->setText(importe(m_totales.costeObra()) + QLatin1Char(' '));
    TotalPresupObraLbl->setText(importe(m_totales.presupuesto) + QLatin1Char(' '));
    TotalCosteCapLbl->clear();
    TotalManoObraCapLbl->clear();
}

void TFrmCosteFacturas::muestraCifrasNodo()
{
    // Nothing is added up here: the figures are picked from m_totales by m_numPresup and
    // m_capitulo, so both must be set before the call. An empty chapter stands for the root of the
    // budget.
    const costs::FigurasNodo f = costs::FigurasDeNodo(m_totales, m_numPresup, m_capitulo);
    TotalCosteLbl->setText(importe(f.total()));
    TotalManoObraCapLbl->setText(importe(f.manoObra));
    TotalPresupCapLbl->setText(importe(f.presupuesto) + QLatin1Char(' '));
    TotalCosteCapLbl->setText(importe(f.entradas) + QLatin1Char(' '));
}

void TFrmCosteFacturas::RecalculaCifras()
{
    if (!CapCostes)
        return;
    HourglassGuard hourglass;
    calculaTotales();
    // The tree is not redrawn, so the user's place in it is kept. With a node chosen, the totals
    // of the works and the figures of that node are both renewed.
    if (!m_nodoMostrado) {
        muestraTotalesObra();
        return;
    }
    TotalCosteObraLbl->setText(importe(m_totales.costeObra()) + QLatin1Char(' '));
    TotalPresupObraLbl->setText(importe(m_totales.presupuesto) + QLatin1Char(' '));
    muestraCifrasNodo();
}

void TFrmCosteFacturas::MuestraNodo(QTreeWidgetItem *item)
{
    // An item without a cost node, or a window with no works open, leaves the tables and figures
    // as they are.
    const costs::NodoCoste *n = nodo(item);
    if (!n || !CapCostes)
        return;
    HourglassGuard hourglass;
    // Painting is held so that the half-changed lists are not seen. The call at the end releases
    // it, so no return may be placed between the two.
    setUpdatesEnabled(false);
    const bool raiz = n->icono == costs::IconoCoste::Raiz;
    // A node that carries no budget number is taken as budget 0001.
    const QString presup = n->presupuesto.isEmpty() ? QStringLiteral("0001") : n->presupuesto;
    const QString cap = raiz ? QString() : n->capitulo;
    RunDataAction([&] {
        // Entries with a blank budget sort before 0000, so the range from blank to 0000 gathers
        // both kinds under this root. Any other root takes just its own number.
        if (raiz && presup == QLatin1String("0000"))
            Facturas->setRange({m_obra, QString()}, {m_obra, QStringLiteral("0000")});
        else if (raiz)
            Facturas->setRange({m_obra, presup});
        else
            Facturas->setRange({m_obra, presup, cap});
        Facturas->first();
        data::Table &personal = *m_dm.PartesPersonalAux;
        // Order and range must match field by field. A root gives two values, works and budget,
        // and its lines can then run by date; a chapter gives a third, so CAPCOST must be the
        // third field of the order. In the root's order that chapter would be compared with a
        // date.
        if (raiz) {
            data::ControlsGuard unaVez(personal);   // order and range counted as one
            personal.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;DATA;CAPCOST"));
            personal.setRange({m_obra, presup});
        } else {
            data::ControlsGuard unaVez(personal);
            personal.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAPCOST;DATA"));
            personal.setRange({m_obra, presup, cap});
        }
        personal.first();
        m_numPresup = presup;
        m_capitulo = cap;
        situaEnNodo(*n);
    });
    // Set again outside the action: if it stopped before reaching these assignments, the figures
    // and the label below still belong to the node chosen.
    m_numPresup = presup;
    m_capitulo = cap;
    m_nodoMostrado = true;
    muestraCifrasNodo();
    NumPresupLbl->setText(presup);
    cambioLinea();
    setUpdatesEnabled(true);
}

void TFrmCosteFacturas::cambioLinea()
{
    // An open table can be empty or stand past its last line, so all three conditions are needed
    // before NUMPART is read. With no current line, the button is disabled and report -1 is asked
    // for.
    data::Table &l = *m_dm.PartesPersonalAux;
    const bool hay = l.active() && !l.isEmpty() && !l.eof();
    TrabajoBtn->setEnabled(hay);
    if (hay)
        Trabajo->findKey({l["NUMPART"].asInteger()});
    else
        Trabajo->findKey({-1});
}

// A ledger row under insertion may have no record number yet, so the insert state counts as a
// current entry even when recNo() is 0.
void TFrmCosteFacturas::muestraLineas()
{
    // As a detail of the entry: its lines by number, none for an entry without one.
    const bool hay = Facturas->active() && (Facturas->state() == data::DatasetState::Insert || Facturas->recNo() != 0);
    const int numap = hay ? (*Facturas)["NUMAP"].asInteger() : 0;
    // Entry 1520 gives the range {1520}. An entry numbered 0, or no entry at all, gives {-1},
    // which is empty because the filter admits only numbers above 0.
    DetFactura->setRange({numap > 0 ? numap : kSinApunte});
}

// Runs on changes inside the row too, so the heading follows what is typed in the entry dialog
// while it is open.
void TFrmCosteFacturas::cambioFactura()
{
    if (!Facturas->active() || Facturas->isEmpty()) {
        CabeceraFacturaLbl->clear();
        return;
    }
    const data::Dataset &f = *Facturas;
    CabeceraFacturaLbl->setText(f["DATAFAC"].asDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") +
                                f["NOMPROVEEDOR"].asString().trimmed() + QStringLiteral("  ") +
                                f["CONCEPTO"].asString().trimmed() + QStringLiteral("  ") +
                                data::FormatFloat(QStringLiteral("###,###,##0.00"), f["IMPORTE"].asFloat()));
}

void TFrmCosteFacturas::RenombraCapitulo(QTreeWidgetItem *item)
{
    // Roots have no parent item and cannot be renamed. The other nodes need a bookmark that the
    // table still accepts, because the tree may be older than the rows it was drawn from.
    const costs::NodoCoste *n = nodo(item);
    if (!n || !item->parent() || !CapCostes || !n->filaCoste || !CapCostes->bookmarkValid(n->filaCoste))
        return;
    CapCostes->gotoBookmark(n->filaCoste);
    QString texto = (*CapCostes)["DENOMPRE"].asString().trimmed();
    if (!InputBoxQuery(QStringLiteral("Modificación Denominación"), QStringLiteral("Capítulo ") + (*CapCostes)["CAP"].asString(),
                       texto))
        return;
    // The item is rewritten only once the table has taken the new name, so the tree does not show
    // a name that was not stored.
    if (RunDataAction([&] { costs::RenombraCapituloCoste(*CapCostes, texto); })) {
        // First-level chapters are labelled with CAP and deeper ones with CODIGO. The name is cut
        // to 80 characters in the tree only; the table was given the whole text.
        const QString codigo = n->nivel == 1 ? (*CapCostes)["CAP"].asString() : (*CapCostes)["CODIGO"].asString();
        item->setText(0, codigo + QStringLiteral(" - ") + texto.left(80));
    }
}

void TFrmCosteFacturas::CambiaObra()
{
    const QString code = costs::BuscaObraCostes(this, m_dm);
    // An empty code keeps the current works. The true passed on marks a change of works: PonObra
    // then adds no root to an empty structure and starts the labour list on budget 0001.
    if (!code.isEmpty())
        PonObra(code, true);
}

void TFrmCosteFacturas::VerManoDeObra(bool on)
{
    ManoObraPanel->setVisible(on);
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    s.setValue(kAjustes, on);
}

void TFrmCosteFacturas::VerTrabajo()
{
    data::Table &l = *m_dm.PartesPersonalAux;
    // The search leaves Trabajo on the line's report before the dialog is bound to it; a line
    // whose report is not found opens nothing.
    if (l.isEmpty() || !Trabajo->findKey({l["NUMPART"].asInteger()}))
        return;
    TFrmNotasDBGeneral dlg(this);
    dlg.setWindowTitle(QStringLiteral("Trabajo realizado en obra - Parte nº ") + QString::number(l["NUMPART"].asInteger()) +
                       QStringLiteral(" [") + l["DATA"].asDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("]"));
    dlg.DBMemo1->SetDataSource(Trabajo);
    dlg.DBMemo1->SetDataField(QStringLiteral("DESCTREB"));
    dlg.DBMemo1->setReadOnly(true);
    QPalette p = dlg.DBMemo1->palette();
    p.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    dlg.DBMemo1->setPalette(p);
    ejecuta(dlg);
}

void TFrmCosteFacturas::AbreParteLinea()
{
    data::Table &l = *m_dm.PartesPersonalAux;
    // The work-report window (false: no report has that key).
    const auto &abreParte = core::servicios().partes.abreParte;
    if (l.isEmpty() || !abreParte)
        return;
    HourglassGuard hourglass;
    // The report is asked for by works, budget, type and date, not by the NUMPART that the memo
    // uses.
    if (abreParte(l["NOBRA"].asString(), l["NUMPRE"].asString(), l["TIPO"].asString(), l["DATA"].asDate()))
        return;
    if (data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos,
                               QStringLiteral("El parte de Trabajo no existe. \n¿ Desea borrar la linea ?"),
                               data::Buttons::YesNo) == data::Answer::Yes)
        RunDataAction([&] {
            // Reached only when the service finds no report and the user agrees. What is deleted
            // is the labour line itself, in the shared table, which is then reread.
            l.deleteRecord();
            l.refresh();
        });
}

void TFrmCosteFacturas::SeleccionarCapituloCoste()
{
    data::Table &l = *m_dm.PartesPersonalAux;
    if (l.isEmpty())
        return;
    if (CapCostes && CapCostes->isEmpty()) {
        data::prompt().error(QStringLiteral("Capítulos de Coste NO definidos"), data::caption::ErrorDatos);
        return;
    }
    TFrmImputaCostes dlg(m_dm, this);
    // The works is fixed to the one on screen, so the user chooses only a budget and a chapter
    // within it.
    dlg.MuestraPanelObra(false);
    if (!dlg.PonObra(m_obra))
        return;
    // When AntesDeElegir is set it takes the place of exec, so it has to leave the dialog with its
    // result and choice filled in: the test that follows reads them in the same way for both.
    if (AntesDeElegir)
        AntesDeElegir(dlg);
    else
        dlg.exec();
    if (dlg.result() != QDialog::Accepted || dlg.PresupElegido.isEmpty() || dlg.CapElegido.isEmpty())
        return;
    // Budget and chapter take part in the order and range of this list, so the line may move or
    // drop out of it once they change. That is why the bookmark is tested before going back to it.
    const data::Bookmark fila = l.bookmark();
    RunDataAction([&] {
        data::ControlsGuard quiet(l);
        costs::ImputaLineaPersonal(l, dlg.PresupElegido, dlg.CapElegido);
        if (l.bookmarkValid(fila))
            l.gotoBookmark(fila);
    });
    RecalculaCifras();
}

void TFrmCosteFacturas::Exporta()
{
    RunDataAction([&] { core::ExportToExcel(*Facturas, QStringLiteral("Costes"), true, true); });
}

// With NUMPRE 0001, CAP 03 and DENOMPRE "Cimentación", the text is "0001.03 - Cimentación". It
// follows the current cost row and is empty when there is none.
QString TFrmCosteFacturas::textoCapitulo() const
{
    if (!CapCostes || CapCostes->isEmpty())
        return {};
    const data::Dataset &c = *CapCostes;
    return c["NUMPRE"].asString() + QLatin1Char('.') + c["CAP"].asString() + QStringLiteral(" - ") +
           c["DENOMPRE"].asString().trimmed();
}

void TFrmCosteFacturas::NuevoCosteDirecto()
{
    if (m_obra.isEmpty() || !CapCostes)
        return;
    // The new cost goes to the budget and chapter of the current cost row. With no cost rows it
    // takes the last budget shown and a blank chapter.
    const QString numpre = CapCostes->isEmpty() ? m_numPresup : (*CapCostes)["NUMPRE"].asString();
    const QString cap = CapCostes->isEmpty() ? QString() : (*CapCostes)["CAP"].asString();
    const double iva = m_dm.Configuracion->active() && !m_dm.Configuracion->isEmpty()
                           ? (*m_dm.Configuracion)["IVAGENERAL"].asFloat()
                           : 0;
    // From here on a new row is pending in Facturas, so each way out of the dialog must either
    // save it or cancel it.
    if (!RunDataAction([&] { costs::NuevoCosteDirecto(*Facturas, m_obra, numpre, cap, iva); }))
        return;
    bool guardado = false;
    {
        // The inner scope destroys the dialog before the refresh, so its bound boxes and its
        // handler for ledger changes are gone when the ledger is reread.
        TFrmCosteDirecto dlg(m_dm, *Facturas, textoCapitulo(), this);
        if (ejecuta(dlg) == QDialog::Accepted) {
            // When the save fails, the row is cancelled and what was typed is lost; no half-made
            // entry is left pending in the ledger.
            guardado = RunDataAction([&] { costs::GuardaCosteDirecto(*Facturas, *m_dm.ProveedoresAux); });
            if (!guardado && Facturas->editing())
                Facturas->cancel();
        } else if (Facturas->editing()) {
            Facturas->cancel();
        }
    }
    Facturas->refresh();
    Facturas->first();
    // The figures shown count the new cost at once.
    if (guardado)
        RecalculaCifras();
}

void TFrmCosteFacturas::EditaApunte()
{
    if (Facturas->isEmpty())
        return;
    bool guardado = false;
    {
        // The dialog opens on the current row without edit() being called here. The row may still
        // be unedited when the dialog is rejected, hence the test of editing() before cancel.
        TFrmCosteDirecto dlg(m_dm, *Facturas, textoCapitulo(), this);
        if (ejecuta(dlg) == QDialog::Accepted) {
            guardado = RunDataAction([&] { costs::GuardaCosteDirecto(*Facturas, *m_dm.ProveedoresAux); });
            if (!guardado && Facturas->editing())
                Facturas->cancel();
        } else if (Facturas->editing()) {
            Facturas->cancel();
        }
    }
    // Unlike after an insertion, the cursor is not sent to the first entry.
    Facturas->refresh();
    // An amount, budget or chapter changed in the dialog moves the figures shown.
    if (guardado)
        RecalculaCifras();
}

void TFrmCosteFacturas::BorraApunte(bool soloDirectos)
{
    // The action's own result is not used: comparing the record counts tells whether an entry
    // really went. If none did, the slow recalculation is skipped.
    const int antes = Facturas->recordCount();
    RunDataAction([&] { costs::BorraApunteCoste(*Facturas, *m_dm.Saldos, soloDirectos); });
    if (Facturas->recordCount() != antes)
        RecalculaCifras();
}

void TFrmCosteFacturas::AsignaCapituloApunte()
{
    if (Facturas->isEmpty())
        return;
    const QString obra = SeleccionaCosteObra(m_dm, this, (*Facturas)["OBRA"].asString().trimmed(), QStringLiteral("C"), false,
                                             false, {});
    if (obra.isEmpty())
        return;
    // The code returned by the selection only tells whether something was chosen. The works,
    // budget and chapter stored in the entry are read from the general module's fields.
    if (RunDataAction([&] { costs::AsignaCapituloApunte(*Facturas, m_dm.CosteObra, m_dm.CostePresup, m_dm.CosteCap); })) {
        // The list keeps the range of the node shown, so an entry moved to another chapter can
        // disappear from it here.
        Facturas->refresh();
        RecalculaCifras();
    }
}

void TFrmCosteFacturas::Imprimir()
{
    reports::FilaCatalogo fila;
    // A result of 0 ends without a listing, ResultadoImprimir prints, and any other value opens
    // the preview.
    const int r = EligeInforme(this, 7, fila);
    if (r == 0)
        return;
    ImprimirCoste(fila, r == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir
                                                                    : reports::AccionInforme::VistaPrevia);
}

bool TFrmCosteFacturas::ImprimirCoste(const reports::FilaCatalogo &fila, reports::AccionInforme accion)
{
    return costs::ImprimeListadoCostes(*this, m_dm, fila, accion, RespondeDialogo);
}

// Returning true keeps the two keys from the grid's own handling. Delete passes true for
// soloDirectos, while the toolbar button passes false, so the two do not delete the same kinds of
// entry.
bool TFrmCosteFacturas::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (o == FacturasGrd && k->key() == Qt::Key_Insert) {
            NuevoCosteDirecto();
            return true;
        }
        if (o == FacturasGrd && k->key() == Qt::Key_Delete) {
            BorraApunte(true);
            return true;
        }
    }
    return VentanaCosteObra::eventFilter(o, e);
}

// Qt hands a key up to the window only when the focused child leaves it unhandled, so F12 works
// from the grids and the tree as long as they ignore it.
void TFrmCosteFacturas::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F12) {
        Imprimir();
        return;
    }
    VentanaCosteObra::keyPressEvent(e);
}

void TFrmCosteFacturas::closeEvent(QCloseEvent *e)
{
    // The base class decides first: if it refuses the close, the window stays open and must keep
    // its hold on the labour list.
    VentanaCosteObra::closeEvent(e);
    if (e->isAccepted())
        suelta();
}

TFrmCosteFacturas *MuestraCosteFacturas(QMdiArea *area, TDMGeneral &dm)
{
    bool nueva = false;
    // nueva tells a window just created from one brought back. The connection below is made only
    // for a new one; otherwise each opening would add another, and the node would be loaded
    // several times on each activation.
    TFrmCosteFacturas *w = MuestraVentanaCosteObra(area, dm, FrmCosteFacturas, &nueva);
    if (!w)
        return nullptr;
    // Coming back to the window shows the chosen node again: entries or labour changed in other
    // windows meanwhile appear.
    if (nueva)
        QObject::connect(area, &QMdiArea::subWindowActivated, w, [w](QMdiSubWindow *sub) {
            // sub is null when no subwindow is active, and activations of other windows are
            // ignored. With w as context the connection ends when the window is destroyed, so the
            // captured pointer is not used after that.
            if (sub && sub->widget() == w)
                w->MuestraNodo(w->EstructuraTree->currentItem());
        });
    return w;
}
