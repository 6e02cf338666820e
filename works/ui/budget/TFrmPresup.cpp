/*
 * Runs the budget editing window of one works: a tree of budgets, chapters and items beside three
 * pages with the rows of the chosen node, their measurements and their decomposition. Enlaza ties
 * the widgets to the module's shared tables and loads the tree. A selection then goes through
 * MuestraNodo, which ranges Presup to what the node lists and sets the state and level that
 * columns, totals, rights and new rows depend on. Commands write through the module's tables and
 * afterwards reload the tree or show the node again. desenlaza undoes the binding on closing, on
 * destruction and before another module is bound.
 */
#include "works/ui/budget/TFrmPresup.h"
#include "works/ui/TFrmResumenPresup.h"

#include "core/ui/ReportMenus.h"

#include "core/PimbrelText.h"
#include "data/FormatFloat.h"
#include "core/ui/TInputBoxFrm.h"
#include "core/ui/TFrmVerNotas.h"
#include "data/Bulk.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "core/PimbrelData.h"
#include "core/ui/PimbrelPrint.h"
#include "widgets/WindowAccess.h"
#include "widgets/LookupDialog.h"
#include "data/MemTable.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "widgets/ColumnLayout.h"
#include "widgets/GridMarks.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "works/RamaPresupuesto.h"
#include "works/TCalcExpress.h"
#include "xbase/FilterText.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmGenerador.h"
#include "works/ui/TFrmRecalculaPresup.h"
#include "core/TDMGeneral.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QSettings>
#include <QTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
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

// Points at the window constructed last. Being a QPointer it turns null by itself when that window
// is destroyed, so a reader has to test it before use.
QPointer<TFrmPresup> FrmPresup;

namespace {
// The window's own settings, in the section "Presupuestos" of the program's settings store.
std::unique_ptr<QSettings> ajustesVentana()
{
    // The program title is the application half of the settings key, so two titles keep separate
    // layouts and splitter sizes. The title is looked up at each call: settings read before it is
    // known come from the fallback name's store. Each call returns a fresh object, which writes
    // its pending values when it is destroyed.
    const QString titulo = DMGeneral && !DMGeneral->TituloPrograma.isEmpty() ? DMGeneral->TituloPrograma
                                                                             : QStringLiteral("Bravonetta");
    auto s = std::make_unique<QSettings>(QStringLiteral("Bravonetta"), titulo);
    s->beginGroup(QStringLiteral("Presupuestos"));
    return s;
}

// The index order behind the window's ranges, whose values are matched to these fields from the
// left: {numpre, codigo, 9} means the rows of that budget whose MASTER is that code and whose
// NIVEL is 9. The index has to be chosen before setRange, or the same values would be compared
// with other fields.
const char kOrdenArbol[] = "NUMPRE;MASTER;NIVEL;ORDEN";
using works::BudgetTree;

// The picture number of a node doubles as its kind. Menus, column views and deletion test it
// instead of reading the row again, so a new picture for a budget or a chapter must also be known
// to the BudgetTree tests used here.
bool esPresupuesto(int imagen)
{
    return BudgetTree::IsBudgetImage(imagen);
}

bool esCapitulo(int imagen)
{
    return BudgetTree::IsChapterImage(imagen);
}

// The picture of a budget by its state and certifications.
int imagenPresupuesto(bool lock, const QString &estat, bool certificado)
{
    // The order of the tests is the priority. A certified budget gets 10 whatever its state, and
    // an unlocked one gets 0 whatever its ESTAT holds. ESTAT only refines a locked budget: lock
    // with "A" gives 8, "D" gives 13, "F" gives 15, and lock with any other text, "L" or empty
    // included, gives 7.
    if (certificado)
        return 10;
    if (!lock)
        return 0;
    if (estat == QLatin1String("A"))
        return 8;
    if (estat == QLatin1String("D"))
        return 13;
    if (estat == QLatin1String("F"))
        return 15;
    return 7;
}

} // namespace

// --- Construction ----------------------------------------------------------------------------

TFrmPresup::TFrmPresup(QWidget *parent) : BudgetTreeWindow(parent, "FrmPresup", "Confección de Presupuestos")
{
    // The order matters: the menus attach bars to the pages and grids made by construye, and
    // CargaAjustes sets combos and splitters that must already exist. No module is bound yet, so
    // the signals those combos send while the settings are restored find m_dm null and change
    // nothing.
    construye();
    construyeMenus();
    construyeLineas();
    construyeArrastre();
    CargaAjustes();
    FrmPresup = this;

    // The line rules reach the marked rows of the two line grids through these callbacks, without
    // knowing the widgets. Each selection callback returns a copy, so a rule can delete the rows
    // or clear the marks while it still walks its list. The callbacks capture this and are
    // therefore valid only as long as the window.
    m_lineas.seleccionMedicion = [this] {
        const QList<data::Bookmark> l = MedicionesGrid->Model()->SelectedList();
        return std::vector<data::Bookmark>(l.begin(), l.end());
    };
    m_lineas.limpiaSeleccionMedicion = [this] { MedicionesGrid->Model()->UnselectAll(); };
    m_lineas.seleccionDescompuesto = [this] {
        const QList<data::Bookmark> l = DescompuestoGrid->Model()->SelectedList();
        return std::vector<data::Bookmark>(l.begin(), l.end());
    };
    m_lineas.limpiaSeleccionDescompuesto = [this] { DescompuestoGrid->Model()->UnselectAll(); };
    // After a line is stored: the item's heading and footers with its new price.
    m_lineas.DescompuestoGridUpdateFooter = [this] { actualizaCabeceraPartida(); };
}

// The module keeps raw pointers to this window and to its m_lineas member, so they are withdrawn
// here as well, for a window destroyed without an accepted close.
TFrmPresup::~TFrmPresup()
{
    desenlaza();
}

// Can run more than once: after a close m_dm is already null, and the call from the destructor
// then only detaches the widgets again.
void TFrmPresup::desenlaza()
{
    // The module's pointers are cleared only if they still name this window, so that a window
    // bound to the same module later keeps its own registration. Presup belongs to the module and
    // is shared, so the range and filter left by the last node shown are removed; otherwise its
    // next user would see only those rows.
    if (m_dm) {
        if (m_dm->FrmPresup == this)
            m_dm->FrmPresup = nullptr;
        if (m_dm->LineasVentana == &m_lineas)
            m_dm->LineasVentana = nullptr;
        if (m_dm->Presup && m_dm->Presup->active()) {
            m_dm->Presup->cancelRange();
            m_dm->Presup->setFiltered(false);
        }
    }
    for (DBGrid *g : {PartidasGrid, MedicionesGrid, DescompuestoGrid})
        if (g)
            g->SetDataSource(nullptr);
    if (DescPartidaEdt)
        DescPartidaEdt->SetDataSource(nullptr);
}

// Creates widgets and connections without touching data. The handlers connected here can fire
// before Enlaza has run, so those that use the module test m_dm first or call a method that does.
void TFrmPresup::construye()
{
    // Under the tree: which budgets it shows.
    auto *ver = new QHBoxLayout;
    ver->addWidget(new QLabel(QStringLiteral("Ver "), PanelArbre));
    TipoPresupuestoCombo = new QComboBox(PanelArbre);
    TipoPresupuestoCombo->setObjectName(QStringLiteral("TipoPresupuestoCombo"));
    TipoPresupuestoCombo->addItems({QStringLiteral("<Todos>"), QStringLiteral("Presupuestos"), QStringLiteral("Bloqueados"),
                                    QStringLiteral("Anulados"), QStringLiteral("Administración")});
    ver->addWidget(TipoPresupuestoCombo, 1);
    PanelArbreLayout()->addLayout(ver);

    // The pages.
    PresupControl = new QTabWidget(Derecha());
    PresupControl->setObjectName(QStringLiteral("PresupControl"));

    const Pagina partidas = NuevaPagina("PartidasPage", "TituloSelecLbl", "PartidasGrid");
    PartidasPage = partidas.page;
    TituloSelecLbl = partidas.titulo;
    PartidasGrid = partidas.grid;
    TotalLblW = new QLabel(PartidasPage);
    TotalLblW->setObjectName(QStringLiteral("TotalLbl"));
    TotalLblW->setFont(TituloSelecLbl->font());
    TotalCostLblW = new QLabel(PartidasPage);
    TotalCostLblW->setObjectName(QStringLiteral("TotalCostLbl"));
    // The cost total has no visible label of its own here. ponTotales still writes it, and the
    // user reads the cost in the footer of the TOTPARTCOST column.
    TotalCostLblW->hide();
    TipoVistaCombo = new QComboBox(PartidasPage);
    TipoVistaCombo->setObjectName(QStringLiteral("TipoVistaCombo"));
    TipoVistaCombo->addItems({QStringLiteral("Precio Venta"), QStringLiteral("Precio Coste"), QStringLiteral("Completo")});
    partidas.cabecera->addWidget(TipoVistaCombo);
    partidas.cabecera->addWidget(TotalCostLblW);
    partidas.cabecera->addWidget(TotalLblW);

    // The measurement and decomposition pages: the item's heading over its lines.
    const Pagina mediciones = NuevaPagina("MedicionesPage", "Panel2", "MedicionesGrid");
    MedicionesPage = mediciones.page;
    Panel2Lbl = mediciones.titulo;
    MedicionesGrid = mediciones.grid;
    const Pagina descomposicion = NuevaPagina("DescomposicionPage", "Panel3", "DescompuestoGrid");
    DescomposicionPage = descomposicion.page;
    Panel3Lbl = descomposicion.titulo;
    DescompuestoGrid = descomposicion.grid;

    // The tab order is relied on by number elsewhere: 0 is the items page, 1 the measurements and
    // 2 the decomposition. Deletion, the visibility of the line pages and the double clicks use
    // these indexes, so a page inserted before them would redirect those commands.
    PresupControl->addTab(PartidasPage, QStringLiteral("&Partidas"));
    PresupControl->addTab(MedicionesPage, QStringLiteral("&Mediciones "));
    PresupControl->addTab(DescomposicionPage, QStringLiteral("&Descomposición"));

    auto *descPnl = new QWidget;
    descPnl->setObjectName(QStringLiteral("DescPartidaPnl"));
    auto *descLayout = new QVBoxLayout(descPnl);
    descLayout->setContentsMargins(0, 0, 0, 0);
    descLayout->addWidget(new QLabel(QStringLiteral("       Descripción de la Partida "), descPnl));
    DescPartidaEdt = new DBMemo(descPnl);
    DescPartidaEdt->setObjectName(QStringLiteral("DescPartidaEdt"));
    DescPartidaEdt->setMinimumHeight(30);
    descLayout->addWidget(DescPartidaEdt, 1);
    PaginasSobreTextos(PresupControl, descPnl, "SplitterDescripcion");

    // Each entry is a field name, a width and a title. Views, colours and stored layouts find
    // columns by the field name, and the title may say something else: PREMOB is shown as PRECIO
    // and PREMAT as COSTE. Changing a title is harmless to that logic, changing a field name is
    // not.
    PartidasGrid->SetDesignColumns(GridColumns({
        {"POSPART", 6, "POS"}, {"CODIGO", 15, "CODIGO"}, {"UD", 3, "UD"}, {"DENOMPRE", 43, "RESUMEN"},
        {"CANT", 10, "CANTIDAD"}, {"PREMOB", 10, "PRECIO"}, {"PREMAT", 10, "COSTE"}, {"MEDAUX", 10, "% M.AUX."},
        {"BENIND", 10, "% BEN.IND."}, {"TOTPREU", 10, "P.OFERTA"}, {"TOTPARTCOST", 15, "TOTAL COSTE"}, {"POROBRA", 8, "    %"},
        {"TOTAL", 15, "TOTAL"}}));
    MedicionesGrid->SetDesignColumns(GridColumns({
        {"POS", 3, "NUM"}, {"DESC", 40, "DESCRIPCION"}, {"CANT", 12, "UNIDADES"}, {"DIM1", 12, "LONGITUD"},
        {"DIM2", 12, "ANCHURA"}, {"DIM3", 12, "ALTURA"}, {"TOTLIN", 15, "TOTAL"}, {"TOTAGRUP", 15, "SUBTOTAL"},
        {"FORMULA", 80, "FORMULA"}}));
    DescompuestoGrid->SetDesignColumns(GridColumns({
        {"POS", 3, "NUM"}, {"CODIGO", 18, "CODIGO"}, {"UD", 3, "UD"}, {"INDEXTIPO", 3, "TIP"},
        {"DESCLINEA", 34, "DESCRIPCION"}, {"FORMULA", 10, "FORMULA"}, {"FACTOR", 10, "FACTOR"}, {"CANT", 10, "CANT"},
        {"PRECIO", 15, "PRECIO"}, {"PCOST", 15, "COSTE"}, {"TOTLIN", 15, "TOTAL PVP"}, {"TOTLINCOST", 15, "TOTAL COSTE"},
        {"CODPROV", 8, "C.PROV"}, {"NOMPROVEEDOR", 40, "PROVEEDOR"}}));

    // Each grid keeps the user's columns; the items grid stores them as soon as one moves.
    PartidasGrid->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Partidas"));
    MedicionesGrid->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Mediciones"));
    DescompuestoGrid->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Descompuesto"));
    PartidasGrid->ColumnMoved = [this] { PartidasGrid->SaveToIniFile(); };
    // Rows are marked by a click on the grid's indicator column, for deleting several at once.
    for (DBGrid *g : {PartidasGrid, MedicionesGrid, DescompuestoGrid}) {
        g->SetMultiSelect(true);
        // The corner button marks every row, or clears the marks when some rows are marked.
        grid_marks::CornerTogglesMarks(g);
    }
    PartidasGrid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) { ColoresPartidas(f, s); };
    // Runs when a cell editor is left. Only the two percentage columns have a follow-up, and the
    // name is passed in capitals because PorcentajeCapitulo compares it exactly with "BENIND". An
    // AbortError ends the action silently and other errors are shown; neither may escape into Qt's
    // event handling, which does not support exceptions passing through it.
    PartidasGrid->CellEditorExit = [this](const QString &field) {
        if (field.compare(QLatin1String("BENIND"), Qt::CaseInsensitive) == 0 ||
            field.compare(QLatin1String("MEDAUX"), Qt::CaseInsensitive) == 0) {
            try {
                PorcentajeCapitulo(field.toUpper());
            } catch (const data::AbortError &) {
            } catch (const std::exception &e) {
                data::prompt().error(QString::fromUtf8(e.what()));
            }
        }
    };

    connect(EstructuraTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The menu is shared by the tree and the items grid, so its entries are set for the place
        // clicked before it is shown. True means the node rules, false the rules for the grid's
        // current row.
        treeMenuPopup(true);
        TreeMenu->popup(EstructuraTree->viewport()->mapToGlobal(p));
    });
    // The items grid shares the tree's menu, with the entries of its rows.
    PartidasGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PartidasGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        treeMenuPopup(false);
        TreeMenu->popup(PartidasGrid->viewport()->mapToGlobal(p));
    });
    connect(ActBtnPnl, &QPushButton::clicked, this, [this] { RunDataAction([this] { ActBtnPnlClick(); }); });
    // Changing the view of budgets rebuilds the whole tree and goes to its first node. The test of
    // m_dm keeps the restoring of the saved choice, which happens before binding, from starting a
    // reload.
    connect(TipoPresupuestoCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (m_dm)
            RunDataAction([this] { ActBtnPnlClick(); });
    });
    connect(TipoVistaCombo, &QComboBox::currentIndexChanged, this, [this] { RunDataAction([this] { TipoVistaComboChange(); }); });
    // Leaving the items page keeps the row being typed: the lines of the other pages hang from
    // its stored key. A row that cannot be kept brings the items page back.
    connect(PresupControl, &QTabWidget::currentChanged, this, [this](int pagina) {
        // The previous page is replaced before the row is checked because returning to the items
        // page fires this same signal again. Example: going from 0 to 1 with a row that cannot be
        // stored sets m_paginaAnterior to 1, the check fails, it goes back to 0, and the nested
        // call sees 0 to 0 and skips the check. Without that reset the nested call would take page
        // 1 as the one being left.
        const int antes = m_paginaAnterior;
        m_paginaAnterior = pagina;
        if (antes == 0 && pagina != 0 && m_dm && m_dm->Presup->active() && m_dm->Presup->editing() &&
            !RunDataAction([this] { m_dm->Presup->checkBrowseMode(); })) {
            m_paginaAnterior = 0;
            PresupControl->setCurrentIndex(0);
            return;
        }
        // The item's heading on the lines pages, as it now stands.
        actualizaCabeceraPartida();
    });
    connect(PartidasGrid->Model(), &DatasetModel::currentRowChanged, this, [this] { actualizaCabeceraPartida(); });
    // The formula cell of a decomposition line opens the formula editor.
    connect(DescompuestoGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The column is identified by its field and not by its position, since the user can move
        // or remove columns. The return after the formula case keeps the same double click from
        // also opening the material's card.
        data::Field *f = DescompuestoGrid->Model()->FieldAt(index.column());
        if (f && f->fieldName() == QLatin1String("FORMULA")) {
            try {
                EditaFormulaLinea();
            } catch (const std::exception &e) {
                data::prompt().error(QString::fromUtf8(e.what()));
            }
            return;
        }
        // Elsewhere on a line of a material: its card.
        AbreMaterialLinea();
    });
    DescompuestoGrid->SetEditorButton(QStringLiteral("CODIGO"), [this] { BuscaCodiMatEdtCustomDlg(); });
    // A double click on a chapter row of the items grid shows its node.
    connect(PartidasGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        data::Field *f = PartidasGrid->Model()->FieldAt(index.column());
        // While a row is being typed the double click is left to the cell, because jumping to
        // another page or node would force the row to be stored. With an empty grid there is no
        // row to read the level from.
        if (!m_dm || !f || m_dm->Presup->isEmpty() || m_dm->Presup->editing())
            return;
        // A quantity leads to the measurement page and a price or cost to the decomposition page,
        // the places where those figures are built from lines. Any other column reacts only on
        // rows with NIVEL below 9, which are chapters with a node to show.
        if (f->fieldName() == QLatin1String("CANT")) {
            PresupControl->setCurrentIndex(1);
        } else if (f->fieldName() == QLatin1String("PREMOB") || f->fieldName() == QLatin1String("PREMAT")) {
            PresupControl->setCurrentIndex(2);
        } else if (m_dm->Presup->fieldByName(QStringLiteral("NIVEL")).asInteger() < 9) {
            if (QTreeWidgetItem *n = NodoDeRegistro(m_dm->Presup->recNo()))
                SeleccionaYMuestra(n);
        }
    });
}

// Actions created with an Operacion carry the right that the command needs; the others, such as
// refreshing the tree, searching or exporting, name none. treeMenuPopup later decides which
// entries show, and AplicaPermisos which of the creating ones are enabled.
void TFrmPresup::construyeMenus()
{
    TreeMenu = new QMenu(this);
    TreeMenu->setObjectName(QStringLiteral("TreeMenu"));
    Anular1 = Accion("Anular1", "Anular...", "process-stop", QStyle::SP_DialogCancelButton, [this] { Anular1Click(); }, data::Operacion::Bloquear);
    Bloquear1 = Accion("Bloquear1", "Bloquear...", "changes-prevent", QStyle::SP_MessageBoxWarning, [this] { Bloquear1Click(); }, data::Operacion::Bloquear);
    Recalcular1 = Accion("Recalcular1", "Recalcular Presupuesto...", "view-refresh", QStyle::SP_BrowserReload,
                          [this] { Recalcular1Click(); }, data::Operacion::Modificar);
    NuevoPresupuesto1 = Accion("NuevoPresupuesto1", "Nuevo Presupuesto...", "document-new", QStyle::SP_FileIcon,
                                [this] { NuevoPresupuesto1Click(0); }, data::Operacion::Anadir);
    NuevoCapitulo1 = Accion("NuevoCapitulo1", "Nuevo Capítulo...", "folder-new", QStyle::SP_FileDialogNewFolder,
                             [this] { NuevoPresupuesto1Click(1); }, data::Operacion::Anadir);
    NuevaPartida1 = Accion("NuevaPartida1", "Nueva Partida...", "list-add", QStyle::SP_FileDialogDetailedView,
                            [this] { NuevoPresupuesto1Click(9); }, data::Operacion::Anadir);
    ModificarNombre = Accion("ModificarNombre", "Modificar Denominación...", "edit-rename", QStyle::SP_FileDialogInfoView,
                              [this] { ModificarNombreClick(); }, data::Operacion::Modificar);
    Borrar1 = Accion("Borrar1", "Borrar...", "edit-delete", QStyle::SP_TrashIcon, [this] { LocBorrarBtnClick(); }, data::Operacion::Borrar);
    Borrar1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    AccionBorrar = Borrar1;
    InsertarMenu = Accion("InsertarMenu", "Insertar", "insert-object", QStyle::SP_ArrowRight, [this] { InsertarMenuClick(); }, data::Operacion::Anadir);
    InsertarMenu->setShortcut(QKeySequence(Qt::Key_Insert));
    ActualizarArbol1 = Accion("ActualizarArbol1", "Actualizar Arbol", "view-refresh", QStyle::SP_BrowserReload,
                               [this] { ActBtnPnlClick(); });

    TreeMenu->addAction(Anular1);
    TreeMenu->addAction(Bloquear1);
    TreeMenu->addAction(Recalcular1);
    TreeMenu->addSeparator();
    TreeMenu->addAction(NuevoPresupuesto1);
    TreeMenu->addAction(NuevoCapitulo1);
    TreeMenu->addAction(NuevaPartida1);
    TreeMenu->addAction(ModificarNombre);
    Notas1 = Accion("Notas1", "Notas...", "accessories-text-editor", QStyle::SP_FileDialogInfoView, [this] { Notas1Click(); }, data::Operacion::Modificar);
    TreeMenu->addAction(Notas1);
    Estado1 = TreeMenu->addMenu(QStringLiteral("Estado"));
    Estado1->setObjectName(QStringLiteral("Estado1"));
    {
        const char *textos[] = {"&Normal...", "&Revisar Precio...", "Revisar Medición..."};
        // The position in textos is the value itself: Normal1Click writes the tag to ESTAT as "0",
        // "1" or "2", and ColoresPartidas paints "1" and "2". Reordering the texts would change
        // the meaning of marks already stored.
        for (int tag = 0; tag < 3; ++tag) {
            QAction *a = Estado1->addAction(QString::fromUtf8(textos[tag]));
            a->setCheckable(true);
            a->setData(tag);
            connect(a, &QAction::triggered, this, [this, tag] {
                // These entries are plain menu actions, not made by Accion, so the right is asked
                // for again here when one is triggered, besides the guard placed on the submenu.
                if (!ExigePermiso(data::Operacion::Modificar))
                    return;
                try {
                    Normal1Click(tag);
                } catch (const data::AbortError &) {
                } catch (const std::exception &e) {
                    data::prompt().error(QString::fromUtf8(e.what()));
                }
            });
        }
        widgets::GuardAction(Estado1->menuAction(), this, data::Operacion::Modificar);
        // The entry of the current row's mark is the checked one.
        connect(Estado1, &QMenu::aboutToShow, this, [this] {
            QString estat;
            if (m_dm && m_dm->Presup->active() && !m_dm->Presup->isEmpty())
                estat = (*m_dm->Presup)["ESTAT"].asString().trimmed();
            // An empty ESTAT, "0" or any other text counts as Normal. The checks are worked out
            // again from the row at each opening, which also corrects the check that Qt itself
            // toggles when a click was refused or failed.
            const int actual = estat == QLatin1String("1") ? 1 : estat == QLatin1String("2") ? 2 : 0;
            for (QAction *a : Estado1->actions())
                a->setChecked(a->data().toInt() == actual);
        });
    }
    ConvertiraCaptulo1 = Accion("ConvertiraCaptulo1", "&Convertir en Capítulo...", "go-up", QStyle::SP_ArrowUp,
                                 [this] { ConvertiraCaptulo1Click(ConvertiraCaptulo1->data().toInt()); }, data::Operacion::Convertir);
    // The action's data holds the direction: 1 turns an item into a chapter, 0 a chapter into an
    // item. The handler reads it when triggered, and treeMenuPopup rewrites it before each
    // showing, so one entry serves both conversions.
    ConvertiraCaptulo1->setData(1);
    TreeMenu->addAction(ConvertiraCaptulo1);
    ConvertiraAdministracin1 = Accion("ConvertiraAdministracin1", "&Convertir a Administración...", "emblem-system",
                                       QStyle::SP_ComputerIcon, [this] { ConvertiraAdministracin1Click(); }, data::Operacion::Convertir);
    TreeMenu->addAction(ConvertiraAdministracin1);
    FichadelaObra1 = Accion("FichadelaObra1", "Ficha de la Obra...", "document-properties", QStyle::SP_FileDialogDetailedView,
                             [this] { AbreFichaObra(); });
    TreeMenu->addAction(FichadelaObra1);
    TreeMenu->addSeparator();
    TreeMenu->addAction(Borrar1);
    TreeMenu->addAction(InsertarMenu);
    SeleccionarColumnasVisibles1 = Accion("SeleccionarColumnasVisibles1", "Seleccionar Columnas Visibles...",
                                           "view-list-details", QStyle::SP_FileDialogListView,
                                           [this] { SeleccionarColumnasVisibles1Click(); });
    TreeMenu->addAction(SeleccionarColumnasVisibles1);
    RestaurarEsquema2 = Accion("RestaurarEsquema2", "Restaurar Esquema...", "view-restore", QStyle::SP_BrowserReload,
                                [this] { RestaurarEsquema2Click(); });
    TreeMenu->addAction(RestaurarEsquema2);
    MediosAuxiliares1 = Accion("MediosAuxiliaresalcaptulo1", "Medios Auxiliares del capítulo...", "accessories-calculator",
                                QStyle::SP_FileDialogContentsView, [this] { MediosAuxiliaresalcaptulo1Click(); });
    TreeMenu->addAction(MediosAuxiliares1);
    BuscaPtoBtn = Accion("BuscaPtoBtn", "Búsqueda de Proyecto", "edit-find", QStyle::SP_FileDialogContentsView,
                          [this] { BuscaPtoBtnClick(); });
    CopyCap = Accion("CopyCap", "Exportación de la pestaña activa a MS Excel", "x-office-spreadsheet",
                      QStyle::SP_DialogSaveButton, [this] { ExportPtoBtnClick(); });
    ExportaMedExcel = Accion("ExportaMedExcel", "Exportar las mediciones a MS Excel", "x-office-spreadsheet",
                              QStyle::SP_DialogSaveButton, [this] { ExportaMedExcelClick(); });
    ExportaDescompExcel = Accion("ExportaDescompExcel", "Exportar la descomposición a MS Excel", "x-office-spreadsheet",
                                  QStyle::SP_DialogSaveButton, [this] { ExportaDescompExcelClick(); });
    CambiarCodigo1 = Accion("CambiarCodigo1", "Cambiar Código de Capítulo...", "edit-rename", QStyle::SP_FileDialogInfoView,
                             [this] { CambiarCodigoCapituloClick(); }, data::Operacion::Renumerar);
    AsignarNumero1 = Accion("AsignarNumero1", "Asignar Número...", "format-list-numbered", QStyle::SP_FileDialogListView,
                             [this] { AsignarNumeroClick(); }, data::Operacion::Renumerar);
    Herramientas = TreeMenu->addMenu(QStringLiteral("Herramientas"));
    Herramientas->setObjectName(QStringLiteral("Herramientas"));
    Herramientas->addAction(CambiarCodigo1);
    Herramientas->addAction(AsignarNumero1);
    construyeMenuBasePrecios();
    BorrarDescompuestosBtn = Accion("BorrarDescompuestosBtn", "Elimina los descompuestos de todos las partidas del elemento superior seleccionado.",
                                     "edit-clear", QStyle::SP_DialogResetButton, [this] { BorrarDescompuestosBtnClick(); }, data::Operacion::Borrar);
    ResumenBtn = Accion("ResumenBtn", "Ver Resumen de Obra", "x-office-spreadsheet", QStyle::SP_FileDialogInfoView, [this] {
        if (m_dm && !NumPresup.isEmpty())
            MuestraResumenPresup(*m_dm, NumPresup, TotalLblW->text(), this);
    });
    ReorganizarMed = Accion("ReorganizarMed", "Reorganizar las mediciones...", "view-sort-ascending",
                             QStyle::SP_ArrowDown, [this] { ReorganizarMedClick(); }, data::Operacion::Modificar);
    MedNavegador = barraLineas(MedicionesPage, MedicionesGrid);
    DescNavegador = barraLineas(DescomposicionPage, DescompuestoGrid);

    NuevoBtnMenu = new QMenu(this);
    NuevoBtnMenu->setObjectName(QStringLiteral("NuevoBtnMenu"));
    // These entries trigger the existing actions instead of calling the command directly. A
    // disabled QAction ignores trigger, so the New button obeys the same restrictions as the tree
    // menu when the budget is closed.
    NuevoBtnMenu->addAction(QStringLiteral("&Nuevo Presupuesto..."), this, [this] { NuevoPresupuesto1->trigger(); });
    NuevoBtnMenu->addAction(QStringLiteral("&Nuevo Capítulo..."), this, [this] { NuevoCapitulo1->trigger(); });
    NuevoBtnMenu->addAction(QStringLiteral("&Nueva Partida..."), this, [this] { NuevaPartida1->trigger(); });
    // The main window's New and Delete buttons are this window's while it is active.
    SetNewMenu(NuevoBtnMenu);
    DeleteHandler = [this] { LocBorrarBtnClick(); };

    // The window's own tool bar: the commands a user reaches most.
    ToolBar2->addAction(NuevoPresupuesto1);
    ToolBar2->addAction(NuevoCapitulo1);
    ToolBar2->addAction(NuevaPartida1);
    ToolBar2->addAction(Borrar1);
    ToolBar2->addSeparator();
    ToolBar2->addAction(Bloquear1);
    ToolBar2->addAction(Anular1);
    ToolBar2->addAction(Recalcular1);
    ToolBar2->addAction(ActualizarArbol1);
    ToolBar2->addAction(BorrarDescompuestosBtn);
    ToolBar2->addSeparator();
    ToolBar2->addAction(BuscaPtoBtn);
    ToolBar2->addAction(CopyCap);
    ToolBar2->addAction(ResumenBtn);
    for (QAction *a : ToolBar2->actions())
        if (!a->isSeparator())
            a->setToolTip(a->text().remove(QLatin1Char('&')));
    construyeMenuPortapapeles();
}

// --- Binding ---------------------------------------------------------------------------------

void TFrmPresup::Enlaza(TDMObra *dm)
{
    // Binding the module already bound does nothing, which keeps the node the user is on. A null
    // module only unbinds the window.
    if (m_dm == dm && dm)
        return;
    // Has to come before m_dm is replaced: desenlaza works on the old module, whose pointers to
    // this window and whose range and filter would otherwise stay behind.
    desenlaza();
    m_dm = dm;
    if (!dm)
        return;
    dm->FrmPresup = this;
    dm->LineasVentana = &m_lineas;
    setWindowTitle(QStringLiteral("Presupuestos [") + dm->objectName() + QLatin1Char(']'));
    // The argument of Decimales selects the kind of figure: 1 for quantities, 2 for prices, 3 for
    // totals. FormatoDecimales is used with the same numbers for prices and totals, so rounding
    // and display follow the same setting.
    dm->DecPrecio = dm->Decimales(2);
    dm->DecCantidad = dm->Decimales(1);
    dm->DecTotal = dm->Decimales(3);
    // Prices and totals with the works' decimals and thousands.
    FormatoCampos(*dm->Presup, {"PREMOB", "PREMAT", "PREOFI", "TOTPREU"}, dm->FormatoDecimales(2));
    FormatoCampos(*dm->Presup, {"TOTAL", "TOTCAP", "TOTPARTCOST"}, dm->FormatoDecimales(3));
    FormatoCampos(*dm->Presup, {"POROBRA"}, QStringLiteral("##0.00"));
    FormatoCampos(*dm->Descompuesto, {"PRECIO", "PCOST"}, dm->FormatoDecimales(2));
    FormatoCampos(*dm->Descompuesto, {"TOTLIN", "TOTLINCOST"}, dm->FormatoDecimales(3));

    if (dm->FitObra->active() && !dm->FitObra->isEmpty()) {
        NumeroObraDbLbl->setText(dm->FitObra->fieldByName(QStringLiteral("NUMP")).asString());
        DenominacionObraDBLbl->setText(dm->FitObra->fieldByName(QStringLiteral("DENOM")).asString());
    }
    // Each grid gets its dataset before its columns, because columnasDe asks the grid for its
    // source and leaves out fields that the source does not have.
    PartidasGrid->SetDataSource(dm->Presup);
    PartidasGrid->SetColumns(ExistingColumns(PartidasGrid->DesignColumns(), dm->Presup));
    MedicionesGrid->SetDataSource(dm->Medicion);
    MedicionesGrid->SetColumns(columnasDe(MedicionesGrid));
    DescompuestoGrid->SetDataSource(dm->Descompuesto);
    DescompuestoGrid->SetColumns(columnasDe(DescompuestoGrid));
    DescPartidaEdt->SetDataSource(dm->Presup);
    DescPartidaEdt->SetDataField(QStringLiteral("DESC1"));
    SetDataSource(dm->Presup);
    AddEditDataset(dm->Presup);
    AddEditDataset(dm->Medicion);
    AddEditDataset(dm->Descompuesto);

    // The tables and grids must be bound by now, since showing the first node ranges Presup and
    // sets columns and totals. A works without budgets has no first node; topLevelItem then gives
    // null, and MuestraNodo has a branch for an empty tree.
    CargarArbol();
    anchoArbol();
    SeleccionaYMuestra(EstructuraTree->topLevelItem(0));
}

// Called on binding and again on each showing, since either can come first. The work is done by
// the first call that finds the window visible and the tree filled; the others leave without
// marking it done, so a later one can still do it.
void TFrmPresup::anchoArbol()
{
    // Once per window, and never over a width the user gave the tree.
    if (m_anchoArbolHecho || ajustesVentana()->value(QStringLiteral("PanelArbre.Width"), 0).toInt() > 0)
        return;
    // Measured once the window is laid out in the work area: its width decides the room.
    QTimer::singleShot(0, this, [this] {
        auto *arbol = findChild<QSplitter *>(QStringLiteral("SplitterArbol"));
        const QList<int> sizes = arbol ? arbol->sizes() : QList<int>();
        // Tested again inside the timer because several calls may be waiting, and because the
        // window may have been hidden or the tree emptied in the meantime.
        if (m_anchoArbolHecho || !isVisible() || sizes.size() < 2 || EstructuraTree->topLevelItemCount() == 0)
            return;
        m_anchoArbolHecho = true;
        // As wide as the codes and names of its nodes need, up to two fifths of the window:
        // the grids beside it keep the room for their figures. The rest shows whole on hover.
        const int total = sizes.value(0) + sizes.value(1);
        // Example: with panes of 300 and 900 the limit is 1200 * 2 / 5 = 480. Texts needing 400
        // give 400 and 800; texts needing 700 are held to 480 and 720; texts needing 250 leave the
        // panes alone, since the tree is only ever widened here.
        const int ancho = std::min(EstructuraTree->WidthForWholeTexts(), total * 2 / 5);
        if (ancho > sizes.value(0))
            arbol->setSizes({ancho, total - ancho});
    });
}

// --- Tree --------------------------------------------------------------------------------------

bool TFrmPresup::presupuestoCertificado(const QString &numPre)
{
    if (!m_dm)
        return false;
    data::Table &t = *m_dm->TabCertAux;
    // The table is opened on first need. Any range or filter left on it is removed before
    // searching, as it could hide the certification looked for, and the guard covers the changes
    // made to the cursor.
    if (!t.active())
        t.open();
    data::CursorGuard keep(t);
    t.cancelRange();
    t.setFiltered(false);
    t.setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
    // Only the first field of the NUMPRE;NUMCERT index is given, so any certification of the
    // budget is a match, whatever its number.
    return t.findKey({numPre});
}

bool TFrmPresup::bloqueaCertificados() const
{
    // Without a settings table, a row in it or the field, the answer is false: certified budgets
    // are then not closed on that account.
    data::Dataset *config = m_dm ? m_dm->Enlaces().configuracion : nullptr;
    if (!config || !config->active() || config->isEmpty())
        return false;
    data::Field *f = config->findField(QStringLiteral("BLPRECERT"));
    return f && f->asBoolean();
}

// Finds the budget's own row, the one with NIVEL 0. On success the cursor stays on it, and callers
// read or edit it right there. The method changes the index, range and filter of the table it is
// given, so a caller that needs the old position wraps the call in a CursorGuard.
bool TFrmPresup::localizaRaiz(data::Table &aux, const QString &numPre)
{
    aux.cancelRange();
    aux.setFiltered(false);
    aux.setIndexFieldNames(QLatin1String(kOrdenArbol));
    return aux.locate(QStringLiteral("NUMPRE;NIVEL"), {numPre, 0});
}

// An empty result means the budget is open; AplicaPermisos and the commands treat other texts as
// closed. Example: ESTAT empty with LOCK set gives "L", and ESTAT "A" gives "A". A certified
// budget gives "L" over either of them when the configuration says that certified budgets are
// locked.
QString TFrmPresup::estadoDeRaiz(const QString &numPre)
{
    if (!m_dm || numPre.isEmpty())
        return {};
    data::Table &aux = *m_dm->PresupAux;
    data::CursorGuard keep(aux);
    QString estado;
    if (localizaRaiz(aux, numPre)) {
        estado = aux["ESTAT"].asString().trimmed();
        if (estado.isEmpty() && aux.fieldByName(QStringLiteral("LOCK")).asBoolean())
            estado = QStringLiteral("L");
    }
    if (presupuestoCertificado(numPre) && bloqueaCertificados())
        estado = QStringLiteral("L");
    return estado;
}

void TFrmPresup::LeeArbol()
{
    if (!m_dm)
        return;
    data::Table &presup = *m_dm->Presup;
    // A row being typed is kept with the rules in full before the bulk mark stands them aside.
    if (presup.editing())
        presup.post();
    // While the tag is 2, MuestraNodo returns at once. Selection changes caused by clearing and
    // refilling the tree therefore do not range the very table that is being read.
    data::TagGuard<data::Dataset> bulk(presup, 2);

    // The certified numbers are gathered in one pass over the certifications, so each budget's
    // picture needs only a lookup in the set and not a search in the table. Values are trimmed
    // because character fields can carry padding.
    std::set<QString> certificados;
    {
        data::Table &tab = *m_dm->TabCertAux;
        if (!tab.active())
            tab.open();
        data::RowAccess rows(tab);
        const int i = rows.index("NUMPRE");
        for (uint32_t r = 1, n = rows.count(); r <= n; ++r)
            if (rows.read(r))
                certificados.insert(rows.text(i).trimmed());
    }
    const int vista = TipoPresupuestoCombo->currentIndex();
    BudgetTree::Rules &reglas = EstructuraTree->TreeRules;
    reglas.readsLock = true;
    // The cases follow the order of the entries in TipoPresupuestoCombo: 1 open, 2 locked, 3
    // annulled, 4 by administration, invoiced or not. Index 0, or no choice, shows everything.
    // vista is captured by value, so this rule may stay in the tree after the method ends.
    reglas.showsBudget = [vista](const works::BudgetTreeRow &f) {
        switch (vista) {
        case 1:
            return f.estat.isEmpty();
        case 2:
            return f.estat == QLatin1String("L");
        case 3:
            return f.estat == QLatin1String("A");
        case 4:
            return f.estat == QLatin1String("D") || f.estat == QLatin1String("F");
        default:
            return true;
        }
    };
    reglas.budgetImage = [&certificados](const works::BudgetTreeRow &f) {
        return imagenPresupuesto(f.lock, f.estat, certificados.count(f.numpre) > 0);
    };
    // budgetImage refers to the local set certificados, so it must not outlive this call. The
    // guard's destructor removes it on leaving, also when Load throws.
    struct Olvida {
        BudgetTree::Rules &r;
        ~Olvida() { r.budgetImage = nullptr; }
    } olvida{reglas};
    EstructuraTree->Load(presup, m_dm->Notas);

    // The state of the last budget shown, as the rebuild leaves it.
    QTreeWidgetItem *ultimo = nullptr;
    for (int i = 0; i < EstructuraTree->topLevelItemCount(); ++i)
        if (esPresupuesto(ImagenNodo(EstructuraTree->topLevelItem(i))))
            ultimo = EstructuraTree->topLevelItem(i);
    if (!ultimo)
        return;
    // The state is derived from the picture, so an invoiced budget counts as "D" here. The value
    // is provisional: as soon as a node is shown, MuestraNodo replaces it with the state read from
    // that node's root.
    switch (ImagenNodo(ultimo)) {
    case BudgetTree::Locked:
        EstadoPresup = QStringLiteral("L");
        break;
    case BudgetTree::Annulled:
        EstadoPresup = QStringLiteral("A");
        break;
    case BudgetTree::Administration:
    case BudgetTree::AdministrationInvoiced:
        EstadoPresup = QStringLiteral("D");
        break;
    default:
        // The first four characters of a budget node's text are its number, which is enough to
        // look it up among the certified ones.
        EstadoPresup = certificados.count(ultimo->text(0).left(4)) && bloqueaCertificados() ? QStringLiteral("L") : QString();
    }
}

// Goes back to the first node, whatever was selected before. Commands that should stay on a budget
// use RecargaYSelecciona.
void TFrmPresup::ActBtnPnlClick()
{
    HourglassGuard hourglass;
    CargarArbol();
    SeleccionaYMuestra(EstructuraTree->topLevelItem(0));
}

void TFrmPresup::RecargaYSelecciona(const QString &numPre)
{
    CargarArbol();
    // The budget may be gone or left out by the chosen view, so the first node takes its place.
    QTreeWidgetItem *n = NodoPresupuesto(numPre);
    if (!n)
        n = EstructuraTree->topLevelItem(0);
    SeleccionaYMuestra(n);
}

void TFrmPresup::EstructuraTreeChange()
{
    MuestraNodo(NodoSeleccionado());
}

// Reads the node's row through PointerPresup and uses it to range Presup, the table behind the
// items grid: a budget lists its first-level chapters, a chapter what hangs directly from it, and
// an item its sisters. Along the way it sets EstadoPresup, NumPresup, NivelNuevo and the module's
// copies, which the commands for new rows read later.
void TFrmPresup::MuestraNodo(QTreeWidgetItem *node)
{
    if (!m_dm)
        return;
    data::Table &presup = *m_dm->Presup;
    // Tag 2 marks a bulk operation on Presup, such as loading the tree or appending a row. Ranging
    // the table in the middle of it would take the rows from under that operation.
    if (presup.tag() == 2)
        return;
    // Rows marked among one node's children mean nothing among another's.
    PartidasGrid->Model()->UnselectAll();
    if (!node) {
        if (EstructuraTree->topLevelItemCount() == 0) {
            // Nothing to show: no rows under no node.
            presup.setIndexFieldNames(QLatin1String(kOrdenArbol));
            // A range on a number that no budget is expected to have leaves the grid empty while
            // the table stays open. If the tree does have nodes and none is selected, the rows on
            // show are left as they are.
            presup.setRange({QStringLiteral("~~~~")});
            TituloSelecLbl->clear();
            ponTotales(QString(), QString());
        }
        AplicaPermisos();
        MedicionesPage->setEnabled(EstructuraTree->topLevelItemCount() > 0);
        DescomposicionPage->setEnabled(EstructuraTree->topLevelItemCount() > 0);
        return;
    }
    HourglassGuard hourglass;
    m_treeTag = 1;
    // Puts the tag back to 0 on leaving by any way, an exception from the ranges below included.
    struct Restore {
        TFrmPresup *w;
        ~Restore() { w->m_treeTag = 0; }
    } restore{this};

    data::Table &ptr = *m_dm->PointerPresup;
    try {
        // The row being typed is stored before the range changes, as it belongs to the node being
        // left. PointerPresup is a second cursor on the same rows, so reading the node's key with
        // it does not move the grid.
        presup.setFiltered(false);
        if (presup.editing())
            presup.post();
        ptr.cancelRange();
        ptr.setFiltered(false);
        ptr.gotoBookmark(RegistroNodo(node));
    } catch (const data::AbortError &) {
    } catch (const std::exception &) {
        // Left where it is: the node is shown with the datasets as they are.
    }
    const int nivel = ptr.fieldByName(QStringLiteral("NIVEL")).asInteger();
    const QString numpre = ptr["NUMPRE"].asString();
    const QString codigo = ptr["CODIGO"].asString();
    const QString master = ptr["MASTER"].asString();
    const QString cap = ptr["CAP"].asString();
    const QString subcap = ptr["SUBCAP"].asString();
    NivelNuevo = std::min(nivel + 1, 9);
    m_dm->PresupNodo = numpre;
    m_dm->PresupActual = numpre;
    // The state of the node's own budget rules what can change under it.
    EstadoPresup = estadoDeRaiz(numpre);
    m_dm->DecPrecio = m_dm->Decimales(2);
    m_dm->DecCantidad = m_dm->Decimales(1);
    m_dm->DecTotal = m_dm->Decimales(3);

    presup.setIndexFieldNames(QLatin1String(kOrdenArbol));
    if (nivel >= 1 && nivel <= 8) {
        // MASTER holds the parent's code, so this range takes the rows hanging from this chapter
        // at any deeper level. For a level 1 chapter "01" it covers levels 2 to 9. If nothing is
        // there, the range is narrowed to level 9, and the first row typed into the empty chapter
        // is an item.
        presup.setRange({numpre, codigo, nivel + 1}, {numpre, codigo, 9});
        if (presup.isEmpty()) {
            m_dm->NivelNuevo = 9;
            presup.setRange({numpre, codigo, 9});
        } else {
            m_dm->NivelNuevo = nivel + 1;
        }
        m_dm->CodigoPadre = codigo;
        // New rows in the grid take the level of what it lists: items, or sub-chapters.
        const bool listaCapitulos = node->childCount() > 0 && esCapitulo(ImagenNodo(node->child(0)));
        // What the tree shows under the node decides, through its first child: a chapter there
        // makes new rows sub-chapters one level down, while an item or no child at all makes them
        // items. A level 2 chapter whose first child is a chapter gives 3, otherwise 9.
        NivelNuevo = listaCapitulos ? nivel + 1 : 9;
        PartidasGrid->Model()->UnselectAll();
    } else if (nivel == 9) {
        NivelNuevo = 9;
        // An item is shown among its sisters, the level 9 rows with the same MASTER, with the
        // cursor on it. If the cursor cannot be placed, the list is still shown.
        presup.setRange({numpre, master, 9});
        try {
            presup.gotoBookmark(RegistroNodo(node));
        } catch (const std::exception &) {
        }
    } else {
        CodigoNodo = numpre;
        NivelNuevo = 1;
        m_dm->NivelNuevo = 1;
        // First-level chapters carry "00" as MASTER, since the budget itself has no chapter code.
        presup.setRange({numpre, QStringLiteral("00"), 1});
        PartidasGrid->Model()->UnselectAll();
    }
    // Must be set before the columns are worked out: TipoVistaComboChange looks up the profit
    // setting by NumPresup and also reads the NivelNuevo chosen above.
    NumPresup = numpre;
    TipoVistaComboChange();
    muestraPaginasLineas(node);
    // An item leaves the title and the totals as they were, because the sum belongs to a chapter
    // or budget and not to a single row.
    if (nivel != 9) {
        calculaTotales(node);
        TituloSelecLbl->setText(node->text(0));
    }
    AplicaPermisos();
    MedicionesPage->setEnabled(true);
    DescomposicionPage->setEnabled(true);
    actualizaCabeceraPartida();
    (void)cap;
    (void)subcap;
}

// The line pages need rows that can have lines. They are shown for an item, for a chapter without
// children and for a chapter whose first child is an item. A chapter of sub-chapters hides them.
// Picture 14 shows them without looking at the children.
void TFrmPresup::muestraPaginasLineas(QTreeWidgetItem *node)
{
    const int imagen = ImagenNodo(node);
    const bool lineas = (imagen == 1 || imagen == 2) &&
                        (node->childCount() == 0 || ImagenNodo(node->child(0)) == 2);
    PresupControl->setTabVisible(1, lineas || imagen == 14);
    PresupControl->setTabVisible(2, lineas || imagen == 14);
}

// Sums the whole branch below the node, deeper levels included, so the result can exceed what the
// visible rows show. When the node's record cannot be read the totals on screen stay unchanged.
void TFrmPresup::calculaTotales(QTreeWidgetItem *node)
{
    // The node's own row, as stored: the rules may ask for the totals while the cursors stand
    // elsewhere.
    data::Table &c = *m_dm->PresupCalculs;
    // RowAccess reads by record number, which leaves the cursors alone; this method can therefore
    // be called in the middle of a rule that depends on them.
    data::RowAccess fila(c);
    if (!fila.read(RegistroNodo(node)))
        return;
    const works::NodoRama rama{fila.text(fila.index("NUMPRE")), fila.text(fila.index("CODIGO")),
                               fila.text(fila.index("CAP")), fila.text(fila.index("SUBCAP")),
                               fila.value(fila.index("NIVEL")).toInt()};
    const auto [venta, coste] = works::SumaRama(c, rama, "TOTAL", "TOTCOST");
    // A card that never said its currency is in euros, as the card takes it when saved.
    const bool euros = !m_dm->FitObra->active() || m_dm->FitObra->isEmpty() ||
                       m_dm->FitObra->fieldByName(QStringLiteral("ENEUROS")).isNull() ||
                       m_dm->FitObra->fieldByName(QStringLiteral("ENEUROS")).asBoolean();
    const QString formato = core::AmountFormat(euros);
    m_totalVenta = data::RoundDec(venta.toDouble(), m_dm->DecPrecio);
    m_totalCoste = data::RoundDec(coste.toDouble(), m_dm->DecPrecio);
    ponTotales(data::FormatFloat(formato, m_totalVenta), data::FormatFloat(formato, m_totalCoste));
}

// Refreshes the footers and the heading of both line pages. It is called when the items row
// changes, when the page changes and after a decomposition line is stored, since a line can change
// the item's price. The footers come first because they have to follow even when there is no
// current item.
void TFrmPresup::actualizaCabeceraPartida()
{
    ActualizaPiesLineas();
    if (!m_dm || !m_dm->Presup->active() || m_dm->Presup->isEmpty()) {
        Panel2Lbl->clear();
        Panel3Lbl->clear();
        return;
    }
    data::Table &p = *m_dm->Presup;
    // displayText is used for the two prices so that they appear with the decimals set in Enlaza.
    // The result reads like "1.2  Solado    Coste 10,00    Precio 12,50".
    const QString texto = p["POSPART"].asString() + QStringLiteral("  ") + p["DENOMPRE"].asString().trimmed() +
                          QStringLiteral("    Coste ") + p.fieldByName(QStringLiteral("PREMAT")).displayText() +
                          QStringLiteral("    Precio ") + p.fieldByName(QStringLiteral("PREMOB")).displayText();
    Panel2Lbl->setText(texto);
    Panel3Lbl->setText(texto);
}

// --- Column views, totals, permissions ------------------------------------------------------

void TFrmPresup::TipoVistaComboChange()
{
    // Works out which items columns to hide from the kind of rows listed and the chosen view, then
    // rebuilds the column list from the stored layout without them. It runs on a change of view,
    // after a node is shown and when a row is added.
    if (!m_dm)
        return;
    QTreeWidgetItem *node = NodoSeleccionado();
    int contexto;
    // A row being inserted decides by its own level, since the selected node may be of another
    // kind: 9 for an item, otherwise the picture of a chapter. With neither a row being inserted
    // nor a node the columns stay as they are.
    if (m_dm->Presup->state() == data::DatasetState::Insert)
        contexto = NivelNuevo == 9 ? 9 : 1;
    else if (node)
        contexto = ImagenNodo(node);
    else
        return;
    const int vista = TipoVistaCombo->currentIndex();
    QSet<QString> ocultas;
    // With on false the names are taken out of the set again, so a later call can undo an earlier
    // one. The last call for a column decides.
    auto oculta = [&](std::initializer_list<const char *> names, bool on = true) {
        for (const char *n : names)
            if (on)
                ocultas.insert(QLatin1String(n));
            else
                ocultas.remove(QLatin1String(n));
    };
    if (esPresupuesto(contexto)) {
        oculta({"CODIGO", "CANT", "PREMOB", "TOTPREU", "PREMAT"});
        oculta({"TOTAL"}, vista == 1);
    } else {
        const bool listaPartidas = contexto == 9 || contexto == 2 || NivelNuevo == 9 ||
                                   (node && node->childCount() > 0 && !esCapitulo(ImagenNodo(node->child(0))));
        // For a list of items the sale view hides PREMAT and, below, TOTPARTCOST; the cost view
        // hides TOTAL, PREMOB and TOTPREU; the complete view hides none of these. A list of
        // sub-chapters hides quantity and unit prices in any view, since those belong to items.
        if (listaPartidas) {
            oculta({"TOTAL", "PREMOB", "TOTPREU"}, vista == 1);
            oculta({"PREMAT"}, vista == 0);
        } else {
            oculta({"CANT", "PREMOB", "TOTPREU", "PREMAT"});
        }
        oculta({"POROBRA"});
    }
    oculta({"TOTPARTCOST"}, vista == 0);
    // BENIND only when the budget's works card says the profit goes per budget.
    bool benpto = false;
    // If the card table is closed or has no card for NumPresup, the lookup gives no true value and
    // BENIND stays hidden.
    if (m_dm->FitObraAux->active()) {
        const QVariant v = m_dm->FitObraAux->lookup(QStringLiteral("NUMERO"), {NumPresup}, QStringLiteral("BENPTO"));
        benpto = v.toBool();
    }
    oculta({"BENIND"}, !benpto);

    QList<GridColumn> cols;
    const QList<GridColumn> actuales = PartidasGrid->Columns();
    // The width on screen wins over the stored one, so a column the user has just resized keeps
    // its size when the view changes. A column that was hidden until now has no width on screen
    // and takes the stored or designed one.
    for (GridColumn c : columnasDe(PartidasGrid)) {
        if (ocultas.contains(c.fieldName))
            continue;
        for (const GridColumn &a : actuales)
            if (a.fieldName == c.fieldName)
                c.width = a.width;
        cols << c;
    }
    PartidasGrid->SetColumns(cols);
    ActualizaPies();
}

// Merges three sources: the designed columns that exist in the dataset, the layout stored for the
// grid, and the list of columns the user removed. It does not know about the view, so the items
// grid filters the result afterwards in TipoVistaComboChange.
QList<GridColumn> TFrmPresup::columnasDe(DBGrid *grid) const
{
    // The stored layout gives the order, widths and titles; a designed column it does not hold
    // (one a view had hidden when it was stored, or one the window did not have yet) goes back
    // after the designed column before it, unless the user took it out.
    data::Dataset *ds = grid->DataSource();
    const QList<GridColumn> design = ExistingColumns(grid->DesignColumns(), ds);
    const QList<ColumnLayoutEntry> stored = ColumnLayout::Read(grid->IniKey(), grid->IniSection());
    QList<GridColumn> out;
    auto posicion = [&out](const QString &field) {
        for (int i = 0; i < out.size(); ++i)
            if (out[i].fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // A field the user chose that the design does not have shows as the field's own column.
    for (const ColumnLayoutEntry &e : stored) {
        // A field stored twice is taken once, at its first place. One that is neither designed nor
        // present in the dataset is dropped below, and a width of 0 or an empty title in the
        // layout keeps the column's own.
        if (posicion(e.fieldName) >= 0)
            continue;
        GridColumn c(e.fieldName);
        bool existe = false;
        for (const GridColumn &d : design)
            if (d.fieldName.compare(e.fieldName, Qt::CaseInsensitive) == 0) {
                c = d;
                existe = true;
            }
        if (!existe && !(ds && ds->findField(e.fieldName)))
            continue;
        if (e.width > 0)
            c.width = e.width;
        if (!e.title.isEmpty())
            c.title = e.title;
        out << c;
    }
    const QSet<QString> quitadas = columnasQuitadas(grid);
    for (int i = 0; i < design.size(); ++i) {
        if (posicion(design[i].fieldName) >= 0 || quitadas.contains(design[i].fieldName.toUpper()))
            continue;
        // Looks back through the design for the nearest column already placed. Example: design A,
        // B, C, D with D, A stored: B finds A at position 1 and goes in at 2, then C finds B,
        // giving D, A, B, C. With nothing placed before it, despues stays -1 and the column goes
        // first.
        int despues = -1;
        for (int j = i - 1; j >= 0 && despues < 0; --j)
            despues = posicion(design[j].fieldName);
        out.insert(despues + 1, design[i]);
    }
    return out;
}

namespace {
// The designed columns of a grid that the user took out with the column chooser, kept beside
// the grid's layout ("Partidas.Quitadas"...): the layout alone cannot tell them from the columns
// a view hides or the window did not have when the layout was stored.
QString claveQuitadas(const DBGrid *grid)
{
    return grid->IniSection() + QStringLiteral(".Quitadas");
}
} // namespace

void TFrmPresup::eligeColumnas(DBGrid *grid)
{
    const auto nombres = [](const QList<GridColumn> &cols) {
        QSet<QString> out;
        for (const GridColumn &c : cols)
            out.insert(c.fieldName.toUpper());
        return out;
    };
    // Taken before the dialog opens, because only columns on screen could be deselected. Comparing
    // the stored layout before and after tells whether the dialog changed anything; when it did
    // not, the removed list and the layout are not written.
    const QSet<QString> visibles = nombres(grid->Columns());
    const QList<ColumnLayoutEntry> antes = ColumnLayout::Read(grid->IniKey(), grid->IniSection());
    ElegirColumnasVisibles(grid);
    const QList<ColumnLayoutEntry> despues = ColumnLayout::Read(grid->IniKey(), grid->IniSection());
    if (despues != antes) {
        QSet<QString> elegidas;
        for (const ColumnLayoutEntry &e : despues)
            elegidas.insert(e.fieldName.toUpper());
        // Out: a designed column that was on screen and was not chosen; one taken out before
        // stays out unless chosen now. Columns hidden by the view were never offered, so they
        // stay in.
        QSet<QString> quitadas = columnasQuitadas(grid) | visibles;
        // Example: A, B and C on screen, D removed earlier, and A and D chosen now. The union A,
        // B, C, D less the chosen ones leaves B and C as removed. Fields outside the design are
        // left out, since columnasDe consults this list only for designed columns.
        quitadas &= nombres(grid->DesignColumns());
        quitadas -= elegidas;
        QStringList lista(quitadas.begin(), quitadas.end());
        // A QSet has no fixed order; sorting makes the same choice give the same stored text.
        lista.sort();
        ajustesVentana()->setValue(claveQuitadas(grid), lista.join(QLatin1Char(';')));
    }
    if (grid == PartidasGrid)
        TipoVistaComboChange();
    else
        grid->SetColumns(columnasDe(grid));
    // Saved after the columns have been set, so the layout stored is the one finally on screen.
    if (despues != antes)
        grid->SaveToIniFile();
}

void TFrmPresup::SeleccionarColumnasVisibles1Click()
{
    eligeColumnas(PartidasGrid);
}

// Names are compared in capitals here and in columnasDe. Skipping empty parts makes a missing
// setting give an empty set instead of a set holding one empty name.
QSet<QString> TFrmPresup::columnasQuitadas(const DBGrid *grid) const
{
    QSet<QString> out;
    for (const QString &n : ajustesVentana()->value(claveQuitadas(grid)).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out.insert(n.toUpper());
    return out;
}

void TFrmPresup::restauraEsquema(DBGrid *grid)
{
    // The designed columns back, stored as the layout; the view then hides what it hides.
    ajustesVentana()->remove(claveQuitadas(grid));
    grid->RestoreDesignLayout();
    if (grid == PartidasGrid)
        TipoVistaComboChange();
    grid->SaveToIniFile();
}

void TFrmPresup::RestaurarEsquema2Click()
{
    restauraEsquema(PartidasGrid);
}

// --- Notes and review marks -------------------------------------------------------------------

void TFrmPresup::Notas1Click()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!m_dm || !node || m_dm->Presup->isEmpty())
        return;
    const int imagen = ImagenNodo(node);
    const bool presupuesto = imagen == 0 || imagen == 7 || imagen == 8;
    data::Table &p = *m_dm->Presup;
    const QString nobra = p["NOBRA"].asString().trimmed(), numpre = p["NUMPRE"].asString().trimmed();
    // A budget's note is kept under chapter "00", a chapter's under its own CAP, so both kinds
    // live in the same table without mixing.
    const QString cap = presupuesto ? QStringLiteral("00") : p["CAP"].asString().trimmed();
    data::Table &n = *m_dm->Notas;
    const QString dataRoot = DMGeneral ? DMGeneral->CarpetaObras : QString();
    TFrmVerNotas dlg(dataRoot, this);
    // The default text is written only when EditaNota returns true and the node is a budget; in
    // the other cases the text already in the record is what the dialog shows.
    if (EditaNota(n, nobra, numpre, cap)) {
        if (presupuesto) {
            // A budget's note starts as the firm's closing text, or as the usual exclusions.
            QFile fin(dlg.NotaFinPath());
            const QString texto = fin.open(QIODevice::ReadOnly)
                                      ? TFrmVerNotas::DecodeNoteFile(fin.readAll())
                                      : QStringLiteral("Este Presupuesto NO incluye :\r\n"
                                                       "  - El I.V.A.\r\n"
                                                       "  - Honorarios de técnicos que puedan intervenir\r\n"
                                                       "  - Acometidas de agua, gas, electricidad, teléfono, cable...\r\n"
                                                       "  - Cualquier unidad de obra no mencionada.\r\n"
                                                       "\r\n"
                                                       "  En caso de aceptación del presupuesto se facturarán los precios "
                                                       "unitarios descritos en el presente presupuesto por la medición "
                                                       "realmente ejecutada.");
            n.fieldByName(QStringLiteral("NOTA")).setAsString(texto);
        }
    }
    if (presupuesto || !node->parent()) {
        dlg.ObraLbl->setText(nobra + QLatin1Char('.') + node->text(0));
        dlg.setWindowTitle(QStringLiteral("Notas del presupuesto"));
    } else {
        dlg.ObraLbl->setText(nobra + QLatin1Char('.') + node->parent()->text(0));
        dlg.setWindowTitle(QStringLiteral("Notas del Capítulo [") + node->text(0) + QLatin1Char(']'));
    }
    // The memo writes straight into the Notas record, so cancelling the dialog means cancelling
    // the record. The memo is detached before that, and before the local dialog is destroyed.
    dlg.NotasEdt->SetDataSource(&n);
    dlg.NotasEdt->SetDataField(QStringLiteral("NOTA"));
    // RespondeNotas, when set, answers in place of the user, and the dialog is not run.
    const bool ok = RespondeNotas ? RespondeNotas(dlg) : dlg.exec() == QDialog::Accepted;
    dlg.NotasEdt->SetDataSource(nullptr);
    if (!ok) {
        if (n.editing())
            n.cancel();
        return;
    }
    if (n.editing())
        n.post();
    if (!presupuesto && (imagen == 1 || imagen == 14)) {
        // A chapter with a note shows it in the tree.
        EstructuraTree->SetImage(node, BudgetTree::ChapterWithNote);
    }
}

void TFrmPresup::Normal1Click(int tag)
{
    if (!m_dm || m_dm->Presup->isEmpty())
        return;
    data::Table &p = *m_dm->Presup;
    // A budget root's ESTAT is its state (locked, annulled, by administration) and the tree
    // lists roots by it: a review mark there would hide the budget, so roots take none.
    if (p.fieldByName(QStringLiteral("NIVEL")).asInteger() == 0) {
        if (tag != 0)
            data::prompt().error(QStringLiteral("El estado de revisión se aplica a capítulos y partidas, no al presupuesto"),
                                 data::caption::Aviso);
        return;
    }
    data::ControlsGuard quiet(p);
    // A row the user is already typing stays in edit, and the mark is stored with the rest of it.
    // Otherwise the edit is opened and posted here, so the mark is saved at once and no other
    // field changes.
    const bool editando = p.editing();
    if (!editando)
        p.edit();
    p.fieldByName(QStringLiteral("ESTAT")).setAsString(QString::number(tag));
    if (!editando)
        p.post();
}

// --- Percentages typed in the items grid -------------------------------------------------------

void TFrmPresup::PorcentajeCapitulo(const QString &campo)
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!m_dm)
        return;
    data::Table &p = *m_dm->Presup;
    // Leaving the cell without having changed the row does nothing. Only a row in edit can hold a
    // newly typed percentage.
    if (!p.editing())
        return;
    const bool beneficio = campo == QLatin1String("BENIND");
    const int nivel = p.fieldByName(QStringLiteral("NIVEL")).asInteger();
    const double valor = p.fieldByName(campo).isNull() ? 0 : p.fieldByName(campo).asFloat();
    // On an item nothing is passed down. BENIND is posted at once, while MEDAUX leaves the row in
    // edit, to be stored when the user leaves it.
    if (nivel == 9) {
        // An item's benefit is its own: the row is kept at once.
        if (beneficio)
            p.post();
        return;
    }
    if (nivel == 0)
        return;
    // A chapter's percentage may go to every row below it; the chapter row stays in edit.
    if (!data::prompt().confirm(beneficio
                                    ? QStringLiteral("¿ Desea aplicar el % de Beneficio a todos los elementos del capítulo ?")
                                    : QStringLiteral("¿ Desea aplicar el % de Medios Auxiliares a todos los elementos del capítulo ?")))
        return;
    // Reached only after the user agrees. Refusing keeps the typed percentage on the chapter's own
    // row and leaves the rows below alone. An empty cell is passed on as 0.
    m_dm->AplicaPorcentajeRama(p["NUMPRE"].asString().trimmed(), p["CODIGO"].asString().trimmed(), campo, valor);
}

// --- Colours of the items grid -----------------------------------------------------------------

void TFrmPresup::ColoresPartidas(data::Field &f, GridCellStyle &s)
{
    // Called for each cell painted. The rules run from weakest to strongest and a later one
    // replaces what an earlier one set: the grey of a chapter code or the colour of a review mark
    // gives way to the colour of a closed budget at the end.
    data::Dataset &p = f.dataSet();
    const QString name = f.fieldName();
    const int nivel = p.fieldByName(QStringLiteral("NIVEL")).asInteger();
    const QColor info = palette().color(QPalette::ToolTipBase);
    const QColor rojo(193, 40, 40);
    if (name == QLatin1String("TOTMOBRA") || name == QLatin1String("TOTMAT") || name == QLatin1String("TOTMAQ") ||
        name == QLatin1String("TOTIND") || name == QLatin1String("ORDEN"))
        s.background = info;
    if (name == QLatin1String("CODIGO") && nivel < 9)
        s.background = QColor(192, 192, 192);
    // Quantities and prices that come from lines are told apart: they follow the lines.
    if (name == QLatin1String("CANT") && nivel == 9 && p.fieldByName(QStringLiteral("LMEDIC")).asBoolean())
        s.foreground = rojo;
    if ((name == QLatin1String("PREMOB") || name == QLatin1String("PREMAT")) && nivel == 9 &&
        p.fieldByName(QStringLiteral("LDESCOM")).asBoolean())
        s.foreground = rojo;
    if (f.isCalculated()) {
        s.background = info;
        s.foreground = Qt::black;
    }
    if (name == QLatin1String("POSPART")) {
        const QString estat = p.fieldByName(QStringLiteral("ESTAT")).asString().trimmed();
        // The level test keeps a root's ESTAT, which holds its state, from being read as a review
        // mark. The marks also come before the chapter colour: a chapter marked "1" shows the mark
        // and not the light blue with bold text.
        if (nivel > 0 && estat == QLatin1String("1")) {
            s.background = QColor(255, 128, 128);
        } else if (nivel > 0 && estat == QLatin1String("2")) {
            s.background = QColor(192, 220, 192);
        } else if (nivel < 9) {
            s.background = QColor(225, 248, 253);
            s.bold = true;
        }
    }
    // A closed budget reads as closed: grey when annulled, the info colour otherwise.
    if (!EstadoPresup.isEmpty())
        s.background = EstadoPresup == QLatin1String("A") ? QColor(192, 192, 192) : info;
}

// --- Converting items and chapters ------------------------------------------------------------

void TFrmPresup::ConvertiraCaptulo1Click(int tag)
{
    if (!m_dm)
        return;
    data::Table &presup = *m_dm->Presup;
    // With the focus in the tree the selected node is converted, otherwise the node of the grid's
    // current row. An empty grid has no row, so the selected node is used there too.
    QTreeWidgetItem *node = EstructuraTree->hasFocus() || presup.isEmpty() ? NodoSeleccionado() : NodoDeRegistro(presup.recNo());
    // A chapter without children shows an empty grid: its own node is what is converted.
    if (presup.isEmpty() && (tag == 1 || !node))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿Desea convertir el elemento seleccionado ?")))
        return;
    if (tag == 1) {
        // An item becomes a chapter one level below its parent; under a budget, a first-level one.
        int nivel = 1;
        QTreeWidgetItem *padre = node ? node->parent() : nullptr;
        const int registroPadre = padre ? padre->data(0, core::TreeStateIndexRole).toInt() : -1;
        if (registroPadre > 0) {
            data::Table &ptr = *m_dm->PointerPresup;
            ptr.cancelRange();
            ptr.setFiltered(false);
            ptr.gotoBookmark(uint32_t(registroPadre));
            // The new chapter goes one level below its parent: inside a level 2 chapter it becomes
            // level 3, and directly under a budget, whose level is 0, it becomes level 1. Only
            // NIVEL is written here.
            nivel = ptr.fieldByName(QStringLiteral("NIVEL")).asInteger() + 1;
        } else {
            data::prompt().inform(presup["DENOMPRE"].asString().trimmed());
        }
        presup.edit();
        presup.fieldByName(QStringLiteral("NIVEL")).setAsInteger(nivel);
        presup.post();
    } else {
        // The chapter's own row (a chapter node shows its children in the grid).
        data::Table &ptr = *m_dm->PointerPresup;
        ptr.cancelRange();
        ptr.setFiltered(false);
        // PointerPresup is used because the current row of Presup is then normally a child of the
        // chapter, and editing it would convert the wrong row. The refresh further down lets
        // Presup see what this other cursor wrote.
        ptr.gotoBookmark(node ? RegistroNodo(node) : presup.recNo());
        ptr.edit();
        ptr.fieldByName(QStringLiteral("NIVEL")).setAsInteger(9);
        ptr.post();
    }
    const QString numpre = presup["NUMPRE"].asString().trimmed();
    presup.refresh();
    RecargaYSelecciona(numpre);
}

void TFrmPresup::ConvertiraAdministracin1Click()
{
    if (!m_dm || m_dm->Presup->isEmpty())
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea convertir el presupuesto como Administración ?")))
        return;
    // The administration state itself is set from the budgets of a works.
    data::prompt().inform((*m_dm->Presup)["NUMPRE"].asString() + QStringLiteral(" . ")
                          + (*m_dm->Presup)["ESTAT"].asString());
}

// --- Tools -------------------------------------------------------------------------------------

void TFrmPresup::MediosAuxiliaresalcaptulo1Click()
{
    if (!m_dm || m_dm->Presup->isEmpty())
        return;
    QTreeWidgetItem *node = NodoSeleccionado();
    data::Table &presup = *m_dm->Presup;
    // The percentage in the current row is offered as the starting value. RespondeNumero, when
    // set, answers instead of the input box; cancelling either of them changes nothing.
    double valor = presup.fieldByName(QStringLiteral("MEDAUX")).asFloat();
    const bool ok = RespondeNumero ? RespondeNumero(node ? node->text(0) : QString(), valor)
                                   : InputNumber(QStringLiteral("Medios Auxilares"), node ? node->text(0) : QString(), valor, false);
    if (!ok)
        return;
    HourglassGuard hourglass;
    const QString numpre = presup.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed();
    const QString cap = presup.fieldByName(QStringLiteral("CAP")).asString().trimmed();
    // The module writes the percentage through the chapter and returns the new sums, which are
    // shown at once. Presup is refreshed afterwards because its rows were changed outside the
    // grid.
    const works::Importes sumas = m_dm->MediosAuxiliaresCapitulo(numpre, cap, valor);
    MuestraTotales(data::FormatFloat(QStringLiteral("###,###,##0.00"), sumas.venta),
                   data::FormatFloat(QStringLiteral("###,###,##0.00"), sumas.coste));
    presup.refresh();
}

// Exports the grid's dataset by way of the fields' visible flags: fields with a column in the
// grid, or named in ademas, are made visible and the rest hidden. Columns hidden by the current
// view are therefore left out of the workbook. A dataset that is missing or closed is ignored
// without a message.
void TFrmPresup::exportaGrid(DBGrid *grid, const QString &fichero, const QStringList &ademas)
{
    data::Dataset *ds = grid ? grid->DataSource() : nullptr;
    if (!ds || !ds->active())
        return;
    // Only the grid's columns (and the fields asked besides) reach the workbook; each field's
    // visibility is given back afterwards.
    QSet<QString> columnas;
    for (const GridColumn &c : grid->Columns())
        columnas.insert(c.fieldName.toUpper());
    for (const QString &f : ademas)
        columnas.insert(f.toUpper());
    std::vector<std::pair<data::Field *, bool>> antes;
    for (const auto &f : ds->fields()) {
        antes.emplace_back(f.get(), f->visible());
        f->setVisible(columnas.contains(f->fieldName().toUpper()));
    }
    // The flags belong to the dataset shared with the grid, so they are given back by a
    // destructor, which also runs if the export throws.
    struct Devuelve {
        std::vector<std::pair<data::Field *, bool>> &a;
        ~Devuelve()
        {
            for (auto &[f, v] : a)
                f->setVisible(v);
        }
    } devuelve{antes};
    core::ExportToExcel(*ds, fichero, true, true);
}

namespace {
// The works name with its extension changed (or added), as the workbook's name.
QString nombreLibro(const QString &prefijo, const QString &obra)
{
    QString base = obra.trimmed();
    // Everything after the last dot is replaced: "Casa.2" with the prefix "MED_" gives
    // "MED_Casa.xls", and "Casa" gives "Casa.xls". A dot in first place is not taken as an
    // extension, or the name would be left empty.
    const int punto = base.lastIndexOf(QLatin1Char('.'));
    if (punto > 0)
        base.truncate(punto);
    return prefijo + base + QStringLiteral(".xls");
}
} // namespace

void TFrmPresup::ExportPtoBtnClick()
{
    // DESC1 is added because the long description is shown in the memo below the pages and need
    // not be a column of the grid.
    exportaGrid(PartidasGrid, nombreLibro(QString(), DenominacionObraDBLbl->text()), {QStringLiteral("DESC1")});
}

void TFrmPresup::ExportaMedExcelClick()
{
    exportaGrid(MedicionesGrid, nombreLibro(QStringLiteral("MED_"), DenominacionObraDBLbl->text()));
}

void TFrmPresup::ExportaDescompExcelClick()
{
    exportaGrid(DescompuestoGrid, nombreLibro(QStringLiteral("DCM_"), DenominacionObraDBLbl->text()));
}

// Copies the budget roots to a table in memory and lets the user choose there, so neither the
// search nor its ordering touches the works' tables. The choice only selects a node; showing it
// follows from the tree's own selection.
void TFrmPresup::BuscaPtoBtnClick()
{
    if (!m_dm)
        return;
    // The budgets of this works, by name.
    data::MemTable lista(QStringLiteral("LocPresupMem"));
    lista.addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 120);
    lista.addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    lista.addField(QStringLiteral("NOBRA"), xbase::FieldType::Character, 8);
    lista.createTable();
    lista.open();
    {
        data::RowAccess rows(*m_dm->PresupAux);
        const int iNivel = rows.index("NIVEL"), iNumpre = rows.index("NUMPRE"), iDenom = rows.index("DENOMPRE"),
                  iNobra = rows.index("NOBRA");
        for (uint32_t r = 1, n = rows.count(); r <= n; ++r) {
            // Only rows of level 0 are budgets; chapters and items, and records that cannot be
            // read, are passed over.
            if (!rows.read(r) || rows.value(iNivel).toInt() != 0)
                continue;
            lista.append();
            lista.fieldByName(QStringLiteral("DENOMPRE")).setAsString(rows.text(iDenom).trimmed());
            lista.fieldByName(QStringLiteral("NUMPRE")).setAsString(rows.text(iNumpre).trimmed());
            lista.fieldByName(QStringLiteral("NOBRA")).setAsString(rows.text(iNobra).trimmed());
            lista.post();
        }
    }
    if (lista.isEmpty())
        return;
    lista.fieldByName(QStringLiteral("DENOMPRE")).setDisplayLabel(QStringLiteral("DENOMINACION"));
    lista.fieldByName(QStringLiteral("NUMPRE")).setDisplayLabel(QStringLiteral("N.PRY"));
    lista.fieldByName(QStringLiteral("NOBRA")).setVisible(false);
    const QVariant elegido = EligePresupuesto
                                 ? EligePresupuesto(lista)
                                 : BuscaCodigo(this, QStringLiteral("Búsqueda de Proyecto"), lista,
                                               GridColumns({{"DENOMPRE", 40, "DENOMINACION"}, {"NUMPRE", 4, "N.PRY"}}),
                                               QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
    if (!elegido.isValid())
        return;
    const QString numpre = elegido.toString().trimmed();
    const QVariant nombre = lista.lookup(QStringLiteral("NUMPRE"), {numpre}, QStringLiteral("DENOMPRE"));
    // The text is rebuilt as "number - name", the form budget nodes have in the tree, because the
    // node is looked up by its text. A budget left out by the current view has no node, and the
    // selection then stays where it was.
    QTreeWidgetItem *node = core::FindTreeNode(EstructuraTree, numpre, numpre + QStringLiteral(" - ") + nombre.toString().trimmed());
    if (node)
        EstructuraTree->setCurrentItem(node);
}

// The footers repeat the sums held in m_total and m_coste instead of adding up the visible rows,
// which may leave out deeper levels. They are written again each time the columns are rebuilt.
void TFrmPresup::ActualizaPies()
{
    DatasetModel *m = PartidasGrid->Model();
    m->SetFooterValue(QStringLiteral("TOTAL"), m_total);
    m->SetFooterValue(QStringLiteral("TOTPARTCOST"), m_coste);
    m->SetFooterValue(QStringLiteral("POROBRA"), QStringLiteral(" "));
}

// Reads EstadoPresup, so it has to run after the state of the shown budget is known. The state may
// be any non-empty text, "D" included. NuevoPresupuesto1 is not touched, since a new budget does
// not alter the closed one.
void TFrmPresup::AplicaPermisos()
{
    // A closed budget, or a right that lets nothing change, keeps the rows as they are.
    const bool cerrado = !EstadoPresup.isEmpty() || !Permite(data::Operacion::Modificar);
    for (DBGrid *g : {PartidasGrid, MedicionesGrid, DescompuestoGrid})
        g->SetReadOnly(cerrado);
    DescPartidaEdt->setReadOnly(cerrado);
    NuevoCapitulo1->setEnabled(!cerrado);
    NuevaPartida1->setEnabled(!cerrado);
    InsertarMenu->setEnabled(!cerrado);
}

QString TFrmPresup::TotalLbl() const
{
    return m_total;
}

// Example: chapter "01" is selected and a rule has just summed its sub-chapter "01.02". The
// amounts received cover only the sub-chapter, so the selected branch is summed afresh. They are
// used directly when sumaDelNodo says they are the node's own, which saves a second sum.
void TFrmPresup::MuestraTotales(const QString &total, const QString &coste)
{
    // A rule sums the branch of the row it stored; a chapter or budget shown is summed again
    // over its own branch, which may hold more than that row's chapter.
    QTreeWidgetItem *node = NodoSeleccionado();
    if (m_dm && node && m_treeTag != 9 && ImagenNodo(node) != BudgetTree::Item && RegistroNodo(node) &&
        !sumaDelNodo(node)) {
        calculaTotales(node);
        return;
    }
    ponTotales(total, coste);
}

// True only when the last stored row was an item and its parent code and budget are those of the
// node. The budget is compared as well as the code because chapter codes are only looked up
// together with their budget. Values are trimmed since the stored text may carry padding.
bool TFrmPresup::sumaDelNodo(QTreeWidgetItem *node)
{
    // After an item is posted the rules sum the chapter whose code is the item's parent code.
    if (m_dm->NivelPost != 9)
        return false;
    data::RowAccess fila(*m_dm->PresupCalculs);
    if (!fila.read(RegistroNodo(node)))
        return false;
    return fila.value(fila.index("NIVEL")).toInt() > 0 &&
           fila.text(fila.index("CODIGO")).trimmed() == m_dm->CodigoPadre.trimmed() &&
           fila.text(fila.index("NUMPRE")).trimmed() == m_dm->PresupPost.trimmed();
}

// The single place where the totals are replaced. They are kept as formatted text so that the
// labels, the footers and TotalLbl show the same figure.
void TFrmPresup::ponTotales(const QString &total, const QString &coste)
{
    m_total = total;
    m_coste = coste;
    TotalLblW->setText(total);
    TotalCostLblW->setText(coste);
    ActualizaPies();
}

// --- The rules' view of the window ---------------------------------------------------------

void TFrmPresup::RefrescaPartidas()
{
    PartidasGrid->viewport()->update();
}

void TFrmPresup::PartidasEditables()
{
    AplicaPermisos();
}

// answer carries the proposed text in and the typed one out; false means cancelled.
// RespondeNombre, when set, replies in place of the input box and receives no caption.
bool TFrmPresup::PideNombre(const QString &caption, const QString &prompt, QString &answer)
{
    if (RespondeNombre)
        return RespondeNombre(prompt, answer);
    return InputBoxQuery(caption, prompt, answer);
}

void TFrmPresup::AbreFichaObra()
{
    // The new budget's works card is kept at once; the card window, when there is one, shows
    // it for the user to complete.
    if (!m_dm)
        return;
    if (m_dm->FitObra->editing())
        m_dm->FitObra->post();
    // The card window opens only if one is registered, and not while RespondeNombre supplies the
    // answers, as there would be nobody to close it.
    if (VentanaObraRegistrada(0) && !RespondeNombre)
        AcCreaPantalla(0);
}

std::vector<data::Bookmark> TFrmPresup::RamaSeleccionada()
{
    return EstructuraTree->Branch();
}

bool TFrmPresup::ActualizaNodo(const QString &prefijo, uint32_t recno, const QString &texto)
{
    return EstructuraTree->UpdateNode(recno, texto, prefijo);
}

// The record number alone identifies the node in the tree; the bookmark passed with it is not used
// here.
void TFrmPresup::AnadeNodo(uint32_t recno, data::Bookmark, const QString &texto, int imagen)
{
    EstructuraTree->AddNode(recno, texto, imagen);
}

bool TFrmPresup::NodoTieneHijos(uint32_t recno)
{
    return EstructuraTree->HasChildren(recno);
}

void TFrmPresup::QuitaNodo(uint32_t recno)
{
    EstructuraTree->RemoveNode(recno);
}

// --- Commands --------------------------------------------------------------------------------

void TFrmPresup::NuevoPresupuesto1Click(int tag)
{
    // tag is the level wanted: 0 for a budget, 1 for a chapter, 9 for an item. The method chooses
    // the parent, ranges the grid to where the row belongs and leaves an appended row for the user
    // to fill in. Chapters and items are refused in a closed budget or without a selected node.
    if (!m_dm)
        return;
    data::Table &presup = *m_dm->Presup;
    // A row being typed is kept or dropped as the user says, never dropped unasked; one left
    // untouched simply goes.
    if (presup.editing()) {
        if (!presup.modified())
            presup.cancel();
        else if (!core::ConfirmSaveChanges(presup))
            return;
    }
    QTreeWidgetItem *node = NodoSeleccionado();
    if (tag != 0 && !EstadoPresup.isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto ") + NumPresup);
        return;
    }
    if (tag != 0 && !node) {
        data::prompt().error(QStringLiteral("Seleccione antes un presupuesto o un capítulo"));
        return;
    }
    NivelNuevo = tag;
    if (tag != 0) {
        const int imagen = ImagenNodo(node);
        QTreeWidgetItem *destino = node;
        if (imagen == 2)
            destino = node->parent();   // an item: its chapter takes the new row
        const int imgDestino = ImagenNodo(destino);
        if (esPresupuesto(imgDestino) && tag == 9) {
            data::prompt().error(QStringLiteral("Las partidas se añaden dentro de un capítulo"));
            return;
        }
        // The destination is shown first because MuestraNodo overwrites NivelNuevo and the
        // module's parent and level. The values for the new row are set after it; in the opposite
        // order they would be lost.
        SeleccionaYMuestra(destino);
        if (esPresupuesto(imgDestino)) {
            NivelNuevo = 1;
            m_dm->NivelNuevo = 1;
            CodigoNodo = NumPresup;
        } else {
            data::Table &ptr = *m_dm->PointerPresup;
            ptr.gotoBookmark(RegistroNodo(destino));
            const int nivel = ptr.fieldByName(QStringLiteral("NIVEL")).asInteger();
            // A chapter added inside a level 2 chapter gets level 3. The limit of 8 keeps a
            // chapter from ever reaching 9, the level that means item.
            NivelNuevo = tag == 9 ? 9 : std::min(nivel + 1, 8);
            m_dm->CodigoPadre = ptr["CODIGO"].asString();
            m_dm->NivelNuevo = NivelNuevo;
            NumPresup = ptr["NUMPRE"].asString();
            m_dm->PresupNodo = NumPresup;
            // The grid lists where the new row goes.
            presup.setIndexFieldNames(QLatin1String(kOrdenArbol));
            presup.setRange({NumPresup, m_dm->CodigoPadre, NivelNuevo});
        }
    } else {
        presup.cancelRange();
        presup.setFilter(QStringLiteral("NIVEL = 0"));
        presup.setFiltered(true);
    }
    {
        // With tag 2 MuestraNodo does nothing, so the range prepared above stays in force while
        // the row is appended.
        data::TagGuard<data::Dataset> mark(presup, 2);
        presup.append();
        if (!presup.isEmpty() && presup.editing() && presup["NOBRA"].asString().trimmed().isEmpty() &&
            m_dm->FitObra->active() && !m_dm->FitObra->isEmpty())
            presup.fieldByName(QStringLiteral("NOBRA")).setAsString((*m_dm->FitObra)["NUMP"].asString());
    }
    if (tag == 0) {
        presup.setFiltered(false);
        presup.setFilter(QString());
        // Back in browse state, the append is already finished and the tree is reloaded to reflect
        // it. If the row is still being typed, reloading would store it too early, so it is left
        // alone.
        if (presup.state() == data::DatasetState::Browse)
            RecargaYSelecciona(NumPresup);
        return;
    }
    // The new row is typed in the items grid. Coming from another page does not start the check
    // made when leaving the items page, so the row stays open.
    if (PresupControl->currentIndex() != 0)
        PresupControl->setCurrentIndex(0);
    TipoVistaComboChange();
}

void TFrmPresup::InsertarMenuClick()
{
    if (!m_dm || !EstadoPresup.isEmpty())
        return;
    data::Table &presup = *m_dm->Presup;
    data::TagGuard<data::Dataset> mark(presup, 1);
    presup.insert();
}

void TFrmPresup::ModificarNombreClick()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!m_dm || !node || !esPresupuesto(ImagenNodo(node)))
        return;
    // A budget node reads "0012 - Casa": characters 0 to 3 are the number, 4 to 6 the separator,
    // and the name starts at 7. The text written back at the end must keep this shape, as other
    // commands cut the number from it.
    const QString numero = node->text(0).left(4);
    QString nombre = node->text(0).mid(7);
    if (!PideNombre(QStringLiteral("Entrada de Datos..."), QStringLiteral("Nombre del Presupuesto :"), nombre))
        return;
    data::Table &aux = *m_dm->PresupAux;
    data::CursorGuard keep(aux);
    if (localizaRaiz(aux, numero)) {
        aux.edit();
        aux.fieldByName(QStringLiteral("DENOMPRE")).setAsString(nombre);
        aux.post();
    }
    // The name lives in two places, the budget's root row and its works card, so both are changed.
    // FitObra is refreshed because the card was written through another cursor. The node's text is
    // corrected in place and the tree need not be reloaded.
    data::Table &ficha = *m_dm->FitObraAux;
    if (ficha.active() && ficha.locate(QStringLiteral("NUMERO"), {numero})) {
        ficha.edit();
        ficha.fieldByName(QStringLiteral("DENOM")).setAsString(nombre);
        ficha.post();
        m_dm->FitObra->refresh();
    }
    node->setText(0, numero + QStringLiteral(" - ") + nombre);
}

// One command with three uses, chosen by the node's picture: 13 marks the budget as invoiced, 15
// takes that mark off, and the others turn the lock on or off. Only the budget's root row and its
// mirror in the certifications are written.
void TFrmPresup::Bloquear1Click()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!m_dm || !node)
        return;
    const int imagen = ImagenNodo(node);
    const QString numero = node->text(0).left(4);
    data::Table &aux = *m_dm->PresupAux;
    if (!localizaRaiz(aux, numero))
        return;
    const bool lock = aux.fieldByName(QStringLiteral("LOCK")).asBoolean();
    const QString verbo = imagen == 13   ? QStringLiteral("marcar como Facturado")
                          : imagen == 15 ? QStringLiteral("desmarcar como Facturado")
                          : lock         ? QStringLiteral("besbloquear")
                                         : QStringLiteral("bloquear");
    // Taking a lock or a mark off is more than putting it on.
    if ((lock || imagen == 15) && !ExigePermiso(data::Operacion::Desbloquear))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Está seguro que quiere ") + verbo + QStringLiteral(" el presupuesto ?")))
        return;
    aux.edit();
    try {
        if (imagen == 13) {
            aux.fieldByName(QStringLiteral("ESTAT")).setAsString(QStringLiteral("F"));
        } else if (imagen == 15) {
            aux.fieldByName(QStringLiteral("ESTAT")).setAsString(QStringLiteral("D"));
        } else {
            if (imagen == 10)
                aux.fieldByName(QStringLiteral("ESTAT")).setAsString(QString());
            aux.fieldByName(QStringLiteral("LOCK")).setAsBoolean(!lock);
        }
        // The mirror row is written while the root row is still in edit. If the mirror fails, the
        // handler below cancels the root's edit and passes the error on, so the root does not
        // change by itself.
        data::Table &espejo = *m_dm->CertificAux;
        if (!espejo.active())
            espejo.open();
        data::CursorGuard keepMirror(espejo);
        espejo.cancelRange();
        espejo.setFiltered(false);
        if (espejo.locate(QStringLiteral("NUMPRE;NIVEL"), {numero, 0})) {
            espejo.edit();
            espejo.fieldByName(QStringLiteral("ESTAT")).setAsString(QString());
            espejo.post();
        }
        aux.post();
    } catch (...) {
        if (aux.editing())
            aux.cancel();
        throw;
    }
    m_dm->Presup->refresh();
    RecargaYSelecciona(numero);
}

void TFrmPresup::Anular1Click()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!m_dm || !node)
        return;
    const QString numero = node->text(0).left(4);
    data::Table &aux = *m_dm->PresupAux;
    if (!localizaRaiz(aux, numero))
        return;
    const QString estat = aux["ESTAT"].asString().trimmed();
    // The change below empties an ESTAT that holds something, which would wipe out the
    // administration state, so such a budget is refused before the question is asked.
    if (estat == QLatin1String("D")) {
        data::prompt().error(QStringLiteral("No puede desbloquearse un presupuesto por administración"));
        return;
    }
    const bool lock = aux.fieldByName(QStringLiteral("LOCK")).asBoolean();
    if (!data::prompt().confirm(QStringLiteral("¿ Está seguro que quiere ") +
                                (lock ? QStringLiteral("desanular") : QStringLiteral("anular")) +
                                QStringLiteral(" el presupuesto ?")))
        return;
    const QString nuevo = estat.isEmpty() ? QStringLiteral("A") : QString();
    aux.edit();
    try {
        aux.fieldByName(QStringLiteral("LOCK")).setAsBoolean(!lock);
        aux.fieldByName(QStringLiteral("ESTAT")).setAsString(nuevo);
        aux.post();
    } catch (...) {
        if (aux.editing())
            aux.cancel();
        throw;
    }
    data::Table &espejo = *m_dm->CertificAux;
    if (!espejo.active())
        espejo.open();
    data::CursorGuard keepMirror(espejo);
    espejo.cancelRange();
    espejo.setFiltered(false);
    if (espejo.locate(QStringLiteral("NUMPRE;NIVEL"), {numero, 0})) {
        espejo.edit();
        espejo.fieldByName(QStringLiteral("ESTAT")).setAsString(nuevo);
        espejo.post();
    }
    m_dm->Presup->refresh();
    RecargaYSelecciona(numero);
}

void TFrmPresup::Recalcular1Click()
{
    if (!m_dm)
        return;
    if (!EstadoPresup.isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto ") + NumPresup);
        return;
    }
    if (!DMGeneral)
        return;
    // The recalculation dialog on this works, with the current item's budget chosen.
    const QString numpre = m_dm->Presup->active() && !m_dm->Presup->isEmpty()
                               ? m_dm->Presup->fieldByName(QStringLiteral("NUMPRE")).asString().trimmed()
                               : NumPresup;
    TFrmRecalculaPresup dlg(*DMGeneral, this);
    dlg.BuscaObraAjuste->setCurrentText(NumeroObraDbLbl->text());
    dlg.PresupCombo->Rellena();
    for (int i = 0; i < dlg.PresupCombo->count(); ++i)
        if (!numpre.isEmpty() && dlg.PresupCombo->itemText(i).left(4) == numpre)
            dlg.PresupCombo->setCurrentIndex(i);
    dlg.exec();
    // The dialog wrote through tables of its own: the window reads the new amounts.
    m_dm->Presup->refresh();
    MuestraNodo(NodoSeleccionado());
}

// What is deleted depends on where the user is: on page 1 the measurement line, on page 2 the
// decomposition line, and on the items page the tree's node if the tree has the focus, otherwise
// rows of the grid. The rules for budgets and chapters apply only on the items page.
void TFrmPresup::LocBorrarBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (!m_dm)
        return;
    const int pagina = PresupControl->currentIndex();
    if (pagina == 1) {
        if (!m_dm->Medicion->isEmpty())
            m_dm->Medicion->deleteRecord();
        return;
    }
    if (pagina == 2) {
        if (!m_dm->Descompuesto->isEmpty())
            m_dm->Descompuesto->deleteRecord();
        return;
    }
    // A budget by administration, state "D", is closed to editing but does allow deletion, unlike
    // the other closed states.
    if (!EstadoPresup.isEmpty() && EstadoPresup != QLatin1String("D")) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("No se puede borrar un elemento en un presupuesto Anulado o Bloqueado. Presupuesto ") +
                             NumPresup);
        return;
    }
    if (EstructuraTree->hasFocus() && NodoSeleccionado()) {
        BorraNodoSeleccionado();
        return;
    }
    data::Table &presup = *m_dm->Presup;
    if (presup.isEmpty())
        return;
    const int nivel = presup.fieldByName(QStringLiteral("NIVEL")).asInteger();
    if (nivel < 9 && presupuestoCertificado(presup["NUMPRE"].asString())) {
        data::prompt().error(QStringLiteral("No puede eliminarse un capítulo de un presupuesto certificado"));
        return;
    }
    const QList<data::Bookmark> marcadas = PartidasGrid->Model()->SelectedList();
    if (marcadas.size() > 1) {
        // Several items chosen in the grid: one question, then each with its lines.
        if (!data::prompt().confirm(QStringLiteral("¿ Desea elminar las Partidas Seleccionadas ?")))
            return;
        {
            // The user has already been asked, and the tag tells the module's delete rule so. The
            // guard takes it off when the block ends, also if a deletion throws.
            data::TagGuard<data::Dataset> confirmado(presup, TDMObra::kBorradoConfirmado);
            for (const data::Bookmark &b : marcadas) {
                // A marked chapter takes its branch with it, so a row marked further down may no
                // longer exist when its turn comes.
                if (!presup.bookmarkValid(b))
                    continue;
                presup.gotoBookmark(b);
                presup.deleteRecord();
                QuitaNodo(b);
            }
        }
        PartidasGrid->Model()->UnselectAll();
    } else {
        if (!data::prompt().confirm(preguntaBorrado(presup)))
            return;
        // The module's delete rule takes the row's lines and the branch below a chapter.
        const uint32_t recno = presup.recNo();
        {
            data::TagGuard<data::Dataset> confirmado(presup, TDMObra::kBorradoConfirmado);
            presup.deleteRecord();
        }
        QuitaNodo(recno);
    }
    presup.refresh();
    MuestraNodo(NodoSeleccionado());
}

QString TFrmPresup::preguntaBorrado(data::Dataset &fila)
{
    if (fila.fieldByName(QStringLiteral("NIVEL")).asInteger() == 9)
        return QStringLiteral("¿ Desea eliminar la Partida Seleccionada ?");
    return QStringLiteral("¿ Desea elminar el Capítulo ") + fila["CODIGO"].asString().trimmed() + QStringLiteral(" - ")
           + fila["DENOMPRE"].asString().trimmed() + QStringLiteral(" ?");
}

// Deletes the tree's selected node. For a budget it clears the related tables itself, one after
// another; for a chapter or item it deletes the single row and leaves the branch and lines to the
// module's rule.
void TFrmPresup::BorraNodoSeleccionado()
{
    QTreeWidgetItem *node = NodoSeleccionado();
    if (!node)
        return;
    const int imagen = ImagenNodo(node);
    data::Table &presup = *m_dm->Presup;
    data::Table &ptr = *m_dm->PointerPresup;
    ptr.cancelRange();
    ptr.setFiltered(false);
    ptr.gotoBookmark(RegistroNodo(node));
    const QString numpre = ptr["NUMPRE"].asString();
    const int nivel = ptr.fieldByName(QStringLiteral("NIVEL")).asInteger();

    if (nivel == 0 || esPresupuesto(imagen)) {
        const QString denom = ptr["DENOMPRE"].asString().trimmed();
        if (EstadoPresup != QLatin1String("D") && presupuestoCertificado(numpre)) {
            data::prompt().error(QStringLiteral("No puede eliminarse un presupuesto certificado"));
            return;
        }
        if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el Presupuesto ") + numpre + QStringLiteral(" - ") +
                                    denom + QStringLiteral(" ?")))
            return;
        HourglassGuard hourglass;
        // Read before anything is deleted, since the costs are searched by it after other rows
        // have begun to go.
        const QString nobra = ptr["NOBRA"].asString();
        // The budget's works card, cost row and used concepts go with it.
        {
            data::Table &ficha = *m_dm->FitObraAux;
            data::CursorGuard keep(ficha);
            ficha.cancelRange();
            ficha.setFiltered(false);
            // There may be more than one card with the number. Each pass deletes the row just
            // found, so the loop ends when none is left.
            while (ficha.locate(QStringLiteral("NUMERO"), {numpre}))
                ficha.deleteRecord();
            m_dm->FitObra->refresh();
        }
        {
            data::Table &costes = *m_dm->CapCost;
            if (!costes.active())
                costes.open();
            data::CursorGuard keep(costes);
            costes.cancelRange();
            costes.setFiltered(false);
            // The cost row of the budget as a whole is the one with CAP "00" and SUBCAP "0000";
            // only rows with that key are removed here.
            while (costes.locate(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"), {nobra, numpre, QStringLiteral("00"), QStringLiteral("0000")}))
                costes.deleteRecord();
        }
        {
            data::Table &tot = *m_dm->Totales;
            // A table object of its own, so that its filter can change for each concept without
            // disturbing other users of the file. For each concept of the budget, the rows whose
            // MASTER is the concept's code are deleted too.
            data::Table conc(*m_dm->DBObra, QStringLiteral("CONCDESCOMP.DBF"));
            conc.open();
            tot.cancelRange();
            tot.setFiltered(false);
            tot.setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
            tot.setRange({numpre});
            data::deleteRows(tot, [&](data::Dataset &) {
                conc.setFilter(QString::fromStdString(
                    xbase::filterEquals("MASTER", tot["CODIGO"].asString().trimmed().toStdString())));
                conc.setFiltered(true);
                data::deleteRows(conc);
            });
            tot.cancelRange();
        }
        // Every row of the budget, each with its lines (the mark says it was confirmed).
        {
            data::TagGuard<data::Dataset> mark(presup, 1);
            data::TagGuard<data::Field> cant(presup.fieldByName(QStringLiteral("CANT")), 1);
            data::ControlsGuard quiet(presup);
            presup.setFiltered(false);
            presup.setIndexFieldNames(QLatin1String(kOrdenArbol));
            presup.setRange({numpre});
            data::deleteRows(presup);
            presup.cancelRange();
        }
        m_dm->RegistroBorrado = -1;
        ActBtnPnlClick();
        // With no budgets left the next new row can only be a budget, which is level 0.
        if (EstructuraTree->topLevelItemCount() == 0)
            NivelNuevo = 0;
        return;
    }

    if (nivel < 9 && presupuestoCertificado(numpre)) {
        data::prompt().error(QStringLiteral("No puede eliminarse un capítulo de un presupuesto certificado"));
        return;
    }
    if (!data::prompt().confirm(preguntaBorrado(ptr)))
        return;
    // The row shown among its siblings, deleted through the items dataset: the module's rule
    // takes the branch and the lines with it.
    QTreeWidgetItem *padre = node->parent();
    presup.setFiltered(false);
    presup.setIndexFieldNames(QLatin1String(kOrdenArbol));
    // The grid's table is ranged to the node's sisters so that the record to delete lies inside
    // the range before the cursor is placed on it.
    presup.setRange({numpre, ptr["MASTER"].asString(), nivel});
    const uint32_t recno = RegistroNodo(node);
    presup.gotoBookmark(recno);
    // The parent shown next: the node itself may go with the row (the module's rule takes it).
    if (padre)
        EstructuraTree->SelectQuietly(padre);
    {
        data::TagGuard<data::Dataset> confirmado(presup, TDMObra::kBorradoConfirmado);
        presup.deleteRecord();
    }
    QuitaNodo(recno);
    MuestraNodo(NodoSeleccionado());
}

// Stores a formula, its note and its result in the current decomposition line; true means they
// were written. The formula is parsed and calculated before the line is touched, so an invalid one
// leaves it unchanged. Example: " 2*3 " stores FORMULA "2*3" and CANT 6.
bool TFrmPresup::AplicaFormulaLinea(const QString &formula, const QString &nota)
{
    if (!m_dm)
        return false;
    data::Table &d = *m_dm->Descompuesto;
    if (!d.editing() && d.isEmpty())
        return false;
    TCalcExpress calc;
    calc.SetFormula(formula.trimmed());   // a parse error is told to the user here
    if (!calc.Valid())
        return false;
    double valor = 0;
    try {
        valor = double(calc.Calc({0, 0}));
    } catch (const FormulaError &e) {
        data::prompt().error(QString::fromUtf8(e.what()));
        return false;
    }
    const bool editando = d.editing();
    if (!editando)
        d.edit();
    try {
        d.fieldByName(QStringLiteral("FORMULA")).setAsString(formula.trimmed());
        if (data::Field *n = d.findField(QStringLiteral("NOTALIN")))
            n->setAsString(nota);
        d.fieldByName(QStringLiteral("CANT")).setAsFloat(valor);
        if (!editando)
            d.post();
    } catch (...) {
        // Only an edit opened here is cancelled. A line the user was already typing stays in edit
        // with its other values.
        if (!editando && d.editing())
            d.cancel();
        throw;
    }
    return true;
}

void TFrmPresup::EditaFormulaLinea()
{
    // In a closed budget the editor does not open at all. Cancelling it leaves the line as it was,
    // because the two texts are local copies until AplicaFormulaLinea writes them.
    if (!m_dm || !EstadoPresup.isEmpty())
        return;
    data::Table &d = *m_dm->Descompuesto;
    if (!d.editing() && d.isEmpty())
        return;
    QString formula = d["FORMULA"].asString();
    QString nota = d.findField(QStringLiteral("NOTALIN")) ? d["NOTALIN"].asString() : QString();
    if (EditarFormula(formula, nota))
        AplicaFormulaLinea(formula, nota);
}

// --- Menus, keys, closing --------------------------------------------------------------------

void TFrmPresup::treeMenuPopup(bool arbol)
{
    // Sets visibility, texts and data of the shared menu just before it opens. From the tree the
    // node's picture decides; from the grid it is mostly the level of the current row, although
    // some entries still look at the selected node.
    QTreeWidgetItem *node = NodoSeleccionado();
    const int i = ImagenNodo(node);
    const bool tree = arbol;
    Bloquear1->setVisible(!tree || (node && (i == 0 || i == 7 || i == 10 || i == 13 || i == 15)));
    Anular1->setVisible(!tree || (node && (i == 0 || i == 8)));
    Bloquear1->setText(EstadoPresup.isEmpty() ? QStringLiteral("Bloquear...")
                       : i == 13              ? QStringLiteral("Marcar como Facturada...")
                       : i == 15              ? QStringLiteral("Desmarcar como Facturada...")
                                              : QStringLiteral("Desbloquear..."));
    Recalcular1->setVisible(node && (i == 0 || i == 7 || i == 8 || i == 10));
    ModificarNombre->setVisible(node && esPresupuesto(i));
    Notas1->setVisible(tree && node && (esPresupuesto(i) || esCapitulo(i)));
    Estado1->menuAction()->setVisible(node && !esPresupuesto(i));
    // Converting: an item into a chapter and back, while the items are browsed.
    {
        // Conversion writes NIVEL in the row, so it is offered only while nothing is being typed.
        // The level stays at -1 without a usable row, and neither the item test nor the chapter
        // test is then true for the grid.
        const bool browsing = m_dm && m_dm->Presup->state() == data::DatasetState::Browse;
        const int nivelFila = browsing && !m_dm->Presup->isEmpty() ? m_dm->Presup->fieldByName(QStringLiteral("NIVEL")).asInteger() : -1;
        const bool partida = tree ? i == 2 : nivelFila == 9;
        const bool capitulo = tree ? esCapitulo(i) : (nivelFila > 0 && nivelFila < 9);
        ConvertiraCaptulo1->setData(partida ? 1 : 0);
        ConvertiraCaptulo1->setText(partida ? (tree ? QStringLiteral("&Convertir a Capítulo...") : QStringLiteral("&Convertir en Capítulo..."))
                                            : (tree ? QStringLiteral("&Convertir a Partida...") : QStringLiteral("&Convertir en Partida...")));
        ConvertiraCaptulo1->setVisible(browsing && (partida || capitulo));
        ConvertiraAdministracin1->setVisible(tree && node && esPresupuesto(i));
    }
    NuevaPartida1->setVisible(!node || !esPresupuesto(i));
    // Layout entries on chapters and items (and always on the grid); the chapter's auxiliary means
    // on a chapter node or row; the works card wherever a budget is at hand.
    {
        const int nivelFila = m_dm && !m_dm->Presup->isEmpty() ? m_dm->Presup->fieldByName(QStringLiteral("NIVEL")).asInteger() : -1;
        const bool nodoCapOPartida = node && (i == 1 || i == 2 || i == 3);
        SeleccionarColumnasVisibles1->setVisible(!tree || nodoCapOPartida);
        RestaurarEsquema2->setVisible(!tree || nodoCapOPartida);
        MediosAuxiliares1->setVisible(tree ? node && i == 1 : nivelFila > 0 && nivelFila < 9);
        FichadelaObra1->setVisible(tree && node && (i == 0 || i == 10 || nodoCapOPartida || i == 8 || i == 13));
    }
    Herramientas->menuAction()->setVisible(tree);
    // Tells whether the first four characters form a number. "0012" does, so assigning a number is
    // disabled; "AB12" does not, so it is enabled if the node is a budget with one of the pictures
    // listed.
    bool entero = false;
    if (node)
        node->text(0).left(4).toInt(&entero);
    AsignarNumero1->setEnabled(node && !entero && (i == 0 || i == 7 || i == 8 || i == 10));
    CambiarCodigo1->setEnabled(i == 1 || i == 14);
}

namespace {
bool esCtrlR(const QKeyEvent *k)
{
    // The keypad flag is ignored, but the other modifiers must match exactly, so Ctrl+Shift+R is
    // not taken.
    return k->key() == Qt::Key_R && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}
} // namespace

bool TFrmPresup::event(QEvent *e)
{
    // Ctrl+R is this window's summary; without this the main menu's entry with the same keys
    // (the certification window) would take it first.
    if (e->type() == QEvent::ShortcutOverride && esCtrlR(static_cast<QKeyEvent *>(e))) {
        // Accepting the override makes Qt deliver the keys as an ordinary key press, which
        // keyPressEvent then turns into the summary command.
        e->accept();
        return true;
    }
    return BudgetTreeWindow::event(e);
}

void TFrmPresup::keyPressEvent(QKeyEvent *e)
{
    if (esCtrlR(e)) {
        ResumenBtn->trigger();
        return;
    }
    switch (e->key()) {
    case Qt::Key_F2:
        if (EstructuraTree->hasFocus()) {
            ModificarNombre->trigger();
            return;
        }
        break;
    case Qt::Key_F3:
        if (EstructuraTree->hasFocus()) {
            BuscaPtoBtn->trigger();
            return;
        }
        // The focus may be in a cell editor, which is a child of the grid and not the grid itself,
        // so both cases are tested.
        if (DescompuestoGrid->hasFocus() || DescompuestoGrid->isAncestorOf(focusWidget())) {
            data::Field *f = DescompuestoGrid->Model()->FieldAt(DescompuestoGrid->currentIndex().column());
            if (f && f->fieldName() == QLatin1String("CODPROV"))
                RunDataAction([this] { ProveedorEdtCustomDlg(); });
            else
                BuscaCodiMatEdtCustomDlg();
            return;
        }
        break;
    default:
        break;
    }
    BudgetTreeWindow::keyPressEvent(e);
}

void TFrmPresup::showEvent(QShowEvent *e)
{
    BudgetTreeWindow::showEvent(e);
    // Enlaza may have run before the window was visible, in which case the width could not be
    // measured then.
    anchoArbol();
    // The catalogue's budget reports on the main window's print button; each runs the report
    // launcher with the budget options first (tag 0).
    CargaMenuInformesVentana(*this, 0, 0);
}

void TFrmPresup::CargaAjustes()
{
    auto s = ajustesVentana();
    auto *arbol = findChild<QSplitter *>(QStringLiteral("SplitterArbol"));
    auto *desc = findChild<QSplitter *>(QStringLiteral("SplitterDescripcion"));
    const bool verArbol = s->value(QStringLiteral("VerArbreBtn.Down"), true).toBool();
    VerArbreBtn->setChecked(verArbol);
    PanelArbre->setVisible(s->value(QStringLiteral("PanelArbre.Visible"), verArbol).toBool());
    if (const int w = s->value(QStringLiteral("PanelArbre.Width"), 0).toInt(); w > 0 && arbol) {
        QList<int> sizes = arbol->sizes();
        // The splitter may not have been laid out yet and report zeros. The total is therefore at
        // least w + 100: a stored width of 300 with sizes 0 and 0 gives 300 and 100, which keeps
        // the grids from collapsing. Once laid out, the splitter shares its real width in that
        // proportion.
        const int total = std::max(sizes.value(0) + sizes.value(1), w + 100);
        arbol->setSizes({w, total - w});
    }
    const int control = s->value(QStringLiteral("PresupControl.Height"), 0).toInt();
    const int descripcion = s->value(QStringLiteral("DescPartidaPnl.Height"), 0).toInt();
    if (control > 0 && descripcion > 0 && desc)
        desc->setSizes({control, descripcion});
    const int vista = s->value(QStringLiteral("TipoVistaCombo.ItemIndex"), 0).toInt();
    // The stored index is checked against the entries there are now, so a value from a list of
    // another length is ignored.
    if (vista >= 0 && vista < TipoVistaCombo->count())
        TipoVistaCombo->setCurrentIndex(vista);
    const int ver = s->value(QStringLiteral("TipoPresupuestoCombo.ItemIndex"), 0).toInt();
    if (ver >= 0 && ver < TipoPresupuestoCombo->count())
        TipoPresupuestoCombo->setCurrentIndex(ver);
}

void TFrmPresup::GuardaAjustes()
{
    auto s = ajustesVentana();
    s->setValue(QStringLiteral("VerArbreBtn.Down"), VerArbreBtn->isChecked());
    // isHidden tells whether the panel itself was hidden. isVisible would also be false just
    // because the closing window is no longer on screen. The width is stored only for a shown
    // panel, so hiding it does not lose the last useful width.
    s->setValue(QStringLiteral("PanelArbre.Visible"), !PanelArbre->isHidden());
    if (!PanelArbre->isHidden())
        s->setValue(QStringLiteral("PanelArbre.Width"), PanelArbre->width());
    if (auto *desc = findChild<QSplitter *>(QStringLiteral("SplitterDescripcion"))) {
        const QList<int> sizes = desc->sizes();
        // A collapsed pane has size 0, and restoring that would bring the window back with a part
        // missing, so the last good sizes are kept.
        if (sizes.value(0) > 0 && sizes.value(1) > 0) {
            s->setValue(QStringLiteral("PresupControl.Height"), sizes.value(0));
            s->setValue(QStringLiteral("DescPartidaPnl.Height"), sizes.value(1));
        }
    }
    s->setValue(QStringLiteral("TipoVistaCombo.ItemIndex"), TipoVistaCombo->currentIndex());
    s->setValue(QStringLiteral("TipoPresupuestoCombo.ItemIndex"), TipoPresupuestoCombo->currentIndex());
}

void TFrmPresup::closeEvent(QCloseEvent *e)
{
    BudgetTreeWindow::closeEvent(e);
    // The base class can refuse the close; the window then stays bound and nothing is saved.
    if (!e->isAccepted())
        return;
    GuardaAjustes();
    if (PartidasGrid->IniEnabled())
        PartidasGrid->SaveToIniFile();
    // Comes after the saving, while the grid still has its dataset and columns. Clearing m_dm
    // afterwards makes later signals find no module, and the destructor's own call then leaves the
    // module alone.
    desenlaza();
    m_dm = nullptr;
}

// --- Registration ----------------------------------------------------------------------------

namespace works {

void RegistraVentanaPresupuesto()
{
    RegistraVentanaArbol<TFrmPresup>(1);
}

} // namespace works
