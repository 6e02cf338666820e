/*
 * Shows the materials table as a searchable, sortable and filterable list, with a dialog that
 * gathers filter conditions. The window has no copy of the data: grid, filters, order and searches
 * all act on the shared Materiales table of the general module, so a change of index or filter is
 * felt by whatever else uses that table. Filters are put in place by aplicaFiltro, and closing the
 * window removes them. Methods settle or cancel a pending edit before they move, reorder or filter
 * the table, and database work runs inside RunDataAction. Cards, prices and movements open as
 * further windows in the main window's area.
 */
#include "purchasing/ui/TFrmRelMateriales.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/FiltrosMateriales.h"
#include "purchasing/ui/ImpresionCompras.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmBuscaRefProv.h"
#include "core/Servicios.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmMovimientosporArticulo.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "widgets/ToolButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The window deletes itself on closing, and the QPointer then turns null by itself, so
// MuestraRelacionMateriales can tell an open list from a closed one.
QPointer<TFrmRelMateriales> FrmRelMateriales;

namespace {

// Limits the comparison to these three keys, so that other modifier bits, such as the keypad's, do
// not spoil an exact match for Ctrl+N.
constexpr Qt::KeyboardModifiers kModificadores = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

const QString kCaption = QStringLiteral("Relación de Materiales");

QToolButton *boton(QWidget *parent, const char *theme, QStyle::StandardPixmap fallback, const QString &hint, bool check = false)
{
    QToolButton *b = widgets::ToolButton(parent, theme, fallback, hint);
    b->setCheckable(check);
    return b;
}

// Columns shown only outside the warehouse-only mode.
const QStringList kCamposCoste{QStringLiteral("CONTEXIST"), QStringLiteral("PCOSTE"), QStringLiteral("PVP2"),
                               QStringLiteral("IVA"),       QStringLiteral("UDXMT"),  QStringLiteral("UDXPALET"),
                               QStringLiteral("FECHAMOD")};

} // namespace

// --- Filter dialog ----------------------------------------------------------------------------

TFrmFiltroFamilias::TFrmFiltroFamilias(TDMGeneral &dm, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFiltroFamilias"));
    setWindowTitle(QStringLiteral("Filtro de Materiales..."));
    auto *familias = new QGroupBox(QStringLiteral(" Famílias "), this);
    auto *fg = new QGridLayout(familias);
    FamiliaCombo = new QComboBox(familias);
    SubFamiliaCombo = new QComboBox(familias);
    // Each combo shows the description and carries the code as item data. The blank first entry
    // has an empty code, which stands for no condition. Each fill has its own RunDataAction, so
    // trouble reading families does not stop the subfamilies from being read.
    for (auto [combo, ds] : {std::pair<QComboBox *, data::Dataset *>{FamiliaCombo, dm.FamiliasAux}, {SubFamiliaCombo, dm.SubFamiliasAux}}) {
        combo->addItem(QString(), QString());
        // combo and ds are copied by init-capture because they are structured bindings, which a
        // C++17 lambda cannot capture directly.
        RunDataAction([&, combo = combo, ds = ds] {
            data::ControlsGuard quiet(*ds);
            // These datasets are shared with the rest of the program. The loop leaves them at the
            // end, so the row they stood on is remembered here and restored afterwards if it is
            // still valid.
            const data::Bookmark b = ds->bookmark();
            for (ds->first(); !ds->eof(); ds->next())
                combo->addItem(ds->fieldByName(QStringLiteral("DESC")).asString(), ds->fieldByName(QStringLiteral("CODI")).asString());
            if (b && ds->bookmarkValid(b))
                ds->gotoBookmark(b);
        });
        combo->setMinimumContentsLength(30);
    }
    fg->addWidget(new QLabel(QStringLiteral("Familia"), familias), 0, 0);
    fg->addWidget(FamiliaCombo, 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("SubFamilia "), familias), 1, 0);
    fg->addWidget(SubFamiliaCombo, 1, 1);

    auto *fabricante = new QGroupBox(QStringLiteral(" Fabricante "), this);
    auto *fl = new QVBoxLayout(fabricante);
    FabricanteEdt = new QLineEdit(fabricante);
    QStringList nombres;
    // The makers are read through a table object local to this lambda, so no shared cursor moves.
    // If reading fails, the names gathered so far are used. They are only suggestions, and the box
    // accepts other text as well.
    RunDataAction([&] {
        data::Table fab(*dm.BravonettaGeneral, QStringLiteral("FABRICANTES.dbf"), QStringLiteral("Fabricantes"));
        fab.open();
        for (fab.first(); !fab.eof(); fab.next())
            nombres << fab.fieldByName(QStringLiteral("FABRICANTE")).asString();
    });
    auto *completer = new QCompleter(nombres, FabricanteEdt);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    FabricanteEdt->setCompleter(completer);
    fl->addWidget(FabricanteEdt);

    auto *descripcion = new QGroupBox(QStringLiteral(" Descripción "), this);
    auto *dl = new QVBoxLayout(descripcion);
    DescripcionEdt = new QLineEdit(descripcion);
    MayusculasChk = new QCheckBox(QStringLiteral("Distinguir mayúsculas y minúsculas"), descripcion);
    dl->addWidget(DescripcionEdt);
    dl->addWidget(MayusculasChk);

    auto *botones = new QDialogButtonBox(this);
    auto *aceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    botones->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    auto *limpiar = botones->addButton(QStringLiteral("Limpiar"), QDialogButtonBox::ResetRole);
    aceptar->setDefault(true);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Clearing ends the dialog with the same result as cancelling, so the flag is what tells the
    // two apart. It is set before reject, and FiltroMateriales tests it before it looks at the
    // result.
    connect(limpiar, &QPushButton::clicked, this, [this] {
        Limpiar = true;
        reject();
    });

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(familias);
    lay->addWidget(fabricante);
    lay->addWidget(descripcion);
    lay->addWidget(botones);
}

// Takes the codes behind the combos, not the descriptions shown. Both texts are trimmed, so a box
// holding only spaces gives an empty condition and " Tubo " becomes "Tubo".
purchasing::FiltroFamilias TFrmFiltroFamilias::Filtro() const
{
    purchasing::FiltroFamilias f;
    f.familia = FamiliaCombo->currentData().toString();
    f.subFamilia = SubFamiliaCombo->currentData().toString();
    f.fabricante = FabricanteEdt->text().trimmed();
    f.descripcion = DescripcionEdt->text().trimmed();
    f.distingueMayusculas = MayusculasChk->isChecked();
    return f;
}

// --- The list ---------------------------------------------------------------------------------

TFrmRelMateriales::TFrmRelMateriales(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmRelMateriales"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    // The widgets must exist before the lines below, which use the order combo, the grid and the
    // total label.
    construye();
    SetDataSource(dm.Materiales);
    AddEditDataset(dm.Materiales);
    SearchHandler = [this] { Buscar(false); };
    // The shared table may arrive with an edit pending, a range set or another order. These are
    // dealt with first, so the list opens on the first row by description.
    RunDataAction([this] {
        m_dm.Materiales->checkBrowseMode();
        m_dm.Materiales->cancelRange();
        m_dm.Materiales->setIndexName(QStringLiteral("DESCRIPCIO"));
        m_dm.Materiales->first();
    });
    // Setting the index from code does not emit activated, so cambiaOrden does not run and the
    // table is not reordered a second time.
    OrdenCombo->setCurrentIndex(int(kOrdenesMateriales.indexOf(QStringLiteral("DESCRIPCIO"))));
    AplicaModoAlmacen();
    CuentaMateriales();
}

// The Materiales table belongs to the general module and outlives this window. Grid and form let
// go of it here, while the grid still exists.
TFrmRelMateriales::~TFrmRelMateriales()
{
    MaterialesGrd->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

// Called once, from the constructor. It builds the widgets first and connects them afterwards; the
// remembered state of the check box comes last, when its handler is already in place.
void TFrmRelMateriales::construye()
{
    data::Table *m = m_dm.Materiales;
    auto *arriba = new QToolBar(this);
    arriba->setIconSize(QSize(22, 22));
    BuscarBtn = boton(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar Producto..."));
    BuscaRefBtn = boton(this, "system-search", QStyle::SP_FileDialogInfoView, QStringLiteral("Buscar por Referencia de Proveedor"));
    arriba->addWidget(BuscarBtn);
    arriba->addWidget(BuscaRefBtn);
    arriba->addSeparator();
    arriba->addWidget(new QLabel(QStringLiteral(" Ordenación "), arriba));
    OrdenCombo = new QComboBox(arriba);
    OrdenCombo->addItems(kOrdenesMateriales);
    arriba->addWidget(OrdenCombo);
    BuscaEdt = new QLineEdit(arriba);
    BuscaEdt->setMaximumWidth(260);
    BuscaEdt->setPlaceholderText(QStringLiteral("Buscar..."));
    arriba->addWidget(BuscaEdt);
    arriba->addSeparator();
    FiltroBtn = boton(this, "view-filter", QStyle::SP_FileDialogListView, QStringLiteral("Filtro de Materiales..."));
    ExcelBtn = boton(this, "x-office-spreadsheet", QStyle::SP_DialogSaveButton, QStringLiteral("Exportación de los datos activos a Excel"));
    arriba->addWidget(FiltroBtn);
    arriba->addWidget(ExcelBtn);
    arriba->addSeparator();
    DesactualizadosChk = new QCheckBox(QStringLiteral("Marcar Desactualizados"), arriba);
    DesactualizadosChk->setToolTip(QStringLiteral("Marca en color rojo los precios que tienen una antigüedad superior a un año"));
    arriba->addWidget(DesactualizadosChk);

    MaterialesGrd = new DBGrid(this);
    QList<GridColumn> cols = GridColumns({{"CODI", 19, "CODIGO"},          {"INDEXTIPO", 3, "TIP"},
                                          {"UNIDAD", 3, "UD"},             {"DESCRIPCIO", 60, "DESCRIPCION"},
                                          {"NOMFAMILIA", 30, "FAMILIA"},   {"NOMSUBFAM", 30, "SUBFAMILIA"},
                                          {"PCOSTE", 10, "P. COSTE"},      {"PVP1", 10, "P. VENTA"},
                                          {"PVP2", 12, "P. MERCADO"},      {"CODPROV", 7, "PROV."},
                                          {"NOMPROVEEDOR", 40, "PROVEEDOR HABITUAL"}, {"CONTEXIST", 5, "EXIST"},
                                          {"STOCKFIJO", 10, "STOCKFIJO"},  {"CODI2", 25, "COD.FABRICANTE"},
                                          {"EAN", 25, "COD.EAN"},          {"FECHAMOD", 12, "F.PRECIO"},
                                          {"FSTOCKFIJO", 10, "F.STOCK"},   {"FABRICANTE", 45, "FABRICANTE"}});
    for (GridColumn &c : cols) {
        if (c.fieldName == QLatin1String("CONTEXIST"))
            c.checkBox = true;
        if (c.fieldName == QLatin1String("INDEXTIPO") || c.fieldName == QLatin1String("FSTOCKFIJO"))
            c.readOnly = true;
    }
    // The design columns are set before the saved layout is loaded. They are the starting point
    // for a user without a saved layout, and what RestoreDesignLayout goes back to.
    MaterialesGrd->SetDesignColumns(ExistingColumns(cols, m));
    MaterialesGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Materiales"));
    MaterialesGrd->SetDataSource(m);
    MaterialesGrd->LoadFromIniFile();
    MaterialesGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // Called for a cell's colours, with the tests in order and later ones adding to earlier ones.
    // Calculated fields other than INDEXTIPO, and STOCK, get a pale background. An old price turns
    // the description red, not the price itself.
    MaterialesGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated() && f.fieldName() != QLatin1String("INDEXTIPO"))
            s.background = QColor(255, 255, 225);
        if (f.fieldName() == QLatin1String("STOCK"))
            s.background = QColor(255, 255, 225);
        if (DesactualizadosChk->isChecked() && f.fieldName() == QLatin1String("DESCRIPCIO")) {
            // The price date counts from its midnight, and 365 days are added without regard to
            // leap years. A price of 1 March 2023 turns red once 29 February 2024 has begun. A row
            // without a date is never marked.
            const QDate precio = f.dataSet().fieldByName(QStringLiteral("FECHAMOD")).asDate();
            // More than a year old at this moment: the user should look at the price again.
            if (precio.isValid() && QDateTime(precio, QTime(0, 0)).addDays(365) < QDateTime::currentDateTime())
                s.foreground = Qt::red;
        }
    };
    // A click on a column title orders the list by that column. Three columns show a field whose
    // order goes under another name, so these are translated first: a click on NOMFAMILIA asks for
    // the FAMILIA index. The others use the field name as it is.
    MaterialesGrd->TitleButtonClick = [this](const QString &field) {
        QString campo = field;
        if (field == QLatin1String("NOMFAMILIA"))
            campo = QStringLiteral("FAMILIA");
        else if (field == QLatin1String("NOMPROVEEDOR"))
            campo = QStringLiteral("CODPROV");
        else if (field == QLatin1String("FSTOCKFIJO"))
            campo = QStringLiteral("FECHASTOCK");
        // The previous value is remembered and put back, not simply set to false, so a caller that
        // had already silenced the notices keeps them silenced.
        const bool silencio = FrmMain && FrmMain->SinAvisosBD;
        if (FrmMain)
            FrmMain->SinAvisosBD = true;
        // A column without an order of its own keeps the order there was.
        try {
            // setIndexName fails for a field without an index. Swallowing the exception here lets
            // the code below restore the notice flag in either case. The combo is changed only
            // after the table has accepted the order, and only if the order is on its list.
            m_dm.Materiales->checkBrowseMode();
            m_dm.Materiales->setIndexName(campo);
            const int i = int(kOrdenesMateriales.indexOf(campo));
            if (i >= 0)
                OrdenCombo->setCurrentIndex(i);
        } catch (...) {
        }
        if (FrmMain)
            FrmMain->SinAvisosBD = silencio;
    };
    // A supplier code typed in the grid is the register's five-character code.
    MaterialesGrd->CellEditorExit = [this](const QString &field) {
        if (field != QLatin1String("CODPROV"))
            return;
        RunDataAction([this] {
            data::Field &f = m_dm.Materiales->fieldByName(QStringLiteral("CODPROV"));
            // The padded code is written only when it differs from what was typed, so leaving a
            // cell whose code is already complete does not touch the record.
            const QString relleno = purchasing::RellenaCodigoProveedor(f.asString());
            if (relleno != f.asString())
                f.setAsString(relleno);
        });
    };
    MaterialesGrd->SetEditorButton(QStringLiteral("CODPROV"), [this] {
        // The supplier search is a hook that may not be installed. A missing hook and an invalid
        // answer are treated alike, and the row stays as it was.
        const QVariant codigo = core::servicios().compras.buscaProveedor ? core::servicios().compras.buscaProveedor(this) : QVariant();
        if (!codigo.isValid())
            return;
        RunDataAction([&] {
            // The row must be in edit state before a field can be written. The code is not posted
            // here: it stays part of the pending edit, together with whatever else the user was
            // changing in the row.
            if (!m_dm.Materiales->editing())
                m_dm.Materiales->edit();
            m_dm.Materiales->fieldByName(QStringLiteral("CODPROV")).setAsString(codigo.toString());
        });
    });

    auto *abajo = new QHBoxLayout;
    TotalLbl = new QLabel(this);
    TotalLbl->setMinimumWidth(220);
    abajo->addWidget(TotalLbl);
    MObraBtn = boton(this, "system-users", QStyle::SP_DirHomeIcon, QStringLiteral("Conceptos de Mano de Obra"), true);
    MatBtn = boton(this, "package-x-generic", QStyle::SP_DriveFDIcon, QStringLiteral("Conceptos de Tipo Materiales"), true);
    MaqBtn = boton(this, "applications-engineering", QStyle::SP_ComputerIcon, QStringLiteral("Concepto de Tipo Maquinaria"), true);
    IndBtn = boton(this, "applications-office", QStyle::SP_DriveNetIcon, QStringLiteral("Concepto de Tipo Industriales"), true);
    TodosBtn = boton(this, "view-list-details", QStyle::SP_FileDialogDetailedView, QStringLiteral("Mostrar todos los conceptos..."), true);
    TodosBtn->setChecked(true);
    PreciosBtn = boton(this, "system-users", QStyle::SP_DirHomeIcon, QStringLiteral("Acceso a los Precios por Proveedor"));
    MovimientosBtn = boton(this, "view-list-details", QStyle::SP_FileDialogListView,
                           QStringLiteral("Muestra una relación con los movimientos del articulo en el Almacén"));
    ImprimirBtn = boton(this, "document-print", QStyle::SP_DialogSaveButton, QStringLiteral("Imprimir la relación de  materiales activa..."));
    CerrarBtn = boton(this, "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar la ventana Activa"));
    // These five buttons are checkable but belong to no button group. TipoBtnClick is what
    // releases the others when one goes down.
    for (QToolButton *b : {MObraBtn, MatBtn, MaqBtn, IndBtn, TodosBtn})
        abajo->addWidget(b);
    abajo->addSpacing(16);
    for (QToolButton *b : {PreciosBtn, MovimientosBtn, ImprimirBtn, CerrarBtn})
        abajo->addWidget(b);
    abajo->addStretch();

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(arriba);
    lay->addWidget(MaterialesGrd, 1);
    lay->addLayout(abajo);

    // The grid's menu.
    GridMenu = new QMenu(this);
    const char *tipos[] = {"Mano de Obra...", "Materiales...", "Maquinaria...", "Industriales..."};
    // The position in the array is the value stored in TIPO, so the order of the texts matters:
    // "Maquinaria..." is entry 2 and writes "2". The kind buttons use the same numbers. The change
    // is posted at once, along with any edit already pending in that row.
    for (int i = 0; i < 4; ++i) {
        if (i == 3)
            GridMenu->addSeparator();
        connect(GridMenu->addAction(QString::fromUtf8(tipos[i])), &QAction::triggered, this, [this, i] {
            RunDataAction([&] {
                data::Table &mat = *m_dm.Materiales;
                if (mat.isEmpty())
                    return;
                if (!mat.editing())
                    mat.edit();
                mat.fieldByName(QStringLiteral("TIPO")).setAsString(QString::number(i));
                mat.post();
            });
        });
    }
    GridMenu->addSeparator();
    connect(GridMenu->addAction(QStringLiteral("&Filtrar por Campo...")), &QAction::triggered, this, [this] { FiltrarPorCampo(); });
    connect(GridMenu->addAction(QStringLiteral("Filtro de Materiales...")), &QAction::triggered, this, [this] { FiltroMateriales(); });
    LimpiarFiltroAc = GridMenu->addAction(QStringLiteral("&Limpiar Filtro..."));
    connect(LimpiarFiltroAc, &QAction::triggered, this, [this] { LimpiarFiltro(); });
    GridMenu->addSeparator();
    // Restoring the layout rebuilds the columns, so the cost columns have to be hidden again when
    // the program runs in warehouse-only mode.
    connect(GridMenu->addAction(QStringLiteral("Restaurar Esquema...")), &QAction::triggered, this, [this] {
        MaterialesGrd->RestoreDesignLayout();
        AplicaModoAlmacen();
    });
    // The column is taken out of the layout, not merely hidden, and the new layout is saved at
    // once. The last remaining column cannot be removed, since the grid would then have nothing
    // left to click on.
    connect(GridMenu->addAction(QStringLiteral("Ocultar Columna...")), &QAction::triggered, this, [this] {
        const QModelIndex i = MaterialesGrd->currentIndex();
        QList<GridColumn> c = MaterialesGrd->Columns();
        if (i.isValid() && c.size() > 1 && i.column() < c.size()) {
            c.removeAt(i.column());
            MaterialesGrd->SetColumns(c);
            MaterialesGrd->SaveToIniFile();
        }
    });
    connect(GridMenu->addAction(QStringLiteral("Elegir Columnas visibles...")), &QAction::triggered, this,
            [this] { ElegirColumnasVisibles(MaterialesGrd); });
    // The entry that clears the filter is offered only while a filter is on, which is tested each
    // time the menu opens. The position comes in viewport coordinates, hence the mapping through
    // the viewport.
    connect(MaterialesGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        LimpiarFiltroAc->setVisible(m_dm.Materiales->filtered());
        GridMenu->popup(MaterialesGrd->viewport()->mapToGlobal(p));
    });

    // The number is the kind passed to TipoBtnClick, and -1 stands for all kinds.
    const std::pair<QToolButton *, int> kinds[] = {{MObraBtn, 0}, {MatBtn, 1}, {MaqBtn, 2}, {IndBtn, 3}, {TodosBtn, -1}};
    for (const auto &[b, k] : kinds)
        connect(b, &QToolButton::clicked, this, [this, k = k] { TipoBtnClick(k); });
    connect(BuscarBtn, &QToolButton::clicked, this, [this] { Buscar(false); });
    connect(BuscaRefBtn, &QToolButton::clicked, this, [this] { Buscar(true); });
    connect(FiltroBtn, &QToolButton::clicked, this, [this] { FiltroMateriales(); });
    connect(ExcelBtn, &QToolButton::clicked, this, [this] { ExportaExcel(); });
    connect(ImprimirBtn, &QToolButton::clicked, this, [this] { Imprimir(); });
    // Inside the main window the list sits in an MDI frame, and closing that frame closes both.
    // Without a frame the window closes itself.
    connect(CerrarBtn, &QToolButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(PreciosBtn, &QToolButton::clicked, this, [this] {
        RunDataAction([this] {
            m_dm.Materiales->checkBrowseMode();
            const QString codigo = m_dm.Materiales->fieldByName(QStringLiteral("CODI")).asString();
            if (!codigo.isEmpty() && FrmMain)
                MuestraPreciosProveedor(FrmMain->MdiArea, m_dm, codigo);
        });
    });
    connect(MovimientosBtn, &QToolButton::clicked, this, [this] {
        if (FrmMain)
            purchasing::MuestraMovimientosPorArticulo(FrmMain->MdiArea, m_dm);
    });
    // activated comes only from a choice by the user, so changes made to the combo from code do
    // not reorder the table.
    connect(OrdenCombo, &QComboBox::activated, this, [this] { cambiaOrden(); });
    // Searches while the user types, in the field that belongs to the chosen order. textEdited is
    // not emitted for changes from code, so the clearing done by cambiaOrden starts no search.
    connect(BuscaEdt, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int i = OrdenCombo->currentIndex();
        // The first entry, or none selected, means the code. Elsewhere the entry's text serves as
        // field name, except "CODIGO PROV.", whose values are in CODI2. If the table has no such
        // field, nothing is searched.
        QString campo = i <= 0 ? QStringLiteral("CODI") : OrdenCombo->currentText();
        if (campo == QLatin1String("CODIGO PROV."))
            campo = QStringLiteral("CODI2");
        if (t.isEmpty() || !m_dm.Materiales->findField(campo))
            return;
        RunDataAction([&] {
            m_dm.Materiales->checkBrowseMode();
            // Part of the value is enough and case is ignored, so typing "tub" under the
            // description order can reach a material whose description starts with "TUB".
            data::LocateOptions o;
            o.caseInsensitive = true;
            o.partialKey = true;
            m_dm.Materiales->locate(campo, {t}, o);
        });
    });
    // The choice is stored at once for the next session. The cells take their colour when painted,
    // so a repaint is enough and no data is read again.
    connect(DesactualizadosChk, &QCheckBox::toggled, this, [this] {
        QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
        s.setValue(QStringLiteral("Relacion Materiales/Desactualizados"), DesactualizadosChk->isChecked());
        MaterialesGrd->viewport()->update();
    });
    connect(MaterialesGrd, &QAbstractItemView::doubleClicked, this, [this] { AbreFicha(); });
    // A change of state alone, such as starting to edit, does not alter how many rows there are,
    // so the count is not repeated for it.
    connect(m_dm.Materiales, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c != data::Dataset::Change::State)
            CuentaMateriales();
    });
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    DesactualizadosChk->setChecked(s.value(QStringLiteral("Relacion Materiales/Desactualizados"), false).toBool());
}

// Runs on each showing, so columns and total are brought up to date when the window appears again.
// The print menu receives a function, not a value, which lets it ask for the filter and order when
// they are needed.
void TFrmRelMateriales::showEvent(QShowEvent *e)
{
    TMdiChild::showEvent(e);
    AplicaModoAlmacen();
    CuentaMateriales();
    // The catalogue's materials listings on the main window's print button.
    purchasing::MenuImpresion(*this, 13, [this] { return asuntoImpresion(); });
}

void TFrmRelMateriales::closeEvent(QCloseEvent *e)
{
    // The base class decides first whether the window may close. If it refuses, the list stays
    // open and has to keep its filter.
    TMdiChild::closeEvent(e);
    if (!e->isAccepted())
        return;
    // The filter was the list's: the card and every other window see all the materials again.
    RunDataAction([this] {
        m_dm.Materiales->setFiltered(false);
        m_dm.Materiales->setFilter(QString());
    });
}

// Hides or shows the cost columns according to the mode, and without a main window shows them all.
// Hiding goes by column position, so it must run after the columns have been set. ExportaExcel
// skips hidden columns, which also keeps these fields out of the workbook.
void TFrmRelMateriales::AplicaModoAlmacen()
{
    const bool almacen = FrmMain && FrmMain->SoloAlmacen;
    const QList<GridColumn> cols = MaterialesGrd->Columns();
    for (int i = 0; i < cols.size(); ++i)
        MaterialesGrd->setColumnHidden(i, almacen && kCamposCoste.contains(cols[i].fieldName));
}

// A closed table, or a failure while counting, gives a total of 0.
void TFrmRelMateriales::CuentaMateriales()
{
    int n = 0;
    RunDataAction([&] { n = m_dm.Materiales->active() ? m_dm.Materiales->recordCount() : 0; });
    TotalLbl->setText(QStringLiteral("Total Materiales : ") + data::FormatFloat(QStringLiteral("###,###,##0"), n));
}

// Replaces the table's filter as a whole and goes to the first row. The filter is turned off
// before its text changes and on again afterwards, so the new text takes effect in one step. An
// empty text is never turned on, even when activo is true. Errors are not handled here: callers
// run it inside RunDataAction.
void TFrmRelMateriales::aplicaFiltro(const QString &filtro, bool activo)
{
    data::Table &m = *m_dm.Materiales;
    m.checkBrowseMode();
    data::ControlsGuard quiet(m);
    m.setFiltered(false);
    m.setFilter(filtro);
    m.setFiltered(activo && !filtro.isEmpty());
    m.first();
}

void TFrmRelMateriales::TipoBtnClick(int tipo)
{
    const std::pair<QToolButton *, int> kinds[] = {{MObraBtn, 0}, {MatBtn, 1}, {MaqBtn, 2}, {IndBtn, 3}};
    QToolButton *pulsado = tipo < 0 ? TodosBtn : kinds[tipo].first;
    if (pulsado->isChecked()) {
        if (tipo < 0) {
            for (const auto &[b, k] : kinds)
                b->setChecked(false);
        } else {
            TodosBtn->setChecked(false);
            for (const auto &[b, k] : kinds)
                if (b != pulsado)
                    b->setChecked(false);
        }
    }
    HourglassGuard wait;
    // The return in the middle leaves only this lambda; the title and the total below are still
    // brought up to date.
    RunDataAction([&] {
        if (TodosBtn->isChecked())
            aplicaFiltro(QString(), false);
        else if (tipo >= 0 && !pulsado->isChecked())
            return; // a released kind button keeps its filter
        else
            aplicaFiltro(purchasing::FiltroTipoMaterial(tipo), true);
    });
    setWindowTitle(kCaption);
    CuentaMateriales();
}

// Narrows the list to the rows that match the current cell, in addition to a filter already
// active. It does nothing but recount when there is no current cell, no row, or no condition for
// that column.
void TFrmRelMateriales::FiltrarPorCampo()
{
    data::Table &m = *m_dm.Materiales;
    const QModelIndex i = MaterialesGrd->currentIndex();
    const QList<GridColumn> cols = MaterialesGrd->Columns();
    if (!i.isValid() || i.column() >= cols.size() || m.isEmpty()) {
        CuentaMateriales();
        return;
    }
    purchasing::CampoFiltro c;
    RunDataAction([&] {
        // The pending edit is dropped, not posted, so the condition is built from the stored value
        // and not from a half-typed one.
        m.cancel();
        c = purchasing::CampoFiltroMaterial(m, cols[i.column()].fieldName);
    });
    if (c.campo.isEmpty()) {
        CuentaMateriales();
        return;
    }
    HourglassGuard wait;
    QString filtro;
    RunDataAction([&] {
        // The text and the on/off state are passed separately because LimpiarFiltro turns a filter
        // off without erasing its text. The text alone does not tell whether that filter still
        // counts.
        filtro = purchasing::AnadeCondicion(m.filter(), m.filtered(), c.campo, c.valor);
        aplicaFiltro(filtro, true);
    });
    setWindowTitle(kCaption + QStringLiteral(" [") + filtro + QLatin1Char(']'));
    CuentaMateriales();
}

// Only switches the filter off. The text stays in the table until another filter replaces it or
// the window closes.
void TFrmRelMateriales::LimpiarFiltro()
{
    RunDataAction([this] {
        m_dm.Materiales->checkBrowseMode();
        m_dm.Materiales->setFiltered(false);
        m_dm.Materiales->first();
    });
    setWindowTitle(kCaption);
    CuentaMateriales();
}

void TFrmRelMateriales::FiltroMateriales(const std::function<int(TFrmFiltroFamilias &)> &dialogo)
{
    TFrmFiltroFamilias d(m_dm, this);
    // A caller can supply its own function in place of the modal run, for example to fill in the
    // dialog without showing it. It has to return a dialog result code, as exec does.
    const int r = dialogo ? dialogo(d) : d.exec();
    data::Table &m = *m_dm.Materiales;
    // Must come before the result is examined: clearing also ends in a rejected dialog and would
    // otherwise pass for a cancel.
    if (d.Limpiar) {
        LimpiarFiltro();
        return;
    }
    const purchasing::FiltroFamilias f = d.Filtro();
    // Cancelling, or accepting with no condition filled in, leaves the table's filter as it was.
    if (r != QDialog::Accepted || f.vacio()) {
        setWindowTitle(QStringLiteral("Búsqueda de Materiales"));
        CuentaMateriales();
        return;
    }
    HourglassGuard wait;
    QString filtro;
    bool vacia = false;
    // The new conditions are built together with the current filter and its state, so a search can
    // refine an earlier one. Whether any row is left is read in the same action, right after
    // filtering.
    RunDataAction([&] {
        filtro = purchasing::ConstruyeFiltroFamilias(m.filter(), m.filtered(), f);
        aplicaFiltro(filtro, true);
        vacia = m.isEmpty();
    });
    setWindowTitle(QStringLiteral("Busqueda de Materiales [") + filtro + QLatin1Char(']'));
    // A filter that leaves no rows is not kept. After the message the whole filter is removed,
    // including conditions that were active before this search, and the list shows all materials.
    if (vacia) {
        data::prompt().error(QStringLiteral("No hay ningún material que cumpla las condiciones del filtro"), data::caption::ErrorDatos);
        RunDataAction([&] { aplicaFiltro(QString(), false); });
        setWindowTitle(QStringLiteral("Búsqueda de Materiales"));
    }
    CuentaMateriales();
}

// Finds a material through one of two search windows, by supplier reference or by the material
// itself, and moves the list to it. The filter is switched off first and stays off, so the chosen
// material cannot be hidden by it. A half-entered new row is cancelled.
void TFrmRelMateriales::Buscar(bool porReferencia)
{
    data::Table &m = *m_dm.Materiales;
    RunDataAction([&] {
        if (m.state() == data::DatasetState::Insert)
            m.cancel();
        m.setFiltered(false);
    });
    setWindowTitle(kCaption);
    CuentaMateriales();
    // Tested after the filter is off, so it is true only when the table itself has no materials,
    // not when a filter hides them.
    if (m.isEmpty()) {
        QApplication::beep();
        data::prompt().warn(QStringLiteral("El fichero de Materiales está Vacío"), data::caption::ErrorDatos);
        return;
    }
    const QString codigo = porReferencia ? purchasing::BuscaReferenciaProveedor(m_dm, this) : purchasing::BuscaMaterial(m_dm, this);
    if (codigo.isEmpty())
        return;
    bool encontrado = false;
    RunDataAction([&] {
        // findKey works on the active index, so the order changes to CODI for the search and back
        // again afterwards. The bookmark carries the row across that change: with the list by
        // DESCRIPCIO, the code is found under CODI, marked, and reached again under DESCRIPCIO.
        const QString orden = m.indexName();
        m.setIndexName(QStringLiteral("CODI"));
        encontrado = m.findKey({codigo});
        const data::Bookmark b = m.bookmark();
        m.setIndexName(orden);
        if (encontrado && m.bookmarkValid(b))
            m.gotoBookmark(b);
    });
    if (!encontrado) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("Error de Base de Datos [Materiales]\r\nDato no encontrado"), data::caption::ErrorDatos);
    }
}

// The first entry stands for the code, and the text of the others is the name of the index itself.
// The search box is emptied because its text was meant for the previous order.
void TFrmRelMateriales::cambiaOrden()
{
    const int i = OrdenCombo->currentIndex();
    RunDataAction([&] {
        m_dm.Materiales->checkBrowseMode();
        m_dm.Materiales->setIndexName(i <= 0 ? QStringLiteral("CODI") : OrdenCombo->currentText());
    });
    BuscaEdt->clear();
}

// Writes the columns in view to a workbook. With a file name given, no dialog is shown; an empty
// name after the dialog means the user cancelled.
void TFrmRelMateriales::ExportaExcel(const QString &fichero)
{
    const QString nombre = !fichero.isEmpty()
        ? fichero
        : QFileDialog::getSaveFileName(this, QStringLiteral("Exportación de los datos activos a Excel"), QString(),
                                       QStringLiteral("Libro de Excel (*.xlsx)"));
    if (nombre.isEmpty())
        return;
    const QFileInfo fi(nombre);
    // Makes sure the name ends in xlsx, in either case of letters. Only the last suffix is
    // replaced: "lista.2024.xls" becomes "lista.2024.xlsx", "lista" becomes "lista.xlsx", and
    // "LISTA.XLSX" stays as typed.
    const QString ruta = fi.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
        ? nombre
        : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".xlsx");
    QStringList campos, titulos;
    const QList<GridColumn> columnas = MaterialesGrd->Columns();
    // campos and titulos must stay parallel, one title for each field, in the order of the grid. A
    // column without a title of its own takes the field's display label.
    for (int i = 0; i < columnas.size(); ++i) {
        if (MaterialesGrd->isColumnHidden(i))
            continue;
        const GridColumn &c = columnas[i];
        campos << c.fieldName;
        titulos << (c.title.isEmpty() ? m_dm.Materiales->fieldByName(c.fieldName).displayLabel() : c.title);
    }
    HourglassGuard wait;
    RunDataAction([&] {
        m_dm.Materiales->checkBrowseMode();
        core::ExportaColumnasExcel(*m_dm.Materiales, campos, titulos, ruta);
    });
}

// What is printed: the rows in view, in the list's order.
QVariantHash TFrmRelMateriales::asuntoImpresion() const
{
    data::Table &m = *m_dm.Materiales;
    // A filter that is switched off is passed as empty, because its text can still be in the table
    // after LimpiarFiltro.
    return {{QStringLiteral("filtro"), m.filtered() ? m.filter() : QString()}, {QStringLiteral("orden"), m.indexName()}};
}

void TFrmRelMateriales::Imprimir()
{
    // A pending edit is settled first. The group number 13 and the subject are the same as those
    // given to the print menu in showEvent, so both ways of printing agree.
    RunDataAction([this] { m_dm.Materiales->checkBrowseMode(); });
    purchasing::ImprimeAsunto(this, 13, asuntoImpresion());
}

// Opens the card of the current material. The code is read after the pending edit is settled, and
// if that fails it stays empty and no card opens.
void TFrmRelMateriales::AbreFicha()
{
    QString codigo;
    RunDataAction([&] {
        m_dm.Materiales->checkBrowseMode();
        codigo = m_dm.Materiales->fieldByName(QStringLiteral("CODI")).asString();
    });
    if (!codigo.isEmpty() && FrmMain)
        purchasing::MuestraMateriales(FrmMain->MdiArea, m_dm, codigo, false, false);
}

bool TFrmRelMateriales::hayFamilias()
{
    bool familias = false;
    RunDataAction([&] {
        // The families are read again first, since they may have been added after this dataset was
        // opened. If the read fails the answer is false, and the new material is refused.
        m_dm.FamiliasAux->refresh();
        familias = !m_dm.FamiliasAux->isEmpty();
    });
    return familias;
}

void TFrmRelMateriales::NuevoRegistro()
{
    if (!hayFamilias()) {
        data::prompt().error(QStringLiteral("No se han definido las Familias de Materiales\r\n") + QString(20, QLatin1Char(' ')) +
                                 QStringLiteral("Alta Cancelada"),
                             data::caption::ErrorDatos);
        return;
    }
    RunDataAction([this] { m_dm.Materiales->checkBrowseMode(); });
    // The card opens without a code, and the new row is added later through the event loop. The
    // card is the context of that queued call, so if it is destroyed first the call is dropped.
    // The lambda holds the data module and not this window, so the list may close in the meantime.
    if (!FrmMain || !purchasing::MuestraMateriales(FrmMain->MdiArea, m_dm, QString(), false, false) || !FrmMateriales)
        return;
    // The new material starts once the card is the active window, so that the list's grid,
    // leaving, does not take the blank row back.
    QMetaObject::invokeMethod(
        FrmMateriales, [dm = &m_dm] { RunDataAction([dm] { dm->Materiales->append(); }); }, Qt::QueuedConnection);
}

bool TFrmRelMateriales::event(QEvent *e)
{
    // Ctrl+N is the list's before it is the main window's New: it first checks the families.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent then handles, instead of firing a shortcut. The match is exact:
        // Ctrl+Shift+N goes on to the base class.
        if (k->key() == Qt::Key_N && (k->modifiers() & kModificadores) == Qt::ControlModifier) {
            e->accept();
            return true;
        }
    }
    return TMdiChild::event(e);
}

void TFrmRelMateriales::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    data::Table &m = *m_dm.Materiales;
    const QModelIndex i = MaterialesGrd->currentIndex();
    const QList<GridColumn> cols = MaterialesGrd->Columns();
    // On the supplier column plain F3 is not taken as a search for materials, and goes on to the
    // base class.
    const bool enProveedor = i.isValid() && i.column() < cols.size() && cols[i.column()].fieldName == QLatin1String("CODPROV");
    // Ctrl+F3 has to be tested before plain F3, since the next test does not look at Ctrl.
    if (e->key() == Qt::Key_F3 && ctrl) {
        FiltroMateriales();
        return;
    }
    if (e->key() == Qt::Key_F3 && !enProveedor) {
        Buscar(false);
        return;
    }
    if (ctrl && e->key() == Qt::Key_B) {
        Buscar(false);
        return;
    }
    if (ctrl && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        AbreFicha();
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
    if (ctrl && e->key() == Qt::Key_N) {
        // NuevoRegistro makes the same check, so the rule also holds when it is reached without
        // this key. Here the check only gives its own message and stops early.
        if (!hayFamilias()) {
            data::prompt().error(QStringLiteral("No hay definidas Familias de Materiales\r\nAlta Cancelada"), data::caption::ErrorDatos);
            return;
        }
        NuevoRegistro();
        return;
    }
    // Escape closes the list only when no edit is pending. During an edit it goes on to the base
    // class, so the key does not close the window over unsaved changes.
    if (e->key() == Qt::Key_Escape && !m.editing()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

namespace purchasing {

TFrmRelMateriales *MuestraRelacionMateriales(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    TFrmRelMateriales *w = ShowMdiChild(area, FrmRelMateriales, dm);
    // Done for a list that was already open as well as for a new one, so asking for the list puts
    // the table back in description order on its first row.
    RunDataAction([&dm] {
        dm.Materiales->checkBrowseMode();
        dm.Materiales->setIndexName(QStringLiteral("DESCRIPCIO"));
        dm.Materiales->first();
    });
    return w;
}

} // namespace purchasing
