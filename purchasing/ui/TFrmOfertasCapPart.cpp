/*
 * Edits the offers made for chapters and items of a works' budget, kept in tables in the works'
 * own folder. CambiaObra has abreTablas open them, CambiaPresupuesto limits the offer headers
 * (m_cab) to one budget, and the lines (m_det) follow the current header. A supplier is not a row
 * here but a price column of the lines file, so adding or removing one goes through reestructura,
 * and CreaColumnasProveedores then rebuilds the grid from the columns found. m_cabAux and m_detAux
 * are second cursors on the same files, for work that must not move the visible ones. With no
 * works open the tables are null, which the methods test first.
 */
#include "purchasing/ui/TFrmOfertasCapPart.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/OfertasCapPart.h"
#include "purchasing/ui/ImpresionCompras.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ToolButton.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "works/ui/EligeObra.h"
#include "xbase/FilterText.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TFrmOfertasCapPart> FrmOfertasCapPart;

namespace purchasing {
// A hook that stays empty unless some other code sets it; SeleccionaPartidas tests it before the
// call. It receives the parent window, the data module, the works' code and the budget's number. A
// true result means go on, and the chosen rows are then taken from the data module's Selected.
std::function<bool(QWidget *, TDMGeneral &, const QString &, const QString &)> SeleccionaFilasPresupuesto;
}

namespace {

const QString kImporte = QStringLiteral("###,###,##0.00");
// Shared by both cursors on the lines. It has to begin with NUMPRE;CODOFERTA, the fields by which
// the lines are tied to their header.
const QString kOrdenLineas = QStringLiteral("NUMPRE;CODOFERTA;CODPROV;CODIGO;CAP;SUBCAP;MASTER;ORDEN");
const QString kSinProveedores = QStringLiteral("No existe ningún proveedor asignado a la oferta");

} // namespace

// Only the suppliers are opened here, since they serve whichever works is chosen; the other tables
// wait for CambiaObra. muestra copes with their absence and disables what depends on them.
TFrmOfertasCapPart::TFrmOfertasCapPart(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmOfertasCapPart"));
    setWindowTitle(QStringLiteral("Ofertas por Obra [Capítulos | Partidas]"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_prov = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("PROVEEDOR.DBF"), QStringLiteral("ProveedoresOferta"));
    m_prov->setIndexFieldNames(QStringLiteral("CODI"));
    m_prov->open();
    construye();
    muestra();
}

// The tables are members and are gone before Qt deletes the child widgets, so the grids and the
// memo must let go of them first.
TFrmOfertasCapPart::~TFrmOfertasCapPart()
{
    OfertasGrd->SetDataSource(nullptr);
    LineasGrd->SetDataSource(nullptr);
    TextoMemo->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

// The number is the item's data, not its visible text, which is the budget's name. A disabled box
// means there is no budget to choose and gives an empty string.
QString TFrmOfertasCapPart::Presupuesto() const
{
    return PresupCombo->isEnabled() ? PresupCombo->currentData().toString() : QString();
}

// The signals are connected at the end, after the boxes have been filled and cleared, so building
// the window opens no works and moves no range.
void TFrmOfertasCapPart::construye()
{
    auto *datos = new QGroupBox(QStringLiteral(" Datos de la Obra "), this);
    auto *fila = new QHBoxLayout(datos);
    ObraBox = new QComboBox(datos);
    ObraBox->setEditable(true);
    ObraBox->setMinimumContentsLength(9);
    works::LlenaCodigosObra(*ObraBox, m_dm);
    ObraBox->setCurrentText(QString());
    BuscaObraBtn = works::BotonBuscaObras(datos);
    NombreObraLbl = new QLabel(datos);
    QFont negrita = NombreObraLbl->font();
    negrita.setBold(true);
    NombreObraLbl->setFont(negrita);
    NombreObraLbl->setMinimumWidth(260);
    PresupCombo = new QComboBox(datos);
    PresupCombo->setMinimumContentsLength(40);
    PresupCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    BuscaPresupBtn = widgets::ToolButton(datos, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Selección del Presupuesto"));
    // Both stay off until CambiaObra finds a budget in the works.
    PresupCombo->setEnabled(false);
    BuscaPresupBtn->setEnabled(false);
    NumPresupLbl = new QLabel(datos);
    NumPresupLbl->setFont(negrita);
    NumPresupLbl->setMinimumWidth(40);
    fila->addWidget(Etiqueta(QStringLiteral("&Obra : "), ObraBox, datos));
    fila->addWidget(ObraBox);
    fila->addWidget(BuscaObraBtn);
    fila->addWidget(NombreObraLbl, 1);
    fila->addSpacing(12);
    fila->addWidget(Etiqueta(QStringLiteral("&Prespuesto"), PresupCombo, datos));
    fila->addWidget(PresupCombo);
    fila->addWidget(NumPresupLbl);
    fila->addWidget(BuscaPresupBtn);

    OfertasGrd = new DBGrid(this);
    OfertasGrd->SetDesignColumns(GridColumns({{"CODOFERTA", 14, "COD.OFERTA"},
                                              {"DATAOFERTA", 12, "FECHA"},
                                              {"DENOMOF", 30, "DENOMINACION"},
                                              {"CODPROV", 10, "COD.PROV."},
                                              {"NOMPROVEEDOR", 30, "CONTRATISTA"},
                                              {"DATAACEPT", 12, "FEC.ACEPT."},
                                              {"NOTAS", 30, "NOTAS"}}));
    QList<GridColumn> cols = OfertasGrd->DesignColumns();
    // CODOFERTA is given by onNewRecord and NOMPROVEEDOR is looked up from CODPROV, so neither is
    // typed.
    for (GridColumn &c : cols)
        c.readOnly = c.fieldName == QLatin1String("CODOFERTA") || c.fieldName == QLatin1String("NOMPROVEEDOR");
    OfertasGrd->SetDesignColumns(cols);
    OfertasGrd->SetEditorButton(QStringLiteral("CODPROV"), [this] { EligeContratista(); });

    auto *herramientas = new QToolBar(this);
    herramientas->setIconSize(QSize(22, 22));
    AnadeProvBtn = widgets::ToolButton(this, "list-add-user", QStyle::SP_FileDialogNewFolder, QStringLiteral("Añadir un proveedor a la oferta seleccionada..."));
    QuitaProvBtn = widgets::ToolButton(this, "list-remove-user", QStyle::SP_TrashIcon, QStringLiteral("Eliminar el proveedor de la oferta seleccionada..."));
    PartidasBtn = widgets::ToolButton(this, "view-list-tree", QStyle::SP_FileDialogListView,
                                      QStringLiteral("Seleccionar los capítulos / Partidas que formarán parte de la Oferta"));
    TextoBtn = widgets::ToolButton(this, "document-preview", QStyle::SP_FileDialogContentsView,
                                   QStringLiteral("Ver el texto completo de la partida seleccionada"));
    TextoBtn->setCheckable(true);
    TextoBtn->setChecked(true);
    for (QToolButton *b : {AnadeProvBtn, QuitaProvBtn, PartidasBtn, TextoBtn})
        herramientas->addWidget(b);

    LineasGrd = new DBGrid(this);
    TextoMemo = new DBMemo(this);
    TextoMemo->setReadOnly(true);
    // Shows DESC of the current line. The memo gets its table in abreTablas, and loses it for a
    // moment in reestructura.
    TextoMemo->SetDataField(QStringLiteral("DESC"));
    auto *lineas = new QSplitter(Qt::Vertical, this);
    lineas->addWidget(LineasGrd);
    lineas->addWidget(TextoMemo);
    lineas->setStretchFactor(0, 4);
    lineas->setStretchFactor(1, 1);
    // One function serves both grids: CODOFERTA matters in the headers, CANTPRE and PRECIO in the
    // lines. The background marks cells that are not for typing.
    for (DBGrid *g : {OfertasGrd, LineasGrd})
        g->Model()->CellColors = [](data::Field &f, GridCellStyle &s) {
            if (f.isCalculated() || f.fieldName() == QLatin1String("CANTPRE") || f.fieldName() == QLatin1String("PRECIO")
                || f.fieldName() == QLatin1String("CODOFERTA"))
                s.background = QColor(255, 255, 225);
        };

    auto *abajo = new QHBoxLayout;
    ImprimirBtn = widgets::ToolButton(this, "document-print", QStyle::SP_DialogSaveButton, QStringLiteral("&Imprimir"));
    ImprimirBtn->setText(QStringLiteral("&Imprimir"));
    ImprimirBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CerrarBtn = widgets::ToolButton(this, "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar la ventana Activa"));
    abajo->addWidget(ImprimirBtn);
    abajo->addStretch();
    abajo->addWidget(CerrarBtn);

    auto *partes = new QSplitter(Qt::Vertical, this);
    partes->addWidget(OfertasGrd);
    auto *abajoPanel = new QWidget(partes);
    auto *abajoLay = new QVBoxLayout(abajoPanel);
    abajoLay->setContentsMargins(0, 0, 0, 0);
    abajoLay->addWidget(herramientas);
    abajoLay->addWidget(lineas, 1);
    partes->addWidget(abajoPanel);
    partes->setStretchFactor(0, 1);
    partes->setStretchFactor(1, 2);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(datos);
    lay->addWidget(partes, 1);
    lay->addLayout(abajo);
    auto *estado = new QStatusBar(this);
    estado->setSizeGripEnabled(false);
    lay->addWidget(estado);

    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] {
        works::BuscaCodigoObra(this, *ObraBox, m_dm);
        CambiaObra();
    });
    connect(ObraBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Both sides are plain codes, so leaving the box unchanged does not reopen the tables. At
        // the start both are empty, and leaving the empty box does not reach CambiaObra, which
        // would open the search.
        if (works::CodigoObraDeCaja(ObraBox->currentText()) != CodigoObra)
            CambiaObra();
    });
    connect(ObraBox, &QComboBox::activated, this, [this] { CambiaObra(); });
    // currentIndexChanged also comes from changes made in code, unlike activated on the works box;
    // CambiaObra blocks it while it refills the list.
    connect(PresupCombo, &QComboBox::currentIndexChanged, this, [this] { CambiaPresupuesto(); });
    connect(BuscaPresupBtn, &QToolButton::clicked, this, [this] { BuscaPresupuesto(); });
    connect(AnadeProvBtn, &QToolButton::clicked, this, [this] { AnadeProveedor(); });
    connect(QuitaProvBtn, &QToolButton::clicked, this, [this] { QuitaProveedor(); });
    connect(PartidasBtn, &QToolButton::clicked, this, [this] { SeleccionaPartidas(); });
    connect(TextoBtn, &QToolButton::toggled, TextoMemo, &QWidget::setVisible);
    // Shared by the button and the print menu. It reads the two members when it is called, so it
    // gives the works open at that moment.
    auto asunto = [this] {
        return QVariantHash{{QStringLiteral("obra"), CodigoObra}, {QStringLiteral("carpetaObra"), CarpetaObra}};
    };
    connect(ImprimirBtn, &QToolButton::clicked, this, [this, asunto] {
        if (!m_cab)
            return;
        if (!RunDataAction([this] {
                // Lines first, then the header they hang from: the same order is used wherever
                // this class stores pending typing. If either row is refused, nothing is printed.
                m_det->checkBrowseMode();
                m_cab->checkBrowseMode();
            }))
            return;
        CreaColumnasProveedores();
        purchasing::ImprimeAsunto(this, 26, asunto());
    });
    purchasing::MenuImpresion(*this, 26, asunto);
    connect(CerrarBtn, &QToolButton::clicked, this, [this] { widgets::CloseWindow(this); });
}

// Also runs each time m_cab moves to another row, so the buttons follow the current offer. The
// lines are asked about only if there is an offer, and if a read fails the flags not yet set stay
// false.
void TFrmOfertasCapPart::muestra()
{
    const bool obra = m_cab && m_cab->active();
    bool ofertas = false, lineas = false;
    if (obra)
        RunDataAction([&] {
            ofertas = !m_cab->isEmpty();
            lineas = ofertas && !m_det->isEmpty();
        });
    PartidasBtn->setEnabled(ofertas);
    AnadeProvBtn->setEnabled(ofertas);
    QuitaProvBtn->setEnabled(ofertas);
    TextoBtn->setEnabled(lineas);
    ImprimirBtn->setEnabled(obra);
    OfertasGrd->setEnabled(obra);
    LineasGrd->setEnabled(obra);
}

// The order follows who points at whom: widgets let go first, the lines go before the header that
// is their master, and the connection goes last because the tables were opened on it.
void TFrmOfertasCapPart::cierraTablas()
{
    OfertasGrd->SetDataSource(nullptr);
    LineasGrd->SetDataSource(nullptr);
    TextoMemo->SetDataSource(nullptr);
    SetDataSource(nullptr);
    m_det.reset();
    m_detAux.reset();
    m_cab.reset();
    m_cabAux.reset();
    m_presup.reset();
    m_conn.reset();
}

// Closes the old works before it tries the new one, so after a failure there is nothing to go back
// to, and CambiaObra empties the window. The new connection stays in a local variable until the
// three files are known to exist; a missing one throws the Refusal with m_conn still null.
void TFrmOfertasCapPart::abreTablas(const QString &carpeta)
{
    cierraTablas();
    auto conn = std::make_unique<data::Connection>(carpeta);
    for (const char *t : {"CABOFERTA.dbf", "DETOFERTA.dbf", "CODPRE.DBF"})
        if (!conn->tableExists(QLatin1String(t)))
            throw core::Refusal(QStringLiteral("Falta la tabla ") + QLatin1String(t) +
                                QStringLiteral(" en la carpeta de la obra. Reconstruya la obra antes de trabajar con sus ofertas."));
    m_conn = std::move(conn);
    data::Connection &con = *m_conn;
    const QString ordenCab = QStringLiteral("NUMPRE;CODOFERTA;DATAOFERTA");
    m_cab = std::make_unique<data::Table>(con, QStringLiteral("CABOFERTA.dbf"), QStringLiteral("CabOferta"));
    m_cab->setIndexFieldNames(ordenCab);
    // The name comes from m_prov, which belongs to the general connection and not to the works'
    // folder, and which the constructor keeps on CODI for this search.
    m_cab->addLookupField(QStringLiteral("NOMPROVEEDOR"), data::FieldType::String, 60, QStringLiteral("CODPROV"), *m_prov,
                          QStringLiteral("CODI"), QStringLiteral("NOM"));
    m_cabAux = std::make_unique<data::Table>(con, QStringLiteral("CABOFERTA.dbf"), QStringLiteral("CabOfertaAux"));
    m_cabAux->setIndexFieldNames(ordenCab);
    // The offer takes the budget chosen in the combo, so it falls inside the range on show. The
    // next code is worked out with m_cabAux, because searching with m_cab would disturb the row
    // being inserted.
    m_cab->onNewRecord += [this](data::Dataset &ds) {
        const QString numpre = Presupuesto();
        ds.fieldByName(QStringLiteral("NUMPRE")).setAsString(numpre);
        ds.fieldByName(QStringLiteral("DATAOFERTA")).setAsDateTime(QDate::currentDate());
        ds.fieldByName(QStringLiteral("CODOFERTA")).setAsString(purchasing::SiguienteCodigoOferta(*m_cabAux, numpre));
    };
    m_cab->beforePost += [this](data::Dataset &ds) {
        // The contractor is one of the suppliers: a mistyped code is said, not stored.
        const QString prov = ds.fieldByName(QStringLiteral("CODPROV")).asString().trimmed();
        // An empty code passes, so an offer can be stored before a contractor is known.
        if (!prov.isEmpty() && !m_prov->findKey({prov})) {
            data::prompt().error(QStringLiteral("El proveedor ") + prov + QStringLiteral(" no existe"), data::caption::ErrorDatos);
            data::Abort();
        }
        // Comes after the check on the contractor, so a refused row never gets this far.
        purchasing::GuardaOfertaNueva(ds, *m_cabAux);
    };
    m_cab->afterScroll += [this](data::Dataset &) { muestra(); };
    // Done before the delete, while the header can still say which offer its lines belong to.
    m_cab->beforeDelete += [this](data::Dataset &ds) { purchasing::BorraOferta(ds, *m_cabAux, *m_detAux); };
    m_cab->afterDelete += [this](data::Dataset &) {
        // BorraOferta is given m_detAux, not m_det, so its changes to the lines reach the grid
        // only when they are read again.
        m_det->refresh();
        muestra();
    };

    m_det = std::make_unique<data::Table>(con, purchasing::kLineasOferta, QStringLiteral("DetOferta"));
    m_det->setIndexFieldNames(kOrdenLineas);
    // Keeps the lines to those of the current header. These are the first two fields of
    // kOrdenLineas, and the link needs them there.
    m_det->setMasterSource(m_cab.get(), QStringLiteral("NUMPRE;CODOFERTA"));
    m_det->onNewRecord += [](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("DATAPET")).setAsDateTime(QDate::currentDate());
    };
    m_detAux = std::make_unique<data::Table>(con, purchasing::kLineasOferta, QStringLiteral("DetOfertaAux"));
    m_detAux->setIndexFieldNames(kOrdenLineas);
    m_presup = std::make_unique<data::Table>(con, QStringLiteral("CODPRE.DBF"), QStringLiteral("Presup"));
    m_presup->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    // Lets through only rows of level 0 whose state is not 'A', so the loop in CambiaObra and the
    // search in BuscaPresupuesto see the same budgets.
    m_presup->setFilter(QStringLiteral("NIVEL = 0 AND ESTAT <> 'A'"));
    m_presup->setFiltered(true);
    // Opened only when all five exist, because the handlers of m_cab use m_det and both second
    // cursors.
    for (data::Table *t : {m_cab.get(), m_cabAux.get(), m_det.get(), m_detAux.get(), m_presup.get()})
        t->open();
    // The range of an empty budget number, held until CambiaPresupuesto sets the real one.
    m_cab->setRange({QString()});
    OfertasGrd->SetDataSource(m_cab.get());
    LineasGrd->SetDataSource(m_det.get());
    TextoMemo->SetDataSource(m_det.get());
    SetDataSource(m_cab.get());
    AddEditDataset(m_cab.get());
    AddEditDataset(m_det.get());
    // Needs m_det open, since the supplier columns are found by looking at its fields.
    CreaColumnasProveedores();
}

// There are three ways to fail. A cancelled search changes nothing; a refused row or an unknown
// code puts the old code back in the box and keeps its tables; a works whose tables cannot be
// opened leaves the window with no works at all.
bool TFrmOfertasCapPart::CambiaObra()
{
    const QString codigo = works::CodigoObraDeCaja(ObraBox->currentText());
    // An empty box opens the search. The second test stops a cancelled search from calling this
    // method for ever; with a code in the box the repeated call takes the normal path.
    if (codigo.isEmpty()) {
        works::BuscaCodigoObra(this, *ObraBox, m_dm);
        if (works::CodigoObraDeCaja(ObraBox->currentText()).isEmpty())
            return false;
        return CambiaObra();
    }
    // What is being typed into the works shown is saved before its tables close; a row its
    // rules refuse keeps the works.
    if (m_cab && !RunDataAction([this] {
            m_det->checkBrowseMode();
            m_cab->checkBrowseMode();
        })) {
        ObraBox->setCurrentText(CodigoObra);
        return false;
    }
    QString nombre, carpeta;
    // Fills carpeta and nombre together. An empty folder is how an unknown code shows.
    RunDataAction([&] { carpeta = works::CarpetaDeCodigoObra(m_dm, codigo, &nombre); });
    if (carpeta.isEmpty()) {
        // Nothing changes: the works shown stays, and so do its tables.
        data::prompt().error(QStringLiteral("La obra ") + codigo + QStringLiteral(" no existe"), data::caption::ErrorDatos);
        ObraBox->setCurrentText(CodigoObra);
        return false;
    }
    // abreTablas has already closed the previous works, so the code, folder, name and budgets are
    // cleared too and no longer describe something that is not open. Clearing the combo also runs
    // CambiaPresupuesto, which empties the number label.
    if (!RunDataAction([&] { abreTablas(carpeta); })) {
        CodigoObra.clear();
        CarpetaObra.clear();
        NombreObraLbl->clear();
        PresupCombo->clear();
        PresupCombo->setEnabled(false);
        BuscaPresupBtn->setEnabled(false);
        muestra();
        return false;
    }
    CodigoObra = codigo;
    CarpetaObra = carpeta;
    // Puts the cleaned code in the box. A text set from code raises no editingFinished, so this
    // does not call the method again.
    ObraBox->setCurrentText(codigo);
    NombreObraLbl->setText(nombre);

    // The budgets of the works that are not annulled, by number; the works as a whole when the
    // company charges costs to it.
    QList<QPair<QString, QString>> presupuestos;
    RunDataAction([&] {
        for (m_presup->first(); !m_presup->eof(); m_presup->next())
            presupuestos.append({m_presup->fieldByName(QStringLiteral("NUMPRE")).asString().trimmed(),
                                 m_presup->fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed()});
    });
    const bool hay = !presupuestos.isEmpty();
    // findField comes before fieldByName so that a configuration table without ACCBASE simply
    // counts as not set.
    data::Dataset *conf = m_dm.Configuracion;
    if (conf && conf->active() && !conf->isEmpty() && conf->findField(QStringLiteral("ACCBASE"))
        && conf->fieldByName(QStringLiteral("ACCBASE")).asBoolean())
        presupuestos.append({QStringLiteral("0000"), nombre});
    // Appended last, "0000" moves to the front: "0001", "0003", "0000" becomes "0000", "0001",
    // "0003". Numbers are compared as text, which follows their value as long as they have the
    // same length, and equal ones keep the order of the table.
    std::stable_sort(presupuestos.begin(), presupuestos.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    {
        // Clearing, filling and selecting would each run CambiaPresupuesto on a half-filled list.
        // The block ends with this scope, and the call below does the work once.
        QSignalBlocker block(PresupCombo);
        PresupCombo->clear();
        for (const auto &[num, denom] : presupuestos)
            PresupCombo->addItem(denom, num);
        PresupCombo->setEnabled(hay);
        BuscaPresupBtn->setEnabled(hay);
        PresupCombo->setCurrentIndex(hay ? 0 : -1);
    }
    CambiaPresupuesto();
    return true;
}

// Moves the window to the budget in the combo. The number label is set even with no tables open,
// so it is emptied when the list is.
void TFrmOfertasCapPart::CambiaPresupuesto()
{
    NumPresupLbl->setText(Presupuesto());
    if (!m_cab)
        return;
    RunDataAction([this] {
        // Rows in edit are stored while the old range still holds them; if one is refused, the
        // range does not move.
        m_det->checkBrowseMode();
        m_cab->checkBrowseMode();
        // One value for an index of three fields: the range takes every offer whose NUMPRE
        // matches, whatever its code and date.
        m_cab->setRange({Presupuesto()});
        m_cab->first();
    });
    muestra();
}

// Does not touch the tables' range itself: it only selects the entry in the combo, whose signal
// runs CambiaPresupuesto. Choosing the budget already shown therefore does nothing.
void TFrmOfertasCapPart::BuscaPresupuesto()
{
    if (!m_presup || !PresupCombo->isEnabled())
        return;
    const QVariant v = BuscaCodigo(this, QStringLiteral("Selección del Presupuesto"), *m_presup,
                                   GridColumns({{"DENOMPRE", 40, "DENOMINACION"}, {"NUMPRE", 4, "N.PRY"}}), QStringLiteral("NUMPRE"),
                                   m_presup->indexFieldNames());
    if (!v.isValid())
        return;
    // Trimmed because the numbers were trimmed when they went into the combo. A number that is not
    // there gives -1, and the selection stays.
    const int i = PresupCombo->findData(v.toString().trimmed());
    if (i >= 0)
        PresupCombo->setCurrentIndex(i);
}

// The suppliers are read from the fields of the lines file, not from a list kept here. The columns
// belong to the file, so they are common to all the offers of the works, not only the current one.
QStringList TFrmOfertasCapPart::ProveedoresOferta() const
{
    return m_det ? purchasing::ProveedoresConColumna(*m_det) : QStringList();
}

// The column's name, and below it up to 25 characters of the supplier's name. For a supplier no
// longer found the column's name stands alone.
QString TFrmOfertasCapPart::tituloColumna(const QString &codprov)
{
    QString nombre;
    RunDataAction([&] { nombre = m_prov->lookup(QStringLiteral("CODI"), {codprov}, QStringLiteral("NOM")).toString().trimmed(); });
    const QString columna = purchasing::ColumnaPrecioProveedor(codprov);
    return nombre.isEmpty() ? columna : columna + QLatin1Char('\n') + nombre.left(25);
}

// Every supplier column of the lines file gets its place in the lines grid, after the
// budget's own columns; the prices are typed there.
void TFrmOfertasCapPart::CreaColumnasProveedores()
{
    // These three are shown even with no works open, when m_det is null and there are no suppliers
    // to add.
    QList<GridColumn> cols = {Column("DENOMPRE", 40, "TEXTO"), ReadOnlyColumn("CANTPRE", 12, "CANT.PRES."),
                              ReadOnlyColumn("PRECIO", 12, "PRECIO")};
    if (m_det) {
        // findField allows for a file without these fields. The supplier columns below need no
        // such test, since their names come from the file itself.
        for (const char *f : {"CANTPRE", "PRECIO"})
            if (data::Field *campo = m_det->findField(QLatin1String(f)))
                campo->setDisplayFormat(kImporte);
        for (const QString &codprov : ProveedoresOferta()) {
            const QString columna = purchasing::ColumnaPrecioProveedor(codprov);
            m_det->fieldByName(columna).setDisplayFormat(kImporte);
            GridColumn c(columna, 30);
            c.title = tituloColumna(codprov);
            cols << c;
        }
    }
    // Set both as the design and as the present columns, so the grid keeps no column of a supplier
    // that is gone.
    LineasGrd->SetDesignColumns(cols);
    LineasGrd->SetColumns(cols);
}

// The lines file is rewritten with its columns changed: the grid and the text let go of the
// lines' fields meanwhile, and show the columns the file has afterwards, whether or not the
// change was made.
void TFrmOfertasCapPart::reestructura(const std::function<void()> &cambio)
{
    // A row that cannot be stored ends the method here, before anything is detached or changed.
    // cambio runs before this method returns, which is why callers can capture their local
    // variables by reference.
    if (!RunDataAction([this] {
            m_det->checkBrowseMode();
            m_cab->checkBrowseMode();
        }))
        return;
    HourglassGuard wait;
    LineasGrd->SetDataSource(nullptr);
    TextoMemo->SetDataSource(nullptr);
    RunDataAction(cambio);
    LineasGrd->SetDataSource(m_det.get());
    TextoMemo->SetDataSource(m_det.get());
    CreaColumnasProveedores();
    muestra();
}

// The two cursors this window has on the lines file, handed over when its columns change. Another
// cursor opened on that file would have to be added here.
std::vector<data::Table *> TFrmOfertasCapPart::cursoresLineas() const
{
    return {m_det.get(), m_detAux.get()};
}

// Builds a condition on CODI from the suppliers with a column. For 00012 and 00034, true asks for
// CODI equal to one OR the other, and false for CODI different from one AND from the other. With
// no suppliers the text is empty and restricts nothing.
QString TFrmOfertasCapPart::filtroProveedores(bool conColumna) const
{
    std::string f;
    for (const QString &c : ProveedoresOferta()) {
        if (!f.empty())
            f += conColumna ? " OR " : " AND ";
        f += xbase::filterCompare("CODI", conColumna ? "=" : "<>", c.toStdString());
    }
    return QString::fromStdString(f);
}

// Adds a price column for the supplier to the lines file, and so to all the offers of the works.
// With an empty code the search offers only suppliers that have no column yet.
void TFrmOfertasCapPart::AnadeProveedor(const QString &codigo)
{
    if (!m_det)
        return;
    QString c = codigo.trimmed();
    if (c.isEmpty()) {
        const QVariant v = BuscaCodigo(this, QStringLiteral("Selección de Proveedores para la oferta..."), *m_prov,
                                       GridColumns({{"CODI", 5, "COD"}, {"NOM", 45, "NOMBRE"}}), QStringLiteral("CODI"),
                                       QStringLiteral("NOM"), filtroProveedores(false));
        if (!v.isValid())
            return;
        c = v.toString().trimmed();
    }
    // A code passed by the caller has not been through the search, so both its existence and a
    // possible repeat are checked here.
    bool existe = false;
    RunDataAction([&] { existe = m_prov->findKey({c}); });
    if (!existe) {
        data::prompt().error(QStringLiteral("El proveedor ") + c + QStringLiteral(" no existe"), data::caption::ErrorDatos);
        return;
    }
    if (ProveedoresOferta().contains(c)) {
        data::prompt().error(QStringLiteral("El proveedor ") + c + QStringLiteral(" ya forma parte de las ofertas de la obra"),
                             data::caption::ErrorDatos);
        return;
    }
    reestructura([&] { purchasing::AnadeColumnaProveedor(*m_conn, c, cursoresLineas()); });
}

// One of the suppliers the offers already have, chosen in "titulo"; invalid on a cancel or, told,
// when the offers have none.
QVariant TFrmOfertasCapPart::proveedorOfertado(const QString &titulo, const QList<GridColumn> &columnas)
{
    // Tested first because filtroProveedores(true) gives an empty filter when there are no
    // suppliers, and the search would then offer the whole register.
    if (ProveedoresOferta().isEmpty()) {
        data::prompt().error(kSinProveedores, data::caption::ErrorDatos);
        return {};
    }
    return BuscaCodigo(this, titulo, *m_prov, columnas, QStringLiteral("CODI"), QStringLiteral("NOM"), filtroProveedores(true));
}

// Takes the supplier's column out of the lines file, so it disappears from every offer of the
// works and not only from the current one.
void TFrmOfertasCapPart::QuitaProveedor(const QString &codigo)
{
    if (!m_det)
        return;
    QString c = codigo.trimmed();
    if (c.isEmpty()) {
        const QVariant v = proveedorOfertado(QStringLiteral("Selección de Proveedores para la oferta..."),
                                             GridColumns({{"CODI", 5, "COD"}, {"NOM", 45, "NOMBRE"}}));
        if (!v.isValid())
            return;
        c = v.toString().trimmed();
    }
    reestructura([&] { purchasing::QuitaColumnaProveedor(*m_conn, c, cursoresLineas()); });
}

// Offers as contractor only the suppliers that have a price column. The code is written into the
// row without posting it, so beforePost still checks it when the row is stored.
void TFrmOfertasCapPart::EligeContratista()
{
    if (!m_cab)
        return;
    const QVariant v = proveedorOfertado(QStringLiteral("Búsqueda  de Proveedor"),
                                         GridColumns({{"NOM", 50, "NOMBRE"}, {"CODI", 5, "CODIGO"}}));
    if (!v.isValid())
        return;
    RunDataAction([&] {
        // A row already in edit takes the code directly. Otherwise the current offer is put in
        // edit, and with no offers there is nothing to write to.
        if (!m_cab->editing()) {
            if (m_cab->isEmpty())
                return;
            m_cab->edit();
        }
        m_cab->fieldByName(QStringLiteral("CODPROV")).setAsString(v.toString().trimmed());
    });
}

// Adds budget rows chosen by the user to the current offer, in three steps: store what is pending,
// let the hook ask, then copy the rows held in Selected.
void TFrmOfertasCapPart::SeleccionaPartidas()
{
    if (!m_cab)
        return;
    if (!RunDataAction([this] {
            m_det->checkBrowseMode();
            m_cab->checkBrowseMode();
        }))
        return;
    if (m_cab->isEmpty())
        return;
    const auto &elige = purchasing::SeleccionaFilasPresupuesto;
    if (!elige) {
        data::prompt().error(QStringLiteral("La selección de partidas del presupuesto no está disponible en este programa"));
        return;
    }
    // Both codes are copied before the chooser opens, so the rows go to the offer that was current
    // at that moment.
    const QString numpre = m_cab->fieldByName(QStringLiteral("NUMPRE")).asString().trimmed();
    const QString codoferta = m_cab->fieldByName(QStringLiteral("CODOFERTA")).asString().trimmed();
    if (!elige(this, m_dm, CodigoObra, numpre))
        return;
    HourglassGuard wait;
    RunDataAction([&] {
        // Keeps the controls on m_det quiet until the lambda ends, through the copy and the
        // refresh.
        data::ControlsGuard quiet(*m_det);
        // The rows are added through m_detAux, so the visible cursor does not move with each one;
        // the refresh after it brings them into the grid.
        purchasing::AnadeFilasPresupuesto(*m_detAux, *m_presup, *m_dm.Selected, numpre, codoferta);
        m_det->refresh();
    });
    muestra();
}

void TFrmOfertasCapPart::keyPressEvent(QKeyEvent *e)
{
    // F3 opens the works search only from the works box; anywhere else the key goes on to the base
    // class.
    if (e->key() == Qt::Key_F3 && (ObraBox->hasFocus() || ObraBox->lineEdit()->hasFocus())) {
        works::BuscaCodigoObra(this, *ObraBox, m_dm);
        CambiaObra();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

namespace purchasing {

TFrmOfertasCapPart *MuestraOfertasCapPart(QMdiArea *area, TDMGeneral &dm)
{
    return ShowMdiChild(area, FrmOfertasCapPart, dm);
}

} // namespace purchasing
