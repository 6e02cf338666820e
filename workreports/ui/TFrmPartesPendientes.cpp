/*
 * Lists work reports filtered by works, budget, dates, number, type and state, with the current
 * report's texts, labour, material and subcontract lines below. Construye is the centre: it loads
 * the budgets, reads the filters through Criterios, applies them to m_partes and refreshes footers
 * and detail. From then on the cursor of m_partes drives sigueParte, which narrows the three line
 * tables to that report. Until a build has set m_mostrada the grids stay empty and the report
 * commands do nothing. Edits to lines come back through lineaCambiada, which rereads totals and
 * relation once the write is over.
 */
#include "workreports/ui/TFrmPartesPendientes.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "workreports/ReglasComun.h"
#include "workreports/ReglasVentanaPartes.h"
#include "workreports/ui/CajaObra.h"
#include "workreports/ui/ColocacionVentana.h"
#include "workreports/ui/ImprimeRelacion.h"
#include "workreports/ui/TFrmPartes.h"
#include "workreports/ui/TFrmResumenParte.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmProyectos.h"
#include "widgets/ToolButton.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// Goes back to null by itself when the window is destroyed, which is how MuestraPartesPendientes
// tells a new window from one already open.
QPointer<TFrmPartesPendientes> FrmPartesPendientes;

namespace {

const QString kImporte = QStringLiteral("###,###,##0.00");
const QColor kInfo(255, 255, 225);
// closeEvent saves the window's placement under this name and MuestraPartesPendientes reads it
// back, so both must use the same one.
const QString kColocacion = QStringLiteral("PartesPendientes");

// A list that can be brought up to date just before it drops down.
class ListaAlDesplegar : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Left unset, the list drops down like a plain combo box.
    std::function<void()> AntesDeDesplegar;
    // The hook runs before the base call, so entries it adds are already in the list when the
    // popup is laid out.
    void showPopup() override
    {
        if (AntesDeDesplegar)
            AntesDeDesplegar();
        QComboBox::showPopup();
    }
};

// A date of the relation's interval: blank for no limit.
DateEdit *cajaFecha(QWidget *parent)
{
    auto *e = new DateEdit(parent);
    e->AllowBlank();
    return e;
}

// Returns the table still closed, so that calculated fields, rules and ranges can be added before
// it is opened. The field list in order is more than a sort: setRange and findKey later take their
// values in that same sequence.
std::unique_ptr<data::Table> tabla(TDMGeneral &dm, const char *file, const char *name, const char *order)
{
    auto t = std::make_unique<data::Table>(*dm.BravonettaGeneral, QLatin1String(file), QLatin1String(name));
    t->setIndexFieldNames(QLatin1String(order));
    return t;
}

// Builds a read-only line grid; the labour grid alone is opened for typing later, by
// EditaPersonal.
DBGrid *rejilla(QWidget *parent, data::Dataset *ds, const QList<GridColumn> &cols)
{
    auto *g = new DBGrid(parent);
    g->SetDesignColumns(cols);
    g->SetDataSource(ds);
    g->SetReadOnly(true);
    g->Model()->CellColors = [](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated())
            s.background = kInfo;
    };
    return g;
}

} // namespace

// The order matters: tables get their extra fields and rules first, then a range, and only then
// are opened; the widgets follow, and the signals are connected once the widgets they touch exist.
// It ends with no relation on screen, waiting for the first Construye.
TFrmPartesPendientes::TFrmPartesPendientes(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPartesPendientes"));
    setWindowTitle(QStringLiteral("Relación de Partes de Trabajo"));
    // Closing destroys the window, which clears FrmPartesPendientes and makes the next call open a
    // fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    using data::FieldType;

    // The window's own cursors: the relation never moves the report window's.
    m_partes = tabla(dm, "Partes.dbf", "PartesPendientes", "DATA");
    m_totales = tabla(dm, "TotalParte.dbf", "TotalParte", "NOBRA;NUMPRE;TIPO;DATA");
    m_personal = tabla(dm, "PartePersonal.dbf", "PartesPersonal", "NUMPART");
    m_material = tabla(dm, "ParteMaterial.dbf", "PartesMaterial", "NUMPARTE");
    m_industrial = tabla(dm, "ParteIndustrial.dbf", "PartesIndustriales", "NUMPARTE");
    // muestraTrabajoInd searches this table with the report's key followed by the supplier code,
    // so the index fields have to stay in this order.
    m_trabajoInd = tabla(dm, "TrabajoInd.dbf", "TrabajoInd", "NOBRA;NUMPRE;TIPO;DATA;CODPROV");
    // The works name is looked up by matching NOBRA with NUMP in DenomObras and taking DENOM.
    m_partes->addLookupField(QStringLiteral("DENOMOBRA"), FieldType::String, 40, QStringLiteral("NOBRA"), *dm.DenomObras,
                             QStringLiteral("NUMP"), QStringLiteral("DENOM"));
    m_partes->addCalcField(QStringLiteral("DENOMPRESUP"), FieldType::String, 40);
    workreports::DeclaraTotalesRelacion(*m_partes, *m_totales);
    // Nothing is written through the relation's own cursor: a report is deleted by BorraParte, and
    // lines are changed through their own tables.
    m_partes->setReadOnly(true);
    // Budget names are held for one works at a time, in m_proyectos. Without a works the column
    // stays blank, because the same budget number may belong to several works. With one loaded, a
    // number not in its list shows NO ENCONTRADO.
    m_partes->onCalcFields += [this](data::Dataset &ds) {
        if (m_obraProyectos.isEmpty())
            return;
        const QString numPre = ds.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed();
        ds.fieldByName(QStringLiteral("DENOMPRESUP")).setAsString(m_proyectos.value(numPre, QStringLiteral("NO ENCONTRADO")));
    };
    const auto C = FieldType::Currency;
    for (data::Table *t : {m_personal.get(), m_material.get()}) {
        t->addCalcField(QStringLiteral("TOTLINFACT"), C).setDisplayFormat(kImporte);
        t->addCalcField(QStringLiteral("TOTLINCOST"), C).setDisplayFormat(kImporte);
    }
    m_personal->addLookupField(QStringLiteral("NOMSUBCONTRATA"), FieldType::String, 50, QStringLiteral("PROSUBC"), *dm.ProveedoresAux,
                               QStringLiteral("CODI"), QStringLiteral("NOM"));
    // The category shows its labour group, or its short description when it has none, as the
    // work-report window's labour lines do: the line rule computes both.
    m_personal->addCalcField(QStringLiteral("NOMCATEGORIA"), FieldType::String, 25);
    // The rules object is held by plain pointer in the handlers, so it has to outlive these
    // tables. When there is none, the two line totals are still calculated here, but NOMCATEGORIA
    // stays blank.
    if (workreports::ReglasPartes *r = workreports::Reglas(dm))
        m_personal->onCalcFields += [r](data::Dataset &ds) { r->PartesPersonalCalcFields(ds); };
    else
        m_personal->onCalcFields += [](data::Dataset &ds) {
            const auto n = [&ds](const char *f) { return ds.fieldByName(QLatin1String(f)).asFloat(); };
            ds.fieldByName(QStringLiteral("TOTLINFACT")).setAsCurrency(workreports::TotalLineaPersonalVenta(n("CANTFACT"), n("PREUFACT"), n("DTO")));
            ds.fieldByName(QStringLiteral("TOTLINCOST")).setAsCurrency(workreports::TotalLineaPersonalCoste(n("CANTHN"), n("CANTHE"), n("PREUCOSTHN")));
        };
    m_material->addLookupField(QStringLiteral("NOMPROVEEDOR"), FieldType::String, 40, QStringLiteral("CODIPRO"), *dm.ProveedoresAux,
                               QStringLiteral("CODI"), QStringLiteral("NOM"));
    // The discount is a percentage taken off the unit price before multiplying: 10 units at 20.00
    // with DTO 10 cost 10 * (20 - 2) = 180.00. Cost uses DTO and sale uses DTOVTA, so the two
    // totals of a line can carry different discounts.
    m_material->onCalcFields += [](data::Dataset &ds) {
        const auto n = [&ds](const char *f) { return ds.fieldByName(QLatin1String(f)).asFloat(); };
        ds.fieldByName(QStringLiteral("TOTLINCOST"))
            .setAsCurrency(data::Currency::fromDouble(n("CANT") * (n("PREUCOST") - n("PREUCOST") * n("DTO") / 100)));
        ds.fieldByName(QStringLiteral("TOTLINFACT"))
            .setAsCurrency(data::Currency::fromDouble(n("CANT") * (n("PREUFACT") - n("PREUFACT") * n("DTOVTA") / 100)));
    };
    m_industrial->addLookupField(QStringLiteral("NOMINDUSTRIAL"), FieldType::String, 30, QStringLiteral("CODPROV"), *dm.ProveedoresAux,
                                 QStringLiteral("CODI"), QStringLiteral("NOM"));
    // Lines edited or deleted here go through the report rules, as from the work-report window:
    // an invoiced report refuses, a worker's code brings the worker's prices, a material line
    // gives its stock back and takes its warehouse line with it, and the report's totals follow.
    if (workreports::ReglasPartes *r = workreports::Reglas(dm)) {
        using D = data::Dataset;
        // Set on the field and not on the table, so the worker's prices arrive as soon as the code
        // is typed, before the line is posted.
        m_personal->fieldByName(QStringLiteral("CODI")).onSetText = [r](data::Field &f, const QString &t) {
            r->PartesPersonalCODISetText(f, t);
        };
        m_personal->beforeEdit += [r](D &ds) { r->PartesPersonalBeforeEdit(ds); };
        m_personal->beforePost += [r](D &ds) { r->PartesPersonalBeforePost(ds); };
        m_personal->afterPost += [r](D &ds) { r->PartesPersonalAfterPost(ds); };
        m_personal->beforeDelete += [r](D &ds) { r->PartesPersonalBeforeDelete(ds); };
        m_personal->afterDelete += [r](D &ds) { r->PartesPersonalAfterDelete(ds); };
        m_material->beforeEdit += [r](D &ds) { r->ParteMaterialBeforeEdit(ds); };
        m_material->afterPost += [r](D &ds) { r->ParteMaterialAfterPost(ds); };
        m_material->beforeDelete += [r](D &ds) { r->ParteMaterialBeforeDelete(ds); };
        m_material->afterDelete += [r](D &ds) { r->ParteMaterialAfterDelete(ds); };
    }
    // Attached whether or not there are rules, since the footers and the relation's totals depend
    // on these lines. Subcontract lines need no such handler: their grid stays read-only in this
    // window.
    for (data::Table *t : {m_personal.get(), m_material.get()}) {
        t->afterPost += [this](data::Dataset &) { lineaCambiada(); };
        t->afterDelete += [this](data::Dataset &) { lineaCambiada(); };
    }
    // The line grids show the lines of the report under the relation's cursor, and before the
    // first build there is none: the lines open on no report. Opened whole, each grid would
    // count and lay out every line of the firm's reports only to be emptied a moment later.
    for (data::Table *t : {m_personal.get(), m_material.get(), m_industrial.get()})
        t->setRange({-1});
    // The ranges are already in place here, so the line tables open on the empty range and not on
    // the whole file.
    RunDataAction([this] {
        for (data::Table *t : {m_partes.get(), m_totales.get(), m_personal.get(), m_material.get(), m_industrial.get(),
                               m_trabajoInd.get()})
            t->open();
        for (const char *f : {"TOTPARTE", "TOTCOSTPARTE"})
            m_partes->fieldByName(QLatin1String(f)).setDisplayFormat(kImporte);
    });

    // Filters.
    BuscaObras = new workreports::CajaObra(dm, this);
    BuscaObras->BuscaSiVacia = false;
    auto *lista = new ListaAlDesplegar(this);
    // A list that is empty or of another works than the box's is built again with the relation.
    lista->AntesDeDesplegar = [this] {
        if (NumPresupCombo->count() == 0 || m_obraProyectos != BuscaObras->Codigo())
            Construye(true);
    };
    NumPresupCombo = lista;
    NumPresupCombo->setMinimumWidth(240);
    NumPreLbl = new QLabel(this);
    // Room for five digits, so the row does not shift as the budget number changes.
    NumPreLbl->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("00000")));
    BuscaDenomBtn = widgets::ToolButton(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Presupuesto"));
    TodosChk = new QCheckBox(QStringLiteral("Todos"), this);
    DesdeFechaEdt = cajaFecha(this);
    HastaFechaEdt = cajaFecha(this);
    NumAlbaranEdt = new QLineEdit(this);
    NumAlbaranEdt->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("0000000000")) + 12);
    TipoParteCombo = new QComboBox(this);
    // The position of each entry is the value passed on: Criterios hands over currentIndex as the
    // type, and kTipoTodos has to be the position of the last entry. Adding or moving an entry
    // changes what the filter asks for.
    TipoParteCombo->addItems({QStringLiteral("Administración"), QStringLiteral("Presupuesto"), QStringLiteral("No Facturables"),
                              QStringLiteral("Administración Ampliada 1"), QStringLiteral("Administración Ampliada 2"),
                              QStringLiteral("Administración Ampliada 3"), QStringLiteral("<Todos>")});
    TipoParteCombo->setCurrentIndex(workreports::kTipoTodos);
    EstadoCombo = new QComboBox(this);
    // Positions count here as well: 0 is pending, 1 invoiced, and kEstadoTodos must point at the
    // last entry.
    EstadoCombo->addItems({QStringLiteral("Pendiente"), QStringLiteral("Facturado"), QStringLiteral("<Todos>")});
    EstadoCombo->setCurrentIndex(workreports::kEstadoTodos);
    SpeedButton3 = widgets::ToolButton(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar los partes"));

    auto *filtros = new QGridLayout;
    filtros->addWidget(Etiqueta(QStringLiteral("Obra "), BuscaObras->Caja, this), 0, 0);
    auto *obraFila = new QHBoxLayout;
    obraFila->addWidget(BuscaObras->Caja);
    obraFila->addWidget(BuscaObras->Boton);
    obraFila->addWidget(BuscaObras->Nombre, 1);
    filtros->addLayout(obraFila, 0, 1, 1, 3);
    filtros->addWidget(Etiqueta(QStringLiteral("Presupuesto "), NumPresupCombo, this), 1, 0);
    auto *preFila = new QHBoxLayout;
    preFila->addWidget(NumPresupCombo, 1);
    preFila->addWidget(NumPreLbl);
    preFila->addWidget(BuscaDenomBtn);
    preFila->addWidget(TodosChk);
    filtros->addLayout(preFila, 1, 1, 1, 3);
    auto *segunda = new QHBoxLayout;
    segunda->addWidget(Etiqueta(QStringLiteral("&Desde"), DesdeFechaEdt, this));
    segunda->addWidget(DesdeFechaEdt);
    segunda->addWidget(Etiqueta(QStringLiteral("&Hasta"), HastaFechaEdt, this));
    segunda->addWidget(HastaFechaEdt);
    segunda->addWidget(Etiqueta(QStringLiteral("Parte Nº"), NumAlbaranEdt, this));
    segunda->addWidget(NumAlbaranEdt);
    segunda->addWidget(Etiqueta(QStringLiteral("Tipo de Parte "), TipoParteCombo, this));
    segunda->addWidget(TipoParteCombo);
    segunda->addWidget(new QLabel(QStringLiteral("Estado "), this));
    segunda->addWidget(EstadoCombo);
    segunda->addWidget(SpeedButton3);
    segunda->addStretch();
    filtros->addLayout(segunda, 2, 0, 1, 4);
    filtros->setColumnStretch(3, 1);

    // Tool bar above the grid.
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(22, 22));
    VerDetalleBtn = widgets::ToolButton(this, "view-list-details", QStyle::SP_FileDialogDetailedView, QStringLiteral("Ver el detalle del parte"));
    VerDetalleBtn->setCheckable(true);
    // Checked before its toggled signal is connected, so the splitter is not resized while the
    // window is still being built.
    VerDetalleBtn->setChecked(true);
    SpeedButton1 = widgets::ToolButton(this, "x-office-spreadsheet", QStyle::SP_DialogSaveButton, QStringLiteral("Exportar a Excel"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(QStringLiteral("Recalcular..."));
    SpeedButton2->setIcon(IconoTema(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload));
    SpeedButton2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton2->setToolTip(QStringLiteral("Los proyectos de las líneas, los de sus partes"));
    SpeedButton2->setAutoRaise(true);
    bar->addWidget(VerDetalleBtn);
    bar->addWidget(SpeedButton1);
    bar->addWidget(SpeedButton2);

    PendientesGrd = new DBGrid(this);
    PendientesGrd->SetDesignColumns(GridColumns({{"NOBRA", 10, "OBRA"},
                                                 {"DENOMOBRA", 30, "DENOMINACION"},
                                                 {"DATA", 12, "FECHA"},
                                                 {"NUMPART", 11, "NUM.PARTE"},
                                                 {"TIPO", 2, "T"},
                                                 {"NUMPRE", 8, "NUMPRE"},
                                                 {"DENOMPRESUP", 20, "PRESUPUESTO"},
                                                 {"NUMFACT", 10, "NUM.FRA."},
                                                 {"SERIE", 7, "SERIE"},
                                                 {"TOTCOSTPARTE", 13, "TOTAL COSTE"},
                                                 {"TOTPARTE", 12, "TOTAL "},
                                                 {"TOTMOBRA", 12, "TOT.M.OBRA"},
                                                 {"TOTCOSTMOBRA", 15, "T.COST.M.OBRA"},
                                                 {"TOTMAT", 10, "TOT.MAT"},
                                                 {"TOTCOSTMAT", 13, "T.COST.MAT."},
                                                 {"TOTIND", 11, "TOT.IND."},
                                                 {"TOTCOSTIND", 13, "T.COST. IND"}}));
    // Names the place where the columns are kept; it has to come before LoadFromIniFile here and
    // is used again by SaveToIniFile in ElegirColumnas. Loading follows the design columns so that
    // the stored choice is applied over them.
    PendientesGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("RelPartes"));
    PendientesGrd->LoadFromIniFile();
    PendientesGrd->SetReadOnly(true);
    PendientesGrd->SetShowFooter(true);
    PendientesGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // The test for an invoiced report comes last, so its red wins over the info colour. It paints
    // the number cell alone and leaves the rest of the row as it was.
    PendientesGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated())
            s.background = kInfo;
        if (f.fieldName() == QLatin1String("NUMPART") && m_partes->fieldByName(QStringLiteral("FACT")).asBoolean()) {
            s.background = Qt::red;
            s.foreground = Qt::white;
        }
    };
    GridMenu = new QMenu(this);
    connect(GridMenu->addAction(QStringLiteral("Ir al Parte de Trabajo...")), &QAction::triggered, this, [this] { IrAlParte(); });
    connect(GridMenu->addAction(QStringLiteral("Ver Resumen del Parte...")), &QAction::triggered, this, [this] { VerResumen(); });
    FichaObraAct = GridMenu->addAction(QStringLiteral("Ficha de la Obra..."));
    connect(FichaObraAct, &QAction::triggered, this, [this] { FichaObra(); });
    GridMenu->addAction(QStringLiteral("Ver Factura de Venta..."))->setEnabled(false);
    GridMenu->addSeparator();
    ColumnasAct = GridMenu->addAction(QStringLiteral("Elegir Columnas Visibles..."));
    connect(ColumnasAct, &QAction::triggered, this, [this] { ElegirColumnas(); });
    // Checked each time the menu opens, because the same menu serves before and after the first
    // build.
    connect(GridMenu, &QMenu::aboutToShow, this, [this] { ColumnasAct->setEnabled(m_mostrada); });
    PendientesGrd->SetMultiSelect(true);
    // The filter catches F2 and Esc before the grid does; see eventFilter.
    PendientesGrd->installEventFilter(this);
    connect(PendientesGrd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { GridMenu->popup(PendientesGrd->viewport()->mapToGlobal(pos)); });
    connect(PendientesGrd, &QAbstractItemView::doubleClicked, this, [this] { IrAlParte(); });

    // The current report's lines and texts.
    Detalle = new QTabWidget(this);
    Detalle->setTabPosition(QTabWidget::South);
    auto *textos = new QWidget(this);
    auto *tl = new QVBoxLayout(textos);
    TrabajoMemo = new QPlainTextEdit(textos);
    NotasMemo = new QPlainTextEdit(textos);
    for (QPlainTextEdit *m : {TrabajoMemo, NotasMemo})
        m->setReadOnly(true);
    tl->addWidget(new QLabel(QStringLiteral("        Trabajo Realizado "), textos));
    tl->addWidget(TrabajoMemo, 3);
    tl->addWidget(new QLabel(QStringLiteral(" Notas del Parte "), textos));
    tl->addWidget(NotasMemo, 1);
    PersonalGrd = rejilla(this, m_personal.get(),
                          GridColumns({{"CODI", 8, "SBCT"},
                                       {"NOMBRE", 30, "NOMBRE TRABAJADOR"},
                                       {"CANTFACT", 8, "H."},
                                       {"PREUCOSTHN", 10, "P.COSTE"},
                                       {"PREUFACT", 10, "P.FACT"},
                                       {"TOTLINCOST", 12, "TOT.COSTE"},
                                       {"TOTLINFACT", 12, "TOT.FACT."},
                                       {"NOMCATEGORIA", 20, "CATEGORIA"},
                                       {"NOTALIN", 20, "NOTA"},
                                       {"PROSUBC", 9, "PROSUBC"},
                                       {"NOMSUBCONTRATA", 50, "SUBCONTRATA"}}));
    MaterialesGrd = rejilla(this, m_material.get(),
                            GridColumns({{"CODMAT", 17, "CODIGO"},
                                         {"DESC", 50, "DESCRIPCION"},
                                         {"CANT", 10, "CANT."},
                                         {"PREUCOST", 10, "P.COSTE"},
                                         {"DTOVTA", 8, "DTO.VTA"},
                                         {"PREUFACT", 10, "P.FACT."},
                                         {"TOTLINCOST", 12, "TOT. COSTE"},
                                         {"TOTLINFACT", 12, "TOT. FACT."},
                                         {"NUMDOC", 10, "NUM.DOC."},
                                         {"CODIPRO", 8, "PROV."},
                                         {"NOMPROVEEDOR", 30, "PROVEEDOR"},
                                         {"NUMDOCPRO", 25, "NUM.DOC.PROV."},
                                         {"NUMFRAPRO", 20, "NUM.FRA.PRO."}}));
    IndustrialesGrd = rejilla(this, m_industrial.get(),
                              GridColumns({{"CODPROV", 8, "PROV"},
                                           {"NOMINDUSTRIAL", 30, "INDUSTRIAL"},
                                           {"DESCIND", 50, "DESCRIPCION"},
                                           {"CANT", 10, "CANT."},
                                           {"PCOST", 12, "COSTE"},
                                           {"DTO", 8, "DTO"},
                                           {"PFACT", 13, "FACTURACION"}}));
    // These two footers are filled by sigueParte with the report's stored totals, not by adding up
    // the lines in the grid.
    for (DBGrid *g : {PersonalGrd, MaterialesGrd})
        g->SetShowFooter(true);
    // One colouring for the three line grids: an invoiced report's lines all on the info-tip
    // colour; otherwise the calculated cells, the code of a line that came from a warehouse
    // document on sky blue, and checked (navy) or invoice-linked (maroon) material lines.
    for (DBGrid *g : {PersonalGrd, MaterialesGrd, IndustrialesGrd})
        g->Model()->CellColors = [this](data::Field &f, GridCellStyle &st) {
            // The relation may be closed or empty while a line grid repaints, so both are checked
            // before FACT is read.
            if (m_partes->active() && !m_partes->isEmpty() && m_partes->fieldByName(QStringLiteral("FACT")).asBoolean()) {
                st.background = kInfo;
                // Stops here, so the lines of an invoiced report show none of the warehouse,
                // checked or invoice-linked marks.
                return;
            }
            if (f.isCalculated()) {
                st.background = kInfo;
                st.foreground = Qt::black;
            }
            data::Dataset &ds = f.dataSet();
            // NUMDOC, COMP and COMPFRA are read from the material table alone; labour and
            // subcontract lines leave before those names are asked for.
            if (&ds != m_material.get())
                return;
            if (f.fieldName() == QLatin1String("CODMAT") && ds.fieldByName(QStringLiteral("NUMDOC")).asFloat() != 0)
                st.background = QColor(166, 202, 240);
            // A line that is both checked and linked to an invoice shows as checked, since COMP is
            // tested first.
            if (ds.fieldByName(QStringLiteral("COMP")).asBoolean())
                st.foreground = QColor(0, 0, 128);
            else if (ds.fieldByName(QStringLiteral("COMPFRA")).asBoolean())
                st.foreground = QColor(128, 0, 0);
        };
    // Whole rows are selected while the grid is read-only; EditaPersonal changes to single cells
    // when typing begins.
    PersonalGrd->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(PersonalGrd, &QAbstractItemView::doubleClicked, this, [this] { EditaPersonal(); });
    // The main window's bar works on the relation, not on its lines: a labour line typed into
    // is saved when the user leaves its grid (its cell editor is part of it).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *ahora) {
        // The cell editor is a child of the grid, so moving from a cell to its editor and back
        // counts as staying inside and posts nothing.
        auto dentro = [this](QWidget *w) { return w && (w == PersonalGrd || PersonalGrd->isAncestorOf(w)); };
        // Focus that goes nowhere, as when the user switches to another application, gives a null
        // ahora and counts as leaving, so the line is saved then too. While the window is being
        // destroyed nothing is posted.
        if (m_cerrando || !dentro(antes) || dentro(ahora))
            return;
        data::Table &l = *m_personal;
        if (l.active() && l.editing())
            RunDataAction([&] { l.post(); });
    });
    // Lets Ctrl+Del on this grid delete the material line.
    MaterialesGrd->installEventFilter(this);
    AddEditDataset(m_personal.get());
    Detalle->addTab(textos, QStringLiteral("Trabajo Realizado "));
    Detalle->addTab(PersonalGrd, QStringLiteral("Mano de Obra "));
    Detalle->addTab(MaterialesGrd, QStringLiteral("Materiales"));
    // The work text of the current subcontract line beside its grid.
    TrabajoIndMemo = new QPlainTextEdit(this);
    TrabajoIndMemo->setReadOnly(true);
    auto *industriales = new QSplitter(Qt::Horizontal, this);
    industriales->addWidget(IndustrialesGrd);
    industriales->addWidget(TrabajoIndMemo);
    industriales->setStretchFactor(0, 3);
    industriales->setStretchFactor(1, 1);
    Detalle->addTab(industriales, QStringLiteral("Industriales"));
    // Opens on the labour lines, the second tab.
    Detalle->setCurrentIndex(1);

    auto *split = new QSplitter(Qt::Vertical, this);
    // Kept so that VerDetalleBtn can set the sizes of the two halves later.
    Division = split;
    split->addWidget(PendientesGrd);
    split->addWidget(Detalle);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    ImprimirMenu = new QMenu(this);
    ImprimirMenu->setObjectName(QStringLiteral("ImprimirMenu"));
    // The menu entries open a preview; printing straight away is offered by the selection dialog
    // in Imprimir. The group number 4 is the same in CargaMenuInformes, EligeInforme and
    // BuscaInforme, and has to agree for a name from the menu to be found again.
    CargaMenuInformes(4, ImprimirMenu, [this](const QString &nombre) { ImprimeInforme(nombre, false); });
    // Its entries print what the relation shows, as its own button does.
    connect(ImprimirMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *a : ImprimirMenu->actions())
            a->setEnabled(ImprimirBtn->isEnabled());
    });
    SetPrintMenu(ImprimirMenu);

    ImprimirBtn = new QPushButton(IconoTema(QStringLiteral("document-print"), QStyle::SP_DialogSaveButton), QStringLiteral("&Imprimir"), this);
    // Off until Construye finds reports to print and the user may print them.
    ImprimirBtn->setEnabled(false);
    CerrarBtn = new QPushButton(IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton), QStringLiteral("&Cerrar"), this);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(ImprimirBtn);
    abajo->addWidget(CerrarBtn);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(filtros);
    lay->addWidget(bar);
    lay->addWidget(split, 1);
    lay->addLayout(abajo);

    // Emptying the box drops the budget list and its names at once. A different code leaves the
    // old list in place until the next build or until the list is dropped down, when
    // m_obraProyectos shows that it belongs to another works.
    connect(BuscaObras, &workreports::CajaObra::cambiada, this, [this] {
        TodosChk->setEnabled(BuscaObras->Existe());
        if (BuscaObras->Codigo().isEmpty()) {
            NumPresupCombo->clear();
            m_proyectos.clear();
            m_obraProyectos.clear();
        }
    });
    // The filter controls build with conObra true, so changing a date or a type does nothing while
    // no works is given. SpeedButton3 passes false and can list the reports of all works.
    connect(BuscaObras->Boton, &QToolButton::clicked, this, [this] { Construye(true); });
    if (BuscaObras->Caja->lineEdit())
        connect(BuscaObras->Caja->lineEdit(), &QLineEdit::editingFinished, this, [this] { Construye(true); });
    for (DateEdit *e : {DesdeFechaEdt, HastaFechaEdt})
        connect(e, &DateEdit::editingFinished, this, [this] { Construye(true); });
    connect(NumAlbaranEdt, &QLineEdit::editingFinished, this, [this] { Construye(true); });
    // activated is emitted for a choice made by the user, not for setCurrentIndex. Code that sets
    // one of these boxes, such as BuscaPresupuesto, must call Construye itself if it wants a new
    // relation.
    for (QComboBox *c : {TipoParteCombo, EstadoCombo, NumPresupCombo})
        connect(c, &QComboBox::activated, this, [this] { Construye(true); });
    // Unlike activated, this signal also follows changes made by code, so the number beside the
    // list keeps up when it is cleared or loaded.
    connect(NumPresupCombo, &QComboBox::currentIndexChanged, this,
            [this] { NumPreLbl->setText(NumPresupCombo->currentData().toString()); });
    // Sets the controls and does not rebuild: the relation takes the new setting at the next
    // Construye. With an empty list the combo stays disabled even when the box is unticked.
    connect(TodosChk, &QCheckBox::toggled, this, [this](bool on) {
        NumPresupCombo->setEnabled(!on && NumPresupCombo->count() > 0);
        BuscaDenomBtn->setEnabled(NumPresupCombo->isEnabled());
        NumPreLbl->setEnabled(!on);
    });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { Construye(false); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ExportaExcel(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { RecalculaProyectos(); });
    connect(VerDetalleBtn, &QToolButton::toggled, this, [this](bool on) {
        Detalle->setVisible(on);
        // Shown again, the lines start 300 pixels below the relation's top.
        if (on)
            Division->setSizes({300, std::max(1, Division->height() - 300)});
        PendientesGrd->viewport()->update();
    });
    // Changes of State, such as entering edit mode, are left out because they do not move to
    // another line.
    connect(m_industrial.get(), &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c != data::Dataset::Change::State)
            muestraTrabajoInd();
    });
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] { Imprimir(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] {
        // Inside the MDI area it is the sub-window that is closed; the widget closes itself when
        // it has no such frame.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    // Following the cursor is what ties the detail to the relation: moving by grid, main bar or
    // refresh passes through here. State changes are skipped since they leave the row as it is.
    connect(m_partes.get(), &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c != data::Dataset::Change::State)
            sigueParte();
    });
    TodosChk->setEnabled(false);
    NumPresupCombo->setEnabled(false);
    BuscaDenomBtn->setEnabled(false);
    connect(BuscaDenomBtn, &QToolButton::clicked, this, [this] { BuscaPresupuesto(); });
    // The relation is read-only, so deletion is handed to BorraParte, which asks and goes through
    // the report's own rule.
    DeleteHandler = [this] { BorraParte(); };
    // The grid shows nothing until the first build, nor the detail grids.
    PendientesGrd->SetDataSource(nullptr);
    // Forced, so that the texts, line ranges and footers take their empty values whatever
    // m_parteLineas holds.
    sigueParte(true);
}

TFrmPartesPendientes::~TFrmPartesPendientes()
{
    // Set first: taking the window apart can still move the focus or fire handlers, and the focus
    // handler, lineaCambiada and Construye return at once when they see it.
    m_cerrando = true;
    // The tables are members and go before the child widgets, which the base class deletes
    // afterwards. Detached here, the grids do not hold a table that no longer exists.
    for (DBGrid *g : {PendientesGrd, PersonalGrd, MaterialesGrd, IndustrialesGrd})
        g->SetDataSource(nullptr);
}

// Reads the controls as they stand at the moment of the call; Construye uses it to filter and
// ImprimeInforme to pass the criteria to the report.
workreports::CriteriosRelacion TFrmPartesPendientes::Criterios() const
{
    workreports::CriteriosRelacion c;
    c.obra = BuscaObras->Codigo();
    c.porPresupuesto = !c.obra.isEmpty() && NumPresupCombo->isEnabled() && NumPresupCombo->count() > 0 && !TodosChk->isChecked();
    c.presup = NumPresupCombo->currentData().toString();
    c.desde = DesdeFechaEdt->DateOrNull();
    c.hasta = HastaFechaEdt->DateOrNull();
    // Empty text or text that is not a whole number gives 0: " 45 " becomes 45, while "45a"
    // becomes 0.
    c.numParte = NumAlbaranEdt->text().trimmed().toInt();
    c.tipo = TipoParteCombo->currentIndex();
    c.estado = EstadoCombo->currentIndex();
    return c;
}

// Loads the budgets of the works in the box into the list and into m_proyectos, which names them
// in the grid. Called again for the same works it returns at once; reloading would put the list
// back on its first entry and lose the user's choice.
void TFrmPartesPendientes::cargaProyectos()
{
    const QString obra = BuscaObras->Codigo();
    if (obra.isEmpty() || obra == m_obraProyectos || !BuscaObras->Existe())
        return;
    workreports::ProyectosParte p;
    if (!RunDataAction([&] { p = workreports::ProyectosDeParte(m_dm, obra); }) || !p.carpeta)
        return;   // a works without folder keeps the list it had
    // Recorded after the read has succeeded, so a failed one is tried again at the next build.
    m_obraProyectos = obra;
    m_proyectos.clear();
    NumPresupCombo->clear();
    for (const ProyectoObra &pr : p.proyectos) {
        NumPresupCombo->addItem(pr.denomPre, pr.numPre);
        m_proyectos.insert(pr.numPre, pr.denomPre);
    }
    NumPresupCombo->setEnabled(NumPresupCombo->count() > 0 && !TodosChk->isChecked());
    BuscaDenomBtn->setEnabled(NumPresupCombo->isEnabled());
    NumPreLbl->setText(NumPresupCombo->currentData().toString());
}

// Rebuilds the relation from the filters and brings footers, detail and print button into line
// with it. conObra true means that a works is required and that an empty result is shown too;
// false accepts any works.
void TFrmPartesPendientes::Construye(bool conObra)
{
    if (m_cerrando)
        return;
    if (conObra && BuscaObras->Codigo().isEmpty())
        return;
    // Paired with the restore at the end: a return added in between would leave the wait cursor
    // on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Comes before Criterios, which takes the budget from the list loaded here.
    cargaProyectos();
    if (BuscaObras->Codigo().isEmpty()) {
        // Without a works the relation can mix several, and names kept from the last one would be
        // put on the wrong rows; cleared, the budget column is blank.
        m_proyectos.clear();
        m_obraProyectos.clear();
    }
    const workreports::CriteriosRelacion c = Criterios();
    // Starts as true, so if the read fails printing stays off and the texts stay hidden.
    bool vacia = true;
    RunDataAction([&] {
        // The totals are reread before the relation, whose total columns are declared over them;
        // the other way round it could show the old figures.
        m_totales->refresh();
        m_partes->refresh();
        workreports::AplicaRelacion(*m_partes, c);
        vacia = m_partes->eof();
    });
    // A search without a required works that finds nothing does not put the relation on screen if
    // it was not there yet. Once shown it stays attached, and m_mostrada is not set back to false.
    if (conObra || !vacia) {
        PendientesGrd->SetDataSource(m_partes.get());
        m_mostrada = true;
        // The main window's bar moves the relation; its Delete button deletes through the
        // header rule, and nothing is typed into the relation itself (New stays off).
        SetDataSource(m_partes.get());
    }
    muestraPies();
    // Forced even when the cursor is on the same report as before, because its lines may have
    // changed meanwhile.
    sigueParte(true);
    // Three conditions: a relation on screen, at least one report in it, and the user's right to
    // print. Without a users module the last one is taken as given.
    ImprimirBtn->setEnabled(m_mostrada && !vacia && (!m_dm.Usuarios || core::PuedeImprimir(*m_dm.Usuarios)));
    TrabajoMemo->setVisible(!vacia);
    NotasMemo->setVisible(!vacia);
    QApplication::restoreOverrideCursor();
}

// Puts the number of reports and their sale and cost sums under the relation. If the sum cannot be
// read, the footers show the values of a fresh PieRelacion.
void TFrmPartesPendientes::muestraPies()
{
    workreports::PieRelacion pie;
    RunDataAction([&] { pie = workreports::SumaRelacion(*m_partes); });
    DatasetModel *m = PendientesGrd->Model();
    m->SetFooterValue(QStringLiteral("DENOMOBRA"), QStringLiteral("Nº Partes : ") + data::FormatFloat(QStringLiteral("###,###,##0"), pie.partes));
    m->SetFooterValue(QStringLiteral("TOTPARTE"), data::FormatFloat(kImporte, pie.venta.toDouble()));
    m->SetFooterValue(QStringLiteral("TOTCOSTPARTE"), data::FormatFloat(kImporte, pie.coste.toDouble()));
}

// Brings texts, line grids and footers to the report under the relation's cursor. siempre
// repositions the lines even when the report is the same as last time.
void TFrmPartesPendientes::sigueParte(bool siempre)
{
    // -1 stands for no report; the ranges set with it leave the three line grids empty, as in the
    // constructor.
    int num = -1;
    QString trabajo, notas;
    RunDataAction([&] {
        // The lines shown are those of the report under the cursor of the relation on screen:
        // none before the first build, none when the relation is empty.
        if (m_mostrada && m_partes->active() && !m_partes->eof() && !m_partes->isEmpty()) {
            num = m_partes->fieldByName(QStringLiteral("NUMPART")).asInteger();
            trabajo = m_partes->fieldByName(QStringLiteral("DESCTREB")).asString();
            notas = m_partes->fieldByName(QStringLiteral("NOTES")).asString();
        }
        // The same report read again (its totals changed) keeps the line the user is on.
        if (!siempre && num == m_parteLineas)
            return;
        m_parteLineas = num;
        for (data::Table *t : {m_personal.get(), m_material.get(), m_industrial.get()}) {
            // Holds back the grids until the range is set and the cursor is on its first line, so
            // they do not draw the steps in between. For report 1520 the range {1520} keeps the
            // lines whose NUMPART or NUMPARTE is 1520.
            data::ControlsGuard quiet(*t);
            t->setRange({num});
            t->first();
        }
    });
    TrabajoMemo->setPlainText(trabajo);
    NotasMemo->setPlainText(notas);
    muestraTrabajoInd();
    // Stay at zero when there is no report, so the footers read as zero and do not keep the last
    // report's amounts.
    double venta = 0, coste = 0, ventaMat = 0, costeMat = 0;
    RunDataAction([&] {
        if (num < 0)
            return;
        venta = m_partes->fieldByName(QStringLiteral("TOTMOBRA")).asFloat();
        coste = m_partes->fieldByName(QStringLiteral("TOTCOSTMOBRA")).asFloat();
        ventaMat = m_partes->fieldByName(QStringLiteral("TOTMAT")).asFloat();
        costeMat = m_partes->fieldByName(QStringLiteral("TOTCOSTMAT")).asFloat();
    });
    PersonalGrd->Model()->SetFooterValue(QStringLiteral("TOTLINFACT"), data::FormatFloat(kImporte, venta));
    PersonalGrd->Model()->SetFooterValue(QStringLiteral("TOTLINCOST"), data::FormatFloat(kImporte, coste));
    MaterialesGrd->Model()->SetFooterValue(QStringLiteral("TOTLINFACT"), data::FormatFloat(kImporte, ventaMat));
    MaterialesGrd->Model()->SetFooterValue(QStringLiteral("TOTLINCOST"), data::FormatFloat(kImporte, costeMat));
}

// Shows the work text of the subcontract line under the cursor. It clears the box when there is no
// line or no text is found, so the previous line's text does not stay.
void TFrmPartesPendientes::muestraTrabajoInd()
{
    QString texto;
    RunDataAction([&] {
        data::Table &l = *m_industrial;
        if (!l.active() || l.isEmpty() || l.eof())
            return;
        // The supplier code goes last, after the report's key, to match the index of m_trabajoInd:
        // NOBRA, NUMPRE, TIPO, DATA, CODPROV.
        QVariantList clave = workreports::claveDe(l, "TIPO").valores();
        clave << l.fieldByName(QStringLiteral("CODPROV")).asString();
        if (m_trabajoInd->findKey(clave))
            texto = m_trabajoInd->fieldByName(QStringLiteral("TRABAJO")).asString();
    });
    TrabajoIndMemo->setPlainText(texto);
}

void TFrmPartesPendientes::lineaCambiada()
{
    // Called from inside the line's post or delete: the relation is read again once that is over.
    if (m_refrescoPendiente || m_cerrando)
        return;
    m_refrescoPendiente = true;
    // A zero delay runs when control is back in the event loop, after the post or delete has
    // unwound. With the window as context it does not run once the window is gone.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the reread, so that a line changed later can ask for another refresh.
        m_refrescoPendiente = false;
        RunDataAction([&] {
            m_totales->refresh();
            m_partes->refresh();
        });
        muestraPies();
        sigueParte();
    });
}

// Gives the report numbers in the order listed, for printing and for RecalculaProyectos. It walks
// the relation's own cursor, so it restores the position and keeps the grid still meanwhile. If
// the read fails part way, the numbers collected so far are returned.
QVector<int> TFrmPartesPendientes::NumerosListados()
{
    QVector<int> out;
    RunDataAction([&] {
        data::CursorGuard keep(*m_partes);
        data::ControlsGuard quiet(*m_partes);
        for (m_partes->first(); !m_partes->eof(); m_partes->next())
            out.push_back(m_partes->fieldByName(QStringLiteral("NUMPART")).asInteger());
    });
    return out;
}

// Opens the report by its key and not by this cursor, so the report window can move without
// disturbing the relation. The same message appears if there is no main window or the report
// cannot be opened.
void TFrmPartesPendientes::IrAlParte()
{
    if (!m_mostrada || m_partes->isEmpty() || m_partes->eof())
        return;
    const workreports::ClaveParte k = workreports::claveDe(*m_partes, "TIPO");
    if (!FrmMain || !workreports::AbreParte(FrmMain->MdiArea, m_dm, k.obra, k.presup, k.tipo, k.fecha))
        data::prompt().error(QStringLiteral("El parte de trabajo no existe..."));
}

// The summary is handed the data module and the budgets but no report number, so the module's
// shared Partes table is first placed on the chosen report.
void TFrmPartesPendientes::VerResumen()
{
    if (!m_mostrada || m_partes->isEmpty() || m_partes->eof())
        return;
    const workreports::ClaveParte k = workreports::claveDe(*m_partes, "TIPO");
    bool existe = false;
    RunDataAction([&] {
        data::Table &p = *m_dm.Partes;
        // A range or filter left by another window could hide the report from findKey, and the
        // search needs the index of the full key. The table is left with these settings
        // afterwards.
        p.cancelRange();
        p.setFiltered(false);
        p.setIndexFieldNames(workreports::kClaveParte);
        existe = p.findKey(k.valores());
    });
    if (!existe) {
        data::prompt().error(QStringLiteral("El parte de trabajo No Existe"));
        return;
    }
    workreports::OrigenResumen origen;
    for (auto it = m_proyectos.cbegin(); it != m_proyectos.cend(); ++it)
        origen.proyectos.push_back({it.key(), it.value(), {}});
    std::sort(origen.proyectos.begin(), origen.proyectos.end(),
              [](const ProyectoObra &a, const ProyectoObra &b) { return a.numPre < b.numPre; });
    origen.proyectoActivo = !origen.proyectos.isEmpty();
    workreports::MuestraResumenParte(this, m_dm, origen);
    // A key change or a merge shows in the relation at once.
    Construye(false);
}

// Checks the right to delete before anything else, then asks. The number is read before the
// question, so the answer applies to the report that was current when it was asked.
void TFrmPartesPendientes::BorraParte()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (!m_mostrada || m_partes->isEmpty() || m_partes->eof())
        return;
    const int num = m_partes->fieldByName(QStringLiteral("NUMPART")).asInteger();
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el parte seleccionado ?")))
        return;
    // Rebuilds when the deletion went through; after a failure the relation stays as it was.
    if (RunDataAction([&] { workreports::BorraParteRelacion(m_dm, num); }))
        Construye(false);
}

// Works on the reports now listed, for a given works, and leaves the others alone. The numbers are
// collected first, so the update does not depend on the relation's cursor while lines are being
// changed.
void TFrmPartesPendientes::RecalculaProyectos()
{
    if (!m_mostrada || BuscaObras->Codigo().isEmpty())
        return;
    const QVector<int> numeros = NumerosListados();
    workreports::ResultadoAlineacion r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool hecho = RunDataAction([&] { r = workreports::AlineaProyectoLineas(m_dm, numeros); });
    // Restored before the early return and before the warning, so neither leaves the user with the
    // wait cursor.
    QApplication::restoreOverrideCursor();
    if (!hecho)
        return;
    if (r.facturados > 0)
        data::prompt().warn(QStringLiteral("Partes facturados que no se han cambiado: %1").arg(r.facturados));
    Construye(false);
}

// With a file name given no dialog is shown; with an empty one the user is asked, and cancelling
// the dialog ends here.
void TFrmPartesPendientes::ExportaExcel(const QString &fichero)
{
    if (!m_mostrada)
        return;
    const QString nombre = !fichero.isEmpty() ? fichero
                                              : QFileDialog::getSaveFileName(this, QStringLiteral("Exportación de la relación a Excel"),
                                                                             QStringLiteral("PartesPendientes.xlsx"),
                                                                             QStringLiteral("Libro de Excel (*.xlsx)"));
    if (nombre.isEmpty())
        return;
    const QFileInfo fi(nombre);
    // Any other extension is replaced and not added to: "rel.may.xls" becomes "rel.may.xlsx", and
    // a name without extension gets one.
    const QString ruta = fi.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
        ? nombre
        : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".xlsx");
    // Both lists grow together, so a field and its title share the same position. Hidden columns
    // are left out, and the sheet carries the columns the user sees.
    QStringList campos, titulos;
    const QList<GridColumn> columnas = PendientesGrd->Columns();
    for (int i = 0; i < columnas.size(); ++i) {
        if (PendientesGrd->isColumnHidden(i))
            continue;
        campos << columnas[i].fieldName;
        titulos << columnas[i].title;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunDataAction([&] {
        // The export walks the same cursor the grid uses; the guard brings it back to the user's
        // row.
        data::CursorGuard keep(*m_partes);
        core::ExportaColumnasExcel(*m_partes, campos, titulos, ruta);
    });
    QApplication::restoreOverrideCursor();
}

// A result of 0 means no report was chosen. ResultadoImprimir sends it to print, and any other
// result opens the preview.
void TFrmPartesPendientes::Imprimir()
{
    reports::FilaCatalogo fila;
    const int r = EligeInforme(this, 4, fila);
    if (r == 0)
        return;
    ImprimeInforme(fila.nombre, r == TFrmSelectInformes::ResultadoImprimir);
}

void TFrmPartesPendientes::ImprimeInforme(const QString &nombre, bool imprime)
{
    // Only what the grid lists is printed: before a build there is nothing to print.
    if (!m_mostrada)
        return;
    QString limpio = nombre;
    // Menu texts can carry an ampersand that marks the shortcut letter, so "&Resumen" is looked up
    // as "Resumen". The message below keeps the name as it came.
    limpio.remove(QLatin1Char('&'));
    const std::optional<reports::FilaCatalogo> fila = reports::BuscaInforme(limpio, 4);
    if (!fila) {
        QApplication::beep();
        data::prompt().inform(QStringLiteral("No Existe el Informe : ") + nombre, data::caption::Informacion);
        return;
    }
    workreports::ImprimeRelacion(this, *fila, Criterios(), NumerosListados(),
                                 imprime ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia);
}

// Copies the list into a table in memory, because the search dialog works on a dataset, and then
// selects the entry whose number comes back.
void TFrmPartesPendientes::BuscaPresupuesto()
{
    if (NumPresupCombo->count() == 0)
        return;
    data::MemTable lista;
    lista.addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 120);
    lista.addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    lista.createTable();
    lista.open();
    for (int i = 0; i < NumPresupCombo->count(); ++i) {
        lista.append();
        lista.fieldByName(QStringLiteral("DENOMPRE")).setAsString(NumPresupCombo->itemText(i));
        lista.fieldByName(QStringLiteral("NUMPRE")).setAsString(NumPresupCombo->itemData(i).toString());
        lista.post();
    }
    const QVariant n = BuscaCodigo(this, QStringLiteral("Búsqueda de Presupuesto"), lista,
                                   GridColumns({{"DENOMPRE", 40, "DENOMINACION"}, {"NUMPRE", 4, "N.PRY"}}),
                                   QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"), {}, NumPresupCombo->currentData());
    // Without a chosen budget the list and the relation stay as they are.
    if (!n.isValid())
        return;
    for (int i = 0; i < NumPresupCombo->count(); ++i)
        if (NumPresupCombo->itemData(i).toString().trimmed() == n.toString().trimmed()) {
            NumPresupCombo->setCurrentIndex(i);
            // Setting the index from code does not emit activated, so the build has to be called
            // here.
            Construye(true);
            return;
        }
}

void TFrmPartesPendientes::FichaObra()
{
    // The works of the box, not the current row's: an empty box is an unknown works.
    if (AbrirObraPorCodigo(m_dm, BuscaObras->Codigo()))
        AcCreaPantalla(0);
}

// Saves right after the dialog, and the constructor loads the same settings the next time the
// window opens.
void TFrmPartesPendientes::ElegirColumnas()
{
    if (!m_mostrada)
        return;
    ElegirColumnasVisibles(PendientesGrd);
    PendientesGrd->SaveToIniFile();
}

void TFrmPartesPendientes::MarcaTodos()
{
    if (m_mostrada)
        PendientesGrd->Model()->SelectAll();
}

// Says whether there was anything to clear. Esc relies on it: with rows marked the first press
// removes the marks, and the next one closes the window.
bool TFrmPartesPendientes::QuitaMarcas()
{
    if (PendientesGrd->Model()->SelectedList().isEmpty())
        return false;
    PendientesGrd->Model()->UnselectAll();
    return true;
}

// The first double click turns the labour grid into one that can be typed in; later ones return at
// once, and it stays editable until the window closes. The line is then saved by moving off it or
// by the focus leaving the grid.
void TFrmPartesPendientes::EditaPersonal()
{
    if (!PersonalGrd->ReadOnly())
        return;
    PersonalGrd->setSelectionBehavior(QAbstractItemView::SelectItems);
    PersonalGrd->SetReadOnly(false);
}

// Deletes the current material line after checking the right and asking. The stock, the warehouse
// line and the totals follow from the delete handlers attached in the constructor.
void TFrmPartesPendientes::BorraLineaMaterial()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    data::Table &m = *m_material;
    if (!m.active() || m.isEmpty() || m.eof())
        return;
    if (data::prompt().ask(QStringLiteral("¿ Desea eliminar la línea del parte de trabajo ?"), data::Buttons::YesNo,
                           data::caption::Pregunta)
        != data::Answer::Yes)
        return;
    // Asked here: the line rule does not ask again.
    RunDataAction([&] {
        data::TagGuard<data::Dataset> mark(m, 1);
        data::WriteScope scope(QStringLiteral("Eliminar la línea del parte de trabajo"));
        m.deleteRecord();
        // Reached when the delete and its handlers end without an exception; otherwise the scope
        // is left without a commit.
        scope.commit();
    });
}

void TFrmPartesPendientes::closeEvent(QCloseEvent *e)
{
    TMdiChild::closeEvent(e);
    // The base class may refuse to close, and then the placement is not saved.
    if (!e->isAccepted())
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        workreports::GuardaColocacion(*sub, kColocacion);
}

void TFrmPartesPendientes::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Marks are cleared first, so Esc does not close the window while rows are still selected.
        if (QuitaMarcas())
            return;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    if (e->key() == Qt::Key_F2) {
        MarcaTodos();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

// Takes Ctrl+Del on the material grid, and F2 and Esc on the relation's grid, before the grids
// themselves see them. Other keys and other widgets go on to the base class.
bool TFrmPartesPendientes::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool borra = o == MaterialesGrd && k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier);
        // The relation's grid would start an edit on F2 and swallow Esc: the window's keys first.
        const bool tecla = o == PendientesGrd && (k->key() == Qt::Key_F2 || k->key() == Qt::Key_Escape);
        if (borra || tecla) {
            // Qt first sends ShortcutOverride; accepting it makes the key arrive as an ordinary
            // KeyPress and not as a shortcut. The work is done on the KeyPress alone, so one
            // keystroke does not delete twice.
            if (e->type() == QEvent::KeyPress) {
                if (borra)
                    BorraLineaMaterial();
                else
                    keyPressEvent(k);
            }
            e->accept();
            return true;
        }
    }
    return TMdiChild::eventFilter(o, e);
}

namespace workreports {

// Opens the window or brings back the one already open, with the type and state filters preset.
// Both values are positions in the lists, so estado 0 selects Pendiente.
TFrmPartesPendientes *MuestraPartesPendientes(QMdiArea *area, TDMGeneral &dm, int tipo, int estado)
{
    // Read before ShowMdiChild, which is given the global pointer and may fill it; afterwards a
    // new window could not be told from an old one. A window that was already open keeps its
    // present size.
    const bool nueva = !FrmPartesPendientes;
    TFrmPartesPendientes *w = ShowMdiChild(area, FrmPartesPendientes, dm);
    // It always opens over the whole area; of where it was left only the maximised state counts.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()); nueva && sub && LeeColocacion(kColocacion).maximizada)
        sub->showMaximized();
    // Presetting the filters does not emit activated, so no relation is built here: the window
    // waits for the user to give a works or press the search button.
    w->TipoParteCombo->setCurrentIndex(tipo);
    w->EstadoCombo->setCurrentIndex(estado);
    return w;
}

} // namespace workreports
