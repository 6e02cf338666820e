/*
 * Shows and edits a works' certification to origin: a tree of budgets, chapters and items beside
 * grids for rows, decomposition and quantities. Enlaza binds the window to a works module and
 * loads the tree; selecting a node runs MuestraNodo, which narrows the shared Certific table, and
 * filaCambiada then sets what the current row allows. EstadoPresup, m_totNodo and NumCertActual
 * carry the selected node's state, totals and certification number to the commands. Commands that
 * rewrite many rows refresh Certific, reload the tree and select again. desenlaza must release one
 * module's tables before another is bound.
 */
#include "certifications/ui/TFrmCertific.h"

#include "certifications/CertificacionBasePrecios.h"
#include "certifications/CertificacionImportes.h"
#include "certifications/CertificacionPresupuesto.h"
#include "certifications/EdicionCertificacion.h"
#include "certifications/ui/TFrmEntradaCert.h"
#include "certifications/ui/TImpCertificFrame.h"
#include "works/RamaPresupuesto.h"

#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/ServiciosMateriales.h"
#include "data/Table.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "core/ui/TFrmVerNotas.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "widgets/WindowAccess.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "works/ui/TFrmBuscaPartidas.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmPastePartidas.h"
#include "widgets/DBFieldLink.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>

// The window in use, or null; as a QPointer it empties itself when the window is destroyed. Other
// windows compare its DMObra with theirs before relying on it.
QPointer<TFrmCertific> FrmCertific;

namespace {

using works::BudgetTree;
// The ranges in this window are prefixes of this index: {numpre} is a whole budget, {numpre,
// master} the rows directly under one chapter. Changing the order of the fields would break them.
const QString kOrdenArbol = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");
const QString kFormatoImporte = QStringLiteral("###,###,##0.00");

// White text on dark backgrounds and black on light ones. The green (0, 128, 0) has a grey value
// of 64 and gets white; the light red (254, 152, 152) has 187 and gets black.
QColor contraste(const QColor &fondo)
{
    return qGray(fondo.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

// % executed: light red above 100, green at 100, light yellow otherwise, window colour at 0.
void colorPorcentaje(double v, GridCellStyle &s)
{
    // 100 has to match exactly: 99.99 is still yellow and 100.01 already light red. Negative
    // percentages fall in the yellow branch too.
    if (v > 100)
        s.background = QColor(254, 152, 152);
    else if (v == 100)
        s.background = QColor(0, 128, 0);
    else if (v != 0)
        s.background = QColor(255, 255, 128);
    else
        return;
    s.foreground = contraste(s.background);
}

} // namespace

// --- Construction --------------------------------------------------------------------------

TFrmCertific::TFrmCertific(QWidget *parent)
    : BudgetTreeWindow(parent, "FrmCertific", "Confección de Certificaciones a Origen")
{
    // Before the menus, which add their actions to BotonesPartidas and refer to the grids created
    // here.
    construye();
    construyeMenus();
    FrmCertific = this;
}

TFrmCertific::~TFrmCertific()
{
    desenlaza();
}

// A code on the works card replaces the one held so far; with the card closed, empty or without a
// code, the header keeps showing the previous CodigoObra.
void TFrmCertific::muestraCabecera()
{
    if (!m_dm || !m_dm->FitObra)
        return;
    data::Table &f = *m_dm->FitObra;
    if (f.active() && !f.isEmpty()) {
        const QString nump = f["NUMP"].asString();
        if (!nump.isEmpty())
            CodigoObra = nump;
        DenominacionObraDBLbl->setText(f["DENOM"].asString());
    }
    NumeroObraDbLbl->setText(CodigoObra);
}

// Undoes what Enlaza did on the module: the header hooks, the registration in Estado, the ranges
// and filters, and the data sources of the grids and the memo. It works on m_dm and leaves it set,
// so callers run it before they assign another module or null.
void TFrmCertific::desenlaza()
{
    if (m_dm && m_dm->FitObra) {
        m_dm->FitObra->afterOpen.remove(m_cabeceraAbre);
        m_dm->FitObra->afterPost.remove(m_cabeceraGraba);
    }
    m_cabeceraAbre = m_cabeceraGraba = 0;
    if (m_dm) {
        certifications::EstadoCertificacion &e = certifications::Estado(*m_dm);
        // Cleared only while it still points here, so a window registered later keeps its place.
        if (e.FrmCertific == this)
            e.FrmCertific = nullptr;
        for (data::Table *t : {m_dm->Certific, m_dm->TabCert})
            if (t && t->active()) {
                // An edit still pending at this point is dropped, not posted.
                if (t->editing())
                    t->cancel();
                t->cancelRange();
                t->setFiltered(false);
            }
    }
    for (DBGrid *g : {PartidasCertGrid, DescompCertGrid, CantCertGrid})
        if (g)
            g->SetDataSource(nullptr);
    if (DescPartidaEdt)
        DescPartidaEdt->SetDataSource(nullptr);
}

// Creates the pages, grids and texts and connects their signals. No module is bound yet, which is
// why the handlers test m_dm before they use a table.
void TFrmCertific::construye()
{
    // The tree: budgets without a state, chapters numbered by their place, every row of a
    // budget under it.
    BudgetTree::Rules &reglas = EstructuraTree->TreeRules;
    // A root without a works code is not shown, so Enlaza fills in a blank NOBRA before it loads
    // the tree. A root with a state is left out as well, which is why EstadoClick refuses to give
    // one to a root.
    reglas.showsBudget = [](const works::BudgetTreeRow &f) {
        return !f.nobra.isEmpty() && !f.numpre.isEmpty() && f.estat.isEmpty();
    };
    reglas.chapterNoteImage = BudgetTree::CertChapterWithNote;
    reglas.chapterNumber = BudgetTree::ChapterNumber::PlaceByChapter;
    reglas.orphans = BudgetTree::Orphans::UnderBudget;
    reglas.rootStateIsRecord = true;
    reglas.expandOnlyBudget = false;

    PageControl = new QTabWidget(Derecha());
    PageControl->setObjectName(QStringLiteral("PageControl"));

    const Pagina partidas = NuevaPagina("PartidasPage", "TituloSelecLbl", "PartidasCertGrid");
    PartidasPage = partidas.page;
    TituloSelecLbl = partidas.titulo;
    PartidasCertGrid = partidas.grid;
    PartidasCertGrid->SetMultiSelect(true);
    TotalLbl = new QLabel(PartidasPage);
    TotalLbl->setObjectName(QStringLiteral("TotalLbl"));
    TotalLbl->setFont(TituloSelecLbl->font());
    partidas.cabecera->addWidget(TotalLbl);
    BotonesPartidas = new QToolBar(PartidasPage);
    BotonesPartidas->setObjectName(QStringLiteral("BotonesPartidas"));
    BotonesPartidas->setIconSize(QSize(18, 18));
    BotonesPartidas->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    PartidasPage->layout()->addWidget(BotonesPartidas);

    const Pagina descomposicion = NuevaPagina("DescomposicionPage", nullptr, "DescompCertGrid");
    DescomposicionPage = descomposicion.page;
    DescompCertGrid = descomposicion.grid;
    DescompCertGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // eventFilter uses this to notice the focus entering the grid and to start the first
    // decomposition line.
    DescompCertGrid->installEventFilter(this);

    PageControl->addTab(PartidasPage, QStringLiteral("&Partidas"));
    // The decomposition has to stay at index 1: Enlaza and MuestraNodo show and hide it by that
    // number.
    PageControl->addTab(DescomposicionPage, QStringLiteral("&Descomposición"));

    TextosControl = new QTabWidget;
    TextosControl->setObjectName(QStringLiteral("TextosControl"));
    DescripcionPage = new QWidget;
    auto *dl = new QVBoxLayout(DescripcionPage);
    dl->setContentsMargins(0, 0, 0, 0);
    DescPartidaEdt = new DBMemo(DescripcionPage);
    DescPartidaEdt->setObjectName(QStringLiteral("DescPartidaEdt"));
    DescPartidaEdt->setMinimumHeight(30);
    dl->addWidget(DescPartidaEdt);
    CantidadesPage = new QWidget;
    auto *cl = new QVBoxLayout(CantidadesPage);
    cl->setContentsMargins(0, 0, 0, 0);
    CantCertGrid = new DBGrid(CantidadesPage);
    CantCertGrid->setObjectName(QStringLiteral("CantCertGrid"));
    CantCertGrid->SetMultiSelect(true);
    CantCertGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    CantCertGrid->setMinimumSize(80, 50);
    cl->addWidget(CantCertGrid);
    TextosControl->addTab(DescripcionPage, QStringLiteral("Descripción"));
    // The quantities tab is known by index 1 in filaCambiada and refrescaCantidades, so the order
    // of these two tabs matters.
    TextosControl->addTab(CantidadesPage, QStringLiteral("Cantidades Certificadas"));
    PaginasSobreTextos(PageControl, TextosControl, "SplitterTextos");

    // The full set of columns in their design order. columnasVisibles starts from this list for
    // every node, so a column missing here cannot appear later.
    PartidasCertGrid->SetDesignColumns(GridColumns({
        {"POSPART", 5, "POS"}, {"CODIGO", 12, "CODIGO"}, {"UD", 3, "UD"}, {"DENOMPRE", 40, "RESUMEN"},
        {"CANTCERT", 11, "CANT. CERT."}, {"CANTPRE", 10, "CANT.PRES."}, {"TOTPREU", 10, "PRECIO"}, {"TOTPRESUP", 13, "IMP.PRES."},
        {"TOTAL", 13, "IMP.CERT."}, {"POREJEC", 8, "% EJEC."}}));
    DescompCertGrid->SetDesignColumns(GridColumns({
        {"POS", 3, "POS"}, {"CODIGO", 15, "CODIGO"}, {"INDEXTIPO", 3, "TIP"}, {"UD", 3, "UD"},
        {"DESCLINEA", 34, "DESCRIPCION"}, {"CANT", 9, "UD."}, {"FACTOR", 8, "FACTOR"}, {"PRECIO", 10, "PRECIO"},
        {"PCOST", 10, "COSTE"}, {"TOTLIN", 12, "TOTAL PVP"}, {"TOTLINCOST", 12, "TOTAL COSTE"}, {"DATA", 10, "FECHA"}}));
    QList<GridColumn> cant = GridColumns({{"NUMCERT", 6, "N.Cert"},
                                          {"DESC", 20, "CERTIFICACION"},
                                          {"CANT", 12, "CANT.CERT"},
                                          {"PORCERT", 8, "% CERT."},
                                          {"PORC", 3, "%"},
                                          {"DATA", 10, "FECHA"}});
    // These settings go by position in the list above: 4 is PORC, 3 PORCERT, 0 NUMCERT and 5 DATA.
    // Inserting or moving a column there means renumbering them.
    cant[4].checkBox = true;
    // PORCERT is worked out from the row, yet it may be typed: CellEditorExit below turns the
    // typed share into CANT.
    cant[3].calculatedEditable = true;
    cant[0].readOnly = true;
    cant[5].readOnly = true;
    CantCertGrid->SetDesignColumns(cant);

    connect(EstructuraTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *n, int) { ejecuta([this, n] { MuestraNodo(n); }); });
    connect(EstructuraTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // Brings the enabled, visible and checked state of the entries up to date for the current
        // selection before the menu opens.
        menuArbol();
        TreeMenu->popup(EstructuraTree->viewport()->mapToGlobal(p));
    });
    PartidasCertGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PartidasCertGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The same menu as on the tree, so its entries have to cope with a grid row that is not
        // the tree's node.
        menuArbol();
        TreeMenu->popup(PartidasCertGrid->viewport()->mapToGlobal(p));
    });
    connect(ActBtnPnl, &QPushButton::clicked, this, [this] { ejecuta([this] { ActBtnPnlClick(); }); });
    // Read-only flags and the quantities tab depend on the row, so they are set again at each
    // move.
    connect(PartidasCertGrid->Model(), &DatasetModel::currentRowChanged, this, [this] { filaCambiada(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int) {
        ejecuta([this] {
            if (!m_dm)
                return;
            // Item first, decomposition second: an item still being typed has to be stored before
            // its lines are dealt with.
            if (m_dm->Certific->editing())
                m_dm->Certific->post();
            data::Table &d = *m_dm->DescompCert;
            if (!d.editing())
                return;
            // The page shown takes the focus into its grid, and the decomposition grid starts
            // its first line as it is entered: that line waits for what the user types while
            // its page is in front. Leaving the page keeps a line typed into and drops one
            // nothing was typed into, which would be stored blank.
            const bool enBlanco = d.state() == data::DatasetState::Insert && !d.modified();
            if (enBlanco && PageControl->currentWidget() && PageControl->currentWidget()->isAncestorOf(DescompCertGrid))
                return;
            // The line untouched by the user is dropped here; one with typed values goes to post.
            if (enBlanco)
                d.cancel();
            else
                d.post();
        });
    });
    // refrescaCantidades does nothing unless the quantities tab is in front, so the missing rows
    // are created when the user first looks at them.
    connect(TextosControl, &QTabWidget::currentChanged, this, [this](int) { refrescaCantidades(); });
    connect(PartidasCertGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The field is resolved before the action runs, while the index still describes the grid
        // as it was clicked.
        data::Field *f = PartidasCertGrid->Model()->FieldAt(index.column());
        ejecuta([this, f] {
            if (!m_dm || m_dm->Certific->isEmpty() || m_dm->Certific->editing())
                return;
            data::Table &c = *m_dm->Certific;
            // What opens depends on the cell and the row: the certified quantity of an item opens
            // its dialog, a chapter (SUBCAP "0000") moves the tree to its node, and the remaining
            // rows go to ActualizaPartida.
            if (f && f->fieldName() == QLatin1String("CANTCERT") && c["NIVEL"].asInteger() == 9) {
                CantCertEdtCustomDlg();
            } else if (c["SUBCAP"].asString() == QLatin1String("0000")) {
                // The chapter is set as parent in the shared state before the tree moves, so the
                // rules already know it when the node is shown.
                certifications::EstadoCertificacion &e = certifications::Estado(*m_dm);
                e.PresupCertActual = c["NUMPRE"].asString().left(4);
                e.CapituloActual = c["CAP"].asString();
                e.CodigoPadre = c["CODIGO"].asString();
                if (QTreeWidgetItem *n = NodoDeRegistro(c.recNo())) {
                    EstructuraTree->setCurrentItem(n);
                    EstructuraTree->scrollToItem(n);
                }
            } else if (certifications::ActualizaPartida(*m_dm)) {
                c.refresh();
            }
        });
    });
    connect(DescompCertGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        TipoLineaMenu->popup(DescompCertGrid->viewport()->mapToGlobal(p));
    });
    connect(CantCertGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        QAction *eliminar = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon)),
                       QStringLiteral("Eliminar Linea de Certificación..."), this, [this] {
                           // Checked when the entry is used, in addition to the disabled look it
                           // gets below.
                           if (!widgets::Require(this, data::Operacion::Borrar))
                               return;
                           ejecuta([this] {
                               if (!m_dm || m_dm->ResCert->isEmpty() ||
                                   !data::prompt().confirm(
                                       QStringLiteral("¿ Está seguro que desea eliminar la linea de la certificación ?")))
                                   return;
                               HourglassGuard hourglass;
                               data::Table &r = *m_dm->ResCert;
                               // The selection is copied before the first delete, because each
                               // delete moves the cursor. With none or one row selected, the
                               // current row is the one that goes.
                               const QList<data::Bookmark> sel = CantCertGrid->Model()->SelectedList();
                               if (sel.size() < 2) {
                                   r.deleteRecord();
                               } else {
                                   for (data::Bookmark b : sel)
                                       if (r.bookmarkValid(b)) {
                                           // Reached only for a bookmark that is still valid after
                                           // the previous deletes.
                                           r.gotoBookmark(b);
                                           r.deleteRecord();
                                       }
                               }
                               // The bookmarks kept as selected may now point at deleted rows.
                               CantCertGrid->Model()->UnselectAll();
                           });
                       });
        eliminar->setEnabled(widgets::Allows(this, data::Operacion::Borrar));
        menu.exec(CantCertGrid->viewport()->mapToGlobal(p));
    });
    // The code cell's button: the price base search, for an item of the certification alone.
    PartidasCertGrid->SetEditorButton(QStringLiteral("CODIGO"), [this] { ejecuta([this] { BuscaCodigoBase(); }); });
    DescompCertGrid->SetEditorButton(QStringLiteral("CODIGO"), [this] { BuscaCodiMatEdtCustomDlg(); });
    connect(DescompCertGrid, &QAbstractItemView::doubleClicked, this, [this] { AbreMaterialLinea(); });
    // A share typed in "% CERT." becomes the row's quantity (the certification module's rule).
    CantCertGrid->CellEditorExit = [this](const QString &campo) {
        // The other columns of the grid are stored as typed; only a share in PORCERT has to be
        // converted when its cell is left.
        if (campo.compare(QLatin1String("PORCERT"), Qt::CaseInsensitive) != 0 || !m_dm)
            return;
        ejecuta([this] { certifications::CantidadDesdePorcentaje(*m_dm); });
    };

    // Colours of the items grid.
    PartidasCertGrid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (!m_dm)
            return;
        // The colour of one cell depends on other fields of its row (EXTRA, NIVEL, ESTAT), which
        // are read from Certific and not from the cell's own field.
        data::Table &c = *m_dm->Certific;
        const QString name = f.fieldName();
        const bool extra = c.fieldByName(QStringLiteral("EXTRA")).asBoolean();
        const int nivel = c["NIVEL"].asInteger();
        if (name == QLatin1String("POSPART")) {
            const QString estat = c["ESTAT"].asString();
            // The order of the tests is a priority: EXTRA hides a state, and a state hides the
            // chapter colour. An item with EXTRA and ESTAT "2" is therefore red and bold, without
            // the state's background.
            if (extra) {
                s.foreground = Qt::red;
                s.bold = true;
            } else if (estat == QLatin1String("2")) {
                s.background = QColor(255, 128, 128);
            } else if (estat == QLatin1String("3")) {
                s.background = QColor(192, 220, 192);
            } else if (nivel < 9) {
                s.background = QColor(225, 248, 253);
                s.bold = true;
            } else {
                s.background = palette().color(QPalette::ToolTipBase);
            }
        } else if (name == QLatin1String("CODIGO") && nivel < 9) {
            s.background = QColor(192, 192, 192);
        } else if (name == QLatin1String("CANTCERT")) {
            // Red tells that the quantity was not simply typed: lMedic or PORC is set on the row.
            // A zero gets the button colour as well.
            if (c.fieldByName(QStringLiteral("lMedic")).asBoolean() || c.fieldByName(QStringLiteral("PORC")).asBoolean())
                s.foreground = Qt::red;
            if (f.asFloat() == 0)
                s.background = palette().color(QPalette::Button);
        } else if (name == QLatin1String("TOTPREU")) {
            // Flags an item of the budget whose PREUFACT and PREMOB differ at four decimals:
            // 12.30001 against 12.30004 is no difference, 12.3000 against 12.3001 is. Chapters and
            // rows with EXTRA are not compared.
            if (!extra && nivel == 9 &&
                data::RoundDec(c.fieldByName(QStringLiteral("PREUFACT")).asFloat(), 4) !=
                    data::RoundDec(c.fieldByName(QStringLiteral("PREMOB")).asFloat(), 4))
                s.background = Qt::red;
            else
                s.background = palette().color(QPalette::ToolTipBase);
        } else if (name == QLatin1String("TOTPRESUP")) {
            s.background = QColor(192, 220, 192);
        } else if (name == QLatin1String("POREJEC")) {
            colorPorcentaje(f.asFloat(), s);
        } else if (name == QLatin1String("TOTAL") || name == QLatin1String("CANTPRE")) {
            s.background = palette().color(QPalette::ToolTipBase);
        }
    };
    // The decomposition: each line's type as its picture, figures worked out on the info colour.
    DescompCertGrid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.fieldName() == QLatin1String("INDEXTIPO")) {
            // A null type, as a line not yet filled in can have, keeps an ordinary empty cell.
            if (!f.isNull()) {
                s.picture = LineTypePicture(f.asInteger());
                s.pictureOnly = true;
            }
        } else if (f.isCalculated()) {
            s.background = palette().color(QPalette::ToolTipBase);
        }
    };
    CantCertGrid->Model()->CellColors = [](data::Field &f, GridCellStyle &s) {
        if (f.fieldName() == QLatin1String("PORCERT"))
            colorPorcentaje(f.asFloat(), s);
    };
}

// Creates each command once as an action and places that same action in the menus and tool bars.
// Enabling or disabling it in one spot, as MuestraNodo does with NuevaPartida, therefore acts
// wherever it appears.
void TFrmCertific::construyeMenus()
{
    NuevoCapitulo = Accion("NuevoCapitulo", "&Nuevo Capítulo...", "folder-new", QStyle::SP_FileDialogNewFolder,
                            [this] { NuevoClick(1); }, data::Operacion::Anadir);
    NuevaPartida = Accion("NuevaPartida", "&Nueva Partida...", "list-add", QStyle::SP_FileDialogDetailedView,
                           [this] { NuevoClick(9); }, data::Operacion::Anadir);
    Borrar = Accion("Borrar", "Borrar...", "edit-delete", QStyle::SP_TrashIcon, [this] { BorrarClick(); }, data::Operacion::Borrar);
    AccionBorrar = Borrar;
    ModificarNombre = Accion("ModificarNombre", "Modificar Denominación...", "edit-rename", QStyle::SP_FileDialogInfoView,
                              [this] { ModificarNombreClick(); }, data::Operacion::Modificar);
    Notas = Accion("Notas", "Notas...", "document-edit", QStyle::SP_FileDialogContentsView, [this] { NotasClick(); }, data::Operacion::Modificar);
    FichaObra = Accion("FichaObra", "Ficha de la Obra...", "document-properties", QStyle::SP_FileDialogInfoView,
                        [this] { FichaObraClick(); });
    CopiarPartida = Accion("CopiarPartida", "Copiar Partida...", "edit-copy", QStyle::SP_FileIcon, [this] { CopiarPartidaClick(); });
    PegarPartida = Accion("PegarPartida", "Pegar Partida...", "edit-paste", QStyle::SP_FileIcon, [this] { PegarPartidaClick(); }, data::Operacion::Anadir);
    Recalcular = Accion("Recalcular", "Recalcular...", "view-refresh", QStyle::SP_BrowserReload, [this] { RecalcularClick(); }, data::Operacion::Modificar);
    ActualizaTextosAcc = Accion("ActulizaTextos", "Actualizar Certificación a partir del Presupuesto...", "document-revert",
                                 QStyle::SP_BrowserReload, [this] { ActualizaTextosClick(); }, data::Operacion::Modificar);
    SeleccionarColumnas = Accion("SeleccionarColumnas", "Seleccionar Columnas Visibles...", "view-choose",
                                  QStyle::SP_FileDialogListView, [this] { SeleccionarColumnasClick(); });
    RestaurarEsquema = Accion("RestaurarEsquema", "Restaurar Esquema...", "edit-undo", QStyle::SP_DialogResetButton,
                               [this] { RestaurarEsquemaClick(); });
    CantCertEdt = Accion("CantCertEdt", "Cantidad Certificada...", "accessories-calculator", QStyle::SP_FileDialogDetailedView,
                          [this] { CantCertEdtCustomDlg(); }, data::Operacion::Modificar);
    ReiniciarBtn = Accion("ReiniciarBtn", "Regenerar", "view-refresh", QStyle::SP_BrowserReload, [this] { ReiniciarBtnClick(); }, data::Operacion::Modificar);
    ReiniciarBtn->setToolTip(QStringLiteral("Regenerar la certificación en base al presupuesto... .\r\n(Sólo si no hay "
                                            "certificaciones emitidas)"));
    CopiaExcel = Accion("CopiaExcel", "Excel", "x-office-spreadsheet", QStyle::SP_FileIcon, [this] { CopiaExcelClick(); });
    CopiaExcel->setToolTip(QStringLiteral("Copiar la vista en formato Excel"));
    ElegirColumnasDesc = Accion("ElegirColumnasDesc", "&Elegir Columnas Visibles...", "view-choose",
                                 QStyle::SP_FileDialogListView, [this] {
                                     ElegirColumnasVisibles(DescompCertGrid);
                                 });

    TreeMenu = new QMenu(this);
    TreeMenu->setObjectName(QStringLiteral("TreeMenu"));
    TreeMenu->addAction(NuevoCapitulo);
    TreeMenu->addAction(NuevaPartida);
    TreeMenu->addAction(Borrar);
    TreeMenu->addAction(ModificarNombre);
    TreeMenu->addSeparator();
    TreeMenu->addAction(Notas);
    EstadoMenu = TreeMenu->addMenu(QStringLiteral("Estado"));
    EstadoMenu->setObjectName(QStringLiteral("EstadoMenu"));
    // The three state entries are not built with Accion, so each asks for the permission itself
    // before it writes.
    EstadoNormal = EstadoMenu->addAction(QStringLiteral("Normal..."), this, [this] {
        if (ExigePermiso(data::Operacion::Modificar))
            ejecuta([this] { EstadoClick(0); });
    });
    EstadoRevisar = EstadoMenu->addAction(QStringLiteral("Revisar Medición..."), this, [this] {
        if (ExigePermiso(data::Operacion::Modificar))
            ejecuta([this] { EstadoClick(2); });
    });
    EstadoRevisada = EstadoMenu->addAction(QStringLiteral("Medición Revisada..."), this, [this] {
        if (ExigePermiso(data::Operacion::Modificar))
            ejecuta([this] { EstadoClick(3); });
    });
    for (QAction *a : {EstadoNormal, EstadoRevisar, EstadoRevisada})
        a->setCheckable(true);
    // Guards the submenu as a whole, on top of the check in each entry.
    widgets::GuardAction(EstadoMenu->menuAction(), this, data::Operacion::Modificar);
    TreeMenu->addAction(FichaObra);
    TreeMenu->addSeparator();
    TreeMenu->addAction(CopiarPartida);
    TreeMenu->addAction(PegarPartida);
    TreeMenu->addSeparator();
    TreeMenu->addAction(Recalcular);
    TreeMenu->addAction(ActualizaTextosAcc);
    TreeMenu->addSeparator();
    TreeMenu->addAction(SeleccionarColumnas);
    TreeMenu->addAction(RestaurarEsquema);

    NuevoBtnMenu = new QMenu(this);
    NuevoBtnMenu->setObjectName(QStringLiteral("NuevoBtnMenu"));
    NuevoBtnMenu->addAction(NuevoCapitulo);
    NuevoBtnMenu->addAction(NuevaPartida);
    // The main window's New and Delete buttons are this window's while it is active.
    SetNewMenu(NuevoBtnMenu);
    // Goes through the action's trigger instead of BorrarClick, so a disabled Borrar also stops
    // this path.
    DeleteHandler = [this] { Borrar->trigger(); };

    TipoLineaMenu = new QMenu(this);
    TipoLineaMenu->setObjectName(QStringLiteral("TipoLineaMenu"));
    // One callback serves all the line types; the type arrives as a number and TipoLineaClick
    // stores it in TIPO.
    MenuTiposLinea(TipoLineaMenu, [this](int tipo) {
        if (ExigePermiso(data::Operacion::Anadir))
            TipoLineaClick(tipo);
    });
    TipoLineaMenu->addSeparator();
    TipoLineaMenu->addAction(ElegirColumnasDesc);

    // Created empty; cargaMenuImprimir fills it when a module is bound.
    ImprimirMenu = new QMenu(this);
    ImprimirMenu->setObjectName(QStringLiteral("ImprimirMenu"));

    // The window's own tool bar: what a user reaches most.
    ToolBar2->addAction(NuevoCapitulo);
    ToolBar2->addAction(NuevaPartida);
    ToolBar2->addAction(Borrar);
    ToolBar2->addSeparator();
    ToolBar2->addAction(CantCertEdt);
    ToolBar2->addAction(Recalcular);
    // Tool tips come from the texts without the accelerator mark: "&Nueva Partida..." becomes
    // "Nueva Partida...".
    for (QAction *a : ToolBar2->actions())
        if (!a->isSeparator())
            a->setToolTip(a->text().remove(QLatin1Char('&')));
    BotonesPartidas->addAction(CopiaExcel);
    BotonesPartidas->addAction(ReiniciarBtn);
    BotonesPartidas->addAction(CantCertEdt);
}

// The common way into RunDataAction for this window's handlers; work on the tables started by the
// user should pass through it.
void TFrmCertific::ejecuta(const std::function<void()> &accion)
{
    RunDataAction(accion);
}

// --- Binding and activation -------------------------------------------------------------------

void TFrmCertific::Enlaza(TDMObra *dm)
{
    // Binding the same module again only makes this the window in use; selection, ranges and
    // pending work stay. A null module goes on to the release below.
    if (m_dm == dm && dm) {
        FrmCertific = this;
        return;
    }
    // Has to run while m_dm is still the old module, since it is that module's tables that are
    // released.
    desenlaza();
    m_dm = dm;
    if (!dm)
        return;
    FrmCertific = this;
    HourglassGuard hourglass;
    certifications::Estado(*dm).FrmCertific = this;
    // The decimals used for rounding prices and quantities, for instance by EntradaCertificacion.
    // The arguments 2, 1 and 3 stand for price, quantity and total, as in the FormatoDecimales
    // calls below.
    dm->DecPrecio = dm->Decimales(2);
    dm->DecCantidad = dm->Decimales(1);
    dm->DecTotal = dm->Decimales(3);
    // The works code of the register's current row; the header shows the works card's.
    if (DMGeneral && DMGeneral->Obras && DMGeneral->Obras->active() && !DMGeneral->Obras->isEmpty())
        CodigoObra = (*DMGeneral->Obras)["NUMP"].asString();
    // Comes after the register's code so that a code on the works card prevails.
    muestraCabecera();
    // The header follows the card: a change of the works' code opens the card's table again,
    // a renamed works stores its card.
    auto cabecera = [w = QPointer<TFrmCertific>(this)](data::Dataset &) {
        // The hooks sit on a table of the module, which can outlive the window; the QPointer makes
        // a late call harmless.
        if (w)
            w->muestraCabecera();
    };
    // The returned handles are what desenlaza needs to remove the hooks.
    m_cabeceraAbre = dm->FitObra->afterOpen.add(cabecera);
    m_cabeceraGraba = dm->FitObra->afterPost.add(cabecera);

    // First build: a works that has never been certified gets its budgets copied.
    data::Table &c = *dm->Certific;
    // A range or filter left on the table could make it look empty, and the test below would then
    // build a certification that already exists.
    c.cancelRange();
    c.setFiltered(false);
    c.setIndexFieldNames(kOrdenArbol);
    // If nothing is built, either because there are rows or because the build reports false,
    // CompletaRaicesCertificacion gets its turn. Both paths reread the table when they changed it.
    if (c.isEmpty() && certifications::ConstruyeCertificacion(*dm)) {
        c.refresh();
        c.first();
    } else if (certifications::CompletaRaicesCertificacion(*dm)) {
        c.refresh();
        c.first();
    }
    // Budget roots without works code take the works card's.
    if (!CodigoObra.isEmpty()) {
        // A separate table object, so its filter on the roots does not disturb Certific. The loop
        // has to finish before the tree is loaded, because a root without NOBRA is not shown
        // there.
        data::Table raices(*dm->DBObra, QStringLiteral("CODCERT.DBF"), QStringLiteral("RaicesCertificacion"));
        raices.open();
        raices.setFilter(QStringLiteral("NIVEL = 0"));
        raices.setFiltered(true);
        bool cambios = false;
        for (raices.first(); !raices.eof(); raices.next())
            if (raices["NOBRA"].asString().isEmpty()) {
                raices.edit();
                raices.fieldByName(QStringLiteral("NOBRA")).setAsString(CodigoObra);
                raices.post();
                cambios = true;
            }
        // The roots were written through another cursor, so Certific is reread to show the new
        // code.
        if (cambios)
            c.refresh();
    }

    PartidasCertGrid->SetDataSource(dm->Certific);
    PartidasCertGrid->SetColumns(ExistingColumns(PartidasCertGrid->DesignColumns(), dm->Certific));
    DescompCertGrid->SetDataSource(dm->DescompCert);
    DescompCertGrid->SetColumns(ExistingColumns(DescompCertGrid->DesignColumns(), dm->DescompCert));
    CantCertGrid->SetDataSource(dm->ResCert);
    CantCertGrid->SetColumns(ExistingColumns(CantCertGrid->DesignColumns(), dm->ResCert));
    DescPartidaEdt->SetDataSource(dm->Certific);
    DescPartidaEdt->SetDataField(QStringLiteral("DESC1"));
    const QString clave = DMGeneral ? DMGeneral->TituloPrograma : QString();
    // Without a program title there is no key to store layouts under: the grids keep their design
    // columns, and closing the window skips those whose layout storage is not enabled.
    if (!clave.isEmpty()) {
        PartidasCertGrid->SetIniAttributes(clave, QStringLiteral("PartidasCert"));
        DescompCertGrid->SetIniAttributes(clave, QStringLiteral("DescompuestoCert"));
        PartidasCertGrid->LoadFromIniFile();
        DescompCertGrid->LoadFromIniFile();
    }
    if (PrimeraActivacion) {
        // Amounts read as amounts: prices and totals with the works' decimals and thousands.
        const QString precio = dm->FormatoDecimales(2), total = dm->FormatoDecimales(3), cantidad = dm->FormatoDecimales(1);
        FormatoCampos(*dm->Certific, {"PREMOB", "PREMAT", "PREOFI", "TOTPREU"}, precio);
        FormatoCampos(*dm->Certific, {"TOTAL", "TOTPRESUP"}, total);
        FormatoCampos(*dm->Certific, {"CANTPRE"}, cantidad);
        FormatoCampos(*dm->DescompCert, {"PRECIO", "PCOST"}, precio);
        FormatoCampos(*dm->DescompCert, {"TOTLIN", "TOTLINCOST"}, total);
        FormatoCampos(*dm->ResCert, {"CANT"}, cantidad);
        FormatoCampos(*dm->ResCert, {"PORCERT"}, QStringLiteral("###,##0.00"));
    }
    SetDataSource(dm->Certific);
    AddEditDataset(dm->Certific);
    AddEditDataset(dm->Medicert);
    AddEditDataset(dm->DescompCert);
    SetPrintMenu(ImprimirMenu);

    // From here on the rows and the works code are complete. With a root in the tree, its
    // selection sets the ranges, number and totals.
    CargarArbol();
    if (QTreeWidgetItem *first = EstructuraTree->topLevelItem(0)) {
        SeleccionaYMuestra(first);
    } else {
        // With no node to select, the certification number and the window title are set here, and
        // MuestraNodo with null empties the grid.
        calculaNumero(c.isEmpty() ? QString() : c["NUMPRE"].asString().left(4));
        MuestraNodo(nullptr);
    }
    cargaMenuImprimir();
    if (c.isEmpty())
        PageControl->setTabVisible(1, false);
    PrimeraActivacion = false;
}

// The certification being prepared is the one after the last issued. With 1 and 2 issued and 3
// not, the walk back from 3 stops at 2 and gives 3; with none issued it stays at 1. The result
// goes into the window title and limits the rows refrescaCantidades creates.
void TFrmCertific::calculaNumero(const QString &numPre)
{
    NumCertActual = 1;
    if (m_dm && !numPre.isEmpty()) {
        data::Table &t = *m_dm->TabCert;
        // Keeps the user's place in TabCert, which the walk below would otherwise move.
        data::CursorGuard keep(t);
        if (!t.editing())
            t.refresh();
        // The walk relies on this order: the last row of the budget's range must be the highest
        // NUMCERT.
        t.setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
        t.setFiltered(false);
        t.setRange({numPre});
        // From the last row back, the first issued one: the next is being prepared.
        for (t.last(); !t.bof() && !t.isEmpty(); t.prior()) {
            if (t.fieldByName(QStringLiteral("EMIT")).asBoolean()) {
                NumCertActual = t["NUMCERT"].asInteger() + 1;
                break;
            }
            // Ends the walk at the first row when none is issued.
            if (t.position() <= 1)
                break;
        }
    }
    const QString nombre = m_dm ? m_dm->objectName() : QString();
    setWindowTitle(QStringLiteral("Certificación a Origen [") + nombre + QLatin1Char(']') +
                   QStringLiteral(" [Certificacion Numero %1]").arg(NumCertActual));
}

void TFrmCertific::cargaMenuImprimir()
{
    // Binding another module fills the menu again; without this the reports would be listed twice.
    ImprimirMenu->clear();
    // The catalogue's certification reports of the company in use, as every print menu lists them.
    CargaMenuInformes(1, ImprimirMenu, [this](const QString &nombre) {
        QString informe;
        // The callback receives only the report's name. Its action is found by text, leaving out
        // the accelerator marks, and the tool tip gives the second value; without a match that
        // value stays empty.
        for (QAction *a : ImprimirMenu->actions())
            if (QString(a->text()).remove(QLatin1Char('&')) == nombre) {
                informe = a->toolTip();
                break;
            }
        ejecuta([this, nombre, informe] { imprime(nombre, informe); });
    });
}

void TFrmCertific::imprime(const QString &nombre, const QString &informe)
{
    if (!m_dm)
        return;
    // Prints the budget of the node last shown, kept in PresupSel, and not whatever row the grid
    // stands on.
    MuestraImpresionCertificacion(this, *m_dm, PresupSel, nombre, informe, MuestraDialogoImpresion);
}

// --- Tree ------------------------------------------------------------------------------------------

void TFrmCertific::LeeArbol()
{
    if (m_dm)
        EstructuraTree->Load(*m_dm->Certific, m_dm->NotasCert);
}

// Reloading discards the old nodes, so the selection is found again by caption within its budget.
// If that caption is gone, the budget's node is taken, and failing that the first root.
void TFrmCertific::RecargaYSelecciona(const QString &numPre, const QString &etiqueta)
{
    CargarArbol();
    QTreeWidgetItem *n = EstructuraTree->FindCaption(numPre, etiqueta);
    if (!n)
        n = NodoPresupuesto(numPre);
    if (!n)
        n = EstructuraTree->topLevelItem(0);
    SeleccionaYMuestra(n);
}

void TFrmCertific::EstructuraTreeChange()
{
    MuestraNodo(NodoSeleccionado());
}

// Reads the state from the budget's own root in CODPRE, not from the certification. A blank ESTAT
// with LOCK set is returned as "L"; a budget without a root there gives an empty state, which the
// callers treat as open.
QString TFrmCertific::estadoDeRaiz(const QString &numPre)
{
    // Its own table, because the range would narrow a shared one under the windows using it.
    auto p = std::make_unique<data::Table>(*m_dm->DBObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("CODPRE.DBF"));
    p->setIndexFieldNames(kOrdenArbol);
    p->open();
    p->setRange({numPre});
    if (!p->locate(QStringLiteral("NIVEL"), {0}))
        return {};
    QString estado = (*p)["ESTAT"].asString();
    if (estado.isEmpty() && p->fieldByName(QStringLiteral("LOCK")).asBoolean())
        estado = QStringLiteral("L");
    return estado;
}

// Rebuilds the items grid's columns from the design list, leaving out the groups that do not apply
// to the node shown.
void TFrmCertific::columnasVisibles(bool codigo, bool cantidades, bool presupuesto)
{
    QSet<QString> ocultas;
    if (!codigo)
        ocultas.insert(QStringLiteral("CODIGO"));
    if (!cantidades)
        for (const char *f : {"CANTCERT", "CANTPRE", "TOTPREU"})
            ocultas.insert(QLatin1String(f));
    if (!presupuesto)
        ocultas.insert(QStringLiteral("TOTPRESUP"));
    QList<GridColumn> cols;
    const QList<GridColumn> actuales = PartidasCertGrid->Columns();
    for (GridColumn c : ExistingColumns(PartidasCertGrid->DesignColumns(), m_dm->Certific)) {
        if (ocultas.contains(c.fieldName))
            continue;
        // Widths the user changed survive the rebuild. A column that was hidden until now has no
        // current width and returns with the design one.
        for (const GridColumn &a : actuales)
            if (a.fieldName == c.fieldName)
                c.width = a.width;
        // Amounts, positions and the certified quantity are never typed in the grid: the
        // quantity goes through its dialog.
        static const QSet<QString> calculadas{QStringLiteral("POSPART"), QStringLiteral("CANTCERT"),
                                              QStringLiteral("CANTPRE"),  QStringLiteral("TOTPREU"),
                                              QStringLiteral("TOTPRESUP"), QStringLiteral("TOTAL"),
                                              QStringLiteral("POREJEC")};
        // Leaves CODIGO, UD and DENOMPRE as the cells that can be typed, provided the grid itself
        // is not read-only for the row.
        c.readOnly = calculadas.contains(c.fieldName);
        cols << c;
    }
    PartidasCertGrid->SetColumns(cols);
}

// Narrows Certific to what hangs from the node, reads the budget's state and sets columns, totals
// and commands accordingly. A root lists its first-level chapters, a chapter its rows below, an
// item the items beside it under the same MASTER.
void TFrmCertific::MuestraNodo(QTreeWidgetItem *node)
{
    if (!m_dm)
        return;
    data::Table &c = *m_dm->Certific;
    if (c.tag() == 2 || !PanelArbre->isVisibleTo(this) || m_treeTag == 9)
        return;
    if (!node) {
        if (EstructuraTree->topLevelItemCount() == 0) {
            c.setIndexFieldNames(kOrdenArbol);
            c.setFiltered(false);
            // A range on a key outside the budgets' numbering leaves the grid empty; cancelling
            // the range would list the whole table instead.
            c.setRange({QStringLiteral("~~~~")});
            TituloSelecLbl->clear();
            TotalPresSel = TotalCertSel = 0;
            muestraPies();
        }
        // No node while the tree has some: the grid stays as it is.
        return;
    }
    HourglassGuard hourglass;
    certifications::EstadoCertificacion &e = certifications::Estado(*m_dm);
    const int imagen = ImagenNodo(node);
    ReiniciarBtn->setEnabled(imagen == 0);
    // Stored before the range changes, because the change moves the cursor off the row being
    // edited.
    if (c.editing())
        c.post();
    // A second cursor on the certification reads the node's row, so Certific does not move yet. It
    // is refreshed and freed from range and filter first; otherwise the bookmark might point at a
    // row it cannot reach.
    data::Table &ptr = *m_dm->PointerCertific;
    ptr.refresh();
    ptr.cancelRange();
    ptr.setFiltered(false);
    ptr.gotoBookmark(RegistroNodo(node));
    const int nivel = ptr["NIVEL"].asInteger();
    const QString numpre = ptr["NUMPRE"].asString().left(4);
    const QString codigo = ptr["CODIGO"].asString(), master = ptr["MASTER"].asString(), cap = ptr["CAP"].asString(),
                  subcap = ptr["SUBCAP"].asString();
    m_nivelNuevo = std::min(nivel + 1, 9);
    e.PresupCertActual = numpre;
    PresupSel = numpre;
    // Sets the number before filaCambiada runs at the end, which may create quantity rows up to
    // it.
    calculaNumero(numpre);

    const bool tieneHijos = node->childCount() > 0;
    // The picture of the first child tells what the chapter holds: 2 means items, so the quantity
    // columns make sense.
    const bool primeroPartida = tieneHijos && ImagenNodo(node->child(0)) == 2;
    c.setIndexFieldNames(kOrdenArbol);
    bool editable = true;
    if (nivel == 0) {
        TituloSelecLbl->setText(node->text(0));
        c.setFiltered(false);
        c.setRange({numpre});
        // The range alone would bring the budget's whole content; the filter leaves only its
        // direct chapters.
        c.setFilter(QStringLiteral("NIVEL = 1"));
        c.setFiltered(true);
        columnasVisibles(true, false, true);
        EstadoPresup = estadoDeRaiz(numpre);
        // The branch to be summed, here the whole budget. calculaTotales uses it now and again
        // whenever MuestraTotales asks for new figures.
        m_totNodo = {numpre, {}, {}, {}, 0};
    } else if (nivel < 9) {
        TituloSelecLbl->setText(node->text(0));
        e.CodigoPadre = codigo;
        c.setFiltered(false);
        // The rows below a chapter carry its CODIGO in their MASTER.
        c.setRange({numpre, codigo});
        // For a chapter of level 1 this reads "(NIVEL >= 2 AND CODIGO <> '') OR NIVEL = 9":
        // subchapters that have a code, and the items.
        c.setFilter(QStringLiteral("(NIVEL >= %1 AND CODIGO <> '') OR NIVEL = 9").arg(nivel + 1));
        c.setFiltered(true);
        e.NivelCertActual = nivel + 1;
        // A chapter with nothing under it is treated as one that takes items, so the shared level
        // becomes 9.
        if (c.isEmpty()) {
            e.NivelCertActual = 9;
            c.setFilter(QStringLiteral("NIVEL = 9"));
        }
        columnasVisibles(tieneHijos, primeroPartida || c.isEmpty(), true);
        // New rows follow what the chapter already holds: with subchapters the next level, with
        // items or nothing an item.
        m_nivelNuevo = tieneHijos && !primeroPartida ? nivel + 1 : 9;
        m_totNodo = {numpre, codigo, cap, subcap, nivel};
    } else {
        m_nivelNuevo = 9;
        c.setFiltered(false);
        c.setRange({numpre, master});
        c.setFilter(QStringLiteral("NIVEL = 9"));
        c.setFiltered(true);
        try {
            c.gotoBookmark(RegistroNodo(node));
        } catch (const std::exception &) {
            // When the filtered view cannot reach the item's row, the level goes into the range
            // itself and the filter is dropped; the same items are listed by the index alone.
            c.setFiltered(false);
            c.setRange({numpre, master, 9});
        }
        columnasVisibles(true, true, true);
        // "C" marks an item that also exists in the budget: BorrarClick refuses to delete it,
        // while filaCambiada does not count it as a closed state. It is removed again when the
        // next item is not in the budget.
        const bool enPresupuesto = certifications::ExisteEnPresupuesto(*m_dm, ptr);
        if (enPresupuesto)
            EstadoPresup = QStringLiteral("C");
        else if (EstadoPresup == QLatin1String("C"))
            EstadoPresup.clear();
        editable = !enPresupuesto;
    }
    (void)editable;
    const bool anulado = EstadoPresup == QLatin1String("A");
    const bool fijo = !Permite(data::Operacion::Modificar);
    for (DBGrid *g : {PartidasCertGrid, DescompCertGrid})
        g->SetReadOnly(fijo || !EstadoPresup.isEmpty());
    // Each certification's quantity of an item is typed on the quantities tab, for items of the
    // budget too (their "C" mark only guards the budget's own figures); a state on the budget's
    // root closes it.
    CantCertGrid->SetReadOnly(fijo || !(nivel == 0 ? EstadoPresup : estadoDeRaiz(numpre)).isEmpty());
    CantCertEdt->setEnabled(!anulado);
    NuevoCapitulo->setEnabled(!anulado);
    // An item needs a chapter, so the command is off on a root.
    NuevaPartida->setEnabled(!anulado && nivel > 0);

    // The decomposition only makes sense for items: the tab shows on an item, on a chapter of
    // items and on one still empty.
    PageControl->setTabVisible(1, nivel > 0 && (primeroPartida || !tieneHijos));
    // Selecting an item does not sum again: the footers keep the totals of the chapter or budget
    // shown before it.
    if (nivel < 9)
        calculaTotales();
    muestraPies();
    filaCambiada();
}

// Sums the branch in m_totNodo through CertificCalculs, a separate cursor, so the grid does not
// move. The refresh picks up rows posted through Certific since the last sum.
void TFrmCertific::calculaTotales()
{
    if (!m_dm)
        return;
    data::Table &c = *m_dm->CertificCalculs;
    if (!c.active())
        c.open();
    c.refresh();
    const auto [pres, cert] = works::SumaRama(c, m_totNodo, "TOTPRESUP", "TOTAL");
    TotalPresSel = pres.toDouble();
    TotalCertSel = cert.toDouble();
}

// The percentage comes from the two totals and is not an average of the rows: 5,000 certified of
// 20,000 is 25. A budget total of zero gives 0 instead of a division by zero.
void TFrmCertific::muestraPies()
{
    const QString total = data::FormatFloat(kFormatoImporte, TotalCertSel);
    TotalLbl->setText(total);
    DatasetModel *m = PartidasCertGrid->Model();
    m->SetFooterValue(QStringLiteral("TOTPRESUP"), data::FormatFloat(kFormatoImporte, TotalPresSel));
    m->SetFooterValue(QStringLiteral("TOTAL"), total);
    const double por = TotalPresSel != 0 ? TotalCertSel / TotalPresSel * 100 : 0;
    m->SetFooterValue(QStringLiteral("POREJEC"), data::FormatFloat(QStringLiteral("###,##0.00"), por));
}

// Adapts the grids to the row reached. A row being inserted counts as the certification's own
// before its EXTRA can say so, and an empty grid stays editable so that a first row can be typed.
void TFrmCertific::filaCambiada()
{
    if (!m_dm || !m_dm->Certific->active())
        return;
    data::Table &c = *m_dm->Certific;
    const bool vacio = c.isEmpty();
    const bool partida = !vacio && c["NIVEL"].asInteger() == 9;
    // A row of the budget is shown as the budget has it; rows only in the certification are edited here.
    const bool extra = !vacio && c.state() != data::DatasetState::Insert && c.fieldByName(QStringLiteral("EXTRA")).asBoolean();
    const bool propia = c.state() == data::DatasetState::Insert || extra;
    // "C" is left out because it speaks of one item; the other states close the whole budget.
    const bool cerrado = !EstadoPresup.isEmpty() && EstadoPresup != QLatin1String("C");
    PartidasCertGrid->SetReadOnly(cerrado || (!propia && !vacio));
    DescPartidaEdt->setReadOnly(cerrado || (!propia && !vacio));
    DescompCertGrid->SetReadOnly(cerrado || !(partida && extra));
    // Before refrescaCantidades, which looks at the tab in front: hiding the quantities on a
    // chapter moves the user off that tab.
    TextosControl->setTabVisible(1, partida);
    refrescaCantidades();
}

// Completes ResCert for the current item, and only while the quantities tab is in front and
// Certific is not being edited.
void TFrmCertific::refrescaCantidades()
{
    if (!m_dm || TextosControl->currentIndex() != 1 || !m_dm->Certific->active() || m_dm->Certific->isEmpty() ||
        m_dm->Certific->editing())
        return;
    data::Table &c = *m_dm->Certific;
    if (c["NIVEL"].asInteger() != 9)
        return;
    data::Table &r = *m_dm->ResCert;
    // As many rows as certifications is taken as complete. With NumCertActual 3 and rows for 1 and
    // 3, the loop below adds number 2 alone.
    if (r.recordCount() == NumCertActual)
        return;
    // Every certification up to the one prepared gets its line, with nothing certified.
    std::set<int> hay;
    // The numbers are collected before the first append, which would disturb the walk.
    for (r.first(); !r.eof(); r.next())
        hay.insert(r["NUMCERT"].asInteger());
    // The table's tag is -1 while these rows go in. They carry a quantity of 0, so the item's
    // quantity to origin does not depend on them.
    data::TagGuard<data::Dataset> sinResumen(r, -1);
    for (int n = 1; n <= NumCertActual; ++n) {
        if (hay.count(n))
            continue;
        r.append();
        for (const char *f : {"NOBRA", "MASTER", "CAP", "SUBCAP", "ORDEN", "PORC"})
            r.fieldByName(QLatin1String(f)).setValue(c.fieldByName(QLatin1String(f)).value());
        // Cut to four characters because EntradaCertificacion searches RESCERT by the short
        // number; a row with the full NUMPRE would not be found.
        r.fieldByName(QStringLiteral("NUMPRE")).setAsString(c["NUMPRE"].asString().left(4));
        r.fieldByName(QStringLiteral("NIVEL")).setAsInteger(9);
        r.fieldByName(QStringLiteral("NUMCERT")).setAsInteger(n);
        r.fieldByName(QStringLiteral("DESC")).setAsString(QStringLiteral("Certificación nº %1").arg(n));
        r.fieldByName(QStringLiteral("CANT")).setAsFloat(0);
        r.post();
    }
}

// --- The rules' view of the window ------------------------------------------------------------------

void TFrmCertific::FocoDescripcion()
{
    // Puts the cursor on the description of the current row, or of row 0 when the grid has none. A
    // grid without that column is left alone.
    const int col = PartidasCertGrid->Model()->ColumnOfField(QStringLiteral("DENOMPRE"));
    if (col >= 0)
        PartidasCertGrid->setCurrentIndex(PartidasCertGrid->Model()->index(std::max(0, PartidasCertGrid->Model()->CurrentRow()), col));
}

bool TFrmCertific::ActualizaNodo(uint32_t recno, const QString &texto)
{
    return EstructuraTree->UpdateNode(recno, texto);
}

void TFrmCertific::AnadeNodo(uint32_t recno, data::Bookmark, const QString &texto, int imagen)
{
    EstructuraTree->AddNode(recno, texto, imagen);
}

void TFrmCertific::QuitaNodo(uint32_t recno)
{
    EstructuraTree->RemoveNode(recno);
}

void TFrmCertific::SuspendeCambioArbol(bool suspendido)
{
    // Lets a rule add or remove several nodes without each change being answered as a new
    // selection.
    EstructuraTree->SetQuiet(suspendido);
}

void TFrmCertific::MuestraTotales(const QString &, const QString &)
{
    // The rules' texts are not read back: the totals are summed again from the rows.
    if (!m_totNodo.numpre.isEmpty())
        calculaTotales();
    muestraPies();
}

// The footers show the item's stored PREMOB and PREMAT, not a sum of the visible lines, so they
// change once the item's prices have been worked out again.
void TFrmCertific::ActualizaPieDescompuesto()
{
    if (!m_dm || !m_dm->Certific->active() || m_dm->Certific->isEmpty())
        return;
    DatasetModel *m = DescompCertGrid->Model();
    m->SetFooterValue(QStringLiteral("TOTLIN"),
                      data::FormatFloat(QStringLiteral("###,##0.00"), m_dm->Certific->fieldByName(QStringLiteral("PREMOB")).asFloat()));
    m->SetFooterValue(QStringLiteral("TOTLINCOST"),
                      data::FormatFloat(QStringLiteral("###,##0.00"), m_dm->Certific->fieldByName(QStringLiteral("PREMAT")).asFloat()));
}

// --- Commands ----------------------------------------------------------------------------------------

void TFrmCertific::CantCertEdtCustomDlg()
{
    if (!m_dm || !m_dm->Certific->active() || m_dm->Certific->isEmpty())
        return;
    data::Table &c = *m_dm->Certific;
    // EntradaCertificacion reads the current row in its constructor, so a pending edit has to be
    // stored first.
    if (c.editing())
        c.post();
    if (c["NIVEL"].asInteger() != 9) {
        data::prompt().error(QStringLiteral("Seleccione una partida para entrar su cantidad certificada"), data::caption::Aviso);
        return;
    }
    if (EstadoPresup == QLatin1String("A"))
        return;
    // Declared before the dialog, which works on it by reference and therefore must be destroyed
    // first.
    certifications::EntradaCertificacion entrada(*m_dm);
    TFrmEntradaCert dlg(entrada, this);
    if (dlg.exec() == QDialog::Accepted) {
        // Writes the quantities and prices; the totals are then summed from the stored rows.
        entrada.Acepta();
        calculaTotales();
        muestraPies();
    }
    // Also after a cancelled dialog: TrasDetallada and BorraMedicion write at once, so the tables
    // may have changed without Acepta.
    c.refresh();
    // Returns to the quantity cell, so the user can go down the items opening the dialog one after
    // another.
    const int col = PartidasCertGrid->Model()->ColumnOfField(QStringLiteral("CANTCERT"));
    if (col >= 0 && PartidasCertGrid->Model()->CurrentRow() >= 0)
        PartidasCertGrid->setCurrentIndex(PartidasCertGrid->Model()->index(PartidasCertGrid->Model()->CurrentRow(), col));
}

// Adds a chapter (tag 1) or an item (tag 9) under the selected node. The place is passed on
// through the shared state, which has to be complete before the append; the new row stays in edit
// for the user to fill in.
void TFrmCertific::NuevoClick(int tag)
{
    if (!m_dm)
        return;
    data::Table &c = *m_dm->Certific;
    // A new row still open is stored first, so that two calls in a row give two rows.
    if (c.state() == data::DatasetState::Insert)
        c.post();
    certifications::EstadoCertificacion &e = certifications::Estado(*m_dm);
    m_nivelNuevo = tag;
    QTreeWidgetItem *node = NodoSeleccionado();
    const int imagen = ImagenNodo(node);
    if (imagen == 0 && tag == 9) {
        data::prompt().error(QStringLiteral("Seleccione un capítulo para crear en él la partida"), data::caption::Aviso);
        return;
    }
    if (node && (imagen == 1 || imagen == 9 || imagen == 2)) {
        // An item selected: new rows go into its chapter.
        QTreeWidgetItem *capitulo = imagen == 2 ? node->parent() : node;
        if (capitulo && ImagenNodo(capitulo) != 0) {
            // Reads the chapter's keys with the second cursor: the selected item or the grid's row
            // may be another one.
            data::Table &ptr = *m_dm->PointerCertific;
            ptr.refresh();
            ptr.cancelRange();
            ptr.setFiltered(false);
            ptr.gotoBookmark(RegistroNodo(capitulo));
            const int nivel = ptr["NIVEL"].asInteger();
            // Level 9 is reserved for items, so a chapter goes no deeper than 8: below level 2 it
            // becomes 3, below level 8 it stays at 8.
            if (tag == 1)
                m_nivelNuevo = std::min(nivel + 1, 8);
            e.CodigoPadre = ptr["CODIGO"].asString();
            e.NivelCertActual = nivel + 1;
            PresupSel = ptr["NUMPRE"].asString().left(4);
            e.PresupCertActual = PresupSel;
        }
    }
    // The keys of the row are not set here; they depend on the parent, level and budget prepared
    // above.
    c.append();
    c.fieldByName(QStringLiteral("DENOMPRE")).setAsString(tag == 9 ? QStringLiteral("Nueva Partida") : QStringLiteral("Nuevo Capítulo"));
    FocoDescripcion();
}

// Works out which row is meant, applies the check for its level and deletes it with everything
// under it. Rows that come from the budget are refused at each level: a certification alone cannot
// drop them.
void TFrmCertific::BorrarClick()
{
    if (!m_dm)
        return;
    const QString presupuesto = PresupSel;
    if (!EstadoPresup.isEmpty()) {
        QApplication::beep();
        if (EstadoPresup != QLatin1String("C"))
            data::prompt().error(QStringLiteral("No se puede borrar un elemento en un presupuesto Anulado o Bloqueado. \r\nPresupuesto ") +
                                 presupuesto);
        else
            data::prompt().error(QStringLiteral("No se puede borrar la partida de la Certificación. Existe en Presupuesto. \r\nPresupuesto ") +
                                 presupuesto);
        return;
    }
    data::Table &c = *m_dm->Certific;
    // A row not stored yet is simply given up, without a question.
    if (c.state() == data::DatasetState::Insert) {
        c.cancel();
        return;
    }
    if (c.editing())
        c.post();
    QTreeWidgetItem *node = NodoSeleccionado();
    // Zero means no row. The focus decides between the tree's node and the grid's row, which can
    // differ.
    data::Bookmark marca = 0;
    // The tree's node unless the user works in the items grid.
    if (node && !PartidasCertGrid->hasFocus())
        marca = RegistroNodo(node);
    else if (!c.isEmpty())
        marca = c.bookmark();
    if (!marca)
        return;
    // Moves the second cursor to the row, so its keys can be read while Certific stays in place.
    data::Table &ptr = *m_dm->PointerCertific;
    ptr.refresh();
    ptr.cancelRange();
    ptr.setFiltered(false);
    ptr.gotoBookmark(marca);
    const int nivel = ptr["NIVEL"].asInteger();
    const QString numpre = ptr["NUMPRE"].asString().left(4), codigo = ptr["CODIGO"].asString(),
                  denom = ptr["DENOMPRE"].asString();
    QTreeWidgetItem *nodoFila = NodoDeRegistro(marca);
    // Taken now because the node may be gone from the tree by the time the progress text is
    // needed; a row without a node is named by its description.
    const QString etiqueta = nodoFila ? nodoFila->text(0).trimmed() : denom;

    auto borraConProgreso = [&](const QString &proceso, const std::vector<data::Bookmark> &marcas) {
        auto progress = data::prompt().beginProgress(QStringLiteral("Certificación ") + numpre, int(marcas.size()));
        progress->setText(proceso + QStringLiteral(": Borrando Certificación ") + etiqueta);
        certifications::BorraFilasCertificacion(*m_dm, marcas);
    };

    // A whole certification can go only if its budget no longer exists; otherwise it would be
    // missing for a budget still in use.
    if (nivel == 0) {
        if (certifications::PresupuestoExiste(*m_dm, numpre)) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("No se puede borrar la Certificación si existe en el Presupuesto. "));
            return;
        }
        if (!data::prompt().confirm(QStringLiteral("¿ Desea elminar la Certificación ") + numpre + QStringLiteral(" - ") + denom +
                                    QStringLiteral(" ?")))
            return;
        borraConProgreso(QStringLiteral("Eliminación de Certificación"),
                         certifications::FilasPresupuestoCertificacion(*m_dm, numpre));
        c.refresh();
        // The deleted budget has no node to return to, so with empty texts the selection ends on
        // the first root.
        RecargaYSelecciona(QString(), QString());
        return;
    }
    if (nivel < 9) {
        certifications::Estado(*m_dm).NivelCertActual = nivel;
        if (certifications::CapituloEnPresupuesto(*m_dm, numpre, codigo)) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("No se puede borrar de la Certificación un capítulo creado en el Presupuesto. "),
                                 QStringLiteral("Error de Certificación"));
            return;
        }
        if (!data::prompt().confirm(QStringLiteral("¿ Desea elminar el Capítulo ") + codigo + QStringLiteral(" - ") + denom +
                                    QStringLiteral(" ?")))
            return;
        // The chapter goes with every level under it, each row through the delete rule.
        std::vector<data::Bookmark> marcas = certifications::RamaCertificacion(*m_dm, marca);
        // The chapter goes last, after the rows that hang from it.
        marcas.push_back(marca);
        borraConProgreso(QStringLiteral("Eliminación de Capítulo"), marcas);
        c.refresh();
        QTreeWidgetItem *padre = nodoFila ? nodoFila->parent() : nullptr;
        RecargaYSelecciona(numpre, padre ? padre->text(0) : QString());
        return;
    }
    if (certifications::ExisteEnPresupuesto(*m_dm, ptr)) {
        data::prompt().error(QStringLiteral("No se puede borrar una partida que se ha creado en el \r\npresupuesto."));
        return;
    }
    // A multiple selection counts only while the grid has the focus; one forgotten there does not
    // widen a delete started from the tree.
    QList<data::Bookmark> seleccion = PartidasCertGrid->Model()->SelectedList();
    if (seleccion.isEmpty() || !PartidasCertGrid->hasFocus())
        seleccion = {marca};
    if (seleccion.size() == 1) {
        if (!data::prompt().confirm(QStringLiteral("¿ Desea elminar la Partida Seleccionada ?")))
            return;
    } else if (!data::prompt().confirm(QStringLiteral("¿ Desea elminar las Partidas Seleccionadas ?"))) {
        return;
    }
    std::vector<data::Bookmark> marcas;
    for (data::Bookmark b : seleccion) {
        // The earlier check covered one row, so each selected row is tested again; those of the
        // budget are silently left out of the delete.
        ptr.gotoBookmark(b);
        // Only rows of this certification that the budget does not have.
        if (ptr["NIVEL"].asInteger() == 9 && !certifications::ExisteEnPresupuesto(*m_dm, ptr))
            marcas.push_back(b);
    }
    certifications::BorraFilasCertificacion(*m_dm, marcas);
    PartidasCertGrid->Model()->UnselectAll();
    c.refresh();
    QTreeWidgetItem *padre = nodoFila ? nodoFila->parent() : NodoSeleccionado();
    RecargaYSelecciona(numpre, padre ? padre->text(0) : QString());
}

// RespondeNombre, when set, answers in place of the input box, so the command can run without a
// window waiting for the user.
bool TFrmCertific::pideTexto(const QString &prompt, QString &answer)
{
    if (RespondeNombre)
        return RespondeNombre(prompt, answer);
    return InputBoxQuery(QStringLiteral("Entrada de Datos..."), prompt, answer);
}

void TFrmCertific::ModificarNombreClick()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!m_dm || ImagenNodo(node) != 0)
        return;
    const QString etiqueta = node->text(0);
    // Root captions read "0001 - Name": the first four characters are the number and the name
    // starts at position 7, after " - ". The caption is put together again the same way below.
    const QString codigo = etiqueta.left(4);
    QString nombre = etiqueta.mid(7);
    if (!pideTexto(QStringLiteral("Nombre del Presupuesto : "), nombre))
        return;
    data::Table &ptr = *m_dm->PointerCertific;
    ptr.refresh();
    ptr.cancelRange();
    ptr.setFiltered(false);
    ptr.gotoBookmark(RegistroNodo(node));
    // Written through the second cursor, which is why Certific is refreshed at the end; the node's
    // text is set by hand, without reloading the tree.
    ptr.edit();
    ptr.fieldByName(QStringLiteral("DENOMPRE")).setAsString(nombre);
    ptr.post();
    node->setText(0, codigo + QStringLiteral(" - ") + nombre);
    TituloSelecLbl->setText(node->text(0));
    m_dm->Certific->refresh();
}

// Opens the note of a budget (picture 0) or of a chapter (1 without a note, 9 with one); items
// have none.
void TFrmCertific::NotasClick()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    const int imagen = ImagenNodo(node);
    if (!m_dm || (imagen != 0 && imagen != 1 && imagen != 9))
        return;
    data::Table &ptr = *m_dm->PointerCertific;
    ptr.refresh();
    ptr.cancelRange();
    ptr.setFiltered(false);
    ptr.gotoBookmark(RegistroNodo(node));
    // A root whose row has no works code uses the one in the header, so the note does not get a
    // blank key.
    const QString nobra = ptr["NOBRA"].asString().isEmpty() ? CodigoObra : ptr["NOBRA"].asString();
    const QString numpre = ptr["NUMPRE"].asString().left(4);
    // The budget's own note is kept under chapter "00", the others under the chapter's CAP.
    const QString cap = imagen == 0 ? QStringLiteral("00") : ptr["CAP"].asString();
    data::Table &n = *m_dm->NotasCert;
    EditaNota(n, nobra, numpre, cap);
    TFrmVerNotas dlg(DMGeneral ? DMGeneral->CarpetaObras : QString(), this);
    dlg.setWindowTitle(imagen == 0 ? QStringLiteral("Notas de la Certificación")
                                   : QStringLiteral("Notas del Capítulo [") + node->text(0) + QLatin1Char(']'));
    dlg.ObraLbl->setText(nobra + QStringLiteral(" / ") + (imagen == 0 || !node->parent() ? node->text(0) : node->parent()->text(0)));
    dlg.NotasEdt->SetDataSource(&n);
    dlg.NotasEdt->SetDataField(QStringLiteral("NOTA"));
    dlg.GuardarNotaBtn->setEnabled(false);
    dlg.NotasEdt->setFocus();
    // Cancelling also drops a note row just started, which would otherwise remain pending in the
    // shared table.
    if (dlg.exec() != QDialog::Accepted) {
        if (n.editing())
            n.cancel();
        return;
    }
    // The editor is detached before the row is posted and perhaps deleted, so it does not follow
    // the table to another note.
    dlg.NotasEdt->SetDataSource(nullptr);
    if (n.editing())
        n.post();
    const bool vacia = n.fieldByName(QStringLiteral("NOTA")).asString().trimmed().isEmpty();
    // A note left blank is removed, so that the existence of a row means there is text; the
    // chapter's picture below follows the same rule.
    if (vacia)
        n.deleteRecord();
    if (imagen != 0) {
        const int nueva = vacia ? 1 : 9;
        EstructuraTree->SetImage(node, nueva);
    }
}

// Stores the state of the grid's current row: "2" or "3" as text, and blank for normal. menuArbol
// reads the same values to check the entries.
void TFrmCertific::EstadoClick(int tag)
{
    if (!m_dm || m_dm->Certific->isEmpty())
        return;
    data::Table &c = *m_dm->Certific;
    // A budget root with a state leaves the tree: roots keep theirs blank.
    if (c["NIVEL"].asInteger() == 0 && tag != 0) {
        data::prompt().error(QStringLiteral("El estado de revisión se aplica a capítulos y partidas, no al presupuesto"),
                             data::caption::Aviso);
        return;
    }
    // A row in the middle of an edit is left alone; its state can be changed once it is stored.
    if (c.editing())
        return;
    c.edit();
    c.fieldByName(QStringLiteral("ESTAT")).setAsString(tag == 0 ? QString() : QString::number(tag));
    c.post();
}

void TFrmCertific::FichaObraClick()
{
    if (!m_dm || EstructuraTree->topLevelItemCount() == 0)
        return;
    data::Table &f = *m_dm->FitObra;
    // A budget without a card of its own gets one based on the first card of the works.
    if (!f.locate(QStringLiteral("NUMERO"), {PresupSel})) {
        f.first();
        // A second table object holds the source row, because the shared one is about to be in
        // append and cannot stand on both.
        auto aux = std::make_unique<data::Table>(*m_dm->DBObra, QStringLiteral("FITPRE.DBF"), QStringLiteral("FitPreCopia"));
        aux->open();
        aux->first();
        f.append();
        if (!aux->isEmpty())
            core::CopyRecord(*aux, f, 2, false, false);
        // Set after the copy, which would otherwise leave the number and date of the source card.
        // The row is not posted here.
        f.fieldByName(QStringLiteral("NUMERO")).setAsString(PresupSel);
        f.fieldByName(QStringLiteral("DATAP")).setValue(QDate::currentDate());
    }
    AcCreaPantalla(0);
}

void TFrmCertific::CopiarPartidaClick()
{
    if (!m_dm)
        return;
    HourglassGuard hourglass;
    // The item the user selected: the tree's node when it has the focus, else the grid's row.
    data::Bookmark marca = 0;
    // Three sources in order: the tree's item when the grid lacks the focus, the grid's item, and
    // last the tree's item again for a focused grid that stands on no item.
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!PartidasCertGrid->hasFocus() && ImagenNodo(node) == 2)
        marca = RegistroNodo(node);
    else if (!m_dm->Certific->isEmpty() && (*m_dm->Certific)["NIVEL"].asInteger() == 9)
        marca = m_dm->Certific->bookmark();
    else if (ImagenNodo(node) == 2)
        marca = RegistroNodo(node);
    // No item found and a copy that fails end in the same message.
    if (!marca || !certifications::CopiaPartida(*m_dm, marca, certifications::CarpetaPortapapeles()))
        data::prompt().error(QStringLiteral("Seleccione la partida que desea copiar"), data::caption::Aviso);
}

// Reads the copied item, asks where it should go and hands it to PegaPartida, which works on the
// row Certific stands on. That row therefore has to be ready before the call: the selected one, or
// a new one from NuevoClick.
void TFrmCertific::PegarPartidaClick()
{
    if (!m_dm)
        return;
    QString error;
    const QVariantMap fila = certifications::LeePortapapeles(certifications::CarpetaPortapapeles(), error);
    if (!error.isEmpty()) {
        data::prompt().error(error == QLatin1String("(DNE)") ? QStringLiteral("No Se ha copiado ningún Registro. (DNE)")
                                                             : QStringLiteral("No Se ha copiado ningún Registro (FBU)"));
        return;
    }
    QTreeWidgetItem *node = NodoSeleccionado();
    // A root takes no items directly, and without a node there is no chapter to paste into.
    if (ImagenNodo(node) == 0 || !node) {
        data::prompt().error(QStringLiteral("Seleccione el capítulo donde desea pegar la partida"), data::caption::Aviso);
        return;
    }
    // Where the item goes and what it takes, as the user chooses in the paste dialog.
    TFrmPastePartidas dlg(*DMGeneral, this);
    dlg.MuestraOrigen(fila.value(QStringLiteral("CODIGO")).toString(), fila.value(QStringLiteral("DENOMPRE")).toString(),
                      fila.value(QStringLiteral("DESC1")).toString());
    // RespondePegar, when set, replaces the modal dialog and fills in the choices itself.
    const bool aceptado = RespondePegar ? RespondePegar(dlg) : dlg.exec() == QDialog::Accepted;
    if (!aceptado)
        return;
    data::Table &c = *m_dm->Certific;
    if (dlg.Tipo() == TFrmPastePartidas::SobreSeleccionada) {
        // Over the selected row: no new row; one of the budget's keeps the budget's figures.
        if (c.isEmpty() || c["NIVEL"].asInteger() != 9)
            return;
        // Only rows that exist in the certification alone may be overwritten.
        if (!c.fieldByName(QStringLiteral("EXTRA")).asBoolean()) {
            data::prompt().error(QStringLiteral("No se puede modificar una partida que existe en el Presupuesto."));
            return;
        }
    } else {
        // A new item of the chapter; its keys come from the new-row rule, whatever the place.
        NuevoClick(9);
    }
    if (!dlg.PresupChk->isChecked())
        return;   // the new row is left for the user to fill
    // The last argument is the opposite of the check box: checked passes false, unchecked true.
    certifications::PegaPartida(*m_dm, fila, !dlg.DescomChk->isChecked());
}

// Budget number and selection both come from the caption; its first four characters are the number
// even for a root shown as "0001 - Name". If the rule reports no change, the tree is left as it
// stands.
void TFrmCertific::ActBtnPnlClick()
{
    if (!m_dm)
        return;
    QTreeWidgetItem *node = NodoSeleccionado();
    const QString etiqueta = node ? node->text(0) : QString();
    const QString numpre = etiqueta.left(4);
    if (!certifications::ActualizaArbolPregunta(*m_dm, numpre))
        return;
    m_dm->Certific->refresh();
    RecargaYSelecciona(numpre, etiqueta);
}

// Works on a root only, as its button does. The caption is kept beforehand because the reload
// replaces the nodes.
void TFrmCertific::ReiniciarBtnClick()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!m_dm || ImagenNodo(node) != 0)
        return;
    const QString etiqueta = node->text(0), numpre = etiqueta.left(4);
    certifications::ReiniciaCertificacion(*m_dm, numpre);
    m_dm->Certific->refresh();
    RecargaYSelecciona(numpre, etiqueta);
}

void TFrmCertific::RecalcularClick()
{
    if (!m_dm)
        return;
    QTreeWidgetItem *node = NodoSeleccionado();
    const QString etiqueta = node ? node->text(0) : QString();
    // On a root, or with an empty grid, the number comes from the caption. Captions of chapters
    // and items do not start with it, so there the grid's row supplies the budget.
    const QString numpre = ImagenNodo(node) == 0 || m_dm->Certific->isEmpty()
                               ? etiqueta.left(4)
                               : (*m_dm->Certific)["NUMPRE"].asString().left(4);
    if (!certifications::RecalculaCertificacion(*m_dm, numpre))
        return;
    m_dm->Certific->refresh();
    RecargaYSelecciona(numpre, etiqueta);
}

// Acts on a budget's root only. menuArbol shows the entry when the budget has a row in TabCertAux.
void TFrmCertific::ActualizaTextosClick()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!m_dm || ImagenNodo(node) != 0)
        return;
    const QString etiqueta = node->text(0), numpre = etiqueta.left(4);
    if (!certifications::ActualizaTextos(*m_dm, numpre))
        return;
    m_dm->Certific->refresh();
    RecargaYSelecciona(numpre, etiqueta);
}

void TFrmCertific::CopiaExcelClick()
{
    if (!m_dm)
        return;
    HourglassGuard hourglass;
    data::Table &c = *m_dm->Certific;
    // The export walks the table; the guard returns the user to the row he was on.
    data::CursorGuard keep(c);
    // The workbook is named after the works; the export makes the name safe and unique.
    core::ExportToExcel(c, DenominacionObraDBLbl->text() + QStringLiteral(".xls"), true, true);
}

void TFrmCertific::SeleccionarColumnasClick()
{
    ElegirColumnasVisibles(PartidasCertGrid);
}

void TFrmCertific::RestaurarEsquemaClick()
{
    // The design columns, stored as the grid's layout in place of the user's.
    PartidasCertGrid->RestoreDesignLayout();
    // The design layout brings back the full set of columns, so the node is shown again to hide
    // those that do not apply to it.
    if (QTreeWidgetItem *n = NodoSeleccionado())
        MuestraNodo(n);
}

void TFrmCertific::TipoLineaClick(int tag)
{
    // A read-only grid also blocks the menu's change of type, which does not pass through the
    // grid's cells.
    if (!m_dm || DescompCertGrid->ReadOnly() || m_dm->DescompCert->isEmpty())
        return;
    data::Table &d = *m_dm->DescompCert;
    if (!d.editing())
        d.edit();
    d.fieldByName(QStringLiteral("TIPO")).setAsString(QString::number(tag));
    d.post();
}

// Starts the first decomposition line when the user enters the empty grid of an item with EXTRA.
// If nothing is typed, the page change handler drops the line again.
void TFrmCertific::DescompCertGridEnter()
{
    if (!m_dm || DescompCertGrid->ReadOnly() || !m_dm->Certific->active() || m_dm->Certific->isEmpty() ||
        m_dm->Certific->editing())
        return;
    data::Table &c = *m_dm->Certific;
    if (c["NIVEL"].asInteger() != 9 || !c.fieldByName(QStringLiteral("EXTRA")).asBoolean())
        return;
    // The second test covers a line already started: a new append would replace it.
    if (m_dm->DescompCert->isEmpty() && !m_dm->DescompCert->editing())
        m_dm->DescompCert->append();
}

void TFrmCertific::BuscaCodiMatEdtCustomDlg()
{
    // Lines are edited only on an item of the certification alone.
    if (!m_dm || DescompCertGrid->ReadOnly() || !m_dm->Certific->active() || m_dm->Certific->isEmpty())
        return;
    BuscaMaterialLinea(this, *m_dm->DescompCert, [this](const std::function<void()> &f) { ejecuta(f); });
}

// Tells whether the line's material was opened; without a bound module or the general one there is
// nothing to open.
bool TFrmCertific::AbreMaterialLinea()
{
    if (!m_dm || !DMGeneral)
        return false;
    return MuestraMaterialLinea(*DMGeneral->BravonettaGeneral, *m_dm->DescompCert,
                                [this](const std::function<void()> &f) { ejecuta(f); });
}

// Only watches the focus; the event still goes on to the base class so the grid handles it
// normally.
bool TFrmCertific::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == DescompCertGrid && e->type() == QEvent::FocusIn)
        ejecuta([this] { DescompCertGridEnter(); });
    return BudgetTreeWindow::eventFilter(watched, e);
}

// --- Menus, keys, closing ------------------------------------------------------------------------------

void TFrmCertific::menuArbol()
{
    // Combines two selections: the node's picture decides the entries about tree elements, the
    // grid's current row the copy and state entries.
    QTreeWidgetItem *node = NodoSeleccionado();
    const int i = ImagenNodo(node);
    const bool raiz = node && i == 0;
    ModificarNombre->setVisible(raiz);
    ModificarNombre->setEnabled(raiz);
    Borrar->setEnabled(node != nullptr);
    Notas->setVisible(raiz || i == 1 || i == 9);
    bool registros = false;
    if (raiz && m_dm) {
        // A separate cursor for the search, so the position of TabCert is not touched.
        data::Table &t = *m_dm->TabCertAux;
        if (!t.active())
            t.open();
        registros = t.locate(QStringLiteral("NUMPRE"), {node->text(0).left(4)});
    }
    ActualizaTextosAcc->setVisible(raiz && registros);
    const bool partida = m_dm && !m_dm->Certific->isEmpty() && (*m_dm->Certific)["NIVEL"].asInteger() == 9;
    CopiarPartida->setEnabled(i == 2 || partida);
    // Review states are for chapters and items; a root keeps its state blank.
    const QString estat = m_dm && !m_dm->Certific->isEmpty() ? (*m_dm->Certific)["ESTAT"].asString() : QString();
    const bool filaRaiz = m_dm && !m_dm->Certific->isEmpty() && (*m_dm->Certific)["NIVEL"].asInteger() == 0;
    // Blank and "0" both count as normal; EstadoClick writes blank.
    EstadoNormal->setChecked(estat.isEmpty() || estat == QLatin1String("0"));
    EstadoRevisar->setChecked(estat == QLatin1String("2"));
    EstadoRevisada->setChecked(estat == QLatin1String("3"));
    EstadoRevisar->setEnabled(!filaRaiz);
    EstadoRevisada->setEnabled(!filaRaiz);
}

void TFrmCertific::keyPressEvent(QKeyEvent *e)
{
    // F3 opens what belongs to the focused cell, F12 switches between tree and items, and F10
    // between items and description. Keys not used here go on to the base window.
    switch (e->key()) {
    case Qt::Key_F3: {
        const int col = PartidasCertGrid->currentIndex().column();
        data::Field *f = PartidasCertGrid->Model()->FieldAt(col);
        if (PartidasCertGrid->hasFocus() && f && f->fieldName() == QLatin1String("CANTCERT")) {
            ejecuta([this] { CantCertEdtCustomDlg(); });
            return;
        }
        if (PartidasCertGrid->hasFocus() && f && f->fieldName() == QLatin1String("CODIGO")) {
            ejecuta([this] { BuscaCodigoBase(); });
            return;
        }
        // The second test covers an open cell editor, a child widget of the grid that holds the
        // focus in its place.
        if (DescompCertGrid->hasFocus() || DescompCertGrid->isAncestorOf(focusWidget())) {
            BuscaCodiMatEdtCustomDlg();
            return;
        }
        break;
    }
    case Qt::Key_F12:
        if (EstructuraTree->hasFocus())
            PartidasCertGrid->setFocus();
        else
            EstructuraTree->setFocus();
        return;
    // With the focus in another widget the key is taken without effect.
    case Qt::Key_F10:
        if (PartidasCertGrid->hasFocus())
            DescPartidaEdt->setFocus();
        else if (DescPartidaEdt->hasFocus())
            PartidasCertGrid->setFocus();
        return;
    default:
        break;
    }
    BudgetTreeWindow::keyPressEvent(e);
}

void TFrmCertific::closeEvent(QCloseEvent *e)
{
    // The base class goes first because it can refuse the close; the window then stays bound and
    // working.
    BudgetTreeWindow::closeEvent(e);
    if (!e->isAccepted())
        return;
    // Layouts are saved while the grids still have their data sources, before desenlaza takes them
    // off.
    for (DBGrid *g : {PartidasCertGrid, DescompCertGrid})
        if (g->IniEnabled())
            g->SaveToIniFile();
    desenlaza();
    // The destructor calls desenlaza again; with no module set it does not touch tables that may
    // be gone by then.
    m_dm = nullptr;
    if (FrmCertific == this)
        FrmCertific = nullptr;
}

// --- Registration ------------------------------------------------------------------------------------

namespace certifications {

void RegistraVentanaCertificacion()
{
    // Registered under number 2, the same one WireMainWindow clears when the main window is
    // destroyed.
    RegistraVentanaArbol<TFrmCertific>(2);
}

} // namespace certifications

// Puts an item of the price base into the current one. The conditions are tested here because both
// the cell's button and F3 lead to this method.
void TFrmCertific::BuscaCodigoBase()
{
    // Only an item that exists in the certification alone takes a price base item.
    if (!m_dm || !DMGeneral || m_dm->Certific->isEmpty() || (*m_dm->Certific)["NIVEL"].asInteger() != 9 ||
        !m_dm->Certific->fieldByName(QStringLiteral("EXTRA")).asBoolean() || PartidasCertGrid->ReadOnly())
        return;
    // Holds no value when the search was closed without a choice; a chapter chosen in it is
    // ignored, since the row is an item.
    const std::optional<PartidaElegida> elegida = BuscarPartidaBase(*DMGeneral, false, this);
    if (!elegida || elegida->capitulo)
        return;
    HourglassGuard hourglass;
    certifications::TomaPartidaBase(*m_dm, *DMGeneral, elegida->marca);
    // Rereads the lines so the grid shows the decomposition as it is stored after the change.
    DescompCertGrid->DataSource()->refresh();
}
