// The materials and auxiliary-means pages of the work-report window. Both edit the report's
// material lines (ParteMaterial); the line rules (code entry, prices, stock, card and supplier
// prices, totals) are the general module's; the pages choose the code, the supplier and the
// prices offered for it, and save.

#include "workreports/ui/ControlesParte.h"
#include "workreports/ui/TFrmPartes.h"

#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ServiciosMateriales.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "core/PimbrelText.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/GridMarks.h"
#include "widgets/LookupDialog.h"
#include "workreports/ReglasComun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <algorithm>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace workreports;

namespace {

// Base colour of the cost box while the line's price comes from an accepted supplier offer;
// colorCoste sets it and takes it away.
const QColor kVerdeDinero(192, 220, 192);
// The next three colour grid cells: this one is behind the code of a line with a warehouse
// document number (NUMDOC other than 0), the other two are the text colours for COMPFRA and COMP.
const QColor kAzulCielo(166, 202, 240);
const QColor kGranate(128, 0, 0);
const QColor kAzulMarino(0, 0, 128);

// The icon is looked up by its theme name, with a QStyle standard pixmap as the fallback. The
// parent given here owns the button, so nobody deletes it by hand.
QPushButton *pulsador(QWidget *parent, const char *icono, int fallback, const QString &texto)
{
    return new QPushButton(IconoTema(QLatin1String(icono), fallback), texto, parent);
}

// Both grids start from this one list of 16 columns. With conPartida false the cost-heading
// column, PARTDESCCOST, is taken out and 15 are left.
QList<GridColumn> columnasMaterial(bool conPartida)
{
    // Widths in characters of the grid's font: fifteen digits of a code, a unit in capitals
    // and a supplier code need a little room more.
    QList<GridColumn> c = GridColumns({{"CODMAT", 20, "CODIGO"},
                                       {"UD", 5, "UD"},
                                       {"DESC", 60, "DESCRIPCION"},
                                       {"REFFABRICANTE", 25, "REF.FAB."},
                                       {"CANT", 10, "CANT."},
                                       {"DTO", 6, "DTO."},
                                       {"PREUCOST", 10, "COSTE"},
                                       {"DTOVTA", 9, "DTO.VTA"},
                                       {"PREUFACT", 10, "PRECIO"},
                                       {"TOTLINFACT", 10, "TOTAL"},
                                       {"TOTLINCOST", 13, "TOTAL COSTE"},
                                       {"PARTDESCCOST", 50, "COSTE PARTIDA"},
                                       {"NUMDOC", 6, "SAL.ALM."},
                                       {"CODIPRO", 7, "PROV."},
                                       {"NOMPROVEEDOR", 50, "NOMBRE PROVEEDOR"},
                                       {"NUMFRAPRO", 15, "NUM.FRA.COMPRA"}});
    if (!conPartida)
        c.removeIf([](const GridColumn &g) { return g.fieldName == QLatin1String("PARTDESCCOST"); });
    return c;
}

// True while a line is being typed, whether new or changed. Callers pair it with !isEmpty() before
// they read a field, so that a first line not yet stored also counts as a current line.
bool editando(data::Dataset &ds)
{
    return ds.state() == data::DatasetState::Edit || ds.state() == data::DatasetState::Insert;
}

// A number box keeps its value between `min` and `max`: a value outside is taken as the
// nearer bound when the box is left.
void acota(DBEditNum *e, double min, double max)
{
    QObject::connect(e, &TEditorNum::exited, e, [e, min, max] {
        // The typed text has to reach the field before it is compared; if the commit is refused
        // there is no new value to bound.
        if (!e->Link()->Commit())
            return;
        data::Field *f = e->Link()->Field();
        // Leaving the box on a row that is merely being looked at must not write to it, so the
        // correction is limited to a row already in edit or insert.
        if (!f || !editando(f->dataSet()))
            return;
        // With bounds 0 and 100, a typed 120 is stored as 100 and a -5 as 0, while 35 is left
        // alone and causes no second write to the field.
        const double v = f->asFloat();
        if (v < min || v > max)
            RunDataAction([&] { f->setAsFloat(std::clamp(v, min, max)); });
    });
}

} // namespace

// --- Pages ------------------------------------------------------------------------------------

QWidget *TFrmPartes::piePagina(const QString &coste, QLabel *costeLbl, const QString &venta, QLabel *ventaLbl, QWidget *pagina)
{
    // The labels with the totals are made by the caller with the page as parent; adding them to
    // this layout moves them under the footer widget, which then owns them.
    auto *pie = new QWidget(pagina);
    auto *h = new QHBoxLayout(pie);
    h->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first and takes the spare width, which keeps both totals together at the
    // right edge.
    h->addStretch();
    h->addWidget(new QLabel(coste, pie));
    h->addWidget(costeLbl);
    h->addSpacing(16);
    h->addWidget(new QLabel(venta, pie));
    h->addWidget(ventaLbl);
    return pie;
}

// Shows the grid without the fields named in either list. It starts again from the full set of
// columns at each call, so two empty lists bring back what an earlier mode had hidden.
void TFrmPartes::aplicaModoVisual(DBGrid *grid, const QStringList &sinCoste, const QStringList &sinVenta)
{
    if (!grid)
        return;
    // A grid the user lays out hides columns of the user's own layout; the others, of their
    // design.
    QList<GridColumn> base = grid->DesignColumns();
    // The layout has to be read before `ocultas` is replaced: columnasUsuario uses the old list to
    // put back what the previous mode hid. With the new list set first, a column hidden before and
    // wanted now would count as removed by the user and be lost.
    if (auto u = m_columnasUsuario.find(grid); u != m_columnasUsuario.end()) {
        u->columnas = columnasUsuario(grid);
        u->ocultas = sinCoste + sinVenta;
        base = u->columnas;
    }
    QList<GridColumn> cols;
    for (const GridColumn &c : base)
        if (!sinCoste.contains(c.fieldName) && !sinVenta.contains(c.fieldName))
            cols << c;
    grid->SetColumns(cols);
}

QList<GridColumn> TFrmPartes::columnasUsuario(DBGrid *grid) const
{
    // What the grid shows, as the user ordered, sized and chose it, with the columns the display
    // mode keeps out of view back after the column they followed: a layout stored while only
    // the sale is shown still holds the cost columns.
    QList<GridColumn> out = grid->Columns();
    // A grid that is not in the map yields an empty entry, the loop below then does nothing, and
    // the result is just what the grid shows.
    const ColumnasUsuario u = m_columnasUsuario.value(grid);
    auto posicion = [&out](const QString &campo) {
        for (int i = 0; i < out.size(); ++i)
            if (out[i].fieldName.compare(campo, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    QString anterior;
    for (const GridColumn &c : u.columnas) {
        // A missing column returns only if the display mode hid it; one the user took out stays
        // out. With CANT, PREUCOST, PREUFACT remembered, PREUCOST hidden and the grid now showing
        // PREUFACT, CANT, the cost goes in after CANT: PREUFACT, CANT, PREUCOST. With no earlier
        // column to follow it goes to the front.
        if (posicion(c.fieldName) < 0 && u.ocultas.contains(c.fieldName))
            out.insert(anterior.isEmpty() ? 0 : posicion(anterior) + 1, c);
        // A column just put back becomes the anchor for the next one, so neighbours hidden
        // together keep their order. A column the user removed never becomes an anchor, since its
        // position would be -1.
        if (posicion(c.fieldName) >= 0)
            anterior = c.fieldName;
    }
    return out;
}

void TFrmPartes::eligeColumnas(DBGrid *grid)
{
    ElegirColumnasVisibles(grid);
    TipoVisualChange();   // the chosen columns, under the display mode in force
}

// Builds the page over ParteMaterial, the same table the auxiliary-means page edits; the filter
// set in PartesControlTabChange decides which lines each page shows. It has to run before
// creaPaginaMedios, which goes on to use the grid and the supplier box made here.
QWidget *TFrmPartes::creaPaginaMateriales()
{
    data::Table *pm = m_dm.ParteMaterial;
    const widgets::DocumentWindow::LinePage pag = m_doc->AddLinePage(QStringLiteral("    &Materiales "), pm);
    QWidget *pagina = pag.page;
    QFrame *detalle = pag.panel;
    widgets::FormRows &linea = *pag.rows;

    BuscaCodiMatEdt = CampoEdit(pm, QStringLiteral("CODMAT"), 16, detalle);
    FichaBtn = pulsador(detalle, "document-properties", QStyle::SP_FileDialogInfoView, QStringLiteral("F&icha"));
    PreciosProvBtn = pulsador(detalle, "view-list-details", QStyle::SP_FileDialogListView, QStringLiteral("&Precios"));
    DBText1 = ReadOnlyText(pm, "DATAMAT", detalle);
    DBText1->setToolTip(QStringLiteral("Fecha del Precio de Material de la Ficha"));
    DBText1->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("99/99/9999")) + 12);
    BuscaCodiMatBtn = linea.AddCode({QStringLiteral("Código "), 16,
                                     {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Materiales (F3)"),
                                      [this] { BuscaCodiMatEdtCustomDlg(); }},
                                     BuscaCodiMatEdt, {}, {}, 40, {}, false, {FichaBtn, PreciosProvBtn, DBText1}})
                          .button;
    UDEdt = CampoEdit(pm, QStringLiteral("UD"), 4, detalle);
    // Click focus keeps the unit out of the Tab order, as it does the description below, so Tab
    // goes on past them. setFocus() still reaches them, and BuscaCodiMatEdt2Exit relies on that
    // for a free line.
    UDEdt->setFocusPolicy(Qt::ClickFocus);
    linea.BesideWidget(QStringLiteral("Ud."), UDEdt);
    // The row's spare room goes to the description, which keeps at least 24 characters: a
    // description of a fixed width made the row wider than a screen of 1366 points leaves it.
    DescripcionEdt = CampoEdit(pm, QStringLiteral("DESC"), 24, detalle);
    DescripcionEdt->setMaximumWidth(QWIDGETSIZE_MAX);
    DescripcionEdt->setFocusPolicy(Qt::ClickFocus);
    linea.BesideWidget(QStringLiteral("Descripción."), DescripcionEdt);
    DescMatBtn = controles_parte::Boton(detalle, "accessories-text-editor", QStyle::SP_FileDialogDetailedView, QStringLiteral("Texto de la linea de Material"));
    CosteMatBtn = controles_parte::Boton(detalle, "accessories-calculator", QStyle::SP_FileDialogListView,
                                         QStringLiteral("Asignar como coste de Partida..."));
    linea.BesideWidgets({DescMatBtn, CosteMatBtn});

    CantMatEdt = controles_parte::Importe(pm, "CANT", 2, QStringLiteral("###,###,##0.00"), 11, detalle);
    PCosteMatEdt = controles_parte::Importe(pm, "PREUCOST", 2, QStringLiteral("###,##0.00"), 11, detalle);
    // A discount is at most "100,00".
    PorDtoEdt = controles_parte::Importe(pm, "DTO", 2, QStringLiteral("##0.00"), 7, detalle);
    PFactMatEdt = controles_parte::Importe(pm, "PREUFACT", 2, QStringLiteral("###,##0.00"), 11, detalle);
    PorDtoVtaEdt = controles_parte::Importe(pm, "DTOVTA", 2, QStringLiteral("##0.00"), 7, detalle);
    PorDtoVtaEdt->setToolTip(QStringLiteral("Porcentage de Descuento a aplicar sobre el precio de venta"));
    // Both discounts are percentages of the price: anything from nothing to the whole price.
    acota(PorDtoEdt, 0, 100);
    acota(PorDtoVtaEdt, 0, 100);
    linea.AddWidget(QStringLiteral("&Cant."), CantMatEdt);
    linea.BesideWidget(QStringLiteral("P.Coste"), PCosteMatEdt);
    linea.BesideWidget(QStringLiteral("% Dto."), PorDtoEdt);
    linea.BesideWidget(QStringLiteral("A Facturar "), PFactMatEdt);
    linea.BesideWidget(QStringLiteral("% Dto."), PorDtoVtaEdt);
    NouMatChk = new QCheckBox(QStringLiteral("Dar de alta como nuevo material"), detalle);
    // Hidden until BuscaCodiMatEdt2Change finds a free line being inserted on this page.
    // GuardaMaterialBtnClick asks for it to be visible as well as ticked, so a tick left on a
    // hidden box has no effect.
    NouMatChk->setVisible(false);
    ActPreciosChk = new QCheckBox(QStringLiteral("Actualizar Precios Ficha Materiales"), detalle);
    ActPreciosChk->setChecked(true);
    // Under the prices they are about: beside them the row is wider than a screen of 1366
    // points leaves the page, and its labels and boxes would be laid over each other.
    linea.AtNewRowEnd({NouMatChk, ActPreciosChk});

    // This is a plain box, not one bound to CODIPRO: muestraProveedorLinea copies the line's code
    // into it, and CodiProveedorExit writes the code back once the supplier has been found. A
    // half-typed code therefore never reaches the line from here.
    CodiProveedor = new QLineEdit(detalle);
    CodiProveedor->setMaxLength(5);
    CodiProveedor->setFixedWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("999999")) + 16);
    FichaProBtn = controles_parte::Boton(detalle, "contact-new", QStyle::SP_FileDialogInfoView, QStringLiteral("Acceso a la ficha del proveedor"));
    FichaProBtn->setEnabled(false);
    const widgets::CodeBox proveedor = linea.AddCode({QStringLiteral("Proveedor del suministro"), 5,
                                                      {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Proveedor"),
                                                       [this] { BuscaProveedor(); }},
                                                      CodiProveedor, QStringLiteral("NOMPROVEEDOR"), {}, 28, {}, false, {FichaProBtn}});
    BuscaProveedorBtn = proveedor.button;
    // static_cast makes no check at run time: the name widget AddCode returns for NOMPROVEEDOR
    // must really be a DBText, so a change there has to be followed here.
    NomProveedorLbl = static_cast<DBText *>(proveedor.name);
    NumAlbProv = CampoEdit(pm, QStringLiteral("NUMDOCPRO"), 12, detalle);
    // The supplier's delivery note on a row of its own, under the supplier: beside it the row
    // is wider than the page leaves with the works navigator open, and its label was drawn
    // over the supplier's box.
    NumAlbLbl = linea.AddWidget(QStringLiteral("Número de Albarán"), NumAlbProv);
    RefProvEdt = CampoEdit(pm, QStringLiteral("CODIMATPRO"), 15, detalle);
    RefProvLbl = linea.BesideWidget(QStringLiteral("Referencia Proveedor"), RefProvEdt);
    // They start disabled because no supplier is shown yet. CodiProveedorChange opens the delivery
    // note as soon as the box holds any text, and the reference once there is a five-character
    // code and a catalogue material.
    for (QWidget *w : std::initializer_list<QWidget *>{NumAlbProv, NumAlbLbl, RefProvEdt, RefProvLbl})
        w->setEnabled(false);
    GuardaMaterialBtn = pulsador(detalle, "document-save", QStyle::SP_DialogSaveButton, QStringLiteral("&Guardar"));
    NuevoMaterialBtn = pulsador(detalle, "list-add", QStyle::SP_FileIcon, QStringLiteral("&Nuevo"));
    linea.AtRowEnd({GuardaMaterialBtn, NuevoMaterialBtn});
    linea.Grid()->setColumnStretch(1, 1);

    MaterialesGrd = new DBGrid(pagina);
    MaterialesGrd->SetDesignColumns(columnasMaterial(true));
    MaterialesGrd->SetReadOnly(true);
    MaterialesGrd->SetMultiSelect(true);
    MaterialesGrd->SetDataSource(pm);
    MaterialesGrd->SetIniAttributes(QStringLiteral("Software\\Bravonetta"), QStringLiteral("MaterialesPartesDeObra"));
    // Being in this map is what makes aplicaModoVisual respect the user's own order and widths. A
    // grid left out of it goes back to its design columns at each change of display mode.
    m_columnasUsuario.insert(MaterialesGrd, {});
    grid_marks::CornerTogglesMarks(MaterialesGrd);

    OpcionesMateriales = new QMenu(MaterialesGrd);
    IraldocumentodeMovimientodeAlmacn1 = OpcionesMateriales->addAction(QStringLiteral("Ir al documento de Movimiento de Almacén..."));
    FichaProducto1 = OpcionesMateriales->addAction(QStringLiteral("Ir a la ficha del producto..."));
    OpcionesMateriales->addSeparator();
    VerAlbaran1 = OpcionesMateriales->addAction(QStringLiteral("Ver Albarán de Proveedor"));
    OpcionesMateriales->addSeparator();
    CambiarsuministrodePresupuesto1 = OpcionesMateriales->addAction(QStringLiteral("Cambiar suministro de Presupuesto..."));
    connect(CambiarsuministrodePresupuesto1, &QAction::triggered, this, [this] { CambiaLineasPresupuesto(ClaseLinea::Material); });
    OpcionesMateriales->addSeparator();
    AsignarcomocostedePartida2 = OpcionesMateriales->addAction(QStringLiteral("Asignar como coste de Partida..."));
    connect(AsignarcomocostedePartida2, &QAction::triggered, this, [this] { CosteParteClick(ClaseLinea::Material); });
    OpcionesMateriales->addSeparator();
    QAction *columnas = OpcionesMateriales->addAction(QStringLiteral("&Elegir Columnas visibles..."));
    MaterialesGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are shown or enabled for the current line and the marked rows just before the
    // menu opens, so they cannot be left over from another row.
    connect(MaterialesGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        OpcionesMaterialesPopup();
        // Item views report the click in the viewport's coordinates, not the widget's; mapping
        // from the grid itself would shift the menu by the height of the header.
        OpcionesMateriales->popup(MaterialesGrd->viewport()->mapToGlobal(pos));
    });
    connect(IraldocumentodeMovimientodeAlmacn1, &QAction::triggered, this, [this] { IraldocumentodeMovimientodeAlmacn1Click(); });
    connect(FichaProducto1, &QAction::triggered, this, [this] { FichaBtnClick(); });
    connect(columnas, &QAction::triggered, this, [this] { eligeColumnas(MaterialesGrd); });

    TotCostMatLbl = controles_parte::Total(pagina);
    TotFactMatLbl = controles_parte::Total(pagina);
    QVBoxLayout *v = pag.layout;
    v->addWidget(MaterialesGrd, 1);
    v->addWidget(piePagina(QStringLiteral("Total Coste Materiales"), TotCostMatLbl, QStringLiteral("Total Facturación Materiales"),
                           TotFactMatLbl, pagina));

    connect(BuscaCodiMatEdt, &QLineEdit::textChanged, this, [this] { BuscaCodiMatEdt2Change(); });
    connect(FichaBtn, &QPushButton::clicked, this, [this] { FichaBtnClick(); });
    connect(PreciosProvBtn, &QPushButton::clicked, this, [this] { PreciosProvBtnClick(); });
    // textChanged, unlike textEdited, also fires when the program sets the text, so a code brought
    // in by moving to another line or by the search goes through CodiProveedorChange too.
    connect(CodiProveedor, &QLineEdit::textChanged, this, [this] { CodiProveedorChange(); });
    connect(FichaProBtn, &QToolButton::clicked, this, [this] { FichaProBtnClick(); });
    connect(DescMatBtn, &QToolButton::clicked, this, [this] { DescIndustBtnClick(1); });
    connect(CosteMatBtn, &QToolButton::clicked, this, [this] { CosteParteClick(ClaseLinea::Material); });
    connect(GuardaMaterialBtn, &QPushButton::clicked, this, [this] { GuardaMaterialBtnClick(); });
    connect(NuevoMaterialBtn, &QPushButton::clicked, this, [this] { NuevoMaterialBtnClick(); });
    // The form's eventFilter sees the events of these widgets before they do. A box replaced or
    // added here needs its place in the list, or the form no longer hears of its keys and focus
    // changes.
    for (QWidget *w : std::initializer_list<QWidget *>{BuscaCodiMatEdt, CodiProveedor, MaterialesGrd, CantMatEdt, PCosteMatEdt,
                                                       PorDtoEdt, PFactMatEdt, PorDtoVtaEdt})
        w->installEventFilter(this);
    return pagina;
}

// Builds the auxiliary-means page and then the wiring both pages share: cell colours, text hints
// and the handler for changes of the line. It needs creaPaginaMateriales to have run, since it
// uses MaterialesGrd and CodiProveedor without testing them.
QWidget *TFrmPartes::creaPaginaMedios()
{
    data::Table *pm = m_dm.ParteMaterial;
    const widgets::DocumentWindow::LinePage pag = m_doc->AddLinePage(QStringLiteral("    Medios &Auxiliares"), pm);
    QWidget *pagina = pag.page;
    QFrame *detalle = pag.panel;
    widgets::FormRows &linea = *pag.rows;
    BuscaCodiMatAux = CampoEdit(pm, QStringLiteral("CODMAT"), 16, detalle);
    BuscaCodiMatAuxBtn = linea.AddCode({QStringLiteral("Código "), 16,
                                        {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Materiales (F3)"),
                                         [this] { BuscaCodiMatAuxCustomDlg(); }},
                                        BuscaCodiMatAux})
                             .button;
    DescripcionAuxEdt = CampoEdit(pm, QStringLiteral("DESC"), 0, detalle);
    DescMAuxBtn = controles_parte::Boton(detalle, "accessories-text-editor", QStyle::SP_FileDialogDetailedView,
                        QStringLiteral("Comentarios a la linea del parte de obras"));
    linea.BesideWidgets({DescripcionAuxEdt, DescMAuxBtn});
    RxDBCalcEdit2 = controles_parte::Importe(pm, "CANT", 2, QStringLiteral(",0.00"), 11, detalle);
    PCostMAuxEdt = controles_parte::Importe(pm, "PREUCOST", 2, QStringLiteral(",0.00"), 11, detalle);
    PVPFactMAuxEdt = controles_parte::Importe(pm, "PREUFACT", 2, QStringLiteral(",0.00"), 11, detalle);
    // A means is counted in hours of the day, as the labour lines are.
    acota(RxDBCalcEdit2, 0, kMaxHorasLinea);
    linea.AddWidget(QStringLiteral("Cant."), RxDBCalcEdit2);
    linea.BesideWidget(QStringLiteral("P.Coste"), PCostMAuxEdt);
    linea.BesideWidget(QStringLiteral("A Facturar "), PVPFactMAuxEdt);
    GuardarAuxBtn = pulsador(detalle, "document-save", QStyle::SP_DialogSaveButton, QStringLiteral("&Guardar"));
    NuevoAuxBtn = pulsador(detalle, "list-add", QStyle::SP_FileIcon, QStringLiteral("&Nuevo"));
    linea.AtRowEnd({GuardarAuxBtn, NuevoAuxBtn});
    linea.Grid()->setColumnStretch(1, 1);

    MediosAuxGrid = new DBGrid(pagina);
    MediosAuxGrid->SetDesignColumns(columnasMaterial(false));
    MediosAuxGrid->SetReadOnly(true);
    MediosAuxGrid->SetDataSource(pm);

    TrabajoAuxMemo = new DBMemo(pagina);
    // The memo edits DESCTREB of the report itself, not of the line, so its text stays the same
    // while the user moves through the grid above.
    TrabajoAuxMemo->SetDataSource(m_dm.Partes);
    TrabajoAuxMemo->SetDataField(QStringLiteral("DESCTREB"));
    TrabajoAuxMemo->setMaximumHeight(QFontMetrics(font()).height() * 3);

    TotCostMauxLbl = controles_parte::Total(pagina);
    TotFactMauxLbl = controles_parte::Total(pagina);
    QVBoxLayout *v = pag.layout;
    v->addWidget(MediosAuxGrid, 1);
    v->addWidget(TrabajoAuxMemo);
    v->addWidget(piePagina(QStringLiteral("Total Coste M. Auxiliares"), TotCostMauxLbl,
                           QStringLiteral("Total Facturación M. Auxiliares"), TotFactMauxLbl, pagina));

    // Both code boxes share this handler. It reads the code from the table and not from the box
    // that changed, so it does not matter which page called it.
    connect(BuscaCodiMatAux, &QLineEdit::textChanged, this, [this] { BuscaCodiMatEdt2Change(); });
    connect(DescMAuxBtn, &QToolButton::clicked, this, [this] { DescIndustBtnClick(2); });
    connect(GuardarAuxBtn, &QPushButton::clicked, this, [this] { GuardaMaterialBtnClick(); });
    connect(NuevoAuxBtn, &QPushButton::clicked, this, [this] { NuevoMaterialBtnClick(); });
    for (QWidget *w : std::initializer_list<QWidget *>{BuscaCodiMatAux, MediosAuxGrid, RxDBCalcEdit2, PCostMAuxEdt, PVPFactMAuxEdt})
        w->installEventFilter(this);

    // The cells of both material grids: the invoiced look, calculated columns, the lines that
    // came from the warehouse and those tied to a supplier's delivery note or invoice.
    for (DBGrid *g : {MaterialesGrd, MediosAuxGrid})
        g->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
            data::Dataset &l = f.dataSet();
            data::Dataset &p = *m_dm.Partes;
            // An invoiced report gives its cells one plain background and returns at once, so none
            // of the warehouse or supplier marks below is drawn on it. The active and empty tests
            // come first because the field can be read only on a row.
            if (p.active() && !p.isEmpty() && p.fieldByName(QStringLiteral("FACT")).asBoolean()) {
                s.background = palette().color(QPalette::ToolTipBase);
                return;
            }
            // The text is set to black along with the tooltip background; the supplier colours
            // further down may still replace it.
            if (f.isCalculated()) {
                s.background = palette().color(QPalette::ToolTipBase);
                s.foreground = Qt::black;
            }
            if (f.fieldName() == QLatin1String("CODMAT") && l.fieldByName(QStringLiteral("NUMDOC")).asFloat() != 0)
                s.background = kAzulCielo;
            // COMP is tested first, so a line with both flags set is drawn in navy and not in
            // maroon. The colour applies to the whole row, since the field being drawn is not
            // looked at.
            if (l.fieldByName(QStringLiteral("COMP")).asBoolean())
                s.foreground = kAzulMarino;
            else if (l.fieldByName(QStringLiteral("COMPFRA")).asBoolean())
                s.foreground = kGranate;
        };
    // A line with an extended text is marked at the end of its description.
    grid_marks::EndOfCellPicture(MaterialesGrd, QStringLiteral("DESC"), controles_parte::MarcaTextoLinea(), controles_parte::TieneTextoLinea);
    // A line's extended text: the grid's hint on its row, opened by a double click.
    for (auto [g, tag] : {std::pair{MaterialesGrd, 1}, std::pair{MediosAuxGrid, 2}}) {
        g->Model()->CellHint = [](data::Field &f) { return f.dataSet().fieldByName(QStringLiteral("TEXTLIN")).asString().trimmed(); };
        // The init-capture `tag = tag` makes a copy, because a structured binding cannot be
        // captured by name before C++20. A double click opens a text that already exists; a first
        // text is written through the button beside the description.
        connect(g, &QAbstractItemView::doubleClicked, this, [this, tag = tag] {
            data::Dataset &l = *m_dm.ParteMaterial;
            if (!l.isEmpty() && !l.fieldByName(QStringLiteral("TEXTLIN")).asString().trimmed().isEmpty())
                DescIndustBtnClick(tag);
        });
    }
    // While the user is in the supplier box, a change to the record does not refill it, or the
    // code being typed would be replaced by the one stored in the line. Any other kind of change
    // refreshes it even then.
    connect(pm, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c != data::Dataset::Change::Record || !CodiProveedor->hasFocus())
            muestraProveedorLinea();
        BuscaCodiMatEdt2Change();
    });
    return pagina;
}

// --- What the rules read ------------------------------------------------------------------------

bool TFrmPartes::ActualizaPreciosMateriales() const
{
    // Before the page exists there is no box to ask, and the answer is yes, the same as the box's
    // initial tick.
    return !ActPreciosChk || ActPreciosChk->isChecked();
}

bool TFrmPartes::PaginaMateriales() const
{
    // False as well while the tabs have not been created, so callers may ask during construction.
    return Paginas && Paginas->currentWidget() == MaterialesPage;
}

// --- Page change ----------------------------------------------------------------------------------

void TFrmPartes::PartesControlTabChange()
{
    // Runs when another page comes to the front. Both material pages look at one table, so the
    // filter has to be changed with the page: types M and Q for materials, X for auxiliary means.
    TipoVisualChange();
    AvisoMateriales();
    data::Dataset &pm = *m_dm.ParteMaterial;
    QWidget *pagina = Paginas->currentWidget();
    if (pagina != MaterialesPage && pagina != MediosPage)
        return;   // the other pages leave the material lines' filter as it was
    const bool materiales = pagina == MaterialesPage;
    RunDataAction([&] {
        if (editando(pm))
            return;   // a line being typed keeps its row; the filter follows at its save
        // The dataset keeps this callback and runs it long after the method has returned, so
        // `materiales` is captured by value; a reference would be left dangling.
        pm.setFilterCallback([materiales](data::Dataset &l) {
            const QString t = l.fieldByName(QStringLiteral("TIPO")).asString().trimmed();
            return materiales ? (t == QLatin1String("M") || t == QLatin1String("Q")) : t == QLatin1String("X");
        });
        pm.setFiltered(true);
    });
    // The filter may have moved the table to another line, or left it with none, so the supplier
    // box and the buttons are read again.
    muestraProveedorLinea();
    BuscaCodiMatEdt2Change();
}

// --- Code ----------------------------------------------------------------------------------------

void TFrmPartes::BuscaCodiMatEdt2Exit(bool aux, const QString &texto)
{
    // The flag makes a single exit pass without action: it is cleared here, so the next time the
    // box is left the code is handled as usual.
    if (m_codigoRechazado) {
        m_codigoRechazado = false;
        return;
    }
    data::Dataset &pm = *m_dm.ParteMaterial;
    const QString tecleado = texto.trimmed();
    if (!tecleado.isEmpty()) {
        // The typed code went through the line's code rule as the box was left.
        const QString codigo = pm.active() && (editando(pm) || !pm.isEmpty()) ? pm.fieldByName(QStringLiteral("CODMAT")).asString() : QString();
        // The focus change that brought us here is still going on, so the new focus is asked for
        // with a zero timer, once it has finished. The free code has no card behind it, and the
        // user is taken to the texts of the line to write them.
        if (codigo == kMaterialLibre)
            QTimer::singleShot(0, this, [this, aux] {
                if (aux)
                    DescripcionAuxEdt->setFocus();
                else
                    UDEdt->setFocus();
            });
        return;
    }
    // An empty box: a line without a material of the catalogue.
    if (m_dm.Partes->state() == data::DatasetState::Insert && !ComprometeCabecera())
        return;
    // With no report there is nothing to add a line to, and an invoiced one takes no new free
    // line.
    if (m_dm.Partes->isEmpty() || m_dm.Partes->fieldByName(QStringLiteral("FACT")).asBoolean())
        return;
    const bool ok = RunDataAction([&] {
        // A line just inserted whose code is still blank is used as it is; in any other case a new
        // one is appended, so that the line on screen is not turned into a free one.
        const bool lineaVacia = pm.state() == data::DatasetState::Insert && pm.fieldByName(QStringLiteral("CODMAT")).asString().trimmed().isEmpty();
        if (!lineaVacia)
            pm.append();
        pm.fieldByName(QStringLiteral("CODMAT")).setAsString(kMaterialLibre);
    });
    if (!ok)
        return;
    QTimer::singleShot(0, this, [this, aux] {
        if (aux)
            DescripcionAuxEdt->setFocus();
        else
            UDEdt->setFocus();
    });
}

// Brings the controls that depend on the current line's code up to date: card and price buttons,
// the new-material box, the cost colour and the colour of the description. It only reads the line,
// so it may be called at every move.
void TFrmPartes::BuscaCodiMatEdt2Change()
{
    if (!BuscaCodiMatEdt)
        return;
    data::Dataset &pm = *m_dm.ParteMaterial;
    // Without a row there is no field to read. The values below then fall back to an empty code
    // and an invalid date, which disable the buttons and leave the text black.
    const bool hayLinea = pm.active() && (editando(pm) || !pm.isEmpty());
    const QString codigo = hayLinea ? pm.fieldByName(QStringLiteral("CODMAT")).asString().trimmed() : QString();
    const bool deFicha = !codigo.isEmpty() && codigo != kMaterialLibre;
    FichaBtn->setEnabled(deFicha);
    PreciosProvBtn->setEnabled(deFicha);
    // A free line being typed may become a material of the catalogue.
    NouMatChk->setVisible(PaginaMateriales() && pm.active() && pm.state() == data::DatasetState::Insert && codigo == kMaterialLibre);
    colorCoste(hayLinea && pm.fieldByName(QStringLiteral("lOFERTA")).asBoolean());
    // A card price older than a year is shown in red: the line may need a new price.
    const QDate fecha = hayLinea && deFicha ? pm.fieldByName(QStringLiteral("DATAMAT")).asDate() : QDate();
    QPalette p = DescripcionEdt->palette();
    // A price dated exactly 365 days ago is still black and one of 366 days is red. A line without
    // a valid date, or with the free code, is black too.
    p.setColor(QPalette::Text, fecha.isValid() && fecha.daysTo(QDate::currentDate()) > 365 ? Qt::red : Qt::black);
    DescripcionEdt->setPalette(p);
}

void TFrmPartes::colorCoste(bool oferta)
{
    if (!PCosteMatEdt)
        return;
    QPalette p = PCosteMatEdt->palette();
    // The normal colour is taken from the form's palette and not from the box's own, which may
    // still be holding the green.
    p.setColor(QPalette::Base, oferta ? kVerdeDinero : palette().color(QPalette::Base));
    PCosteMatEdt->setPalette(p);
}

// The F3 search of the materials page. The header is committed before the line is touched, and the
// chosen code is written to the line's CODMAT as if it had been typed in the box.
void TFrmPartes::BuscaCodiMatEdtCustomDlg()
{
    data::Dataset &pm = *m_dm.ParteMaterial;
    if (m_dm.Partes->editing() && !ComprometeCabecera())
        return;
    // With no line at all, one is appended to receive the code.
    if (pm.isEmpty() && !editando(pm))
        RunDataAction([&] { pm.append(); });
    const QString desc = editando(pm) || !pm.isEmpty() ? pm.fieldByName(QStringLiteral("DESC")).asString().trimmed() : QString();
    const QString codigo = BuscaMaterial(this, {}, desc);
    if (codigo.isEmpty()) {
        // Leaving the search without a material cancels the line being typed, and with it the one
        // appended above, so no blank line stays behind.
        RunDataAction([&] {
            if (editando(pm))
                pm.cancel();
        });
        return;
    }
    RunDataAction([&] { pm.fieldByName(QStringLiteral("CODMAT")).setText(codigo); });
    // The cursor goes on to the quantity only if the line ended up with a code; otherwise the
    // focus is not moved.
    if (!pm.fieldByName(QStringLiteral("CODMAT")).asString().trimmed().isEmpty())
        CantMatEdt->setFocus();
}

void TFrmPartes::BuscaCodiMatAuxCustomDlg()
{
    // Same steps as on the materials page up to the search: header first, then a line to hold the
    // code, then the line's description handed to the dialog.
    data::Dataset &pm = *m_dm.ParteMaterial;
    if (m_dm.Partes->editing() && !ComprometeCabecera())
        return;
    if (pm.isEmpty() && !editando(pm))
        RunDataAction([&] { pm.append(); });
    const QString desc = editando(pm) || !pm.isEmpty() ? pm.fieldByName(QStringLiteral("DESC")).asString().trimmed() : QString();
    const QString codigo = BuscaMaterial(this, {}, desc);
    RunDataAction([&] {
        // A line that is only being browsed has to be put in edit before its code can be written.
        if (!editando(pm))
            pm.edit();
        pm.fieldByName(QStringLiteral("CODMAT")).setAsString(codigo);
    });
    if (!codigo.isEmpty())
        DescripcionAuxEdt->setFocus();
}

// --- Supplier -------------------------------------------------------------------------------------

void TFrmPartes::muestraProveedorLinea()
{
    if (!CodiProveedor)
        return;
    data::Dataset &pm = *m_dm.ParteMaterial;
    // With no current line the box is emptied, so it does not go on showing the supplier of the
    // previous one.
    const QString codigo = pm.active() && (editando(pm) || !pm.isEmpty()) ? pm.fieldByName(QStringLiteral("CODIPRO")).asString().trimmed() : QString();
    // Setting the same text again would move the cursor and drop the undo history of the box. A
    // different text fires textChanged, which runs CodiProveedorChange for the line.
    if (CodiProveedor->text() != codigo)
        CodiProveedor->setText(codigo);
}

// Completes and checks the typed supplier and then stores it in the line. BuscaProveedor calls it
// as well, so a code picked in the dialog passes the same check as a typed one.
void TFrmPartes::CodiProveedorExit()
{
    QString codigo = CodiProveedor->text().trimmed();
    if (codigo.isEmpty())
        return;
    // The code is brought to five characters, the length CodiProveedorChange waits for before it
    // looks for prices.
    codigo = core::PadZeros(codigo, 5);
    data::Dataset &pm = *m_dm.ParteMaterial;
    bool existe = false;
    // A lookup that finds nothing returns an invalid QVariant. If the lookup itself fails,
    // `existe` keeps its false and the code is treated as unknown, not stored.
    RunDataAction([&] { existe = m_dm.ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("CODI")).isValid(); });
    if (!existe) {
        CodiProveedor->setText(codigo);
        data::prompt().error(QStringLiteral("El Proveedor ") + codigo + QStringLiteral(" No existe"), data::caption::ErrorDatos);
        // The return to the box waits until the present focus change is over. With the box as the
        // timer's context, nothing runs if it has been destroyed meanwhile.
        QTimer::singleShot(0, CodiProveedor, [this] { CodiProveedor->setFocus(); });
        return;
    }
    if (!pm.isEmpty() || editando(pm))
        RunDataAction([&] {
            // Leaving the box with the line's own supplier in it must not put the line in edit, or
            // just passing through would leave a change to save.
            if (pm.fieldByName(QStringLiteral("CODIPRO")).asString().trimmed() == codigo)
                return;
            if (!editando(pm))
                pm.edit();
            pm.fieldByName(QStringLiteral("CODIPRO")).setAsString(codigo);
        });
    // A changed text calls CodiProveedorChange through its signal. An equal one gives no signal,
    // and the direct call is then needed: when the last character was typed the line may not have
    // been in edit, and prices are written only to a line that is.
    if (CodiProveedor->text() != codigo)
        CodiProveedor->setText(codigo);
    else
        CodiProveedorChange();
}

// Looks for the prices this supplier gives for the line's material, first in the accepted offer
// and then in the supplier's price list. It runs at each change of the box, also while the user
// only moves through the lines, so it has to tell showing from writing.
void TFrmPartes::CodiProveedorChange()
{
    const QString codigo = CodiProveedor->text().trimmed();
    NumAlbLbl->setEnabled(!codigo.isEmpty());
    NumAlbProv->setEnabled(!codigo.isEmpty());
    // While the code is incomplete no supplier can be looked up: the reference and the card button
    // are turned off and the prices in the line stay as they are.
    if (codigo.size() != 5) {
        for (QWidget *w : std::initializer_list<QWidget *>{RefProvLbl, RefProvEdt, FichaProBtn})
            w->setEnabled(false);
        return;
    }
    data::Dataset &pm = *m_dm.ParteMaterial;
    const bool hayLinea = pm.active() && (editando(pm) || !pm.isEmpty());
    const QString material = hayLinea ? pm.fieldByName(QStringLiteral("CODMAT")).asString() : QString();
    const bool libre = material.trimmed().isEmpty() || material == kMaterialLibre;
    // Prices and reference are written only to a line already in edit or insert. On a line being
    // browsed the method changes just the colours and the enabled controls, so looking at an old
    // line never puts today's prices into it.
    const bool escribe = hayLinea && editando(pm);
    RunDataAction([&] {
        // The offer accepted for this works and material gives both prices.
        bool oferta = false;
        data::Dataset *of = m_dm.Ofertas;
        if (of && of->active() && hayLinea) {
            // An offer belongs to one works, material and supplier together, so the three values
            // must follow the order of the field names in the lookup.
            const QVariantList clave{obraCaja(), material, codigo};
            if (of->lookup(QStringLiteral("NOBRA;CODMAT;CODPROV"), clave, QStringLiteral("SELECTED")).toBool()) {
                oferta = true;
                const double pcost = of->lookup(QStringLiteral("NOBRA;CODMAT;CODPROV"), clave, QStringLiteral("PCOST")).toDouble();
                const double pvp = of->lookup(QStringLiteral("NOBRA;CODMAT;CODPROV"), clave, QStringLiteral("PVP")).toDouble();
                if (escribe) {
                    const QVariant ref = m_dm.PreciosProveedorAux->lookup(QStringLiteral("CODIPRO;CODMAT"), {codigo, material},
                                                                          QStringLiteral("REFPRO"));
                    // The offer brings no reference of its own, so it is taken from the price
                    // list; if the supplier has no entry there, the one in the line is kept.
                    if (ref.isValid())
                        pm.fieldByName(QStringLiteral("CODIMATPRO")).setAsString(ref.toString());
                    // Both offer prices are written as they stand, a 0 included, unlike those of
                    // the price list further down.
                    pm.fieldByName(QStringLiteral("PREUCOST")).setAsFloat(pcost);
                    pm.fieldByName(QStringLiteral("PREUFACT")).setAsFloat(pvp);
                }
            }
        }
        colorCoste(oferta);
        if (!oferta) {
            // Otherwise the supplier's own price list: a price of 0 there keeps the line's.
            data::Dataset &pp = *m_dm.PreciosProveedorAux;
            const QVariantList clave{codigo, material};
            const bool hay = hayLinea && pp.lookup(QStringLiteral("CODIPRO;CODMAT"), clave, QStringLiteral("CODIPRO")).isValid();
            // A supplier's reference names a catalogue material, so the box is disabled for an
            // empty or free code.
            const bool referencia = hayLinea && !libre;
            for (QWidget *w : std::initializer_list<QWidget *>{RefProvLbl, RefProvEdt})
                w->setEnabled(referencia);
            if (hay && !libre && escribe) {
                auto valor = [&](const char *f) { return pp.lookup(QStringLiteral("CODIPRO;CODMAT"), clave, QLatin1String(f)); };
                pm.fieldByName(QStringLiteral("CODIMATPRO")).setAsString(valor("REFPRO").toString());
                if (const double c = valor("PCOST").toDouble(); c != 0)
                    pm.fieldByName(QStringLiteral("PREUCOST")).setAsFloat(c);
                // The discount is copied even when it is 0, which clears the line's own. With
                // PCOST 0, DTO 10 and PVP 25 in the list, the line keeps its cost and takes the 10
                // and the 25.
                pm.fieldByName(QStringLiteral("DTO")).setAsFloat(valor("DTO").toDouble());
                if (const double v = valor("PVP").toDouble(); v != 0)
                    pm.fieldByName(QStringLiteral("PREUFACT")).setAsFloat(v);
            }
        } else {
            for (QWidget *w : std::initializer_list<QWidget *>{RefProvLbl, RefProvEdt})
                w->setEnabled(!libre);
        }
    });
    NomProveedorLbl->setVisible(true);
    FichaProBtn->setEnabled(true);
}

void TFrmPartes::BuscaProveedor()
{
    data::Dataset &prov = *m_dm.ProveedoresAux;
    // The dialog lists the suppliers by name; its search order is put back when it closes.
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedor"), prov,
                                   GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 100, "NOMBRE"}}), QStringLiteral("CODI"),
                                   QStringLiteral("NOM"));
    // An invalid result means that no supplier was chosen, and the box and the line stay as they
    // were.
    if (!c.isValid())
        return;
    // Setting the text already runs CodiProveedorChange, but the supplier reaches the line in the
    // call after it, which checks the code and writes CODIPRO.
    CodiProveedor->setText(c.toString().trimmed());
    CodiProveedorExit();
}

void TFrmPartes::FichaProBtnClick()
{
    const QString codigo = CodiProveedor->text().trimmed();
    if (codigo.isEmpty() || !FrmMain)
        return;
    RunDataAction([&] {
        data::Dataset &p = *m_dm.Proveedores;
        // A supplier being edited is not left behind by moving the table: the window then opens on
        // that one and not on the supplier of the line.
        if (!p.editing())
            p.locate(QStringLiteral("CODI"), {codigo});
    });
    MuestraProveedores(FrmMain->MdiArea, m_dm);
}

// Opens the card of the line's material, from the button or from the grid's menu. A code that is
// no longer in the catalogue leads to the offer to create it.
void TFrmPartes::FichaBtnClick()
{
    data::Dataset &pm = *m_dm.ParteMaterial;
    const QString codigo = pm.fieldByName(QStringLiteral("CODMAT")).asString().trimmed();
    if (codigo.isEmpty() || codigo == kMaterialLibre)
        return;
    bool existe = true;
    if (!RunDataAction([&] {
            // The check uses a table object of its own, with its own index order and position, so
            // the shared Materiales table is not moved by it. A failure to open it ends the method
            // and is not taken for a missing material.
            data::Table materiales(*m_dm.BravonettaGeneral, QStringLiteral("Materiales.dbf"));
            materiales.setIndexFieldNames(QStringLiteral("CODI"));
            materiales.open();
            existe = materiales.findKey({codigo});
        }))
        return;
    if (existe) {
        MuestraMateriales(codigo);
        return;
    }
    // A line whose material left the catalogue (or came from another data folder): the card
    // would otherwise open on whatever material it stood, so the material is made again under
    // the line's code, with the line's description and unit, for the user to finish and save.
    if (!data::prompt().confirm(QStringLiteral("El codigo de material no existe, ¿Desea crearlo ?")))
        return;
    const QString desc = pm.fieldByName(QStringLiteral("DESC")).asString();
    const QString ud = pm.fieldByName(QStringLiteral("UD")).asString();
    if (!MuestraMateriales({}, true))
        return;
    data::Dataset &mat = *m_dm.Materiales;
    if (mat.state() != data::DatasetState::Insert)
        return;   // no family chosen: nothing made
    RunDataAction([&] {
        mat.fieldByName(QStringLiteral("CODI")).setAsString(codigo);
        mat.fieldByName(QStringLiteral("DESCRIPCIO")).setAsString(desc);
        mat.fieldByName(QStringLiteral("UNIDAD")).setAsString(ud);
    });
}

void TFrmPartes::PreciosProvBtnClick()
{
    const QString codigo = m_dm.ParteMaterial->fieldByName(QStringLiteral("CODMAT")).asString().trimmed();
    // An empty or free code has no price list to show, and without the main window there is no
    // area in which to place it.
    if (!codigo.isEmpty() && codigo != kMaterialLibre && FrmMain)
        MuestraPreciosProveedor(FrmMain->MdiArea, m_dm, codigo);
}

// --- Save, new, text -----------------------------------------------------------------------------------

void TFrmPartes::GuardaMaterialBtnClick()
{
    // Saves in a fixed order: a new material is started, then the header and the line are stored,
    // then the material is finished in its card and its code written back to the line. A stop at
    // any step leaves the later ones undone.
    data::Dataset &pm = *m_dm.ParteMaterial;
    const bool materiales = PaginaMateriales();
    // These three are read before anything is saved. Posting takes the line out of Insert, and the
    // refresh that follows a change of the table hides the new-material box, so later both
    // questions would be answered no.
    const bool nueva = pm.state() == data::DatasetState::Insert;
    const bool altaMaterial = materiales && NouMatChk->isVisible() && NouMatChk->isChecked();
    // What is still in the focused box goes to the line first.
    if (QWidget *w = focusWidget())
        w->clearFocus();
    // A new material needs its family: the material is started (its family chosen by the
    // material rules) before the line is stored. Without families, or with the choice
    // cancelled, the line is not stored: the user may untick the box and keep it as a free
    // line, or define the family first.
    data::Dataset &mat = *m_dm.Materiales;
    if (altaMaterial) {
        if (!purchasing::HayFamiliasMateriales(m_dm))
            return;
        // The dataset's state tells whether the material was really started; it stays false if the
        // append fails or is given up.
        bool insertando = false;
        RunDataAction([&] {
            mat.append();
            insertando = mat.state() == data::DatasetState::Insert;
        });
        if (!insertando)
            return;
    }
    bool guardada = false;
    // The header is committed first, and if it is refused the line is not posted and `guardada`
    // stays false.
    if (ComprometeCabecera())
        guardada = RunDataAction([&] {
            if (!editando(pm))
                return;
            // TIPO is what the page filter looks at: M keeps the line on the materials page and X
            // on the auxiliary-means one. It must be set before the post.
            pm.fieldByName(QStringLiteral("TIPO")).setAsString(materiales ? QStringLiteral("M") : QStringLiteral("X"));
            pm.post();
        });
    // After a new line the focus goes to the New button, ready for the next one; after a change to
    // an existing line it returns to the grid.
    if (nueva)
        (materiales ? NuevoMaterialBtn : NuevoAuxBtn)->setFocus();
    else
        (materiales ? MaterialesGrd : MediosAuxGrid)->setFocus();
    if (!altaMaterial)
        return;
    // A refused line leaves no material behind.
    if (!guardada || editando(pm)) {
        RunDataAction([&] {
            if (mat.editing())
                mat.cancel();
        });
        return;
    }
    NouMatChk->setChecked(false);
    NouMatChk->setVisible(false);
    // The new material is filled from the line while it is being inserted and finished in its
    // card; the line takes its code once the card saved it.
    bool insertando = false;
    RunDataAction([&] {
        const double pcoste = pm.fieldByName(QStringLiteral("PREUCOST")).asFloat();
        const double dto = pm.fieldByName(QStringLiteral("DTO")).asFloat();
        // The state is tested again because the material has been waiting in Insert while the
        // header and the line were stored.
        if (mat.state() != data::DatasetState::Insert)
            return;
        mat.fieldByName(QStringLiteral("DESCRIPCIO")).setAsString(pm.fieldByName(QStringLiteral("DESC")).asString());
        mat.fieldByName(QStringLiteral("UNIDAD")).setAsString(pm.fieldByName(QStringLiteral("UD")).asString());
        // The line keeps cost and discount apart; the card receives a single cost worked out from
        // the two by PrecioNeto.
        mat.fieldByName(QStringLiteral("PCOSTE")).setAsFloat(PrecioNeto(pcoste, dto));
        mat.fieldByName(QStringLiteral("PVP1")).setAsFloat(pm.fieldByName(QStringLiteral("PREUFACT")).asFloat());
        mat.fieldByName(QStringLiteral("CONTEXIST")).setAsBoolean(true);
        insertando = true;
    });
    if (!insertando)
        return;
    const bool guardado = MuestraMateriales({}, false, true);
    // If the card was closed with the material still unsaved, its insertion is cancelled here, so
    // the shared table is not left in the middle of a record. The line already stored keeps its
    // free code.
    RunDataAction([&] {
        if (mat.editing())
            mat.cancel();
    });
    if (!guardado)
        return;
    const QString nuevo = mat.fieldByName(QStringLiteral("CODI")).asString();
    // The line was stored with the free code before the material had one of its own, so it is
    // opened again to take the new code and posted a second time.
    RunDataAction([&] {
        pm.edit();
        pm.fieldByName(QStringLiteral("CODMAT")).setAsString(nuevo);
        pm.post();
    });
}

// Starts a line on the page in front. The header goes first, so that a new report is stored before
// a line is added to it.
void TFrmPartes::NuevoMaterialBtnClick()
{
    if (!ComprometeCabecera())
        return;
    data::Dataset &pm = *m_dm.ParteMaterial;
    RunDataAction([&] {
        // The line being typed is stored before the next is appended. Both steps are in one
        // action: if the post throws, the append is not reached and the user stays on the line to
        // correct it.
        if (editando(pm))
            pm.post();
        pm.append();
    });
    colorCoste(false);
    (PaginaMateriales() ? BuscaCodiMatEdt : BuscaCodiMatAux)->setFocus();
    // The tick belongs to the line just left; if it stayed, the next free line would also be saved
    // as a new material.
    NouMatChk->setChecked(false);
}

void TFrmPartes::DescIndustBtnClick(int tag)
{
    // 1 and 2: a material line with a code; 3: a subcontract line with its supplier.
    const bool industrial = tag == 3;
    // The cast gives both branches the common Dataset type, so the rest of the method serves
    // material and subcontract lines alike, with only the field names differing.
    data::Dataset &ds = industrial ? static_cast<data::Dataset &>(*m_dm.ParteIndustriales) : *m_dm.ParteMaterial;
    const QString campoCodigo = industrial ? QStringLiteral("CODPROV") : QStringLiteral("CODMAT");
    // The order of the tests matters: the code field is read only after the table is known to be
    // open and to have a current line.
    if (tag < 1 || tag > 3 || !ds.active() || (ds.isEmpty() && !editando(ds))
        || ds.fieldByName(campoCodigo).asString().trimmed().isEmpty())
        return;
    const QString desc = ds.fieldByName(industrial ? QStringLiteral("DESCIND") : QStringLiteral("DESC")).asString().trimmed();
    TFrmNotasDBGeneral notas(this);
    notas.setWindowTitle(QStringLiteral("Descripción Ampliada [") + desc + QLatin1Char(']'));
    // The dialog's memo is bound straight to the line, so the text is written into its TEXTLIN
    // field and there is nothing to copy back afterwards.
    notas.DBMemo1->SetDataSource(&ds);
    notas.DBMemo1->SetDataField(QStringLiteral("TEXTLIN"));
    if (notas.exec() != QDialog::Accepted)
        return;
    RunDataAction([&] {
        // If the text was not touched the line may not be in edit, and there is nothing to post.
        // Otherwise the whole line is stored, with whatever else had been typed in it.
        if (editando(ds))
            ds.post();
    });
}

// --- Grid menu -------------------------------------------------------------------------------------

void TFrmPartes::OpcionesMaterialesPopup()
{
    data::Dataset &pm = *m_dm.ParteMaterial;
    // The field tests below depend on this: with the table closed or empty, && stops before a
    // field is read.
    const bool hay = pm.active() && !pm.isEmpty();
    const int marcadas = MaterialesGrd->Model()->SelectedList().size();
    // The warehouse entry needs a document number in the current line and no more than one marked
    // row, since it opens a single document.
    IraldocumentodeMovimientodeAlmacn1->setVisible(hay && pm.fieldByName(QStringLiteral("NUMDOC")).asFloat() != 0 && marcadas <= 1);
    FichaProducto1->setEnabled(marcadas <= 1);
    // There can be a delivery note to show only when the line names its supplier.
    VerAlbaran1->setEnabled(hay && !pm.fieldByName(QStringLiteral("CODIPRO")).asString().trimmed().isEmpty());
}

void TFrmPartes::IraldocumentodeMovimientodeAlmacn1Click()
{
    data::Dataset &p = *m_dm.Partes;
    if (p.isEmpty() || !FrmMain)
        return;
    const QString obra = p.fieldByName(QStringLiteral("NOBRA")).asString();
    const QDate fecha = p.fieldByName(QStringLiteral("DATA")).asDate();
    bool existe = false;
    RunDataAction([&] {
        // The document is looked up by works, type 1 and the date of the report, not by the number
        // in the line. If the lookup fails, `existe` stays false and the user is told there is no
        // such document.
        existe = m_dm.CabExistenciasAux->lookup(QStringLiteral("OBRA;TIPO;DATA"), {obra, QStringLiteral("1"), fecha}, QStringLiteral("NUM"))
                     .isValid();
    });
    if (!existe) {
        data::prompt().error(QStringLiteral("El documento de salida de almacén NO existe"), data::caption::Error);
        return;
    }
    // The 1 is the same document type as in the lookup above; the two have to change together.
    TFrmMovimientosAlmacen *w = purchasing::MuestraMovimientosAlmacen(FrmMain->MdiArea, m_dm, 1);
    if (!w)
        return;
    // Date and works are filled in before the search is started, and the document is searched for
    // only if the window accepts the works.
    w->FechaEdt->setDate(fecha);
    w->BuscaObras->setEditText(obra.trimmed());
    if (w->ObraTecleada(obra.trimmed()))
        w->BuscaDocumento(false);
    w->MovimientosGrd->setFocus();
}
