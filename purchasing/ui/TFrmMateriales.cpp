/*
 * Shows one material at a time as an editable card over the general module's Materiales table,
 * with its decomposition lines below. The widgets are bound to the dataset, so moving, filtering
 * or reordering the table is what changes the card; handlers wrap their table work in
 * RunDataAction and usually settle a pending edit with checkBrowseMode first. Dataset change
 * signals lead to AplicaDescompuesto, which brings colours, locks and buttons into line with the
 * current row. MuestraMateriales opens the card in the MDI area or as a modal dialog, and a single
 * global pointer tracks it.
 */
#include "purchasing/ui/TFrmMateriales.h"
#include "core/ui/BarraEstadoDatos.h"

#include "core/TDMGeneral.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/MaterialRules.h"
#include "purchasing/ReglasAlmacen.h"
#include "core/ui/TInputBoxFrm.h"
#include "core/ui/CamposFicha.h"
#include "purchasing/ui/TFrmActualizaMateriales.h"
#include "purchasing/ui/ImpresionCompras.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmEAN.h"
#include "purchasing/ui/TFrmMovimientosporArticulo.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBMemo.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Guarded pointer: it turns null when the card is destroyed, which MuestraMateriales relies on to
// tell a new card from one already open.
QPointer<TFrmMateriales> FrmMateriales;

// These captions double as index names: cambiaOrden hands the chosen text to setIndexName. The
// first is the exception, shown as CODIGO but mapped by position to the index CODI, so it has to
// stay first and the others must match their indexes letter for letter.
const QStringList kOrdenesMateriales{QStringLiteral("CODIGO"),    QStringLiteral("DESCRIPCIO"), QStringLiteral("PROV+DESC"),
                           QStringLiteral("CODPROV"),   QStringLiteral("PROV+FAM"),   QStringLiteral("FAMILIA"),
                           QStringLiteral("UBICACION"), QStringLiteral("FAM.ALFAB."), QStringLiteral("CODMATPROV"),
                           QStringLiteral("COD.EAN"),   QStringLiteral("SUBFAM"),     QStringLiteral("FECHASTOCK")};

namespace {

const QStringList &kOrdenes = kOrdenesMateriales;

const QString kCaption = QStringLiteral("Mantenimiento de Materiales");

QToolButton *botonIcono(QWidget *parent, const char *icon, QStyle::StandardPixmap fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(IconoTema(QLatin1String(icon), fallback));
    b->setToolTip(hint);
    return b;
}

// Makes a number box bound to one field. The width is fourteen digits of the box's own font plus
// 16 pixels: with digits 7 pixels wide that is 7 x 14 + 16 = 114.
DBEditNum *numero(data::Dataset *ds, const char *field, int decimales, QWidget *parent)
{
    auto *e = new DBEditNum(parent);
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    e->SetDecimalPlaces(decimales);
    e->setFixedWidth(QFontMetrics(e->font()).horizontalAdvance(QLatin1Char('9')) * 14 + 16);
    return e;
}

// Titles are decoded as UTF-8 because they may carry accents, while field names are read as
// Latin-1.
GridColumn col(const char *field, int width, const char *title)
{
    GridColumn c(QLatin1String(field), width);
    c.title = QString::fromUtf8(title);
    return c;
}

} // namespace

// Builds the card in screen order, then connects the handlers, and last hands the datasets to the
// base class. The closing AplicaDescompuesto is needed because the row already current sends no
// change signal of its own.
TFrmMateriales::TFrmMateriales(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmMateriales"));
    setWindowTitle(kCaption);
    data::Table *m = dm.Materiales;

    // Tool bar.
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    NotasBtn = ToolBar->addAction(IconoTema(QStringLiteral("document-edit"), QStyle::SP_FileDialogDetailedView),
                                  QStringLiteral("Notas del Material"));
    DescompuestoBtn = ToolBar->addAction(IconoTema(QStringLiteral("view-list-tree"), QStyle::SP_FileDialogListView),
                                         QStringLiteral("Descompuesto"));
    DescompuestoBtn->setCheckable(true);
    DescompuestoBtn->setToolTip(QStringLiteral("Acceso al descompuesto del material"));
    ProveedoresBtn = ToolBar->addAction(IconoTema(QStringLiteral("system-users"), QStyle::SP_DirHomeIcon),
                                        QStringLiteral("Acceso a los Proveedores del Material..."));
    ToolBar->addSeparator();
    ToolBar->addWidget(new QLabel(QStringLiteral(" Criterio de Ordenación "), ToolBar));
    OrdenCombo = new QComboBox(ToolBar);
    OrdenCombo->addItems(kOrdenes);
    ToolBar->addWidget(OrdenCombo);
    ToolBar->addSeparator();
    CerrarBtn = ToolBar->addAction(IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                   QStringLiteral("Cerrar la ventana Activa"));

    // Identification.
    auto *id = new QGridLayout;
    int r = 0;
    CodigoEdt = CampoEdit(m, QStringLiteral("CODI"), 15, this);
    // Codes are typed in capitals.
    connect(CodigoEdt, &QLineEdit::textEdited, CodigoEdt, [this](const QString &t) {
        // setText puts the cursor at the end, so its place is kept and restored: typing "b" inside
        // "AC" gives "AbC" with the cursor at 2, and it is still at 2 after the text becomes
        // "ABC". setText does not emit textEdited, so the handler does not call itself.
        if (t != t.toUpper()) {
            const int pos = CodigoEdt->cursorPosition();
            CodigoEdt->setText(t.toUpper());
            CodigoEdt->setCursorPosition(pos);
        }
    });
    BuscaCodigoBtn = botonIcono(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Materiales (F3)"));
    auto *codRow = new QHBoxLayout;
    codRow->addWidget(CodigoEdt);
    codRow->addWidget(BuscaCodigoBtn);
    codRow->addStretch();
    id->addWidget(Etiqueta(QStringLiteral("Código"), CodigoEdt, this), r, 0);
    id->addLayout(codRow, r++, 1);

    FamiliaCombo = new DBLookupCombo(this);
    // The box shows the description and stores the code. It looks up in the auxiliary family
    // dataset, not in the one the family window edits.
    FamiliaCombo->SetLookup(dm.FamiliasAux, QStringLiteral("CODI"), QStringLiteral("DESC"));
    FamiliaCombo->SetDataSource(m);
    FamiliaCombo->SetDataField(QStringLiteral("FAMILIA"));
    FamiliaCombo->setMinimumContentsLength(40);
    FiltroFamiliaBtn = botonIcono(this, "view-filter", QStyle::SP_FileDialogListView, QStringLiteral("Filtrar por la Familia"));
    FiltroFamiliaBtn->setCheckable(true);
    auto *famRow = new QHBoxLayout;
    famRow->addWidget(FamiliaCombo);
    famRow->addWidget(FiltroFamiliaBtn);
    famRow->addStretch();
    id->addWidget(Etiqueta(QStringLiteral("Familia"), FamiliaCombo, this), r, 0);
    id->addLayout(famRow, r++, 1);

    SubFamiliaCombo = new DBLookupCombo(this);
    SubFamiliaCombo->SetLookup(dm.SubFamiliasAux, QStringLiteral("CODI"), QStringLiteral("DESC"));
    SubFamiliaCombo->SetDataSource(m);
    SubFamiliaCombo->SetDataField(QStringLiteral("SUBFAM"));
    SubFamiliaCombo->setMinimumContentsLength(40);
    FiltroSubFamiliaBtn = botonIcono(this, "view-filter", QStyle::SP_FileDialogListView, QStringLiteral("Filtrar por la Sub Familia"));
    FiltroSubFamiliaBtn->setCheckable(true);
    auto *subRow = new QHBoxLayout;
    subRow->addWidget(SubFamiliaCombo);
    subRow->addWidget(FiltroSubFamiliaBtn);
    subRow->addStretch();
    id->addWidget(Etiqueta(QStringLiteral("Sub Familia "), SubFamiliaCombo, this), r, 0);
    id->addLayout(subRow, r++, 1);

    DescripcionEdt = CampoEdit(m, QStringLiteral("DESCRIPCIO"), 60, this);
    id->addWidget(Etiqueta(QStringLiteral("Descripción"), DescripcionEdt, this), r, 0);
    id->addWidget(DescripcionEdt, r++, 1);

    UnidadEdt = CampoEdit(m, QStringLiteral("UNIDAD"), 4, this);
    UbicacionEdt = CampoEdit(m, QStringLiteral("UBICACION"), 5, this);
    TipoCombo = new DBComboBox(this);
    // Captions and stored values pair up by position: "Maquinaria" is third and is stored as "2".
    // Reordering one list alone would change the meaning of saved materials.
    TipoCombo->SetItems({QStringLiteral("Mano de Obra"), QStringLiteral("Materiales"), QStringLiteral("Maquinaria"),
                         QStringLiteral("Industriales")},
                        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    TipoCombo->SetDataSource(m);
    TipoCombo->SetDataField(QStringLiteral("TIPO"));
    auto *udRow = new QHBoxLayout;
    udRow->addWidget(UnidadEdt);
    udRow->addSpacing(12);
    udRow->addWidget(Etiqueta(QStringLiteral("Ubicación"), UbicacionEdt, this));
    udRow->addWidget(UbicacionEdt);
    udRow->addSpacing(12);
    udRow->addWidget(Etiqueta(QStringLiteral("Tipo Material"), TipoCombo, this));
    udRow->addWidget(TipoCombo);
    udRow->addStretch();
    id->addWidget(Etiqueta(QStringLiteral("Unidad"), UnidadEdt, this), r, 0);
    id->addLayout(udRow, r++, 1);

    CodFabricaEdt = CampoEdit(m, QStringLiteral("CODI2"), 25, this);
    EanEdt = CampoEdit(m, QStringLiteral("EAN"), 25, this);
    EanBtn = botonIcono(this, "view-barcode", QStyle::SP_FileDialogInfoView, QStringLiteral("Código de barras EAN"));
    // Only a code to draw: the button follows the box.
    EanBtn->setEnabled(false);
    // textChanged is used because it also fires when the text is set by program, as when another
    // material is shown; textEdited would miss that.
    connect(EanEdt, &QLineEdit::textChanged, EanBtn, [this](const QString &t) { EanBtn->setEnabled(!t.trimmed().isEmpty()); });
    auto *fabRow = new QHBoxLayout;
    fabRow->addWidget(CodFabricaEdt);
    fabRow->addSpacing(12);
    fabRow->addWidget(Etiqueta(QStringLiteral("Cód. EAN"), EanEdt, this));
    fabRow->addWidget(EanEdt);
    fabRow->addWidget(EanBtn);
    fabRow->addStretch();
    id->addWidget(Etiqueta(QStringLiteral("Cód.Fabrica"), CodFabricaEdt, this), r, 0);
    id->addLayout(fabRow, r++, 1);

    UdPaletEdt = numero(m, "UDXPALET", 0, this);
    UdMetroEdt = numero(m, "UDXMT", 2, this);
    auto *palRow = new QHBoxLayout;
    palRow->addWidget(UdPaletEdt);
    palRow->addSpacing(12);
    palRow->addWidget(Etiqueta(QStringLiteral("UD x M"), UdMetroEdt, this));
    palRow->addWidget(UdMetroEdt);
    palRow->addStretch();
    id->addWidget(Etiqueta(QStringLiteral("UD x PALET"), UdPaletEdt, this), r, 0);
    id->addLayout(palRow, r++, 1);

    FabricanteEdt = CampoEdit(m, QStringLiteral("FABRICANTE"), 45, this);
    BuscaFabricanteBtn = botonIcono(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Fabricantes"));
    auto *fbRow = new QHBoxLayout;
    fbRow->addWidget(FabricanteEdt);
    fbRow->addWidget(BuscaFabricanteBtn);
    fbRow->addStretch();
    id->addWidget(Etiqueta(QStringLiteral("Fabricante"), FabricanteEdt, this), r, 0);
    id->addLayout(fbRow, r++, 1);
    id->setColumnStretch(1, 1);

    // Prices and stock.
    const int dec = dm.DecPrecio;
    auto *precios = new QGroupBox(QStringLiteral(" Precios "), this);
    auto *pg = new QGridLayout(precios);
    // The four prices take their decimals from the general module, read once while the card is
    // built; a changed setting shows when the card is next created.
    PCosteEdt = numero(m, "PCOSTE", dec, precios);
    PvpEdt = numero(m, "PVP1", dec, precios);
    PMercadoEdt = numero(m, "PVP2", dec, precios);
    PCompraEdt = numero(m, "PCOMPRA", dec, precios);
    FechaPrecioEdt = new DBDateEdit(precios);
    FechaPrecioEdt->SetDataSource(m);
    FechaPrecioEdt->SetDataField(QStringLiteral("FECHAMOD"));
    ActualizaPartesBtn = new QPushButton(IconoTema(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload),
                                         QString(), precios);
    ActualizaPartesBtn->setToolTip(QStringLiteral("Actualizar el Material en los partes de trabajo..."));
    int pr = 0;
    // The order of this list is the order of the rows on screen, which differs from the order in
    // which the boxes were created above.
    for (auto [texto, w] : {std::pair<const char *, QWidget *>{"P. Compra", PCompraEdt}, {"P. Coste ", PCosteEdt},
                            {"P.V.P.", PvpEdt}, {"P.Merc", PMercadoEdt}, {"Fecha", FechaPrecioEdt}}) {
        pg->addWidget(Etiqueta(QString::fromUtf8(texto), w, precios), pr, 0);
        pg->addWidget(w, pr++, 1);
    }
    pg->addWidget(ActualizaPartesBtn, pr++, 1, Qt::AlignLeft);

    auto *existencias = new QGroupBox(QStringLiteral(" Existencias "), this);
    auto *eg = new QGridLayout(existencias);
    StockEdt = numero(m, "STOCK", 2, existencias);
    FechaStockEdt = CampoEdit(m, QStringLiteral("FECHASTOCK"), 10, existencias);
    FechaStockEdt->setReadOnly(true);
    ExistenciasInicialesBtn = new QPushButton(IconoTema(QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder),
                                              QString(), existencias);
    ExistenciasInicialesBtn->setToolTip(QStringLiteral("Establecer Existencias Inciales"));
    RecalculoBtn = new QPushButton(IconoTema(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), QString(),
                                   existencias);
    RecalculoBtn->setToolTip(QStringLiteral("Proceder al recálculo de existencias"));
    MovimientosBtn = new QPushButton(IconoTema(QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView),
                                     QString(), existencias);
    MovimientosBtn->setToolTip(QStringLiteral("Movimientos del Material"));
    eg->addWidget(Etiqueta(QStringLiteral("Stock"), StockEdt, existencias), 0, 0);
    eg->addWidget(StockEdt, 0, 1);
    eg->addWidget(Etiqueta(QStringLiteral("Fecha"), FechaStockEdt, existencias), 1, 0);
    eg->addWidget(FechaStockEdt, 1, 1);
    auto *eb = new QHBoxLayout;
    eb->addWidget(ExistenciasInicialesBtn);
    eb->addWidget(RecalculoBtn);
    eb->addWidget(MovimientosBtn);
    eb->addStretch();
    eg->addLayout(eb, 2, 0, 1, 2);
    ControlExistenciasChk = new DBCheckBox(QStringLiteral("Activar Control de Existencias"), existencias);
    ControlExistenciasChk->SetDataSource(m);
    ControlExistenciasChk->SetDataField(QStringLiteral("CONTEXIST"));
    eg->addWidget(ControlExistenciasChk, 3, 0, 1, 2);

    auto *grupos = new QHBoxLayout;
    grupos->addWidget(precios);
    grupos->addWidget(existencias);
    grupos->addStretch();

    // Decomposition.
    DescompuestoBox = new QGroupBox(QStringLiteral(" Descompuesto "), this);
    auto *dl = new QVBoxLayout(DescompuestoBox);
    DescompuestoGrid = new DBGrid(DescompuestoBox);
    DescompuestoGrid->SetDesignColumns({col("DESC", 34, "DESCRIPCION"), col("CANT", 10, "CANT."), col("PCOST", 10, "COSTE"),
                                        col("PVP", 10, "PVP"), col("TOTCOST", 12, "TOTAL COSTE"), col("TOTPVP", 12, "TOTAL PVP")});
    DescompuestoGrid->SetDataSource(dm.DescMateriales);
    // Calculated columns get the same tint that AplicaDescompuesto gives to the locked prices,
    // marking values the user cannot type.
    DescompuestoGrid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated())
            s.background = palette().color(QPalette::ToolTipBase);
    };
    dl->addWidget(DescompuestoGrid);
    // Starts hidden to agree with the unchecked tool button; from then on the button's toggled
    // signal decides.
    DescompuestoBox->setVisible(false);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(ToolBar);
    lay->addLayout(id);
    lay->addLayout(grupos);
    lay->addWidget(DescompuestoBox, 1);
    lay->addStretch();
    BarraEstado = new BarraEstadoDatos(m, this);
    lay->addWidget(BarraEstado);

    connect(NotasBtn, &QAction::triggered, this, [this] { NotasClick(); });
    // Reached by the user's click and also by the setChecked call in AplicaDescompuesto, so both
    // paths show or hide the lines in the same way.
    connect(DescompuestoBtn, &QAction::toggled, this, [this](bool on) { DescompuestoBox->setVisible(on); });
    // The material's prices per supplier, in the main window's area.
    connect(ProveedoresBtn, &QAction::triggered, this, [this] {
        RunDataAction([this] {
            // A pending edit is settled before the code is read, so the price window opens on the
            // code as saved. If saving fails, the rest of the action is not run.
            m_dm.Materiales->checkBrowseMode();
            const QString codigo = m_dm.Materiales->fieldByName(QStringLiteral("CODI")).asString().trimmed();
            if (!codigo.isEmpty() && FrmMain)
                MuestraPreciosProveedor(FrmMain->MdiArea, m_dm, codigo);
        });
    });
    connect(CerrarBtn, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            window()->close();
    });
    // activated is emitted for the user's choice and not for setCurrentIndex, so a change of the
    // box by program does not reorder the table.
    connect(OrdenCombo, &QComboBox::activated, this, [this] { cambiaOrden(); });
    connect(BuscaCodigoBtn, &QToolButton::clicked, this, [this] { Buscar(); });
    // toggled, unlike clicked, also fires when the state is changed by program; FiltroFamilia has
    // to block it when it releases the other button.
    connect(FiltroFamiliaBtn, &QToolButton::toggled, this, [this](bool on) { FiltroFamilia(on, false); });
    connect(FiltroSubFamiliaBtn, &QToolButton::toggled, this, [this](bool on) { FiltroFamilia(on, true); });
    connect(RecalculoBtn, &QPushButton::clicked, this, [this] { RecalculoClick(); });
    // The card's prices into the report lines already written: the card is saved first, so the
    // prices carried are the ones the user sees.
    connect(ActualizaPartesBtn, &QPushButton::clicked, this, [this] {
        QString codigo;
        // A failed save gives false and ends here, so the update window is not offered for a card
        // that could not be stored. An empty table leaves the code empty, which the next test
        // stops.
        if (!RunDataAction([&] {
                m_dm.Materiales->checkBrowseMode();
                codigo = m_dm.Materiales->isEmpty() ? QString() : m_dm.Materiales->fieldByName(QStringLiteral("CODI")).asString();
            }))
            return;
        if (!codigo.isEmpty())
            purchasing::MuestraActualizaMateriales(m_dm, codigo, false, this);
    });
    connect(EanBtn, &QToolButton::clicked, this, [this] { purchasing::MuestraEAN(EanEdt->text(), this); });
    connect(MovimientosBtn, &QPushButton::clicked, this, [this] {
        RunDataAction([this] { m_dm.Materiales->checkBrowseMode(); });
        if (FrmMain)
            purchasing::MuestraMovimientosPorArticulo(FrmMain->MdiArea, m_dm);
    });
    connect(ExistenciasInicialesBtn, &QPushButton::clicked, this, [this] { ExistenciasInicialesClick(); });
    connect(BuscaFabricanteBtn, &QToolButton::clicked, this, [this] {
        // The manufacturers table is opened for this one search and goes away with the handler.
        data::Table fab(*m_dm.BravonettaGeneral, QStringLiteral("FABRICANTES.dbf"), QStringLiteral("Fabricantes"));
        fab.open();
        // The same field is searched and returned: the material stores the manufacturer's name
        // itself, not a code.
        const QVariant nombre = BuscaCodigo(this, QStringLiteral("Búsqueda de Fabricantes"), fab,
                                            {GridColumn(QStringLiteral("FABRICANTE"), 30)}, QStringLiteral("FABRICANTE"),
                                            QStringLiteral("FABRICANTE"));
        if (!nombre.isValid())
            return;
        RunDataAction([&] {
            // A field can be written just while the row is in edit. An edit or insertion already
            // under way is continued, and nothing is posted here, so the user can still cancel.
            if (!m_dm.Materiales->editing())
                m_dm.Materiales->edit();
            m_dm.Materiales->fieldByName(QStringLiteral("FABRICANTE")).setAsString(nombre.toString());
        });
    });
    // Changes of state alone are ignored, since starting an edit alters none of the data that
    // AplicaDescompuesto looks at. The lines are watched too because their number decides whether
    // the prices are locked.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m), static_cast<data::Dataset *>(dm.DescMateriales)})
        connect(ds, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
            if (c != data::Dataset::Change::State)
                AplicaDescompuesto();
        });
    // A new material's code is given: the user goes on with its description.
    purchasing::MaterialCodificado = [this] { DescripcionEdt->setFocus(); };

    // Both tables are registered as edit datasets, because the card edits the material and its
    // decomposition lines.
    SetDataSource(m);
    AddEditDataset(m);
    AddEditDataset(dm.DescMateriales);
    SearchHandler = [this] { Buscar(); };
    AplicaDescompuesto();
}

TFrmMateriales::~TFrmMateriales()
{
    // The callback captures this card, so it is withdrawn before the widgets it would touch
    // disappear. The datasets live on in the general module and are released for the same reason.
    purchasing::MaterialCodificado = nullptr;
    DescompuestoGrid->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

// What the card's listings print: the materials as they stand, in their order and filter.
QVariantHash TFrmMateriales::asuntoImpresion() const
{
    // A filter text can be set without being active; it is passed on just when the table is really
    // filtered by it, and is empty otherwise.
    data::Table &m = *m_dm.Materiales;
    return {{QStringLiteral("filtro"), m.filtered() ? m.filter() : QString()}, {QStringLiteral("orden"), m.indexName()}};
}

// The menu receives a function and not a ready value, so that the filter and order can be read
// when it is called; both may change while the card stays open.
void TFrmMateriales::showEvent(QShowEvent *e)
{
    TMdiChild::showEvent(e);
    // The catalogue's materials listings on the main window's print button.
    purchasing::MenuImpresion(*this, 13, [this] { return asuntoImpresion(); });
}

// Settles the pending edit first, so that the listing can include it. The subject number has to
// stay equal to the one in showEvent, so that key and button print from the same set of listings.
void TFrmMateriales::Imprimir()
{
    RunDataAction([this] { m_dm.Materiales->checkBrowseMode(); });
    purchasing::ImprimeAsunto(this, 13, asuntoImpresion());
}

// Brings the card into line with the current row. With decomposition lines, the cost and sale
// prices become read-only and tinted, the code turns cyan and the lines are shown; without them,
// all of this is undone. It derives everything from the datasets and keeps no state, so it can be
// called at any moment, even with the tables closed or empty.
void TFrmMateriales::AplicaDescompuesto()
{
    data::Dataset &d = *m_dm.DescMateriales;
    const bool lineas = d.active() && !d.isEmpty();
    // Emits toggled just when the state really changes, and that signal shows or hides the box. A
    // box the user opened by hand is therefore closed again here when the row has no lines.
    DescompuestoBtn->setChecked(lineas);
    // Prices of a decomposed material are the totals of its lines.
    for (DBEditNum *e : {PCosteEdt, PvpEdt}) {
        e->setReadOnly(lineas);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, lineas ? palette().color(QPalette::ToolTipBase) : palette().color(QPalette::Base));
        e->setPalette(p);
    }
    data::Table &m = *m_dm.Materiales;
    // The order of the tests matters: the field is read just after the table is known to be open
    // and to have a row.
    EanBtn->setEnabled(m.active() && !m.isEmpty() && !m.fieldByName(QStringLiteral("EAN")).asString().trimmed().isEmpty());
    QPalette p = CodigoEdt->palette();
    p.setColor(QPalette::Base, lineas ? QColor(Qt::cyan) : palette().color(QPalette::Base));
    CodigoEdt->setPalette(p);
    BarraEstado->Actualiza();
}

// Moves the table to a code and answers whether it exists. The search needs the code index and no
// range, so the current order and range are remembered, lifted, and put back afterwards. The row
// is carried across that change by a bookmark. With the table sorted by family and limited to one
// family, the user keeps both after the jump.
bool TFrmMateriales::VeACodigo(const QString &codigo)
{
    data::Table &m = *m_dm.Materiales;
    bool encontrado = false;
    RunDataAction([&] {
        m.checkBrowseMode();
        // Several moves and index changes follow that are of no interest to the bound widgets,
        // hence the guard around them.
        data::ControlsGuard quiet(m);
        const QString tag = m.indexName(), campos = m.indexFieldNames();
        const bool rango = m.hasRange();
        const QVariantList low = m.rangeLow(), high = m.rangeHigh();
        m.cancelRange();
        m.setIndexFieldNames(QStringLiteral("CODI"));
        encontrado = m.findKey({codigo});
        const data::Bookmark b = m.bookmark();
        // The order may have been set by field names or by index name. Field names win when there
        // are some; otherwise the remembered index name is used.
        if (!campos.isEmpty())
            m.setIndexFieldNames(campos);
        else
            m.setIndexName(tag);
        // Has to follow the index change, because the limits are values of that index's key.
        if (rango)
            m.setRange(low, high);
        // The restored range may exclude the row found, so the bookmark is tested again. If it is
        // not valid the cursor is not sent there, but the answer remains true: the code does
        // exist.
        if (encontrado && m.bookmarkValid(b))
            m.gotoBookmark(b);
    });
    // Stands outside the action so that the card is refreshed even when the search failed halfway.
    AplicaDescompuesto();
    return encontrado;
}

// An unfinished new material is discarded before searching. An edit of an existing row is not: it
// waits until VeACodigo calls checkBrowseMode, so cancelling the search leaves it open.
void TFrmMateriales::Buscar()
{
    data::Table &m = *m_dm.Materiales;
    RunDataAction([&] {
        if (m.state() == data::DatasetState::Insert)
            m.cancel();
    });
    // Tested after the cancel above, because a new row not yet saved does not make a catalogue
    // worth searching.
    if (m.isEmpty()) {
        QApplication::beep();
        data::prompt().warn(QStringLiteral("No hay ningún Material en la Tabla"), data::caption::ErrorDatos);
        return;
    }
    const QString codigo = purchasing::BuscaMaterial(m_dm, this);
    if (codigo.isEmpty())
        return;
    // Also reached when the row could not be visited because saving the pending edit failed, since
    // the answer then keeps its initial false.
    if (!VeACodigo(codigo)) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("Error de Base de Datos [Materiales]\r\nDato no encontrado"), data::caption::ErrorDatos);
    }
}

// Takes the order from the box: "UBICACION" is passed on as the index name, while the first entry,
// or no selection at all (-1), means CODI.
void TFrmMateriales::cambiaOrden()
{
    const int i = OrdenCombo->currentIndex();
    RunDataAction([&] {
        m_dm.Materiales->checkBrowseMode();
        m_dm.Materiales->setIndexName(i <= 0 ? QStringLiteral("CODI") : OrdenCombo->currentText());
    });
    BarraEstado->Actualiza();
}

// Limits the table to the family or subfamily of the current material, or lifts the limit. The
// filter is an index range, so the table must be sorted by the filtered field for as long as it
// lasts. Releasing the button returns to the order still shown in the box.
void TFrmMateriales::FiltroFamilia(bool down, bool subFamilia)
{
    data::Table &m = *m_dm.Materiales;
    QToolButton *otro = subFamilia ? FiltroFamiliaBtn : FiltroSubFamiliaBtn;
    if (down) {
        // At most one of the two filters is down.
        if (otro->isChecked()) {
            // Without the blocker, unchecking the other button would re-enter this method with
            // `down` false, which would restore the caption and the order in the middle of
            // applying the new filter.
            QSignalBlocker b(otro);
            otro->setChecked(false);
        }
        const QString campo = subFamilia ? QStringLiteral("SUBFAM") : QStringLiteral("FAMILIA");
        // Taken from the current row before index and range change, as those steps can move the
        // cursor. An empty table gives an empty value.
        const QString valor = m.isEmpty() ? QString() : m.fieldByName(campo).asString();
        const QString texto = subFamilia ? SubFamiliaCombo->currentText() : FamiliaCombo->currentText();
        setWindowTitle(kCaption + QStringLiteral(" [") + texto + QLatin1Char(']'));
        RunDataAction([&] {
            m.checkBrowseMode();
            // The old range goes first, because its limits belong to the key of the old index.
            // Then comes the new index, and last the range expressed in its key: family "0012"
            // leaves the materials whose FAMILIA is "0012".
            m.cancelRange();
            m.setIndexName(campo);
            m.setRange({valor});
            m.first();
        });
        // Choosing another order now would replace the index on which the range depends.
        OrdenCombo->setEnabled(false);
    } else {
        setWindowTitle(kCaption);
        RunDataAction([&] {
            m.checkBrowseMode();
            m.cancelRange();
        });
        // Runs after the range is cancelled and puts back the index the disabled box was still
        // showing.
        cambiaOrden();
        OrdenCombo->setEnabled(true);
    }
    BarraEstado->Actualiza();
}

void TFrmMateriales::NotasClick()
{
    data::Table &m = *m_dm.Materiales;
    // An empty table is no obstacle while a first material is being inserted: that row can have
    // notes before it is saved.
    if (m.isEmpty() && !m.editing())
        return;
    TFrmNotasDBGeneral notas(this);
    notas.setWindowTitle(QStringLiteral("Notas "));
    notas.DBMemo1->SetDataSource(&m);
    notas.DBMemo1->SetDataField(QStringLiteral("NOTAS"));
    const int r = notas.exec();
    // The dialog is a local object and the table outlives it, so the memo is unbound before
    // anything is posted.
    notas.DBMemo1->SetDataSource(nullptr);
    RunDataAction([&] {
        // Posts on acceptance, and just if the row is in edit: closing the notes without touching
        // them writes nothing.
        if (r == QDialog::Accepted && m.editing())
            m.post();
    });
}

// Asks for a quantity and a date and has the warehouse rules store them. The two cancellations
// differ: cancelling the quantity abandons everything, while cancelling the date goes on with 1
// January 2000.
void TFrmMateriales::ExistenciasInicialesClick()
{
    auto *reglas = purchasing::ReglasDeAlmacen(m_dm);
    if (!reglas || m_dm.Materiales->isEmpty())
        return;
    const QString codigo = m_dm.Materiales->fieldByName(QStringLiteral("CODI")).asString();
    if (codigo.isEmpty())
        return;
    double cantidad = 0;
    // The quantity on record is the starting value of the question. If it cannot be read, the
    // method stops before asking.
    if (!RunDataAction([&] { cantidad = reglas->ExistenciasIniciales(codigo); }))
        return;
    if (!InputNumber(QStringLiteral("Existencias Iniciales [") + codigo + QStringLiteral("]"), QStringLiteral(" Existencias : "),
                     cantidad, false))
        return;
    QDate fecha = QDate::currentDate();
    if (!InputDate(QStringLiteral("Insertar Fecha"), QStringLiteral("Fecha Existencias Iniciales :"), fecha))
        fecha = QDate(2000, 1, 1);
    // Created after both questions, so that the wait cursor covers the writing and not the
    // dialogs.
    HourglassGuard wait;
    RunDataAction([&] { reglas->EstableceExistenciasIniciales(codigo, cantidad, fecha); });
}

// The open material is not passed on: the recalculation receives the whole general module. An
// empty catalogue has nothing to recalculate.
void TFrmMateriales::RecalculoClick()
{
    if (m_dm.Materiales->isEmpty())
        return;
    HourglassGuard wait;
    RunDataAction([this] { purchasing::RecalculaExistencias(m_dm); });
}

// Card-wide shortcuts. A handled key returns at once and does not reach the base class, even when
// it had nothing to do, such as Ctrl+G without an edit or Ctrl+D on an empty table.
void TFrmMateriales::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    data::Table &m = *m_dm.Materiales;
    if (e->key() == Qt::Key_F3 || (ctrl && e->key() == Qt::Key_B)) {
        Buscar();
        return;
    }
    if (ctrl && e->key() == Qt::Key_N) {
        RunDataAction([&] { m.append(); });
        return;
    }
    if (ctrl && e->key() == Qt::Key_F12) {
        Imprimir();
        return;
    }
    if (ctrl && e->key() == Qt::Key_G) {
        RunDataAction([&] {
            if (m.editing())
                m.post();
        });
        return;
    }
    if (ctrl && e->key() == Qt::Key_D) {
        RunDataAction([&] {
            if (!m.isEmpty())
                m.deleteRecord();
        });
        return;
    }
    // Page keys move between materials. The pending edit is settled first, and if that fails the
    // exception skips the move, so the user stays on the row with the problem.
    if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) {
        RunDataAction([&] {
            m.checkBrowseMode();
            if (e->key() == Qt::Key_PageUp)
                m.prior();
            else
                m.next();
        });
        return;
    }
    // Both datasets have to be at rest before Escape closes the card; during an edit of the
    // material or of a line the key goes on to the base class instead.
    if (e->key() == Qt::Key_Escape && !m.editing() && !m_dm.DescMateriales->editing()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            window()->close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

namespace purchasing {

// Refreshes before looking, so that families added since the last read count. If the refresh fails
// the answer stays false and the warning is shown as well.
bool HayFamiliasMateriales(TDMGeneral &dm)
{
    bool hayFamilias = false;
    RunDataAction([&] {
        dm.FamiliasAux->refresh();
        hayFamilias = !dm.FamiliasAux->isEmpty();
    });
    if (!hayFamilias)
        data::prompt().warn(QStringLiteral("No se han definido las Familias de los Materiales\r\n") + QString(20, QLatin1Char(' ')) +
                                QStringLiteral("Alta Cancelada"),
                            QStringLiteral("Aviso !"));
    return hayFamilias;
}

// Opens the card, optionally on a code or on a new material. The result depends on the mode: the
// modal form tells whether a material was saved, while the MDI form returns true once the card is
// shown. Both return false when there are no families.
bool MuestraMateriales(QMdiArea *area, TDMGeneral &dm, const QString &codigo, bool nuevo, bool modal)
{
    if (!HayFamiliasMateriales(dm))
        return false;
    if (modal) {
        // A window of its own, outside the MDI area: the card already open there goes first.
        if (FrmMateriales) {
            // One card at a time is the rule, because the global pointer and the
            // MaterialCodificado callback each serve a single window. If the open card is still
            // there after the close request, no second one is made.
            if (auto *sub = qobject_cast<QMdiSubWindow *>(FrmMateriales->parentWidget()))
                sub->close();
            if (FrmMateriales)
                return false;
        }
        QDialog d(QApplication::activeWindow());
        d.setWindowTitle(kCaption);
        auto *w = new TFrmMateriales(dm, &d);
        // Set by hand here, as ShowMdiChild is not involved. The card is a child of the local
        // dialog and is destroyed with it, which clears the pointer.
        FrmMateriales = w;
        auto *lay = new QVBoxLayout(&d);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(w);
        d.resize(900, 640);
        if (!codigo.isEmpty())
            w->VeACodigo(codigo);
        // The answer is whether the material was saved while the card was up.
        bool guardado = false;
        data::Table &m = *dm.Materiales;
        // Notes that a save took place, whichever material it was. The handler holds a reference
        // to a local variable, so it must be removed before this function returns.
        const int guarda = m.afterPost.add([&guardado](data::Dataset &) { guardado = true; });
        // Queued, so that the new row is added once the dialog's event loop is running and the
        // card is on screen; a direct call would insert before anything is visible.
        if (nuevo)
            QMetaObject::invokeMethod(w, [&dm] { RunDataAction([&dm] { dm.Materiales->append(); }); }, Qt::QueuedConnection);
        d.exec();
        m.afterPost.remove(guarda);
        return guardado;
    }
    HourglassGuard wait;
    // Has to be read before ShowMdiChild, which fills the pointer.
    const bool nueva = !FrmMateriales;
    TFrmMateriales *w = ShowMdiChild(area, FrmMateriales, dm);
    // Sets the visible text alone: activated is not emitted, so cambiaOrden does not run.
    if (nueva)
        w->OrdenCombo->setCurrentIndex(0);
    if (!codigo.isEmpty())
        w->VeACodigo(codigo);
    // An empty catalogue starts with a new material.
    if (nuevo || (nueva && dm.Materiales->isEmpty()))
        RunDataAction([&dm] { dm.Materiales->append(); });
    return true;
}

} // namespace purchasing
