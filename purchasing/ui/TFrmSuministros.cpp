/*
 * Runs one window in three forms, set by ConfigSuministros: supplies by supplier, by material and
 * of subcontractors. The criteria boxes become ranges and filters on the datasets of the shared
 * TDMGeneral, which the grids show directly, so order, filter and cursor are shared state until
 * closeEvent clears them. The first filtering links the grids and sets m_enlazados, which the line
 * commands test before they act. Ticked rows live as bookmarks in the grids' models; the totals,
 * the page of selected lines and the invoice commands are worked out from them. Commands that
 * write collect their bookmarks, ask the user, call the purchasing functions and then refresh the
 * views and totals.
 */
#include "purchasing/ui/TFrmSuministros.h"

#include "core/CodigoMaterial.h"
#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "core/Servicios.h"
#include "purchasing/SuministrosIndustriales.h"
#include "purchasing/SuministrosMaterial.h"
#include "purchasing/SuministrosParte.h"
#include "purchasing/ui/ImpresionCompras.h"
#include "purchasing/ui/TFrmFacturaCompra.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "widgets/WindowAccess.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "works/ui/EligeObra.h"
#include "xbase/FilterText.h"
#include "widgets/ToolButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// One pointer per form, so the three windows can be open side by side. The window deletes itself
// on closing, which turns its QPointer null; muestra reads that as "not open".
QPointer<TFrmSuministros> FrmSuministros;
QPointer<TFrmSuministros> FrmSuministrosMaterial;
QPointer<TFrmSuministros> FrmSuministrosIndustrial;

namespace {

using purchasing::EstadoSuministros;
using purchasing::MarcaSuministros;

const QString kImporte = QStringLiteral("###,###,##0.00");
const QColor kConsulta(255, 255, 225);
const QColor kPlata(192, 192, 192);
const QColor kGranate(128, 0, 0);
const QColor kCielo(166, 202, 240);
// A QDateEdit cannot hold "no date", so this value stands for an empty box. fechaVacia makes it
// the minimum and shows it blank, fecha turns it back into an invalid QDate, and LimpiaFiltros
// sets it to empty a box.
const QDate kSinFecha(1900, 1, 1);

// The colours every page's lines share: checked silver, invoiced maroon; calculated cells on the
// tooltip background.
void coloresMarcas(data::Field &f, GridCellStyle &s)
{
    data::Dataset &ds = f.dataSet();
    if (f.isCalculated())
        s.background = kConsulta;
    // The marks are tested after the calculated background and replace it, and the invoice mark
    // comes first: a line with both COMPFRA and COMP is maroon with white text, not silver.
    if (ds.fieldByName(QStringLiteral("COMPFRA")).asBoolean()) {
        s.background = kGranate;
        s.foreground = Qt::white;
    } else if (ds.fieldByName(QStringLiteral("COMP")).asBoolean()) {
        s.background = kPlata;
    }
}

QDateEdit *fechaVacia(QWidget *parent)
{
    auto *d = new DateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setMinimumDate(kSinFecha);
    // Qt shows this text in place of the date while the box stands at its minimum. An empty text
    // would switch the feature off and show the date itself, hence the single space.
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(kSinFecha);
    return d;
}

// Gives the criteria an invalid QDate for an empty box, so "no limit" can be told from a real date
// with isValid().
QDate fecha(const QDateEdit *d)
{
    return d->date() == kSinFecha ? QDate() : d->date();
}

QString texto(data::Dataset &ds, const char *campo)
{
    return ds.fieldByName(QLatin1String(campo)).asString();
}

// Reads a number from the configuration record. It answers 0 when the table is absent, closed or
// empty, or has no such field, so a caller cannot tell a missing setting from a zero one.
double configNumero(TDMGeneral &dm, const char *campo)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty() || !c->findField(QLatin1String(campo)))
        return 0;
    return c->fieldByName(QLatin1String(campo)).asFloat();
}

// The yes/no counterpart of configNumero: a setting that cannot be read counts as not set.
bool configSi(TDMGeneral &dm, const char *campo)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty() || !c->findField(QLatin1String(campo)))
        return false;
    return c->fieldByName(QLatin1String(campo)).asBoolean();
}

const QString kLineaNoEsta = QStringLiteral("El suministro ya no está en la lista; refresque la ventana.");

// What a delete of a line of no report did, said as an error when it did not happen.
void dichoBorrado(purchasing::ResultadoLinea r)
{
    // Hecho passes in silence and the other results throw. Both callers run it inside
    // RunDataAction, so a refused delete takes the same route as an error raised by the data
    // layer.
    switch (r) {
    case purchasing::ResultadoLinea::Hecho:
        return;
    case purchasing::ResultadoLinea::NoEsta:
        throw data::DataError(kLineaNoEsta);
    case purchasing::ResultadoLinea::TieneParte:
        throw data::DataError(QStringLiteral("El parte de Trabajo de la línea existe: la línea no se ha borrado."));
    }
}

// Σ TOTCOST of the rows `marcas` of `ds` (the selection totals).
double sumaCoste(data::Dataset &ds, const QList<data::Bookmark> &marcas)
{
    if (marcas.isEmpty() || !ds.active())
        return 0;
    // The sum moves the dataset's cursor through the marked rows. The guards put the user's row
    // back and keep the linked controls quiet meanwhile.
    data::CursorGuard keep(ds);
    data::ControlsGuard quiet(ds);
    double total = 0;
    for (data::Bookmark b : marcas)
        if (ds.bookmarkValid(b)) {
            ds.gotoBookmark(b);
            total += ds.fieldByName(QStringLiteral("TOTCOST")).asFloat();
        }
    return total;
}

} // namespace

// Sets up the by-material form. The entries of secciones follow the page order, supplies, entries,
// exits, returns and selected; the returns entry is empty because that page is hidden in this
// form. An empty entry leaves a grid without a stored column layout.
ConfigSuministros ConfigSuministros::PorMaterial()
{
    ConfigSuministros c;
    c.tipo = Tipo::Material;
    c.nombreObjeto = QStringLiteral("FrmSuministrosMaterial");
    c.etiquetaClave = QStringLiteral("Código ");
    c.longitudClave = 15;
    c.tituloBusqueda = QStringLiteral("Búsqueda de Materiales");
    c.campoCodigo = QStringLiteral("CODI");
    c.campoNombre = QStringLiteral("DESCRIPCIO");
    c.noExiste = QStringLiteral("El Material ");
    c.tablaClave = [](TDMGeneral &d) -> data::Dataset * { return d.MaterialesAux; };
    c.clase = purchasing::ClasePorMaterial();
    c.secciones = {QStringLiteral("SuministrosMat"), QStringLiteral("SuministrosEntradasAlmacenMat"),
                   QStringLiteral("SuministrosSalidasAlmacenMat"), QString(), QStringLiteral("SelectedSuministrosMat")};
    c.captionColumnas = QStringLiteral("Error de Programa");
    return c;
}

// Sets up the subcontract form. The key box keeps the settings ConfigSuministros starts with, and
// the constructor adds the supplier table for it. The supplies page alone has a layout section, as
// the other pages are not offered in this form.
ConfigSuministros ConfigSuministros::Industriales()
{
    ConfigSuministros c;
    c.tipo = Tipo::Industrial;
    c.titulo = QStringLiteral("Suministros de Industriales");
    c.nombreObjeto = QStringLiteral("FrmSuministrosIndustrial");
    c.secciones = {QStringLiteral("SuministrosIndustriales"), QString(), QString(), QString(), QString()};
    c.captionColumnas = QStringLiteral("Error de Programa");
    return c;
}

TFrmSuministros::TFrmSuministros(TDMGeneral &dm, ConfigSuministros config, QWidget *parent)
    : TMdiChild(parent), m_dm(dm), m_config(std::move(config))
{
    // A form that names no key table searches the suppliers. PorMaterial names its own, so the
    // other two forms reach this default. SaleClave and BuscaClave call the function without
    // testing it, so it has to be set by the time the window is built.
    if (!m_config.tablaClave)
        m_config.tablaClave = [](TDMGeneral &d) -> data::Dataset * { return d.ProveedoresAux; };
    setObjectName(m_config.nombreObjeto);
    setWindowTitle(m_config.titulo);
    setAttribute(Qt::WA_DeleteOnClose);

    // A table in memory with one row shape for supply lines and warehouse movements, which name
    // their fields differently; MuestraSeleccionados translates between them. It is made before
    // the pages because construyePaginas links the selected grid to it. DESC and DENOM hold 40
    // characters, the length to which the copy cuts them.
    m_seleccionados = std::make_unique<data::MemTable>(QStringLiteral("Seleccionados"));
    {
        using xbase::FieldType;
        data::MemTable &m = *m_seleccionados;
        m.addField(QStringLiteral("CODIGO"), FieldType::Character, 15);
        m.addField(QStringLiteral("DESC"), FieldType::Character, 40);
        m.addField(QStringLiteral("DATASUM"), FieldType::Date);
        for (const char *f : {"CANT", "PCOST", "DTO", "PFACT", "TOTCOST", "TOTPVP"})
            m.addField(QLatin1String(f), FieldType::Float, 16, 4);
        m.addField(QStringLiteral("NUMPART"), FieldType::Integer);
        m.addField(QStringLiteral("TIPO"), FieldType::Character, 1);
        m.addField(QStringLiteral("COMP"), FieldType::Logical);
        m.addField(QStringLiteral("CODPROV"), FieldType::Character, 5);
        m.addField(QStringLiteral("NOMPROV"), FieldType::Character, 50);
        m.addField(QStringLiteral("NUMDOC"), FieldType::Character, 25);
        m.addField(QStringLiteral("OBRA"), FieldType::Character, 8);
        m.addField(QStringLiteral("DENOM"), FieldType::Character, 40);
        m.addField(QStringLiteral("PRESUP"), FieldType::Character, 4);
        m.addField(QStringLiteral("REFAB"), FieldType::Character, 25);
        m.addField(QStringLiteral("REFPROV"), FieldType::Character, 25);
        m.addField(QStringLiteral("COMPFRA"), FieldType::Logical);
        m.createTable();
        m.open();
        for (const char *f : {"CANT", "PCOST", "DTO", "PFACT", "TOTCOST", "TOTPVP"})
            m.fieldByName(QLatin1String(f)).setDisplayFormat(kImporte);
    }

    // The criteria panel and the lower bar are found again below by object name, so both must be
    // built before the layout is put together, and their names must match the ones asked for
    // there.
    construyeCriterios();
    construyePaginas();
    construyeBarra();
    construyeMenu();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *criterios = findChild<QWidget *>(QStringLiteral("PanelCriterios"));
    lay->addWidget(criterios);
    lay->addWidget(Paginas, 1);
    lay->addWidget(findChild<QWidget *>(QStringLiteral("BarraInferior")));

    RunDataAction([&] {
        // The order set here starts with the field the key box stands for: CODPROV for
        // subcontractors, CODMAT by material, CODIPRO by supplier.
        if (esIndustrial()) {
            m_dm.SuministrosIndustriales->setIndexFieldNames(QStringLiteral("CODPROV;NOBRA;NUMPRE;DATA"));
        } else if (esMaterial()) {
            // Material then date, as every filtering orders them: the lines' tag on the material
            // serves it, where the material alone would lay the whole table out in memory.
            m_dm.Suministros->setIndexFieldNames(QStringLiteral("CODMAT;DATA"));
            try {
                m_dm.EntradasAlmacen->setIndexFieldNames(QStringLiteral("CODART;FECHA"));
            } catch (const std::exception &) {
                // The entries keep their order; the first filtering orders them again.
            }
        } else {
            m_dm.Suministros->setIndexFieldNames(QStringLiteral("CODIPRO;NOBRA;DATA"));
            m_dm.EntradasAlmacen->setIndexFieldNames(QStringLiteral("CODIPRO;NUMALB"));
        }
    });
    // Text set by program does not raise editingFinished, so SaleObra is called by hand to show
    // the name of the works and load its budgets.
    if (!m_dm.ObraActual.isEmpty()) {
        ObraBox->setEditText(m_dm.ObraActual);
        SaleObra();
    }
    ClaveEdt->setFocus();
}

TFrmSuministros::~TFrmSuministros()
{
    // The grids are child widgets and are destroyed by the QWidget base, after this class's
    // members. m_seleccionados is gone by then, so the grids must let go of their data first.
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd, SeleccionadosGrd})
        g->SetDataSource(nullptr);
}

void TFrmSuministros::construyeCriterios()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelCriterios"));
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);

    ClaveEdt = new QLineEdit(panel);
    ClaveEdt->setMaxLength(m_config.longitudClave);
    // Wide enough for the longest code plus three digits as margin: a key of 15 characters gets
    // the width of 18 nines.
    ClaveEdt->setFixedWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('9')) * (m_config.longitudClave + 3));
    ClaveBtn = widgets::ToolButton(panel, "edit-find", QStyle::SP_FileDialogContentsView, m_config.tituloBusqueda + QStringLiteral(" (F3)"));
    NombreClaveLbl = new QLabel(panel);
    QFont negrita = NombreClaveLbl->font();
    negrita.setBold(true);
    NombreClaveLbl->setFont(negrita);
    NombreClaveLbl->setMinimumWidth(260);
    g->addWidget(Etiqueta(m_config.etiquetaClave, ClaveEdt, panel), 0, 0);
    auto *claveLay = new QHBoxLayout;
    claveLay->addWidget(ClaveEdt);
    claveLay->addWidget(ClaveBtn);
    claveLay->addWidget(NombreClaveLbl, 1);
    g->addLayout(claveLay, 0, 1);

    ObraBox = new QComboBox(panel);
    works::LlenaCodigosObra(*ObraBox, m_dm);
    // Filling a combo box may leave an entry current, and SaleObra and Criterios would take that
    // text as a chosen works. Index and text are both cleared so that the window starts with no
    // works.
    ObraBox->setCurrentIndex(-1);
    ObraBox->setEditText(QString());
    ObraBtn = works::BotonBuscaObras(panel);
    NombreObraLbl = new QLabel(panel);
    NombreObraLbl->setFont(negrita);
    NombreObraLbl->setMinimumWidth(260);
    g->addWidget(Etiqueta(QStringLiteral("&Obra"), ObraBox, panel), 0, 2);
    auto *obraLay = new QHBoxLayout;
    obraLay->addWidget(ObraBox);
    obraLay->addWidget(ObraBtn);
    obraLay->addWidget(NombreObraLbl, 1);
    g->addLayout(obraLay, 0, 3);

    PresupLbl = new QLabel(panel);
    PresupLbl->setMinimumWidth(40);
    PresupBox = new QComboBox(panel);
    PresupBox->setMinimumWidth(300);
    PresupBtn = widgets::ToolButton(panel, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar el presupuesto por su nombre"));
    TodosChk = new QCheckBox(QStringLiteral("Todos"), panel);
    // Ticked at the start: outside the subcontract form the budget is no criterion until the user
    // unticks it. The budget controls start disabled to match, at the end of this method.
    TodosChk->setChecked(true);
    g->addWidget(Etiqueta(QStringLiteral("Prespuesto"), PresupBox, panel), 1, 2);
    auto *preLay = new QHBoxLayout;
    preLay->addWidget(PresupLbl);
    preLay->addWidget(PresupBox, 1);
    preLay->addWidget(PresupBtn);
    preLay->addWidget(TodosChk);
    g->addLayout(preLay, 1, 3);

    DesdeEdt = fechaVacia(panel);
    HastaEdt = fechaVacia(panel);
    AlbaranEdt = new QLineEdit(panel);
    AlbaranEdt->setMaxLength(25);
    AlbaranEdt->setFixedWidth(130);
    auto *fechasLay = new QHBoxLayout;
    fechasLay->addWidget(DesdeEdt);
    fechasLay->addWidget(Etiqueta(QStringLiteral("&Hasta"), HastaEdt, panel));
    fechasLay->addWidget(HastaEdt);
    fechasLay->addWidget(Etiqueta(QStringLiteral("&Albarán"), AlbaranEdt, panel));
    fechasLay->addWidget(AlbaranEdt);
    fechasLay->addStretch(1);
    g->addWidget(Etiqueta(QStringLiteral("&Desde"), DesdeEdt, panel), 1, 0);
    g->addLayout(fechasLay, 1, 1);

    EstadoBox = new QComboBox(panel);
    EstadoBox->addItems({QStringLiteral("Suministros Pendientes de comprobación"), QStringLiteral("Suministros comprobados por Albarán"),
                         QStringLiteral("Suministros comprobados por Factura"), QStringLiteral("<Todos>")});
    FiltroBtn = widgets::ToolButton(panel, "view-filter", QStyle::SP_BrowserReload, QStringLiteral("Activar el Filtro (F9)"));
    auto *estadoLay = new QHBoxLayout;
    estadoLay->addWidget(EstadoBox);
    estadoLay->addWidget(FiltroBtn);
    estadoLay->addStretch(1);
    g->addLayout(estadoLay, 2, 1, 1, 3);
    g->setColumnStretch(3, 1);

    // editingFinished comes on Enter and when the box loses the focus, so the code is completed
    // and checked then, not at each key.
    connect(ClaveEdt, &QLineEdit::editingFinished, this, [this] { SaleClave(); });
    // textEdited reports typing and not setText, so a code written by SaleClave or by the search
    // dialog does not wipe the name just found for it.
    connect(ClaveEdt, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (esMaterial()) {
            // The description shows while the typed code is a material's.
            QVariant d;
            RunDataAction([&] { d = m_dm.MaterialesAux->lookup(QStringLiteral("CODI"), {t.trimmed()}, QStringLiteral("DESCRIPCIO")); });
            NombreClaveLbl->setText(d.isValid() && !d.isNull() ? d.toString().trimmed() : QString());
            NombreClaveLbl->setVisible(!NombreClaveLbl->text().isEmpty());
            return;
        }
        // A code that is still short is not complete, so the name from the previous code must not
        // stay beside it. SaleClave puts the right one back once the code has been padded and
        // found.
        if (t.trimmed().size() < m_config.longitudClave)
            NombreClaveLbl->clear();
    });
    connect(ClaveBtn, &QToolButton::clicked, this, [this] { BuscaClave(); });
    connect(ObraBox->lineEdit(), &QLineEdit::editingFinished, this, [this] { SaleObra(); });
    connect(ObraBox, &QComboBox::activated, this, [this] { SaleObra(); });
    connect(ObraBtn, &QToolButton::clicked, this, [this] { BuscaObra(); });
    connect(PresupBtn, &QToolButton::clicked, this, [this] { BuscaPresupuesto(); });
    // The box shows the budget's name and the label its number, which travels as the item's data.
    // With no current item the data is invalid and the label goes blank.
    connect(PresupBox, &QComboBox::currentIndexChanged, this, [this] { PresupLbl->setText(PresupBox->currentData().toString()); });
    connect(TodosChk, &QCheckBox::toggled, this, [this](bool todos) {
        for (QWidget *w : std::initializer_list<QWidget *>{PresupLbl, PresupBox, PresupBtn})
            w->setEnabled(!todos && PresupBox->count() > 0);
    });
    // activated comes from a choice by the user and not from setCurrentIndex, so picking a state
    // filters at once while a change made by program would not.
    connect(EstadoBox, &QComboBox::activated, this, [this] { AplicaFiltro(); });
    connect(FiltroBtn, &QToolButton::clicked, this, [this] { AplicaFiltro(); });
    for (QWidget *w : std::initializer_list<QWidget *>{PresupLbl, PresupBox, PresupBtn})
        w->setEnabled(false);
    // Subcontract lines carry no delivery-note number.
    if (esIndustrial())
        AlbaranEdt->setEnabled(false);
}

void TFrmSuministros::construyePaginas()
{
    Paginas = new QTabWidget(this);
    Paginas->setTabPosition(QTabWidget::South);
    // Builds what the pages share. The grid starts read-only; editableSegunCelda opens it or
    // closes it again as the current cell moves. The page number is used to pick the layout
    // section, so it has to be the page the grid will sit on.
    auto grid = [this](int pagina) {
        auto *g = new DBGrid(this);
        g->SetMultiSelect(true);
        g->SetShowFooter(true);
        g->SetReadOnly(true);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        const QString seccion = m_config.secciones.value(pagina);
        if (!seccion.isEmpty())
            g->SetIniAttributes(QStringLiteral("Bravonetta"), seccion);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &p) {
            // The menu is one object for all the pages, so its entries are set for the current
            // page and criteria just before it opens.
            PreparaMenu();
            GridMenu->popup(g->viewport()->mapToGlobal(p));
        });
        // The row indicator selects; the grid's own handler toggles first.
        connect(g->verticalHeader(), &QHeaderView::sectionClicked, this, [this, g](int) {
            actualizaTotales();
            actualizaPaginaSeleccionados();
            (void)g;
        });
        // The button in the grid's corner comes with its own select-all. Its connections are
        // dropped and replaced by SeleccionaTodo, which works on the marks and can also clear
        // them.
        if (auto *esquina = g->findChild<QAbstractButton *>()) {
            esquina->disconnect();
            connect(esquina, &QAbstractButton::clicked, this, [this, g] { SeleccionaTodo(g); });
        }
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, g] { editableSegunCelda(g); });
        return g;
    };
    SuministrosGrd = grid(PagSuministros);
    // The two tables name the same things differently: subcontract lines have CODPROV, PCOST and
    // PFACT where supply lines have CODIPRO, PREUCOST and PREUFACT. Code that reads lines by name
    // must branch in the same way, as Marca does for the invoice base.
    SuministrosGrd->SetDesignColumns(esIndustrial() ? GridColumns({{"NOBRA", 10, "OBRA"},
                                                                   {"DATA", 12, "FECHA"},
                                                                   {"CODPROV", 7, "PROV."},
                                                                   {"DESCIND", 60, "DESCRIPCION"},
                                                                   {"CANT", 10, "CANT."},
                                                                   {"PCOST", 12, "P. COSTE"},
                                                                   {"DTO", 8, "DTO"},
                                                                   {"PFACT", 12, "P. FACT."},
                                                                   {"TOTCOST", 14, "TOT. COSTE"},
                                                                   {"TOTPVP", 14, "TOT. P.V.P."},
                                                                   {"NUMPRE", 8, "NUMPRE"}})
                                                    : GridColumns({{"DATA", 12, "F.SUM."},
                                                                   {"NUMDOCPRO", 12, "NUM.DOC."},
                                                                   {"CODMAT", 19, "CODIGO"},
                                                                   {"DESC", 36, "DESCRIPCION"},
                                                                   {"CANT", 10, "CANT."},
                                                                   {"PREUCOST", 10, "P.COSTE"},
                                                                   {"DTO", 7, "DTO"},
                                                                   {"PREUFACT", 10, "P.FACT."},
                                                                   {"TOTCOST", 14, "TOTAL COSTE"},
                                                                   {"TOTPVP", 13, "TOTAL PVP"},
                                                                   {"NUMPARTE", 11, "NUM. PARTE"},
                                                                   {"TIPPART", 2, "T"},
                                                                   {"COMP", 3, "C"},
                                                                   {"CODIPRO", 11, "COD.PROV."},
                                                                   {"NOMPROV", 30, "PROVEEDOR"},
                                                                   {"NOBRA", 10, "OBRA"},
                                                                   {"DENOMIN", 30, "DENOMINACION"},
                                                                   {"NUMPRE", 7, "PRESUP."},
                                                                   {"REFFABRICANTE", 14, "REF.FAB."},
                                                                   {"REFPROV", 14, "REF.PROVEEDOR"},
                                                                   {"COMPFRA", 10, "COMPFRA"}}));
    // Warehouse movements hold the quantity in UD and the material in CODART, where supply lines
    // have CANT and CODMAT. IrAlMaterial, PreparaMenu and MuestraSeleccionados choose between the
    // names by page.
    EntradasGrd = grid(PagEntradas);
    EntradasGrd->SetDesignColumns(GridColumns({{"FECHA", 12, "F.ENTRADA"},
                                               {"CODART", 17, "CODIGO"},
                                               {"NUMALB", 12, "NUM.ALB."},
                                               {"DESC", 36, "DESCRIPCION"},
                                               {"UD", 10, "CANT"},
                                               {"PCOST", 10, "P.COSTE"},
                                               {"PORDESC", 8, "% DTO"},
                                               {"PVP", 10, "P.V.P."},
                                               {"TOTCOST", 14, "TOTAL COSTE"},
                                               {"TOTFACT", 14, "TOTAL PVP"},
                                               {"NOBRA", 10, "OBRA"},
                                               {"CODIPRO", 11, "COD.PROV."},
                                               {"NOMPROV", 30, "PROVEEDOR"},
                                               {"REFFAB", 14, "REF.FAB."},
                                               {"NUM", 12, "NUM.MOVIM."},
                                               {"COMP", 5, "COMP"},
                                               {"NUMFRAPRO", 13, "NUM.FRA.PRO."},
                                               {"FECFRAPRO", 13, "FEC.FRA.PRO."},
                                               {"NUMAP", 8, "APUNTE"},
                                               {"COMPFRA", 10, "COMP.FRA."}}));
    SalidasGrd = grid(PagSalidas);
    // By material the exits page lists the report lines that warehouse movements made.
    SalidasGrd->SetDesignColumns(esMaterial() ? GridColumns({{"UD", 5, "UD"},
                                                             {"CODIPRO", 11, "COD.PROV."},
                                                             {"NUMPRE", 8, "PRESUP."},
                                                             {"TIPPART", 8, "T.PARTE"},
                                                             {"COMP", 6, "COMP"},
                                                             {"COMPFRA", 10, "COMP.FRA."},
                                                             {"NUMFRAPRO", 14, "NUM.FRA.PRO."},
                                                             {"NUMAP", 8, "APUNTE"},
                                                             {"FECFRAPRO", 13, "FEC.FRA.PRO."},
                                                             {"NOBRA", 10, "OBRA"},
                                                             {"TOTCOST", 14, "TOTAL COSTE"}})
                                              : GridColumns({{"FECHA", 12, "FECHA"},
                                                             {"CODART", 17, "COD.MAT."},
                                                             {"TIPOUD", 4, "UD"},
                                                             {"NOMMATERIAL", 36, "MATERIAL"},
                                                             {"UD", 10, "CANT."},
                                                             {"PCOST", 10, "P.COSTE"},
                                                             {"PORDESC", 8, "% DESC."},
                                                             {"PREUCOST", 12, "P.COSTE NETO"},
                                                             {"PVP", 10, "PVP"},
                                                             {"TOTCOST", 14, "TOTAL COSTE"},
                                                             {"TOTFACT", 14, "TOTAL PVP"},
                                                             {"NUMALB", 12, "NUM.ALB."},
                                                             {"CODIPRO", 11, "COD.PROV"},
                                                             {"NOMPROVEEEDOR", 30, "PROVEEDOR"},
                                                             {"TIPOSALIDA", 11, "TIPO SALIDA"}}));
    DevolucionesGrd = grid(PagDevoluciones);
    DevolucionesGrd->SetDesignColumns(GridColumns({{"FECHA", 12, "FECHA"},
                                                   {"NUM", 12, "NUM."},
                                                   {"CODART", 17, "COD.MATERIAL"},
                                                   {"TIPOUD", 4, "UD"},
                                                   {"DESC", 36, "DESCRIPCION"},
                                                   {"UD", 10, "CANT"},
                                                   {"PCOST", 10, "P.COSTE"},
                                                   {"PORDESC", 8, "% DESC."},
                                                   {"PREUCOST", 11, "COSTE UNIT."},
                                                   {"PVP", 10, "P.V.P."},
                                                   {"TOTCOST", 14, "TOTAL COSTE"},
                                                   {"TOTFACT", 14, "TOTAL FACT."},
                                                   {"CODIPRO", 11, "COD.PROV."},
                                                   {"NOMPROV", 30, "PROVEEDOR"},
                                                   {"NUMALB", 12, "NUM.ALBARAN"},
                                                   {"COMP", 5, "COMP"},
                                                   {"COMPFRA", 10, "COMP.FRA."},
                                                   {"NUMFRAPRO", 13, "NUM.FRA.PRO."},
                                                   {"FECFRAPRO", 13, "FEC.FRA.PRO."}}));
    SeleccionadosGrd = grid(PagSeleccionados);
    // This page shows copies of rows ticked elsewhere. Its own rows are not to be ticked, and the
    // invoice commands used on it take their bookmarks from the source grids.
    SeleccionadosGrd->SetMultiSelect(false);
    SeleccionadosGrd->SetDesignColumns(GridColumns({{"CODIGO", 17, "CODIGO"},
                                                    {"DESC", 36, "DESCRIPCION"},
                                                    {"DATASUM", 12, "FEC.SUM."},
                                                    {"CANT", 10, "CANT."},
                                                    {"PCOST", 10, "P.COSTE"},
                                                    {"DTO", 7, "% DTO"},
                                                    {"PFACT", 10, "P.V.P."},
                                                    {"TOTCOST", 14, "TOTAL COSTE"},
                                                    {"TOTPVP", 13, "TOTAL PVP"},
                                                    {"NUMPART", 11, "NUM.PARTE"},
                                                    {"TIPO", 2, "T"},
                                                    {"COMP", 3, "C"},
                                                    {"CODPROV", 7, "PROV."},
                                                    {"NOMPROV", 30, "NOMBRE"},
                                                    {"NUMDOC", 12, "NUM.DOC."},
                                                    {"OBRA", 10, "OBRA"},
                                                    {"DENOM", 30, "DENOMINACION"},
                                                    {"PRESUP", 5, "PRES"},
                                                    {"REFAB", 14, "REF.FABRICA"},
                                                    {"REFPROV", 14, "REF.PROVEEDOR"}}));
    // Linked at once and not in enlazaGrids, since the table belongs to the window and has no
    // filtering to wait for.
    SeleccionadosGrd->SetDataSource(m_seleccionados.get());
    // Title click sorts the selected list by that column.
    SeleccionadosGrd->TitleButtonClick = [this](const QString &campo) {
        // The table is small and has no range of its own, so the order can be changed directly;
        // the shared datasets need the longer route of ordenaPorColumna.
        RunDataAction([&] { m_seleccionados->setIndexFieldNames(campo); });
    };
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd})
        g->TitleButtonClick = [this, g](const QString &campo) { ordenaPorColumna(g, campo); };
    // By material the budget's editor opens the report's summary, where the line may be moved
    // to another report.
    if (esMaterial())
        SuministrosGrd->SetEditorButton(QStringLiteral("NUMPRE"), [this] { VerResumenParte(); });
    // The supplies grid: check boxes for the flags.
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd, SeleccionadosGrd}) {
        // The loop changes a copy of the columns, so they have to be set again to take effect. The
        // stored layout is loaded last, on top of the finished design.
        QList<GridColumn> cols = g->DesignColumns();
        for (GridColumn &c : cols)
            if (c.fieldName == QLatin1String("COMP") || c.fieldName == QLatin1String("COMPFRA"))
                c.checkBox = true;
        g->SetDesignColumns(cols);
        g->LoadFromIniFile();
    }

    // The supply lines' colours: those of every page; a line from a warehouse movement shows its
    // code sky blue, an invoiced report its number red.
    const auto coloresSuministros = [](data::Field &f, GridCellStyle &s) {
        coloresMarcas(f, s);
        data::Dataset &ds = f.dataSet();
        if (f.fieldName() == QLatin1String("CODMAT") && ds.fieldByName(QStringLiteral("NUMRECMOV")).asFloat() != 0)
            s.background = kCielo;
        if (f.fieldName() == QLatin1String("NUMPARTE") && ds.fieldByName(QStringLiteral("FACT")).asBoolean())
            s.background = Qt::red;
    };
    SuministrosGrd->Model()->CellColors = coloresSuministros;
    SuministrosGrd->Model()->CellHint = [](data::Field &f) { return f.dataSet().fieldByName(QStringLiteral("TEXTLIN")).asString(); };
    if (esIndustrial())
        // Subcontract lines: the supplier's code sky blue, checked lines silver, an invoiced
        // report's number red.
        SuministrosGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &s) {
            data::Dataset &ds = f.dataSet();
            if (f.fieldName() == QLatin1String("CODPROV"))
                s.background = kCielo;
            else if (ds.fieldByName(QStringLiteral("COMP")).asBoolean())
                s.background = kPlata;
            if (f.fieldName() == QLatin1String("NUMPARTE") && ds.fieldByName(QStringLiteral("FACT")).asBoolean())
                s.background = Qt::red;
        };
    for (DBGrid *g : {EntradasGrd, SalidasGrd, DevolucionesGrd})
        g->Model()->CellColors = coloresMarcas;
    SeleccionadosGrd->Model()->CellColors = [](data::Field &, GridCellStyle &s) { s.background = kConsulta; };
    // By material the exits grid shows the supply lines: coloured as they are.
    if (esMaterial()) {
        SalidasGrd->Model()->CellColors = coloresSuministros;
        SalidasGrd->Model()->CellHint = SuministrosGrd->Model()->CellHint;
    }

    // The tabs must be added in the order of the Pag constants, because the tab index is compared
    // with them throughout the window.
    Paginas->addTab(SuministrosGrd, QStringLiteral("Suministros "));
    Paginas->addTab(EntradasGrd, QStringLiteral("Entradas Almacén"));
    Paginas->addTab(SalidasGrd, QStringLiteral("Salidas Almacén   "));
    Paginas->addTab(DevolucionesGrd, QStringLiteral("Devoluciones Almacén"));
    Paginas->addTab(SeleccionadosGrd, QStringLiteral("Seleccionados "));
    // Hidden until something is ticked; actualizaPaginaSeleccionados shows it and hides it again.
    Paginas->setTabVisible(PagSeleccionados, false);
    if (esMaterial())
        Paginas->setTabVisible(PagDevoluciones, false);
    if (esIndustrial())
        for (int p : {PagEntradas, PagSalidas, PagDevoluciones})
            Paginas->setTabVisible(p, false);
    // Connected after the tabs are in place. The first addTab changes the current page, and
    // cambioPagina is not meant to answer to the building of the window.
    connect(Paginas, &QTabWidget::currentChanged, this, [this](int p) { cambioPagina(p); });

    // Double click: the report of a line, or the material card on its code.
    connect(SuministrosGrd, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        // The columns are asked for at the moment of the click, as the user can change them while
        // the window is open. The index is checked against that list before it is used.
        const QList<GridColumn> cols = SuministrosGrd->Columns();
        if (i.column() < cols.size() && cols[i.column()].fieldName == QLatin1String("CODMAT"))
            IrAlMaterial();
        else
            IrAlParte();
    });
    if (esMaterial())
        connect(SalidasGrd, &QAbstractItemView::doubleClicked, this, [this] { IrAlParte(); });
    else
        for (DBGrid *g : {SalidasGrd, DevolucionesGrd})
            connect(g, &QAbstractItemView::doubleClicked, this, [this, g](const QModelIndex &i) {
                // In these pages a double click acts on the material code alone; on the other
                // columns it does nothing, since a warehouse movement has no work report to open.
                const QList<GridColumn> cols = g->Columns();
                if (i.column() < cols.size() && cols[i.column()].fieldName == QLatin1String("CODART"))
                    IrAlMaterial();
            });
}

void TFrmSuministros::construyeBarra()
{
    auto *barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("BarraInferior"));
    auto *lay = new QHBoxLayout(barra);
    lay->setContentsMargins(0, 0, 0, 0);
    ImprimirBtn = widgets::ToolButton(barra, "document-print", QStyle::SP_DialogSaveButton, QStringLiteral("Imprimir la relación de Suministros Activa"));
    ImprimirBtn->setText(QStringLiteral("&Imprimir"));
    ImprimirBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FiltroDescBtn = widgets::ToolButton(barra, "view-filter", QStyle::SP_FileDialogDetailedView, QStringLiteral("Filtro por Descripción"));
    CancelarFiltrosBtn = widgets::ToolButton(barra, "edit-clear", QStyle::SP_DialogResetButton, QStringLiteral("Cancelar todos los filtros activos"));
    BuscaAlbaranBtn = widgets::ToolButton(barra, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar por Numero de Albarán"));
    PreciosBtn = widgets::ToolButton(barra, "view-list-details", QStyle::SP_FileDialogListView,
                       QStringLiteral("Acceso a los precios de proveedores del material seleccionado"));
    ExcelBtn = widgets::ToolButton(barra, "x-office-spreadsheet", QStyle::SP_DriveFDIcon, QStringLiteral("Exportación de los datos activos a MS Excel"));
    CerrarBtn = widgets::ToolButton(barra, "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar la ventana Activa"));
    TotalLbl = new QLabel(barra);
    TotalLbl->setMinimumWidth(110);
    TotalLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont negrita = TotalLbl->font();
    negrita.setBold(true);
    TotalLbl->setFont(negrita);
    Progreso = new QProgressBar(barra);
    Progreso->setMaximumWidth(160);
    Progreso->setTextVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{ImprimirBtn, FiltroDescBtn, CancelarFiltrosBtn, BuscaAlbaranBtn, PreciosBtn, ExcelBtn})
        lay->addWidget(w);
    lay->addStretch(1);
    lay->addWidget(new QLabel(QStringLiteral("Importe Total Seleccionados "), barra));
    lay->addWidget(TotalLbl);
    lay->addWidget(Progreso);
    lay->addWidget(CerrarBtn);

    // Subcontract lines carry no delivery-note number to look for.
    BuscaAlbaranBtn->setVisible(!esIndustrial());
    connect(ImprimirBtn, &QToolButton::clicked, this, [this] { Imprimir(); });
    connect(FiltroDescBtn, &QToolButton::clicked, this, [this] { FiltroDescripcion(); });
    connect(CancelarFiltrosBtn, &QToolButton::clicked, this, [this] { LimpiaFiltros(); });
    connect(BuscaAlbaranBtn, &QToolButton::clicked, this, [this] { BuscaAlbaran(); });
    connect(PreciosBtn, &QToolButton::clicked, this, [this] { PreciosProveedor(); });
    connect(ExcelBtn, &QToolButton::clicked, this, [this] { ExportaExcel(); });
    connect(CerrarBtn, &QToolButton::clicked, this, [this] {
        // Inside the MDI area the frame around the window is what has to close. Without a frame
        // the window closes itself.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void TFrmSuministros::construyeMenu()
{
    GridMenu = new QMenu(this);
    FiltrarCampoAct = GridMenu->addAction(QStringLiteral("Filtrar por Campo..."), this, [this] { FiltrarPorCampo(); });
    FiltroAvanzadoAct = GridMenu->addAction(QStringLiteral("Filtro Avanzado..."), this, [this] { FiltroDescripcion(); });
    CancelarFiltrosAct = GridMenu->addAction(QStringLiteral("&Cancelar Filtros..."), this, [this] { CancelaFiltros(); });
    SeparadorFacturaAct = GridMenu->addSeparator();
    MarcarAlbaranAct = GridMenu->addAction(QStringLiteral("Marcar como Comprobados Albaran..."), this,
                                           [this] { Marca(MarcaSuministros::Albaran); });
    MarcarFacturaAct = GridMenu->addAction(QStringLiteral("Marcar como Comprobados Factura..."), this,
                                           [this] { Marca(MarcaSuministros::Factura); });
    AdjuntarAct = GridMenu->addAction(QStringLiteral("Adjuntar a Factura..."), this, [this] { Marca(MarcaSuministros::Adjuntar); });
    EliminarFacturaAct = GridMenu->addAction(QStringLiteral("Eliminar de Factura..."), this, [this] { EliminaDeFactura(); });
    // Checking and attaching change the supplies; taking them off an invoice deletes.
    for (QAction *a : {MarcarAlbaranAct, MarcarFacturaAct, AdjuntarAct})
        widgets::GuardAction(a, this, data::Operacion::Modificar);
    widgets::GuardAction(EliminarFacturaAct, this, data::Operacion::Borrar);
    GridMenu->addSeparator();
    ColumnasAct = GridMenu->addAction(QStringLiteral("&Elegir Columnas Visibles"), this, [this] {
        DBGrid *g = gridActivo();
        // Before the first filtering the shared grids have no dataset, so there are no columns to
        // offer and the user is told. The choice is stored when the grid has a layout section, and
        // otherwise lasts as long as the window.
        if (!g->DataSource()) {
            data::prompt().error(QStringLiteral("No hay origen de datos asignado"), m_config.captionColumnas);
            return;
        }
        ElegirColumnasVisibles(g);
        if (g->IniEnabled())
            g->SaveToIniFile();
    });
    GridMenu->addSeparator();
    IrParteAct = GridMenu->addAction(IconoTema(QStringLiteral("go-jump"), QStyle::SP_ArrowForward),
                                     QStringLiteral("Ir al Parte de Trabajo..."), this, [this] {
                                         // One entry serves two pages: on the entries page it
                                         // opens the warehouse document, on the supplies page the
                                         // work report. PreparaMenu changes its text to match.
                                         if (Paginas->currentIndex() == PagEntradas)
                                             IrALaEntrada();
                                         else if (Paginas->currentIndex() == PagSuministros)
                                             IrAlParte();
                                     });
    IrMaterialAct = GridMenu->addAction(QStringLiteral("Ir a la Ficha del Material..."), this, [this] {
        if (Paginas->currentIndex() == PagSuministros || Paginas->currentIndex() == PagEntradas)
            IrAlMaterial();
    });
    ResumenAct = GridMenu->addAction(QStringLiteral("Ver Resumen del parte"), this, [this] { VerResumenParte(); });
}

// --- Criteria ---------------------------------------------------------------------------------

purchasing::CriteriosSuministros TFrmSuministros::Criterios() const
{
    // Collects the boxes into the criteria that filtering, the menu and printing share. It reads
    // the current page as well, so the same boxes can give other criteria after a change of page.
    purchasing::CriteriosSuministros c;
    c.clave = ClaveEdt->text().trimmed();
    c.obra = works::CodigoObraDeCaja(ObraBox->currentText());
    c.desde = fecha(DesdeEdt);
    c.hasta = fecha(HastaEdt);
    c.albaran = esIndustrial() ? QString() : AlbaranEdt->text().trimmed();
    // Subcontract lines: the budget shown bounds the list, "Todos" only greys the box.
    if ((esIndustrial() || !TodosChk->isChecked()) && PresupBox->currentIndex() >= 0)
        c.presupuesto = PresupBox->currentData().toString();
    c.soloMovimientos = esMaterial() && Paginas->currentIndex() == PagSalidas;
    // The entries of EstadoBox must keep the order of EstadoSuministros, because the index is cast
    // straight to it. With nothing current the index is -1, which max turns into 0, the lines
    // still to be checked.
    c.estado = static_cast<EstadoSuministros>(std::max(0, EstadoBox->currentIndex()));
    return c;
}

// Checks the key box and shows the name of its code. It returns false when the code does not
// exist, after telling the user; an empty box is accepted, as the window can filter by other
// criteria.
bool TFrmSuministros::SaleClave()
{
    if (esMaterial())
        return saleMaterial();
    QString codigo = ClaveEdt->text().trimmed();
    if (codigo.isEmpty()) {
        NombreClaveLbl->clear();
        // Besides emptying the grid, clearing m_enlazados makes the line commands do nothing and
        // lets the next filtering link the grid again.
        if (esIndustrial() && m_enlazados) {
            // No subcontractor: nothing is listed until the next filtering.
            SuministrosGrd->SetDataSource(nullptr);
            m_enlazados = false;
        }
        return true;
    }
    // Short codes are completed with zeros and written back, so that the box, the lookup and the
    // filter use the same text. With a key of five characters, 12 becomes 00012.
    codigo = core::PadZeros(codigo, m_config.longitudClave);
    ClaveEdt->setText(codigo);
    data::Dataset *t = m_config.tablaClave(m_dm);
    const QVariant nombre = t->lookup(m_config.campoCodigo, {codigo}, m_config.campoNombre);
    if (!nombre.isValid() || nombre.isNull()) {
        NombreClaveLbl->clear();
        data::prompt().error(m_config.noExiste + codigo + QStringLiteral(" NO Existe"), data::caption::ErrorDatos);
        return false;
    }
    NombreClaveLbl->setText(nombre.toString().trimmed());
    return true;
}

// The by-material version of SaleClave. What was typed goes through ResuelveCodigoMaterial, which
// may return another code, and the box then takes that result. An empty answer counts as a
// material that does not exist.
bool TFrmSuministros::saleMaterial()
{
    const QString tecleado = ClaveEdt->text().trimmed();
    if (tecleado.isEmpty()) {
        NombreClaveLbl->clear();
        // With no material the supplies grid is unlinked and the window counts as not linked until
        // the next filtering. That filtering may still run with the empty code, which lists the
        // lines without material.
        if (m_enlazados) {
            SuministrosGrd->SetDataSource(nullptr);
            m_enlazados = false;
        }
        return true;
    }
    QString codigo;
    QVariant descripcion;
    RunDataAction([&] {
        codigo = purchasing::ResuelveCodigoMaterial(m_dm, tecleado);
        if (!codigo.isEmpty())
            descripcion = m_dm.MaterialesAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("DESCRIPCIO"));
    });
    if (codigo.isEmpty()) {
        NombreClaveLbl->clear();
        data::prompt().error(QStringLiteral("El Material ") + tecleado + QStringLiteral(" No existe en la base de datos"),
                             data::caption::ErrorDatos);
        // The refused text is removed and the focus returns to the box. The subcontract and
        // supplier forms leave the code in place instead.
        ClaveEdt->clear();
        ClaveEdt->setFocus();
        return false;
    }
    ClaveEdt->setText(codigo);
    // A code that was resolved but has no description is still accepted; the name label is hidden
    // rather than left standing empty.
    const bool existe = descripcion.isValid() && !descripcion.isNull();
    NombreClaveLbl->setText(existe ? descripcion.toString().trimmed() : QString());
    NombreClaveLbl->setVisible(existe);
    return true;
}

void TFrmSuministros::BuscaClave()
{
    if (esMaterial()) {
        // The material search is a service that may not be installed, and the button then does
        // nothing. An empty answer means that no material was picked, and the box stays as it was.
        const auto &busca = core::servicios().compras.buscaMaterial;
        if (!busca)
            return;
        const QString c = busca(this, QString(), QString());
        if (c.isEmpty())
            return;
        ClaveEdt->setText(c.trimmed());
        saleMaterial();
        return;
    }
    data::Dataset *t = m_config.tablaClave(m_dm);
    // The dialog returns an invalid value when nothing is chosen. The code column is two
    // characters wider than the key.
    const QVariant c = BuscaCodigo(this, m_config.tituloBusqueda, *t,
                                   QList<GridColumn>{GridColumn(m_config.campoCodigo, m_config.longitudClave + 2),
                                                     GridColumn(m_config.campoNombre, 50)},
                                   m_config.campoCodigo, m_config.campoNombre);
    if (!c.isValid())
        return;
    ClaveEdt->setText(c.toString().trimmed());
    // setText does not raise editingFinished, so the check that pads the code and shows its name
    // is called by hand.
    SaleClave();
}

// Checks the works box, shows the name of the works and loads its budgets. An empty box is valid
// and clears them; an unknown works clears them too, but tells the user and returns false.
bool TFrmSuministros::SaleObra()
{
    const QString obra = works::CodigoObraDeCaja(ObraBox->currentText());
    if (obra.isEmpty()) {
        NombreObraLbl->clear();
        PresupBox->clear();
        // Forgetting the works whose budgets were loaded matters here: cargaPresupuestos skips a
        // works it believes is loaded, so entering the same one again would leave the budget box
        // empty.
        m_obraPresupuestos.clear();
        return true;
    }
    const QVariant nombre = m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("DENOM"));
    if (!nombre.isValid() || nombre.isNull()) {
        NombreObraLbl->clear();
        PresupBox->clear();
        m_obraPresupuestos.clear();
        data::prompt().error(QStringLiteral("La obra ") + obra + QStringLiteral(" NO Existe"), data::caption::ErrorDatos);
        return false;
    }
    NombreObraLbl->setText(nombre.toString().trimmed());
    cargaPresupuestos(obra);
    return true;
}

void TFrmSuministros::BuscaObra()
{
    works::BuscaCodigoObra(this, *ObraBox, m_dm);
    // Also runs when the search was left without a choice; the box then still holds its former
    // text, which is simply checked again.
    SaleObra();
}

void TFrmSuministros::cargaPresupuestos(const QString &obra)
{
    // SaleObra runs whenever the works box is left. Loading the same works again would put the
    // budget box back on its first entry and lose the user's choice.
    if (obra == m_obraPresupuestos)
        return;
    m_obraPresupuestos = obra;
    PresupBox->clear();
    const auto &proyectos = serviciosPartes().proyectosObra;
    // The list of budgets comes from a service. Without it the box stays empty and the controls
    // below are disabled.
    if (proyectos) {
        // Budgets neither annulled nor in another state, and the works as a whole when the
        // company books costs to it.
        QVector<ProyectoObra> lista;
        RunDataAction([&] { lista = proyectos(obra, QStringLiteral(" D"), configSi(m_dm, "ACCBASE")); });
        // Sorted by number before the box is filled. The first item added to an empty box becomes
        // current, so the budget with the lowest number is the one shown, and in the subcontract
        // form it bounds the list from then on.
        std::sort(lista.begin(), lista.end(), [](const ProyectoObra &a, const ProyectoObra &b) { return a.numPre < b.numPre; });
        for (const ProyectoObra &p : lista)
            PresupBox->addItem(p.denomPre.trimmed(), p.numPre);
    }
    const bool hay = PresupBox->count() > 0;
    TodosChk->setEnabled(hay);
    for (QWidget *w : std::initializer_list<QWidget *>{PresupLbl, PresupBox, PresupBtn})
        w->setEnabled(hay && !TodosChk->isChecked());
    PresupLbl->setText(hay ? PresupBox->currentData().toString() : QString());
}

void TFrmSuministros::BuscaPresupuesto()
{
    if (PresupBox->count() == 0)
        return;
    // The search dialog works on a dataset, so the box's items are copied into a small table in
    // memory. It can live on the stack because it is needed just while BuscaCodigo runs.
    data::MemTable lista(QStringLiteral("Presupuestos"));
    lista.addField(QStringLiteral("DENOMPRE"), xbase::FieldType::Character, 120);
    lista.addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    lista.createTable();
    lista.open();
    for (int i = 0; i < PresupBox->count(); ++i) {
        lista.append();
        lista.fieldByName(QStringLiteral("DENOMPRE")).setAsString(PresupBox->itemText(i));
        lista.fieldByName(QStringLiteral("NUMPRE")).setAsString(PresupBox->itemData(i).toString());
        lista.post();
    }
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Presupuesto"), lista,
                                   GridColumns({{"DENOMPRE", 40, "DENOMINACION"}, {"NUMPRE", 4, "N.PRY"}}),
                                   QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
    if (c.isValid()) {
        // The chosen number is turned back into a position in the box, and making that current
        // updates the label through currentIndexChanged.
        const int i = PresupBox->findData(c.toString());
        if (i >= 0)
            PresupBox->setCurrentIndex(i);
    }
}

// --- Filters ----------------------------------------------------------------------------------

void TFrmSuministros::enlazaGrids()
{
    // Does nothing while the grids are linked, so aplicaFiltro can call it each time. SaleClave
    // and saleMaterial clear the flag when the key box is emptied, and the links are then made
    // afresh.
    if (m_enlazados)
        return;
    m_enlazados = true;
    if (esIndustrial()) {
        SuministrosGrd->SetDataSource(m_dm.SuministrosIndustriales);
        // The layout is loaded again after the dataset is linked, so that the user's columns are
        // what the grid shows.
        SuministrosGrd->LoadFromIniFile();
        return;
    }
    SuministrosGrd->SetDataSource(m_dm.Suministros);
    EntradasGrd->SetDataSource(m_dm.EntradasAlmacen);
    // By material the exits page shows the supply lines again, with the movements' condition.
    SalidasGrd->SetDataSource(esMaterial() ? m_dm.Suministros : m_dm.SalidasAlmacen);
    // By material the returns page is hidden and its grid stays without a dataset. Code that goes
    // through the grids must allow for that, as the null test in actualizaTotales does.
    if (!esMaterial())
        DevolucionesGrd->SetDataSource(m_dm.DevolucionesAlmacen);
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd})
        g->LoadFromIniFile();
}

// The filtering asked for by the user, from the button, F9 or the state box. It drops the ticks;
// the callers that need them kept use aplicaFiltro(false).
void TFrmSuministros::AplicaFiltro()
{
    aplicaFiltro(true);
}

void TFrmSuministros::aplicaFiltro(bool nuevaSeleccion)
{
    const purchasing::CriteriosSuministros c = Criterios();
    // By material there is no test: an empty code lists the lines without material.
    if (esIndustrial() ? c.clave.isEmpty() && c.obra.isEmpty() && !c.desde.isValid() && !c.hasta.isValid()
                       : c.vacio() && !esMaterial())
        return;
    // The button is off while the filter runs and is enabled again at the end, so an early exit
    // belongs above this line.
    FiltroBtn->setEnabled(false);
    {
        HourglassGuard espera;
        // The grids need their datasets before the steps below, which read the marks and set the
        // focus on the active grid.
        enlazaGrids();
        Progreso->setMaximum(1);
        Progreso->setValue(0);
        RunDataAction([&] {
            if (esIndustrial()) {
                purchasing::FiltraSuministrosIndustriales(m_dm, c);
                // Kept as the state that "Cancelar Filtros" returns to. Conditions added later by
                // field or by description change the dataset's filter but not this copy.
                m_filtroAplicado = m_dm.SuministrosIndustriales->filter();
            } else {
                purchasing::FiltraSuministros(m_dm, m_config.clase, c);
                // By material the state alone is what "Cancelar Filtros" goes back to.
                m_filtroAplicado = esMaterial() ? purchasing::CondicionEstado(c.estado) : m_dm.Suministros->filter();
            }
        });
        Progreso->setValue(1);
    }
    // A new filtering starts a new selection; a page change keeps what the user selected.
    if (nuevaSeleccion)
        for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd})
            g->Model()->UnselectAll();
    actualizaTotales();
    actualizaPaginaSeleccionados();
    // FiltrarPorCampo writes its condition in the title. The new filter has replaced that
    // condition, so the plain title comes back.
    setWindowTitle(m_config.titulo);
    FiltroBtn->setEnabled(true);
    gridActivo()->setFocus();
}

// Narrows the list to the rows that share the value of the current cell. The value is turned into
// a condition of the filter language according to the field's type, and that condition is joined
// to the filter in force.
void TFrmSuministros::FiltrarPorCampo()
{
    DBGrid *g = gridActivo();
    data::Dataset *ds = g->DataSource();
    const QModelIndex i = g->currentIndex();
    const QList<GridColumn> cols = g->Columns();
    // There must be a row with a real value under the cursor. Calculated fields are refused next,
    // because the table has no stored column to compare.
    if (!ds || !i.isValid() || i.column() >= cols.size() || ds->isEmpty())
        return;
    data::Field *f = ds->findField(cols[i.column()].fieldName);
    if (!f || f->isCalculated())
        return;
    QString condicion;
    const std::string nombre = f->fieldName().toStdString();
    switch (f->dataType()) {
    case data::FieldType::String:
        condicion = QString::fromStdString(xbase::filterEquals(nombre, f->asString().trimmed().toStdString()));
        break;
    case data::FieldType::Integer:
    case data::FieldType::Float:
    case data::FieldType::Currency:
        // Numbers are written with two decimals and a point: a CANT of 12.5 gives the condition
        // CANT = 12.50.
        condicion = f->fieldName() + QStringLiteral(" = ") + QString::number(f->asFloat(), 'f', 2);
        break;
    case data::FieldType::Date:
        // DTOS turns the field into eight characters, year, month and day, so the date is compared
        // as text and does not depend on a display format.
        condicion = QStringLiteral("DTOS(") + f->fieldName() + QStringLiteral(") = '")
                    + f->asDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
        break;
    // A field of another type, such as a logical one, gives no condition and the list stays as it
    // is.
    default:
        return;
    }
    // A condition the engine refuses leaves the list as it was.
    const QString antes = ds->filter();
    const bool filtrado = ds->filtered();
    // The brackets keep the old filter whole: A OR B joined with C becomes (A OR B) AND (C), where
    // without them C would bind to B alone. A filter that is set but switched off is not carried
    // over.
    const QString nuevo = antes.isEmpty() || !filtrado ? condicion : QLatin1Char('(') + antes + QStringLiteral(") AND (") + condicion + QLatin1Char(')');
    try {
        data::ControlsGuard quiet(*ds);
        ds->setFiltered(false);
        ds->setFilter(nuevo);
        ds->setFiltered(true);
        ds->first();
    } catch (const std::exception &) {
        // Putting the old filter back can fail as well, and that second error must not escape from
        // a menu command, so it is swallowed here.
        try {
            ds->setFilter(antes);
            ds->setFiltered(filtrado);
        } catch (const std::exception &) {
        }
        return;
    }
    setWindowTitle((esIndustrial() ? QStringLiteral("Suministro de Industriales [") : QStringLiteral("Suministro de Materiales ["))
                   + condicion + QLatin1Char(']'));
}

void TFrmSuministros::FiltroDescripcion(const QString &dado)
{
    QString t = dado;
    // A text passed by the caller skips the question. An empty one opens the input box, and
    // cancelling it leaves the filter alone.
    if (t.isEmpty() && !InputBoxQuery(QStringLiteral("Filtro por Descripción"), QStringLiteral("Descripción :"), t))
        return;
    const int pagina = Paginas->currentIndex();
    // The condition is written for the table of supply lines, so the page must show that table:
    // the supplies page, or by material the exits page too.
    if (t.isEmpty() || !m_enlazados || !(pagina == PagSuministros || (esMaterial() && pagina == PagSalidas)))
        return;
    data::Dataset &s = lineas();
    const QString condicion =
        QString::fromStdString(xbase::filterContains(esIndustrial() ? "DESCIND" : "DESC", t.toStdString()));
    RunDataAction([&] {
        data::ControlsGuard quiet(s);
        // A filter already in force is kept and narrowed, so two descriptions in a row leave the
        // lines that contain both. Cancelling returns past both of them to the applied filter.
        const QString f = s.filtered() ? s.filter() : QString();
        s.setFiltered(false);
        s.setFilter(f.isEmpty() ? condicion : QLatin1Char('(') + f + QStringLiteral(") AND (") + condicion + QLatin1Char(')'));
        s.setFiltered(true);
        s.first();
    });
}

void TFrmSuministros::CancelaFiltros()
{
    RunDataAction([&] {
        // Replaces the filter with the one kept by the last filtering. The dataset's range is not
        // touched, so the bounds it sets stay in force, and an empty kept filter leaves filtering
        // off.
        data::Dataset &s = lineas();
        data::ControlsGuard quiet(s);
        s.setFiltered(false);
        s.setFilter(m_filtroAplicado);
        s.setFiltered(!m_filtroAplicado.isEmpty());
        s.first();
        m_seleccionados->setFiltered(false);
    });
    // The warehouse pages go back to their own applied filter with the criteria.
    if (m_config.tipo == ConfigSuministros::Tipo::Proveedor && m_enlazados && !Criterios().vacio())
        aplicaFiltro(false);
    setWindowTitle(m_config.titulo);
}

// Takes this window's restrictions off the shared datasets, so that other users of them see the
// rows again. A range and a filter are separate limits and both have to go. LimpiaFiltros and
// closeEvent call it inside RunDataAction.
void TFrmSuministros::quitaFiltros()
{
    if (esIndustrial()) {
        data::Dataset &s = *m_dm.SuministrosIndustriales;
        data::ControlsGuard quiet(s);
        s.cancelRange();
        s.setFiltered(false);
        s.setFilter(QString());
    } else {
        purchasing::QuitaFiltrosSuministros(m_dm);
    }
}

void TFrmSuministros::LimpiaFiltros()
{
    RunDataAction([&] { quitaFiltros(); });
    // The kept filter goes too, or a later "Cancelar Filtros" would bring back conditions the user
    // has just removed.
    m_filtroAplicado.clear();
    ClaveEdt->clear();
    NombreClaveLbl->clear();
    ObraBox->setEditText(QString());
    NombreObraLbl->clear();
    DesdeEdt->setDate(kSinFecha);
    HastaEdt->setDate(kSinFecha);
    setWindowTitle(m_config.titulo);
}

void TFrmSuministros::BuscaAlbaran(const QString &dado)
{
    QString t = dado;
    if (t.isEmpty() && !InputBoxQuery(QStringLiteral("Búsqueda por Numero de Albarán"), QStringLiteral("Numero "), t))
        return;
    t = t.trimmed();
    if (t.isEmpty() || !m_enlazados)
        return;
    if (esIndustrial())
        return;
    // Moves the cursor to the note and leaves the filter alone. The entries page looks in NUMALB
    // of the warehouse entries; the other pages look in NUMDOCPRO of the supply lines.
    const bool suministros = Paginas->currentIndex() != PagEntradas;
    data::Dataset &ds = suministros ? *m_dm.Suministros : *m_dm.EntradasAlmacen;
    bool hallado = false;
    RunDataAction([&] { hallado = ds.locate(suministros ? QStringLiteral("NUMDOCPRO") : QStringLiteral("NUMALB"), {t}); });
    if (!hallado)
        data::prompt().error(QStringLiteral("Número de albarán no encotrado"), data::caption::ErrorDatos);
}

// --- Selection --------------------------------------------------------------------------------

void TFrmSuministros::SeleccionaFila(DBGrid *grid, int row)
{
    // Ticking by program needs the same follow-up as a click on the row header: first the mark,
    // then the totals, then the tab of selected lines, since the last two are read from the marks.
    grid->Model()->ToggleSelected(row);
    actualizaTotales();
    actualizaPaginaSeleccionados();
}

void TFrmSuministros::SeleccionaTodo(DBGrid *grid)
{
    HourglassGuard espera;
    // Works as a switch on whether anything is ticked: with three of ten rows ticked the first
    // click clears them and the next ticks the ten. F2 differs, as it selects without clearing.
    if (grid->Model()->SelectedList().isEmpty())
        grid->Model()->SelectAll();
    else
        grid->Model()->UnselectAll();
    actualizaTotales();
    actualizaPaginaSeleccionados();
}

double TFrmSuministros::TotalSeleccion(Pagina p) const
{
    // Entries have a total of their own. The other pages share one sum, so asking for the exits
    // page gives supplies, exits and returns together.
    return p == PagEntradas ? m_totalEntradas : m_totalSuministros;
}

void TFrmSuministros::actualizaTotales()
{
    if (!m_enlazados)
        return;
    // A grid without a dataset counts as zero, which covers the returns page by material and the
    // warehouse pages of the subcontract form.
    auto suma = [](DBGrid *g) { return g->DataSource() ? sumaCoste(*g->DataSource(), g->Model()->SelectedList()) : 0.0; };
    RunDataAction([&] {
        m_totalSuministros = suma(SuministrosGrd) + suma(SalidasGrd) + suma(DevolucionesGrd);
        m_totalEntradas = suma(EntradasGrd);
    });
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd}) {
        // The footers show the group's sum, not the page's: with 100 ticked in supplies, 20 in
        // exits and 50 in entries, the first two pages show 120, entries shows 50 and the label in
        // the lower bar 170.
        const double total = g == EntradasGrd ? m_totalEntradas : m_totalSuministros;
        g->Model()->SetFooterValue(QStringLiteral("DESC"),
                                   QStringLiteral("Importe Seleccionados : ") + data::FormatFloat(kImporte, total));
    }
    TotalLbl->setText(data::FormatFloat(kImporte, m_totalSuministros + m_totalEntradas));
}

void TFrmSuministros::actualizaPaginaSeleccionados()
{
    bool alguno = false;
    // Ticks on a page other than the current one count too, so the tab stays while something is
    // selected anywhere.
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd})
        alguno = alguno || !g->Model()->SelectedList().isEmpty();
    // The subcontract list is the window's one page.
    Paginas->setTabVisible(PagSeleccionados, alguno && !esIndustrial());
}

void TFrmSuministros::MuestraSeleccionados()
{
    HourglassGuard espera;
    data::MemTable &m = *m_seleccionados;
    RunDataAction([&] {
        data::ControlsGuard quiet(m);
        // The copy is rebuilt from nothing each time its page opens, so it cannot drift from the
        // ticks. A filter left on the table is switched off before the table is emptied and
        // refilled.
        m.setFiltered(false);
        m.emptyTable();
        auto copia = [&](data::Dataset &ds, const QList<data::Bookmark> &marcas, bool suministro) {
            // Reading the marks walks a dataset that other windows may also use, so its cursor and
            // the display of its grid are protected while the copy runs.
            data::CursorGuard keep(ds);
            data::ControlsGuard q(ds);
            for (data::Bookmark b : marcas) {
                if (!ds.bookmarkValid(b))
                    continue;
                ds.gotoBookmark(b);
                auto v = [&](const char *c) { return ds.fieldByName(QLatin1String(c)).value(); };
                m.append();
                auto put = [&](const char *c, const QVariant &x) { m.fieldByName(QLatin1String(c)).setValue(x); };
                if (suministro) {
                    put("CODIGO", v("CODMAT"));
                    // Texts are cut to the width of the table's field before they are stored; the
                    // selected list shows a shortened description when the original is longer.
                    put("DESC", texto(ds, "DESC").left(40));
                    put("DATASUM", v("DATA"));
                    put("CANT", v("CANT"));
                    put("PCOST", v("PREUCOST"));
                    put("DTO", v("DTO"));
                    put("PFACT", v("PREUFACT"));
                    put("TOTCOST", v("TOTCOST"));
                    put("TOTPVP", v("TOTPVP"));
                    put("NUMPART", v("NUMPARTE"));
                    put("TIPO", v("TIPPART"));
                    put("NUMDOC", v("NUMDOCPRO"));
                    put("OBRA", v("NOBRA"));
                    put("DENOM", texto(ds, "DENOMIN").left(40));
                    put("PRESUP", v("NUMPRE"));
                    put("REFAB", v("REFFABRICANTE"));
                    put("REFPROV", v("REFPROV"));
                } else {
                    put("CODIGO", v("CODART"));
                    put("DESC", texto(ds, "DESC").left(40));
                    put("DATASUM", v("FECHA"));
                    put("CANT", v("UD"));
                    put("PCOST", v("PCOST"));
                    // Movements are stored with no discount. The invoice base for this page reads
                    // DTO from these rows, so what stands here takes part in that sum.
                    put("DTO", 0.0);
                    put("PFACT", v("PVP"));
                    put("TOTCOST", v("TOTCOST"));
                    put("TOTPVP", v("TOTFACT"));
                    put("NUMPART", v("NUM"));
                    put("TIPO", v("TIPPART"));
                    put("NUMDOC", v("NUMALB"));
                    // Not every movement table has the manufacturer's reference, so the field is
                    // looked for before it is read.
                    if (ds.findField(QStringLiteral("REFFAB")))
                        put("REFAB", v("REFFAB"));
                }
                put("COMP", v("COMP"));
                put("COMPFRA", v("COMPFRA"));
                put("CODPROV", v("CODIPRO"));
                put("NOMPROV", v("NOMPROV"));
                m.post();
            }
        };
        copia(*m_dm.Suministros, SuministrosGrd->Model()->SelectedList(), true);
        copia(*m_dm.EntradasAlmacen, EntradasGrd->Model()->SelectedList(), false);
        copia(*m_dm.DevolucionesAlmacen, DevolucionesGrd->Model()->SelectedList(), false);
        m.first();
    });
    SeleccionadosGrd->Model()->SetFooterValue(
        QStringLiteral("DESC"), QStringLiteral("Importe Seleccionado : ") + data::FormatFloat(kImporte, m_totalSuministros + m_totalEntradas));
}

void TFrmSuministros::cambioPagina(int p)
{
    // The refiltering passes false to keep the ticks. Otherwise moving from supplies to entries
    // would clear what was ticked, and the selected page could not gather lines from several
    // pages.
    if (p == PagSeleccionados)
        MuestraSeleccionados();
    // By material the supplies and exits pages share the view: each change of page filters
    // it again, with or without the movements' condition.
    else if ((p != PagSuministros || esMaterial()) && m_enlazados)
        aplicaFiltro(false);
}

namespace {
// The condition that holds the lines of `ds`'s range: equal leading key parts, the last one
// between its bounds.
QString condicionRango(data::Dataset &ds)
{
    if (!ds.hasRange())
        return {};
    const QStringList campos = ds.orderFields();
    const QVariantList &bajo = ds.rangeLow(), &alto = ds.rangeHigh();
    QString cond;
    // A range holds a low and a high value for the leading fields of the order. On CODMAT;DATA,
    // one material with two dates gives equality on CODMAT and a pair of >= and <= conditions on
    // DATA.
    for (int i = 0; i < bajo.size() && i < campos.size(); ++i) {
        data::Field *f = ds.findField(campos[i]);
        if (!f)
            return {};
        auto compara = [&](const char *op, const QVariant &v) {
            const std::string nombre = f->fieldName().toStdString();
            switch (f->dataType()) {
            case data::FieldType::Date:
                return QStringLiteral("DTOS(") + f->fieldName() + QStringLiteral(") ") + QLatin1String(op) + QStringLiteral(" '")
                       + v.toDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
            case data::FieldType::String:
                return QString::fromStdString(xbase::filterCompare(nombre, op, v.toString().trimmed().toStdString()));
            default:
                return f->fieldName() + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') + QString::number(v.toDouble(), 'f', 4);
            }
        };
        const QVariant &b = bajo[i];
        // When the high bound has fewer values than the low one, the low value serves for both and
        // the field is compared for equality.
        const QVariant &a = i < alto.size() ? alto[i] : b;
        if (b == a)
            cond = purchasing::UneCondiciones(cond, compara("=", b));
        else
            cond = purchasing::UneCondiciones(cond, purchasing::UneCondiciones(compara(">=", b), compara("<=", a)));
    }
    return cond;
}
} // namespace

// Orders the view by the clicked column while keeping its rows. A range holds for the order it was
// set on and cannot survive a new one, so it is first rewritten as a filter and then dropped.
void TFrmSuministros::ordenaPorColumna(DBGrid *grid, const QString &campo)
{
    data::Dataset *ds = grid->DataSource();
    if (!ds || !ds->active())
        return;
    data::Field *f = ds->findField(campo);
    // Calculated and looked-up columns have nothing to order the table by.
    if (!f || f->isCalculated())
        return;
    HourglassGuard espera;
    RunDataAction([&] {
        data::ControlsGuard quiet(*ds);
        // Must be read before cancelRange, which removes the bounds it is made from.
        const QString rango = condicionRango(*ds);
        const QString filtro = purchasing::UneCondiciones(rango, ds->filtered() ? ds->filter() : QString());
        ds->setFiltered(false);
        ds->cancelRange();
        ds->setFilter(filtro);
        ds->setFiltered(!filtro.isEmpty());
        ds->setIndexFieldNames(f->fieldName());
        ds->first();
        // "Cancelar Filtros" goes back to the same lines.
        if (ds == &lineas())
            m_filtroAplicado = purchasing::UneCondiciones(rango, m_filtroAplicado);
    });
}

// --- Editing ----------------------------------------------------------------------------------

void TFrmSuministros::editableSegunCelda(DBGrid *g)
{
    data::Dataset *ds = g->DataSource();
    const QModelIndex i = g->currentIndex();
    const QList<GridColumn> cols = g->Columns();
    // The grid has one read-only switch, so it is set again for the current cell each time that
    // changes. The answer starts as no and turns to yes when a rule below allows the field.
    bool editable = false;
    if (ds && i.isValid() && i.column() < cols.size() && ds->active() && !ds->isEmpty()) {
        data::Field *f = ds->findField(cols[i.column()].fieldName);
        const QString campo = f ? f->fieldName() : QString();
        try {
            if (g == SuministrosGrd && f && esIndustrial()) {
                // Subcontract lines: the tagged columns; an invoiced report keeps its quantity
                // and sale price.
                editable = f->tag() == 1 || f->tag() == 2;
                // Cost and discount stay open on an invoiced report because they are what the
                // supplier charges; quantity and sale price are closed.
                if (ds->fieldByName(QStringLiteral("FACT")).asBoolean())
                    editable = editable && (campo == QLatin1String("PCOST") || campo == QLatin1String("DTO"));
            } else if (g == SuministrosGrd && f) {
                const bool comp = ds->fieldByName(QStringLiteral("COMP")).asBoolean();
                // Fields tagged 3 are open even on a checked line, while those tagged 1 or 2 need
                // an unchecked one. So on an unchecked line of an invoiced report PREUCOST can be
                // edited and CANT cannot.
                if (f->tag() == 3) {
                    editable = true;
                } else if (f->tag() == 1 || f->tag() == 2) {
                    editable = !comp;
                    // An invoiced report keeps its quantities and sale prices.
                    if (ds->fieldByName(QStringLiteral("FACT")).asBoolean())
                        editable = editable && (campo == QLatin1String("PREUCOST") || campo == QLatin1String("DTO"));
                }
                // The budget may be corrected on a checked line: the lock is off while it is
                // the column being edited.
                if (!ds->editing())
                    ds->setTag(f->tag() == 3 ? 3 : 0);
            } else if (g == EntradasGrd && f) {
                editable = f->tag() != 0;
            } else if (g == SalidasGrd && esMaterial()) {
                editable = false;
            } else if ((g == SalidasGrd || g == DevolucionesGrd) && f) {
                // Exits and returns allow just the cost, the discount and the sale price, and
                // those while the line is neither checked nor invoiced.
                editable = !ds->fieldByName(QStringLiteral("COMP")).asBoolean() && !ds->fieldByName(QStringLiteral("COMPFRA")).asBoolean()
                           && (campo == QLatin1String("PCOST") || campo == QLatin1String("PORDESC") || campo == QLatin1String("PVP"));
            }
        } catch (const std::exception &) {
            editable = false;
        }
    }
    g->SetReadOnly(!editable);
}

// --- Invoice commands -------------------------------------------------------------------------

DBGrid *TFrmSuministros::gridDePagina(int p) const
{
    switch (p) {
    case PagEntradas:
        return EntradasGrd;
    case PagSalidas:
        return SalidasGrd;
    case PagDevoluciones:
        return DevolucionesGrd;
    case PagSeleccionados:
        return SeleccionadosGrd;
    // An index outside the named pages, such as -1, also gives the supplies grid, so callers get a
    // grid and not null.
    default:
        return SuministrosGrd;
    }
}

DBGrid *TFrmSuministros::gridActivo() const
{
    return gridDePagina(Paginas->currentIndex());
}

// Turns the ticks of a grid into the plain numbers that the purchasing functions take. They are
// copied out, so clearing the selection afterwards does not affect a call in progress.
QVector<uint32_t> TFrmSuministros::marcas(DBGrid *grid) const
{
    QVector<uint32_t> out;
    for (data::Bookmark b : grid->Model()->SelectedList())
        out << b;
    return out;
}

void TFrmSuministros::limpiaSeleccion(DBGrid *grid)
{
    // Clears the marks alone. The totals and the tab of selected lines still show the old state
    // until the caller updates them.
    grid->Model()->UnselectAll();
}

void TFrmSuministros::refrescaVistas()
{
    RunDataAction([&] {
        for (data::Dataset *ds : {static_cast<data::Dataset *>(m_dm.Suministros), static_cast<data::Dataset *>(m_dm.EntradasAlmacen),
                                  static_cast<data::Dataset *>(m_dm.SalidasAlmacen),
                                  static_cast<data::Dataset *>(m_dm.DevolucionesAlmacen),
                                  static_cast<data::Dataset *>(m_dm.SuministrosIndustriales)})
            if (ds->active() && !ds->editing())
                ds->refresh();
    });
}

// Asks for the invoice data. When PideFactura is set it answers in place of the dialog. An empty
// result means cancelled; what was typed is then remembered, and Marca offers it the next time.
std::optional<purchasing::FacturaProveedor> TFrmSuministros::pideFactura(const purchasing::FacturaProveedor &f, bool editable)
{
    if (PideFactura)
        return PideFactura(f, editable);
    TFrmFacturaCompra dlg(m_dm, this);
    dlg.Rellena(f, editable);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // The fields are read whether or not the dialog was accepted, since the cancelled case needs
    // them too.
    purchasing::FacturaProveedor leida = dlg.Factura();
    if (!ok) {
        // What was typed comes back in the next dialog of this window.
        m_numeroRecordado = leida.numero;
        m_conceptoRecordado = leida.concepto;
        m_fechaRecordada = leida.fecha;
        return std::nullopt;
    }
    return leida;
}

// Marks the chosen lines as checked by delivery note or by invoice, or attaches them to an
// invoice. It collects bookmarks, works out the base and a default budget, asks the user, and then
// hands everything to one purchasing call. The ticks survive a cancelled dialog and a failed
// write, so the user can try again.
void TFrmSuministros::Marca(MarcaSuministros marca)
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    const int pagina = Paginas->currentIndex();
    // By material the exits page lists supply lines, which are checked as on the supplies page.
    const bool salidasDeLinea = esMaterial() && pagina == PagSalidas;
    if ((pagina == PagSalidas && !salidasDeLinea) || pagina == PagDevoluciones)
        return;
    // The subcontract form goes on even when it is not linked: its lists stay empty and it ends at
    // the message that nothing is selected.
    if (!m_enlazados && !esIndustrial())
        return;
    QVector<uint32_t> suministros, entradas;
    // The page of selected lines works on the ticks of both source grids, and the other pages on
    // their own. On that page neither list has to hold anything for the command to go on.
    if (m_enlazados && (pagina == PagSuministros || pagina == PagSeleccionados || salidasDeLinea))
        suministros = marcas(salidasDeLinea ? SalidasGrd : SuministrosGrd);
    if (m_enlazados && (pagina == PagEntradas || pagina == PagSeleccionados))
        entradas = marcas(EntradasGrd);
    // Nothing ticked: the row the cursor is on is the one to attach.
    if (marca == MarcaSuministros::Adjuntar && m_enlazados && pagina != PagSeleccionados && suministros.isEmpty() &&
        entradas.isEmpty()) {
        // With nothing ticked, attaching takes the current row as a selection of one. The two
        // checking commands do not do this and require a tick.
        DBGrid *g = salidasDeLinea ? SalidasGrd : gridDePagina(pagina);
        data::Dataset *ds = g->DataSource();
        if (ds && ds->active() && !ds->isEmpty() && g->currentIndex().isValid())
            (pagina == PagEntradas ? entradas : suministros) << ds->bookmark();
    }
    if (pagina != PagSeleccionados && suministros.isEmpty() && entradas.isEmpty()) {
        data::prompt().error(QStringLiteral("No hay seleccionado ningún suministro"), data::caption::ErrorDatos);
        return;
    }
    double base = 0;
    QString presupuestoDefecto;
    RunDataAction([&] {
        HourglassGuard espera;
        if (pagina == PagSuministros || salidasDeLinea) {
            // Each line's discount counts on every page: the invoice is what the lines cost.
            data::Dataset &s = lineas();
            base = esIndustrial() ? purchasing::BaseLineas(s, suministros, "CANT", "PCOST", "DTO")
                                  : purchasing::BaseLineas(s, suministros, "CANT", "PREUCOST", "DTO");
            data::CursorGuard keep(s);
            // The last marked line gives the budget offered by default. last() needs a list that
            // is not empty, which the message above guarantees for this page, and the guard
            // returns the cursor to the user's row.
            s.gotoBookmark(suministros.last());
            presupuestoDefecto = texto(s, "NUMPRE");
        } else if (pagina == PagEntradas) {
            base = purchasing::BaseLineas(*m_dm.EntradasAlmacen, entradas, "UD", "PCOST", "PORDESC");
            data::CursorGuard keep(*m_dm.EntradasAlmacen);
            m_dm.EntradasAlmacen->gotoBookmark(entradas.last());
            presupuestoDefecto = texto(*m_dm.EntradasAlmacen, "NUMPRE");
        } else {
            // The list's rows as it stands (its filter holds); entries and returns carry DTO 0.
            base = purchasing::BaseLineas(*m_seleccionados, "CANT", "PCOST", "DTO");
            if (!m_dm.Suministros->isEmpty())
                presupuestoDefecto = texto(*m_dm.Suministros, "NUMPRE");
        }
    });
    purchasing::FacturaProveedor f;
    // By material the window has no supplier: the dialog asks for it on every page.
    f.proveedor = esMaterial() ? QString() : ClaveEdt->text().trimmed();
    f.obra = works::CodigoObraDeCaja(ObraBox->currentText());
    if (marca == MarcaSuministros::Adjuntar) {
        // Starts from what was typed in an invoice dialog that was cancelled. Without a remembered
        // date, today's is offered.
        f.numero = m_numeroRecordado;
        f.concepto = m_conceptoRecordado;
        f.fecha = m_fechaRecordada.isValid() ? m_fechaRecordada : QDate::currentDate();
        f.base = base;
        f.ivaPct = configNumero(m_dm, "IVAGENERAL");
        if (m_dm.Configuracion && m_dm.Configuracion->active() && !m_dm.Configuracion->isEmpty())
            f.numEmp = texto(*m_dm.Configuracion, "NUMERO");
        // The supplier can be chosen by material on the listed pages, and otherwise on the
        // supplies page when the key box is empty. In the other cases the flag passed to the
        // dialog is false.
        const bool editable = esMaterial() || ((pagina == PagSuministros) && f.proveedor.isEmpty());
        const std::optional<purchasing::FacturaProveedor> aceptada = pideFactura(f, editable);
        // The views are read again before the answer is looked at, so a cancelled dialog leaves
        // them up to date as well.
        refrescaVistas();
        if (!aceptada)
            return;
        f = *aceptada;
    } else {
        const QString pregunta = marca == MarcaSuministros::Albaran
                                     ? QStringLiteral("¿ Desea marcar los suministros como COMPROBADOS en Albarán ?")
                                     : QStringLiteral("¿ Desea marcar los suministros como COMPROBADOS en Factura ?");
        if (data::prompt().ask(pregunta, data::Buttons::YesNo, data::caption::Confirmacion) != data::Answer::Yes) {
            // Answering no clears the ticks of this page, unlike cancelling the invoice dialog,
            // which keeps them.
            limpiaSeleccion(gridDePagina(pagina));
            refrescaVistas();
            actualizaTotales();
            actualizaPaginaSeleccionados();
            return;
        }
    }
    // From here on the data was accepted, or no invoice was asked for, so the remembered values
    // must not turn up in the next invoice.
    m_numeroRecordado.clear();
    m_conceptoRecordado.clear();
    m_fechaRecordada = QDate();
    bool hecho = false;
    {
        HourglassGuard espera;
        // RunDataAction answers whether the write went through. On failure the method leaves
        // before the ticks are cleared.
        hecho = RunDataAction([&] {
            if (esIndustrial())
                purchasing::MarcaIndustrialesLineas(m_dm, marca, f, presupuestoDefecto, suministros);
            else
                purchasing::MarcaSuministrosLineas(m_dm, marca, f, presupuestoDefecto, suministros, entradas);
        });
    }
    if (!hecho)
        return;
    // The ticks of the other pages go as well, so a selection spread over several pages does not
    // outlive one marking.
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd})
        limpiaSeleccion(g);
    if (pagina == PagSeleccionados)
        RunDataAction([&] { m_seleccionados->emptyTable(); });
    refrescaVistas();
    actualizaTotales();
    actualizaPaginaSeleccionados();
}

// Takes the ticked lines off their supplier invoice and marks them as not checked. It needs ticks:
// unlike attaching, it does not fall back on the current row.
void TFrmSuministros::EliminaDeFactura()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    const int pagina = Paginas->currentIndex();
    const bool salidasDeLinea = esMaterial() && pagina == PagSalidas;
    if ((pagina != PagSuministros && pagina != PagEntradas && !salidasDeLinea) || (!m_enlazados && !esIndustrial()))
        return;
    DBGrid *g = gridDePagina(pagina);
    const QVector<uint32_t> seleccion = m_enlazados ? marcas(g) : QVector<uint32_t>{};
    if (seleccion.isEmpty()) {
        data::prompt().error(pagina == PagEntradas ? QStringLiteral("No hay seleccionado ningúna Entrada de Almacén")
                             : salidasDeLinea      ? QStringLiteral("No hay seleccionada ningúna Salida de Almacén")
                                                   : QStringLiteral("No hay seleccionado ningún suministro"),
                             data::caption::ErrorDatos);
        return;
    }
    const QString pregunta = m_config.tipo == ConfigSuministros::Tipo::Proveedor
                                 ? QStringLiteral("¿ Desea eliminar los suministros de la factura del proveedor y \r\nmarcarlos como NO COMPROBADOS ?")
                                 : QStringLiteral("¿ Desea eliminar los suministros de la factura del proveedor y marcarlos como NO COMPROBADOS ?");
    if (data::prompt().ask(pregunta, data::Buttons::YesNo, data::caption::Confirmacion) != data::Answer::Yes)
        return;
    {
        HourglassGuard espera;
        if (!RunDataAction([&] {
                if (esIndustrial())
                    purchasing::EliminaDeFacturaIndustriales(m_dm, seleccion);
                else
                    purchasing::EliminaDeFacturaLineas(m_dm, pagina != PagEntradas ? seleccion : QVector<uint32_t>{},
                                                       pagina == PagEntradas ? seleccion : QVector<uint32_t>{});
            }))
            return;
    }
    limpiaSeleccion(g);
    refrescaVistas();
    actualizaTotales();
    actualizaPaginaSeleccionados();
}

void TFrmSuministros::PreparaMenu()
{
    const int pagina = Paginas->currentIndex();
    const purchasing::CriteriosSuministros c = Criterios();
    const int estado = EstadoBox->currentIndex();
    // By material no criterion is needed: the material (or its absence) always bounds the list.
    const bool criterio = esMaterial() || !c.vacio();
    AdjuntarAct->setEnabled(criterio && (estado == 0 || estado == 3));
    EliminarFacturaAct->setEnabled(criterio && estado != 0);
    MarcarAlbaranAct->setEnabled(esMaterial() ? pagina != PagSeleccionados : pagina != PagDevoluciones);
    MarcarFacturaAct->setEnabled(true);
    const bool almacen = (pagina == PagSalidas && !esMaterial()) || pagina == PagDevoluciones;
    for (QAction *a : {SeparadorFacturaAct, MarcarAlbaranAct, MarcarFacturaAct, AdjuntarAct, EliminarFacturaAct, IrParteAct, IrMaterialAct})
        a->setVisible(!almacen);
    // These lines correct the visibility set by the loop above, so they have to come after it.
    if (esMaterial()) {
        SeparadorFacturaAct->setVisible(false);
        IrParteAct->setVisible(pagina != PagSalidas);
        IrMaterialAct->setVisible(pagina != PagSalidas);
    }
    ColumnasAct->setEnabled(esMaterial() ? pagina != PagSeleccionados : pagina != PagDevoluciones);
    if (pagina == PagEntradas) {
        IrParteAct->setText(QStringLiteral("Ir a la Entrada de Almacén"));
    } else {
        IrParteAct->setText(QStringLiteral("Ir al Parte de Trabajo"));
    }
    QString codigo;
    if ((pagina == PagSuministros || pagina == PagEntradas) && m_enlazados && !esIndustrial()) {
        // The code is read from the current row so that the material entry can be disabled for an
        // empty code or for the free material, which IrAlMaterial would refuse as well.
        data::Dataset *ds = vista(pagina);
        if (ds && ds->active() && !ds->isEmpty())
            codigo = texto(*ds, pagina == PagSuministros ? "CODMAT" : "CODART");
    }
    IrMaterialAct->setEnabled(!codigo.isEmpty() && codigo != core::kMaterialLibre);
    // The report summary comes with the work-report windows; the by-material and subcontract
    // lists do not offer it.
    // The work-report summary (core::servicios().partes); without it the entry is not offered.
    ResumenAct->setVisible(bool(core::servicios().partes.resumenParte) && m_config.tipo == ConfigSuministros::Tipo::Proveedor);
}

// The table of supply lines that belongs to this form. Filters, marks and keys go through it, so
// the same code serves subcontract lines.
data::Dataset &TFrmSuministros::lineas() const
{
    return esIndustrial() ? *m_dm.SuministrosIndustriales : *m_dm.Suministros;
}

// Gives the dataset of a page without asking its grid, so it answers before the first filtering as
// well. It must agree with the links made in enlazaGrids.
data::Dataset *TFrmSuministros::vista(int p) const
{
    switch (p) {
    case PagSuministros:
        return &lineas();
    case PagEntradas:
        return m_dm.EntradasAlmacen;
    case PagSalidas:
        return esMaterial() ? m_dm.Suministros : m_dm.SalidasAlmacen;
    case PagDevoluciones:
        return m_dm.DevolucionesAlmacen;
    default:
        return m_seleccionados.get();
    }
}

// --- Print and export -------------------------------------------------------------------------

namespace {
// What the supplies listing prints for a window's criteria.
QVariantHash asuntoImpresion(const ConfigSuministros &config, const purchasing::CriteriosSuministros &c)
{
    // The parts common to the forms come first; the switch adds the key under the name that fits.
    // Subcontract lines use the same "proveedor" entry as the supplier form and are told apart by
    // "industriales".
    QVariantHash a{{QStringLiteral("obra"), c.obra},
                   {QStringLiteral("desde"), c.desde},
                   {QStringLiteral("hasta"), c.hasta},
                   {QStringLiteral("estado"), int(c.estado)}};
    switch (config.tipo) {
    case ConfigSuministros::Tipo::Material:
        a.insert(QStringLiteral("material"), c.clave);
        break;
    case ConfigSuministros::Tipo::Industrial:
        a.insert(QStringLiteral("proveedor"), c.clave);
        a.insert(QStringLiteral("industriales"), true);
        break;
    case ConfigSuministros::Tipo::Proveedor:
        a.insert(QStringLiteral("proveedor"), c.clave);
        break;
    }
    return a;
}
} // namespace

void TFrmSuministros::Imprimir()
{
    // muestra gives MenuImpresion the same number and the same subject, so this button and the
    // main print button ask for the same listing. They should be changed together.
    purchasing::ImprimeAsunto(this, 22, asuntoImpresion(m_config, Criterios()));
}

// Writes the rows of the current page to a workbook with the columns the grid shows. The exporter
// takes its columns from the visible fields of the dataset, so their visibility is changed for the
// call and put back afterwards.
void TFrmSuministros::ExportaExcel(const QString &fichero)
{
    const int pagina = Paginas->currentIndex();
    // Indexed by page, so it must follow the page order. The null entry means that the returns
    // page has no export.
    static const char *const prefijos[] = {"RelMat_", "EntMat_", "SalMat_", nullptr, "SalMatTOT_"};
    if (pagina < 0 || pagina > PagSeleccionados || !prefijos[pagina])
        return;
    const char *prefijo = esIndustrial() ? "RelInd_" : prefijos[pagina];
    data::Dataset *ds = vista(pagina);
    DBGrid *g = gridDePagina(pagina);
    if (!ds || !ds->active())
        return;
    const QString nombre = fichero.isEmpty() ? QLatin1String(prefijo) + NombreObraLbl->text().trimmed() : fichero;
    QStringList campos, titulos;
    const QList<GridColumn> columnas = g->Columns();
    for (int i = 0; i < columnas.size(); ++i) {
        if (g->isColumnHidden(i))
            continue;
        campos << columnas[i].fieldName;
        titulos << (columnas[i].title.isEmpty() ? columnas[i].fieldName : columnas[i].title);
    }
    HourglassGuard espera;
    data::ControlsGuard quiet(*ds);
    RunDataAction([&] {
        ds->checkBrowseMode();
        // The grid's hidden columns stay out of the workbook.
        std::vector<std::pair<data::Field *, bool>> visibles;
        for (const auto &fp : ds->fields()) {
            data::Field *f = fp.get();
            visibles.emplace_back(f, f->visible());
            // A field is exported when it was visible already and has a column on show. The test
            // keeps the first part so that a field hidden in the dataset does not appear through
            // the grid.
            f->setVisible(f->visible() && campos.contains(f->fieldName()));
        }
        try {
            // Folder and last extension are dropped from the name and .xls is added: a given name
            // of lista.v2.xlsx becomes lista.v2.xls.
            core::ExportToExcel(*ds, QFileInfo(nombre).completeBaseName() + QStringLiteral(".xls"), true, true);
        } catch (...) {
            for (auto &[f, v] : visibles)
                f->setVisible(v);
            throw;
        }
        for (auto &[f, v] : visibles)
            f->setVisible(v);
    });
}

// --- Line commands ----------------------------------------------------------------------------

void TFrmSuministros::IrAlParte()
{
    if (esIndustrial()) {
        irAlParteIndustrial();
        return;
    }
    const auto &abreParte = core::servicios().partes.abreParte;
    if (!m_enlazados || m_dm.Suministros->isEmpty() || !abreParte)
        return;
    data::Dataset &s = *m_dm.Suministros;
    const int numParte = s.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
    if (numParte == 0)
        return;
    // The key and the bookmark are taken now, because the questions and refreshes below can leave
    // the dataset on another row.
    const QString obra = texto(s, "NOBRA"), tipo = texto(s, "TIPPART");
    const data::Bookmark linea = s.bookmark();
    QString presup = texto(s, "NUMPRE");
    const QDate dia = s.fieldByName(QStringLiteral("DATA")).asDate();
    // A table object of its own, so the searches do not move the cursor or change the order of the
    // shared Partes.
    data::Table partes(*m_dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"));
    bool existe = false;
    RunDataAction([&] {
        partes.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"));
        partes.open();
        // The values follow the order of the index fields set just above: works, budget, type and
        // date.
        existe = partes.findKey({obra, presup, tipo, dia});
        // By material the report is found by its key alone.
        if (existe || esMaterial())
            return;
        QVariant pre = partes.lookup(QStringLiteral("NUMPART"), {numParte}, QStringLiteral("NUMPRE"));
        if (!pre.isValid() || pre.isNull()) {
            // A header deleted and not yet purged comes back when the user asks for it.
            data::Connection todas(m_dm.BravonettaGeneral->folder(), m_dm.BravonettaGeneral->tipoConn());
            todas.setShowDeleted(true);
            data::Table borrados(todas, QStringLiteral("Partes.dbf"), QStringLiteral("Partes"));
            borrados.open();
            if (!borrados.locate(QStringLiteral("NUMPART"), {numParte}))
                return;
            if (data::prompt().ask(QStringLiteral("El parte de trabajo ") + QString::number(numParte)
                                       + QStringLiteral(" está borrado.\r\n¿ Desea recuperarlo ?"),
                                   data::Buttons::YesNo, data::caption::Confirmacion)
                != data::Answer::Yes)
                return;
            // The record number must be read before the table is closed, and it is what recall
            // needs to bring the header back.
            const uint32_t recno = borrados.recNo();
            borrados.close();
            m_dm.BravonettaGeneral->recall(QStringLiteral("Partes.dbf"), recno);
            // The tables that were already open do not know of the recovered header until they are
            // read again, and the search below depends on it.
            partes.refresh();
            for (data::Dataset *d : {static_cast<data::Dataset *>(m_dm.Partes), static_cast<data::Dataset *>(m_dm.ContadorPartes)})
                if (d->active() && !d->editing())
                    d->refresh();
            existe = partes.findKey({obra, presup, tipo, dia});
            if (existe)
                return;
            pre = partes.lookup(QStringLiteral("NUMPART"), {numParte}, QStringLiteral("NUMPRE"));
        }
        // The report of the line's number under another budget: its lines take the report's
        // budget, once the user agrees.
        if (!pre.isValid() || pre.isNull())
            return;
        const QString delParte = pre.toString();
        if (data::prompt().ask(QStringLiteral("El parte de trabajo ") + QString::number(numParte) + QStringLiteral(" es del presupuesto ")
                                   + delParte + QStringLiteral(".\r\n¿ Desea asignar ese presupuesto a todas sus líneas de materiales ?"),
                               data::Buttons::YesNo, data::caption::Confirmacion)
            != data::Answer::Yes)
            return;
        purchasing::AsignaPresupuestoParte(m_dm, numParte, delParte);
        presup = delParte;
        // The key is tried again with the report's budget. It can still fail when type or date
        // differ, and the method then goes on as for a missing report.
        existe = partes.findKey({obra, presup, tipo, dia});
    });
    refrescaVistas();
    if (existe) {
        abreParte(obra, presup, tipo, dia);
        return;
    }
    // Offered only to a user who may delete the line.
    if (!widgets::Allows(this, data::Operacion::Borrar))
        return;
    if (data::prompt().ask(QStringLiteral("El parte de Trabajo no existe. \r\n¿ Desea borrar la linea ?"), data::Buttons::YesNo,
                           data::caption::Confirmacion)
        != data::Answer::Yes)
        return;
    // The line is deleted by the bookmark saved at the start, so it is the line the user acted on
    // even if the cursor has moved since.
    RunDataAction([&] { dichoBorrado(purchasing::BorraSuministroSinParte(m_dm, linea)); });
    refrescaVistas();
    actualizaTotales();
}

// The subcontract version of IrAlParte. A line with report number 0 can be deleted; a line with a
// number opens its report if ContadorPartes has it, and otherwise nothing happens.
void TFrmSuministros::irAlParteIndustrial()
{
    data::Dataset &s = *m_dm.SuministrosIndustriales;
    if (!m_enlazados || s.isEmpty())
        return;
    const int numParte = s.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
    if (numParte == 0) {
        // A line of no report: the user may remove it (it counts in no report's totals).
        const data::Bookmark linea = s.bookmark();
        if (!widgets::Allows(this, data::Operacion::Borrar))
            return;
        if (data::prompt().ask(QStringLiteral("El parte de Trabajo no existe. \r\n¿ Desea borrar la linea ?"), data::Buttons::YesNo,
                               data::caption::Confirmacion)
            != data::Answer::Yes)
            return;
        RunDataAction([&] { dichoBorrado(purchasing::BorraIndustrialSinParte(m_dm, linea)); });
        refrescaVistas();
        actualizaTotales();
        return;
    }
    bool existe = false;
    RunDataAction([&] {
        // A lookup that finds nothing gives a null value, so "not null" is the test for a report
        // that exists.
        existe = !m_dm.ContadorPartes->lookup(QStringLiteral("NUMPART"), {numParte}, QStringLiteral("NUMPART")).isNull();
    });
    const auto &abreParte = core::servicios().partes.abreParte;
    if (existe && abreParte)
        abreParte(texto(s, "NOBRA"), texto(s, "NUMPRE"), texto(s, "TIPO"), s.fieldByName(QStringLiteral("DATA")).asDate());
}

// Opens the material card on the code of the current row. It does nothing for an empty code or for
// the free material, which has no card to show.
void TFrmSuministros::IrAlMaterial()
{
    const int pagina = Paginas->currentIndex();
    data::Dataset *ds = vista(pagina);
    if (!m_enlazados || !ds || pagina == PagSeleccionados || ds->isEmpty() || !FrmMain)
        return;
    const QString codigo = texto(*ds, pagina == PagSuministros ? "CODMAT" : "CODART");
    if (codigo.isEmpty() || codigo == core::kMaterialLibre)
        return;
    purchasing::MuestraMateriales(FrmMain->MdiArea, m_dm, codigo, false, false);
}

void TFrmSuministros::IrALaEntrada()
{
    data::Dataset &e = *m_dm.EntradasAlmacen;
    if (!m_enlazados || e.isEmpty() || !FrmMain)
        return;
    const int num = e.fieldByName(QStringLiteral("NUM")).asInteger();
    bool hallado = false;
    RunDataAction([&] {
        // The existence check runs on the auxiliary dataset, without filter or range so that the
        // document can be found whatever was set there. The guard returns its cursor.
        data::Dataset &cab = *m_dm.CabExistenciasAux;
        data::CursorGuard keep(cab);
        cab.setFiltered(false);
        cab.cancelRange();
        cab.setIndexFieldNames(QStringLiteral("NUM"));
        hallado = cab.findKey({num});
    });
    if (!hallado) {
        data::prompt().error(QStringLiteral("El documento de salida de almacén NO existe"), data::caption::ErrorDatos);
        return;
    }
    purchasing::MuestraMovimientosAlmacen(FrmMain->MdiArea, m_dm, 0);
    // The window works on CabExistencias, not on the auxiliary dataset searched above, so it is
    // placed on the document here, once the window is open.
    RunDataAction([&] { m_dm.CabExistencias->locate(QStringLiteral("NUM"), {num}); });
}

void TFrmSuministros::VerResumenParte()
{
    data::Dataset &s = *m_dm.Suministros;
    const auto &resumen = core::servicios().partes.resumenParte;
    if (esIndustrial() || !m_enlazados || !resumen || s.isEmpty())
        return;
    const int numParte = s.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
    // The line and its present key are noted before the dialog opens, because the refresh after it
    // can move the cursor.
    const uint32_t linea = s.bookmark();
    const core::ClaveParte actual{texto(s, "NOBRA"), texto(s, "NUMPRE"), texto(s, "TIPPART"),
                                  s.fieldByName(QStringLiteral("DATA")).asDate()};
    const std::optional<core::ClaveParte> clave = resumen(this, numParte);
    refrescaVistas();
    // No key means that nothing was chosen, and the same four values mean that the line is already
    // in that report; either way nothing is written.
    if (!clave || (clave->obra == actual.obra && clave->presup == actual.presup && clave->tipo == actual.tipo
                   && clave->fecha == actual.fecha))
        return;
    // The line goes to the report of the key chosen (made when there is none), and both
    // reports' totals follow.
    RunDataAction([&] {
        if (purchasing::CambiaParteSuministro(m_dm, linea, *clave).estado == purchasing::ResultadoLinea::NoEsta)
            throw data::DataError(kLineaNoEsta);
    });
    refrescaVistas();
}

void TFrmSuministros::PreciosProveedor()
{
    if (esIndustrial() || !m_enlazados || m_dm.Suministros->isEmpty() || !FrmMain)
        return;
    // The material comes from the current supply line on whatever page the button is pressed, the
    // entries page included.
    const QString codigo = texto(*m_dm.Suministros, "CODMAT");
    if (codigo.isEmpty() || codigo == core::kMaterialLibre)
        return;
    MuestraPreciosProveedor(FrmMain->MdiArea, m_dm, codigo);
}

// --- Keys and closing -------------------------------------------------------------------------

bool TFrmSuministros::eventFilter(QObject *o, QEvent *e)
{
    return TMdiChild::eventFilter(o, e);
}

void TFrmSuministros::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F9:
        AplicaFiltro();
        return;
    case Qt::Key_F2: {
        const int p = Paginas->currentIndex();
        // The returns and selected pages are left out. The selection is made in full even when
        // some rows are ticked already, unlike the grid's corner button.
        if ((p == PagSuministros || p == PagEntradas || (esMaterial() && p == PagSalidas)) && m_enlazados) {
            gridActivo()->Model()->SelectAll();
            actualizaTotales();
            actualizaPaginaSeleccionados();
        }
        return;
    }
    case Qt::Key_F3:
        // An editable combo box passes the focus to its inner line edit, so both are asked. Away
        // from the two search boxes the key opens the description filter.
        if (ObraBox->hasFocus() || ObraBox->lineEdit()->hasFocus())
            BuscaObra();
        else if (ClaveEdt->hasFocus())
            BuscaClave();
        else
            FiltroDescripcion();
        return;
    case Qt::Key_Escape: {
        // Esc undoes one thing at a time: first an edit in progress, then by material and for
        // subcontract lines the ticked rows, and last it closes the window. Each step returns, so
        // the key is not handled twice.
        data::Dataset *ds = m_config.tipo == ConfigSuministros::Tipo::Proveedor ? vista(Paginas->currentIndex()) : &lineas();
        if (ds && ds->editing()) {
            RunDataAction([&] { ds->cancel(); });
            return;
        }
        // By material and for subcontract lines, Esc first drops the selected lines.
        if (m_config.tipo != ConfigSuministros::Tipo::Proveedor && m_enlazados && !SuministrosGrd->Model()->SelectedList().isEmpty()) {
            limpiaSeleccion(SuministrosGrd);
            actualizaTotales();
            actualizaPaginaSeleccionados();
            return;
        }
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    default:
        break;
    }
    TMdiChild::keyPressEvent(e);
}

void TFrmSuministros::closeEvent(QCloseEvent *e)
{
    // The base class decides first and may refuse to close; the window then has to keep its data
    // and filters.
    TMdiChild::closeEvent(e);
    if (!e->isAccepted())
        return;
    // The grids are unlinked before the filters go, or they would start to show the whole tables
    // while the window is closing.
    for (DBGrid *g : {SuministrosGrd, EntradasGrd, SalidasGrd, DevolucionesGrd})
        g->SetDataSource(nullptr);
    RunDataAction([&] {
        // editableSegunCelda may have left the tag at 3, which lifts the lock on checked lines.
        // The dataset outlives the window, so the lock is put back.
        m_dm.Suministros->setTag(0);
        quitaFiltros();
    });
}

namespace purchasing {

namespace {
bool muestra(QMdiArea *area, TDMGeneral &dm, QPointer<TFrmSuministros> &global, ConfigSuministros config)
{
    // Read before ShowMdiChild, which fills the pointer. The print menu is attached just to a new
    // window; one that is already open has it, and the result tells the caller which case it was.
    const bool nueva = !global;
    TFrmSuministros *w = ShowMdiChild(area, global, dm, std::move(config));
    if (nueva)
        // The catalogue's supplies listings on the main print button while the window is active.
        MenuImpresion(*w, 22, [w] { return asuntoImpresion(w->Config(), w->Criterios()); });
    return nueva;
}
} // namespace

bool MuestraSuministros(QMdiArea *area, TDMGeneral &dm)
{
    // An untouched ConfigSuministros is the by-supplier form; the other two openers pass the
    // configuration made by their factory.
    return muestra(area, dm, FrmSuministros, ConfigSuministros{});
}

bool MuestraSuministrosMaterial(QMdiArea *area, TDMGeneral &dm)
{
    return muestra(area, dm, FrmSuministrosMaterial, ConfigSuministros::PorMaterial());
}

bool MuestraSuministrosIndustrial(QMdiArea *area, TDMGeneral &dm)
{
    return muestra(area, dm, FrmSuministrosIndustrial, ConfigSuministros::Industriales());
}

} // namespace purchasing
