/*
 * Shows the stock movement lines of one material, the one the shared Materiales dataset stands on,
 * with data from each line's document header beside them. Two tables of its own do the work:
 * m_det, ranged on the material's code, feeds the grid, and m_cab is searched by NUM for the
 * calculated columns and the works filter. Moves in Materiales, a search or opening the window
 * lead to SigueMaterial, which shifts the range and refreshes heading and footer. Filtering is
 * independent of that: m_filtro holds the conditions and aplicaFiltro makes m_det test its lines
 * again, so a filter outlasts a change of material.
 */
#include "purchasing/ui/TFrmMovimientosporArticulo.h"

#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/ImpresionCompras.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ToolButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Becomes null by itself when the window is deleted on closing, so it never points at a dead
// window.
QPointer<TFrmMovimientosporArticulo> FrmMovimientosporArticulo;

namespace {

const QString kCaption = QStringLiteral("Movimientos por Artículo");
// Shared by the grid's figures and the footer, so that units and stock are written alike.
const QString kUnidades = QStringLiteral("###,###,##0.00");

} // namespace

// Keeps a reference to `dm`, which must outlive the window. The tables are prepared first, then
// the widgets, then the signals; SigueMaterial comes last because it writes to all of them.
TFrmMovimientosporArticulo::TFrmMovimientosporArticulo(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmMovimientosporArticulo"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    data::Connection &con = *dm.BravonettaGeneral;
    using data::FieldType;
    m_cab = std::make_unique<data::Table>(con, QStringLiteral("CabExistencias.dbf"), QStringLiteral("CabExistencias"));
    // The calculated columns and the filter look headers up with findKey({num}), which needs this
    // order.
    m_cab->setIndexName(QStringLiteral("NUM"));
    m_det = std::make_unique<data::Table>(con, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
    // CODART leads because SigueMaterial ranges on the code alone; FECHA then puts the lines of
    // one material in date order.
    m_det->setIndexFieldNames(QStringLiteral("CODART;FECHA"));
    m_det->addCalcField(QStringLiteral("TIPMOVIM"), FieldType::String, 3).setDisplayLabel(QStringLiteral("TIP"));
    m_det->addCalcField(QStringLiteral("UDREAL"), FieldType::Float).setDisplayLabel(QStringLiteral("UD"));
    m_det->addCalcField(QStringLiteral("NOTAS"), FieldType::String, 50).setDisplayLabel(QStringLiteral("NOTAS"));
    m_det->addLookupField(QStringLiteral("PROVEEDOR"), FieldType::String, 80, QStringLiteral("CODIPRO"), *dm.ProveedoresAux,
                          QStringLiteral("CODI"), QStringLiteral("NOM"));
    m_det->addCalcField(QStringLiteral("OBRA"), FieldType::String, 8).setDisplayLabel(QStringLiteral("OBRA"));
    m_det->addCalcField(QStringLiteral("DENOMIN"), FieldType::String, 60).setDisplayLabel(QStringLiteral("DENOMIN"));
    // Fills the columns that depend on the line alone first and those taken from its header
    // afterwards, so a failure in the header part still leaves type and units. The search moves
    // the cursor of m_cab, so no other code may count on where that table stands.
    m_det->onCalcFields += [this](data::Dataset &ds) {
        // A row that cannot be read whole keeps what it could show.
        try {
            const QString tipo = ds.fieldByName(QStringLiteral("TIPO")).asString();
            ds.fieldByName(QStringLiteral("TIPMOVIM")).setAsString(purchasing::EtiquetaMovimiento(tipo));
            // When the type yields no units the field is left unset, not written as zero.
            if (const auto ud = purchasing::UnidadesMovimiento(tipo, ds.fieldByName(QStringLiteral("UD")).asFloat()))
                ds.fieldByName(QStringLiteral("UDREAL")).setAsFloat(*ud);
            const int num = ds.fieldByName(QStringLiteral("NUM")).asInteger();
            // A line whose header is not found keeps OBRA, NOTAS and DENOMIN unset.
            if (m_cab->findKey({num})) {
                const QString obra = m_cab->fieldByName(QStringLiteral("OBRA")).asString();
                ds.fieldByName(QStringLiteral("OBRA")).setAsString(obra);
                // Type 9 gets a fixed text in place of the header's notes. Other notes are cut to
                // 50 characters, the size declared for the calculated field.
                ds.fieldByName(QStringLiteral("NOTAS"))
                    .setAsString(tipo.trimmed() == QLatin1String("9") ? QStringLiteral("Existencias Iniciales")
                                                                      : m_cab->fieldByName(QStringLiteral("NOTAS")).asString().left(50));
                if (!obra.isEmpty() && m_dm.DenomObras->active())
                    ds.fieldByName(QStringLiteral("DENOMIN"))
                        .setAsString(m_dm.DenomObras->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("DENOM")).toString());
            }
        } catch (const std::exception &) {
        }
    };
    // Opened before m_det, whose calculated fields search this table as soon as rows are read.
    m_cab->open();
    m_det->open();
    for (const char *f : {"UDREAL", "PCOST", "PVP", "UD"})
        m_det->fieldByName(QLatin1String(f)).setDisplayFormat(kUnidades);
    // Works on the stored fields of the line, and searches its header only when a works condition
    // is set, which spares a lookup per line otherwise. `obra` stays without a value when there is
    // no such condition or no header, which Acepta can tell apart from a header with an empty
    // works.
    m_det->setFilterCallback([this](data::Dataset &ds) {
        std::optional<QString> obra;
        if (!m_filtro.obra.isNull() && m_cab->findKey({ds.fieldByName(QStringLiteral("NUM")).asInteger()}))
            obra = m_cab->fieldByName(QStringLiteral("OBRA")).asString();
        return m_filtro.Acepta(ds.fieldByName(QStringLiteral("TIPO")).asString(), ds.fieldByName(QStringLiteral("CODIPRO")).asString(),
                               obra);
    });

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(22, 22));
    CerrarBtn = widgets::ToolButton(this, "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar la ventana Activa"));
    ImprimirBtn = widgets::ToolButton(this, "document-print", QStyle::SP_DialogSaveButton, QStringLiteral("&Imprimir"));
    bar->addWidget(CerrarBtn);
    bar->addWidget(ImprimirBtn);

    CodigoEdt = new QLineEdit(this);
    CodigoEdt->setReadOnly(true);
    CodigoEdt->setMaximumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('9')) * 17);
    QPalette p = CodigoEdt->palette();
    // The same tint as the calculated cells of the grid, here for a box that cannot be typed in.
    p.setColor(QPalette::Base, QColor(255, 255, 225));
    CodigoEdt->setPalette(p);
    BuscarBtn = widgets::ToolButton(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Materiales (F3)"));
    FichaBtn = widgets::ToolButton(this, "document-properties", QStyle::SP_FileDialogInfoView, QStringLiteral("Ficha del Material"));
    DescripcionLbl = new QLabel(this);
    QFont negrita = DescripcionLbl->font();
    negrita.setBold(true);
    DescripcionLbl->setFont(negrita);
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(Etiqueta(QStringLiteral("Código"), CodigoEdt, this));
    cabecera->addWidget(CodigoEdt);
    cabecera->addWidget(BuscarBtn);
    cabecera->addWidget(FichaBtn);
    cabecera->addWidget(DescripcionLbl, 1);

    MovimientosGrd = new DBGrid(this);
    // The column titled UD shows the calculated UDREAL, not the stored UD field.
    MovimientosGrd->SetDesignColumns(GridColumns({{"FECHA", 12, "FECHA"},
                                                  {"TIPMOVIM", 5, "TIP"},
                                                  {"NUM", 8, "NUM"},
                                                  {"UDREAL", 12, "UD"},
                                                  {"PCOST", 12, "PCOST"},
                                                  {"PVP", 12, "PVP"},
                                                  {"UBICA", 7, "UBICA"},
                                                  {"PROVEEDOR", 30, "PROVEEDOR"},
                                                  {"NUMALB", 12, "NUMALB"},
                                                  {"OBRA", 10, "OBRA"},
                                                  {"DENOMIN", 30, "DENOMIN"},
                                                  {"NOTAS", 40, "NOTAS"}}));
    // Names the place of the saved layout, so it has to come before LoadFromIniFile.
    MovimientosGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Movimientos"));
    MovimientosGrd->SetDataSource(m_det.get());
    MovimientosGrd->LoadFromIniFile();
    MovimientosGrd->SetReadOnly(true);
    MovimientosGrd->SetShowFooter(true);
    MovimientosGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    MovimientosGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated())
            s.background = QColor(255, 255, 225);
    };
    GridMenu = new QMenu(this);
    connect(GridMenu->addAction(QStringLiteral("&Filtrar por Campo...")), &QAction::triggered, this, [this] { FiltrarPorCampo(); });
    connect(GridMenu->addAction(QStringLiteral("&Cancelar Filtro...")), &QAction::triggered, this, [this] { CancelarFiltro(); });
    // The position arrives in viewport coordinates, hence the mapping through viewport() and not
    // through the grid itself.
    connect(MovimientosGrd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { GridMenu->popup(MovimientosGrd->viewport()->mapToGlobal(pos)); });

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addLayout(cabecera);
    lay->addWidget(MovimientosGrd, 1);
    auto *estado = new QStatusBar(this);
    estado->setSizeGripEnabled(false);
    lay->addWidget(estado);

    connect(CerrarBtn, &QToolButton::clicked, this, [this] { widgets::CloseWindow(this); });
    connect(ImprimirBtn, &QToolButton::clicked, this, [this] { Imprimir(); });
    connect(BuscarBtn, &QToolButton::clicked, this, [this] { Buscar(); });
    connect(FichaBtn, &QToolButton::clicked, this, [this] {
        if (!m_codigo.isEmpty() && FrmMain)
            purchasing::MuestraMateriales(FrmMain->MdiArea, m_dm, m_codigo, false, false);
    });
    // The list follows the material the navigator or a search moves to.
    connect(dm.Materiales, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        // A mere change of state, such as starting an edit, does not move to another material.
        if (c == data::Dataset::Change::State)
            return;
        // A closed or empty Materiales counts as an empty code, so the window lets go of the last
        // material too.
        QString codigo;
        try {
            codigo = m_dm.Materiales->active() && !m_dm.Materiales->isEmpty()
                ? m_dm.Materiales->fieldByName(QStringLiteral("CODI")).asString()
                : QString();
        } catch (const std::exception &) {
            // If the code cannot be read, the window stays on the material it was showing.
            return;
        }
        // With an unchanged code, a Record change still refreshes, since the description or the
        // stock may be different.
        if (codigo != m_codigo || c == data::Dataset::Change::Record)
            SigueMaterial();
    });

    SetDataSource(dm.Materiales);
    SearchHandler = [this] { Buscar(); };
    // The signal reports later changes only, so the first fill is done by hand.
    SigueMaterial();
}

TFrmMovimientosporArticulo::~TFrmMovimientosporArticulo()
{
    // m_det is a member and is destroyed before the child widgets, which Qt deletes in the base
    // destructor; the grid must let go of it here or it would hold a dead table.
    MovimientosGrd->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

// The lambda reads m_codigo when it is called, not when the window is shown, so a report gets the
// material current at that moment.
void TFrmMovimientosporArticulo::showEvent(QShowEvent *e)
{
    TMdiChild::showEvent(e);
    // The catalogue's warehouse listings on the main window's print button.
    purchasing::MenuImpresion(*this, 15, [this] { return QVariantHash{{QStringLiteral("material"), m_codigo}}; });
}

// Reads the current Materiales record into m_codigo, which printing and the material card button
// also use, and moves the range to it. The texts start empty and are put on screen after the data
// action, so without a material the heading and the footer go blank.
void TFrmMovimientosporArticulo::SigueMaterial()
{
    data::Table &m = *m_dm.Materiales;
    QString descripcion, stock;
    RunDataAction([&] {
        const bool hay = m.active() && !m.isEmpty();
        m_codigo = hay ? m.fieldByName(QStringLiteral("CODI")).asString() : QString();
        descripcion = hay ? m.fieldByName(QStringLiteral("DESCRIPCIO")).asString() : QString();
        stock = hay ? data::FormatFloat(kUnidades, m.fieldByName(QStringLiteral("STOCK")).asFloat()) : QString();
        data::ControlsGuard quiet(*m_det);
        // One value against the two-field index CODART;FECHA takes in the material's lines of
        // every date. The filter, if on, still applies within the range.
        m_det->setRange({m_codigo});
        m_det->first();
    });
    CodigoEdt->setText(m_codigo);
    DescripcionLbl->setText(descripcion);
    // The footer is the stock the card keeps, whatever the lines add up to.
    MovimientosGrd->Model()->SetFooterValue(QStringLiteral("UDREAL"), stock);
}

// Must follow each change to m_filtro, as changing the conditions does not by itself test the
// lines again.
void TFrmMovimientosporArticulo::aplicaFiltro()
{
    RunDataAction([this] {
        data::ControlsGuard quiet(*m_det);
        // Switched off first so that switching on is a real change even when a filter was already
        // active; with no conditions left it simply stays off.
        m_det->setFiltered(false);
        m_det->setFiltered(m_filtro.activo());
        m_det->first();
    });
}

// Filters by the value the current line has in `campo`, or in the grid's current column when
// `campo` is empty. Only OBRA, TIPMOVIM and PROVEEDOR are accepted; another column leaves list and
// title as they were. Limpia is not called here, so a new condition is handed to the same m_filtro
// as the earlier ones.
void TFrmMovimientosporArticulo::FiltrarPorCampo(const QString &campo)
{
    QString columna = campo;
    if (columna.isEmpty()) {
        const QModelIndex i = MovimientosGrd->currentIndex();
        const QList<GridColumn> cols = MovimientosGrd->Columns();
        if (!i.isValid() || i.column() >= cols.size())
            return;
        columna = cols[i.column()].fieldName;
    }
    // Without a current line there is no value to filter by.
    if (m_det->isEmpty())
        return;
    QString valor;
    if (columna == QLatin1String("OBRA")) {
        FiltroObra = m_det->fieldByName(QStringLiteral("OBRA")).asString();
        m_filtro.Obra(FiltroObra);
        valor = FiltroObra;
    } else if (columna == QLatin1String("TIPMOVIM")) {
        valor = m_det->fieldByName(QStringLiteral("TIPMOVIM")).asString();
        // A line of no known kind adds no condition.
        if (!m_filtro.AnadeTipo(valor))
            return;
    } else if (columna == QLatin1String("PROVEEDOR")) {
        // The condition uses the supplier's code, while the title shows the name, so two suppliers
        // sharing a name are not mixed.
        m_filtro.Proveedor(m_det->fieldByName(QStringLiteral("CODIPRO")).asString());
        valor = m_det->fieldByName(QStringLiteral("PROVEEDOR")).asString();
    } else {
        return;
    }
    aplicaFiltro();
    // Built from kCaption each time, so only the latest value appears: filtering by works 120
    // gives "Movimientos por Artículo [120]".
    setWindowTitle(kCaption + QStringLiteral(" [") + valor + QLatin1Char(']'));
}

void TFrmMovimientosporArticulo::CancelarFiltro()
{
    // Emptied before aplicaFiltro, which asks activo() whether to switch the filter back on.
    m_filtro.Limpia();
    FiltroObra.clear();
    aplicaFiltro();
    setWindowTitle(kCaption);
}

// Lets the user choose a material and moves the shared Materiales dataset to it, so whatever else
// follows that dataset moves as well.
void TFrmMovimientosporArticulo::Buscar()
{
    data::Table &m = *m_dm.Materiales;
    RunDataAction([&] {
        // A new material not yet saved is discarded here, before the dataset is searched; a record
        // being edited is not cancelled at this point.
        if (m.state() == data::DatasetState::Insert)
            m.cancel();
    });
    if (m.isEmpty()) {
        QApplication::beep();
        data::prompt().warn(QStringLiteral("El fichero de Materiales está vacío"), data::caption::ErrorDatos);
        return;
    }
    const QString codigo = purchasing::BuscaMaterial(m_dm, this);
    // An empty code means nothing was chosen, and the window stays where it is.
    if (codigo.isEmpty())
        return;
    bool encontrado = false;
    RunDataAction([&] {
        // findKey needs the CODI index, so the current order is noted to be put back. An order may
        // be set by index name or by field names; the field names win when there are any.
        const QString orden = m.indexName();
        const QString campos = m.indexFieldNames();
        m.setIndexName(QStringLiteral("CODI"));
        encontrado = m.findKey({codigo});
        // Taken before the order is restored, because changing the index may move the cursor off
        // the record found.
        const data::Bookmark b = m.bookmark();
        if (!campos.isEmpty())
            m.setIndexFieldNames(campos);
        else
            m.setIndexName(orden);
        if (encontrado && m.bookmarkValid(b))
            m.gotoBookmark(b);
    });
    if (!encontrado) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("Error de Base de Datos [Materiales]\r\nDato no encontrado"), data::caption::ErrorDatos);
        return;
    }
    // Called directly because the changed signal need not lead to a refresh, for instance when the
    // chosen code is the one already shown.
    SigueMaterial();
}

// Uses the same subject number and "material" key as the menu set up in showEvent; the two must be
// kept in step.
void TFrmMovimientosporArticulo::Imprimir()
{
    purchasing::ImprimeAsunto(this, 15, {{QStringLiteral("material"), m_codigo}});
}

// The keys handled here return without reaching the base class; F12 counts only with Ctrl, while
// F3 and Escape act with or without it.
void TFrmMovimientosporArticulo::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_F3) {
        Buscar();
        return;
    }
    if (ctrl && e->key() == Qt::Key_F12) {
        Imprimir();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        widgets::CloseWindow(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

namespace purchasing {

TFrmMovimientosporArticulo *MuestraMovimientosPorArticulo(QMdiArea *area, TDMGeneral &dm)
{
    TFrmMovimientosporArticulo *w = ShowMdiChild(area, FrmMovimientosporArticulo, dm);
    // Needed when the window was already open, since its constructor, which does the first fill,
    // does not run again.
    w->SigueMaterial();
    return w;
}

} // namespace purchasing
