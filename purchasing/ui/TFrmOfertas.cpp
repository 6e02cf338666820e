/*
 * Edits one works' material list and its suppliers' offers through a single table, m_ofertas,
 * whose range decides which rows are seen. The range is a pair, works code and supplier code: with
 * an empty supplier it holds the works' own list, with a filled one that supplier's offer.
 * CambiaObra checks the works and sets m_obra, paginas rebuilds the tabs, and CambiaPagina turns
 * the current tab into ProveedorActual and moves the range, after which muestra enables the
 * controls. Changes over many rows go to purchasing::OfertasObra, which is given the connection
 * and not this cursor, so pending typing is stored before and the rows are read again after.
 */
#include "purchasing/ui/TFrmOfertas.h"

#include "widgets/WindowAccess.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/OfertasObra.h"
#include "purchasing/ui/ImpresionCompras.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ToolButton.h"
#include "widgets/HourglassGuard.h"
#include "works/ui/EligeObra.h"
#include "works/ui/WorksNavigation.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// A QPointer reads as null once its window is destroyed, and closing destroys this one because the
// constructor sets WA_DeleteOnClose.
QPointer<TFrmOfertas> FrmOfertas;

namespace {

// Two fixed decimals. The constructor puts it on CANT as well as on the prices, so quantities show
// decimals too.
const QString kImporte = QStringLiteral("###,###,##0.00");

} // namespace

// The handlers are bound before any widget exists. That works because onNewRecord, which reads
// GrupoEdt, cannot run yet: beforeInsert aborts while m_obra is empty. construye has to come
// before muestra, which touches the buttons it creates. The data module is kept by reference and
// must outlive the window.
TFrmOfertas::TFrmOfertas(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmOfertas"));
    setWindowTitle(QStringLiteral("Ofertas Por Obra"));
    setAttribute(Qt::WA_DeleteOnClose);
    data::Connection &con = *dm.BravonettaGeneral;
    using data::FieldType;
    // The window opens its own tables for materials, suppliers and prices because findKey moves a
    // cursor: the searches in beforePost and AnadeProveedor then move only these.
    m_mat = std::make_unique<data::Table>(con, QStringLiteral("Materiales.dbf"), QStringLiteral("OfMateriales"));
    m_mat->setIndexName(QStringLiteral("CODI"));
    m_mat->open();
    m_prov = std::make_unique<data::Table>(con, QStringLiteral("PROVEEDOR.DBF"), QStringLiteral("OfProveedores"));
    m_prov->setIndexName(QStringLiteral("CODI"));
    m_prov->open();
    m_precios = std::make_unique<data::Table>(con, QStringLiteral("PRECPROV.dbf"), QStringLiteral("OfPrecios"));
    // Supplier first, then material: the order in which onCalcFields passes the two codes to
    // PrecioDeProveedor.
    m_precios->setIndexFieldNames(QStringLiteral("CODIPRO;CODMAT"));
    m_precios->open();
    m_ofertas = std::make_unique<data::Table>(con, QStringLiteral("OFERTAS.dbf"), QStringLiteral("Ofertas"));
    // The two fields of this index give the meaning and order of the values passed to setRange
    // below: works first, supplier second.
    m_ofertas->setIndexFieldNames(QStringLiteral("NOBRA;CODPROV"));
    // Adds one field read from the material's card, found by matching the line's CODMAT with CODI.
    // Text fields get a width of 60; numbers pass 0.
    auto busca = [this](const char *nombre, FieldType tipo, const char *campo, const char *label) {
        m_ofertas->addLookupField(QLatin1String(nombre), tipo, tipo == FieldType::String ? 60 : 0, QStringLiteral("CODMAT"), *m_mat,
                                  QStringLiteral("CODI"), QLatin1String(campo));
        Q_UNUSED(label);
    };
    busca("DESCMAT", FieldType::String, "DESCRIPCIO", "DESCRIPCION");
    busca("PCOSTEMAT", FieldType::Float, "PCOSTE", "P.C.FICHA");
    busca("PVPMAT", FieldType::Float, "PVP1", "PVP FICHA.");
    busca("REFFAB", FieldType::String, "CODI2", "REF.FABRICANTE");
    m_ofertas->addLookupField(QStringLiteral("NOMPROV"), FieldType::String, 80, QStringLiteral("CODPROV"), *m_prov,
                              QStringLiteral("CODI"), QStringLiteral("NOM"));
    m_ofertas->addCalcField(QStringLiteral("PCOSTPROV"), FieldType::Float);
    m_ofertas->addCalcField(QStringLiteral("PVPPROV"), FieldType::Float);
    m_ofertas->addCalcField(QStringLiteral("REFPROV"), FieldType::String, 25);
    // Fills the three supplier price fields of a row. When the supplier has no price for the
    // material, or the search throws, the handler ends without setting the fields it had not
    // reached, and the error does not travel on to whoever is reading the rows.
    m_ofertas->onCalcFields += [this](data::Dataset &ds) {
        try {
            const auto p = purchasing::PrecioDeProveedor(*m_precios, ds.fieldByName(QStringLiteral("CODPROV")).asString(),
                                                         ds.fieldByName(QStringLiteral("CODMAT")).asString());
            if (!p.encontrado)
                return;
            ds.fieldByName(QStringLiteral("REFPROV")).setAsString(p.referencia);
            ds.fieldByName(QStringLiteral("PCOSTPROV")).setAsFloat(p.coste);
            ds.fieldByName(QStringLiteral("PVPPROV")).setAsFloat(p.neto);
        } catch (const std::exception &) {
        }
    };
    // A row without a works would have no NOBRA to belong to, so the insert is stopped before the
    // row exists.
    m_ofertas->beforeInsert += [this](data::Dataset &) {
        if (m_obra.isEmpty())
            data::Abort();
    };
    // The new row takes the same works and supplier as the range on show, so it stays visible
    // after it is stored. On the first page ProveedorActual is empty, which makes it a row of the
    // works' own list. SELECTED starts false because QuitaProveedor reads it as the mark of an
    // accepted supplier.
    m_ofertas->onNewRecord += [this](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("NOBRA")).setAsString(m_obra);
        ds.fieldByName(QStringLiteral("CODPROV")).setAsString(ProveedorActual);
        ds.fieldByName(QStringLiteral("GRUPO")).setAsString(GrupoEdt->text());
        ds.fieldByName(QStringLiteral("SELECTED")).setAsBoolean(false);
    };
    // A material of the list is one of the catalogue, once.
    m_ofertas->beforePost += [this](data::Dataset &ds) {
        const QString codmat = ds.fieldByName(QStringLiteral("CODMAT")).asString();
        if (codmat.isEmpty()) {
            data::prompt().error(QStringLiteral("Falta el código del material"), data::caption::ErrorDatos);
            data::Abort();
        }
        // findKey searches by the table's current index, so m_mat has to stay on CODI, where the
        // constructor put it.
        if (!m_mat->findKey({codmat})) {
            data::prompt().error(QStringLiteral("El Material ") + codmat + QStringLiteral(" NO existe."), data::caption::Error);
            data::Abort();
        }
    };
    // Removing a material from the list removes it from every supplier's offer of this works.
    m_ofertas->beforeDelete += [this](data::Dataset &ds) {
        // On a supplier's page only the row itself goes. The removal spreads to the suppliers only
        // from the works' own list, and it happens before the delete, while CODMAT can still be
        // read from the row.
        if (!ProveedorActual.isEmpty())
            return;
        purchasing::OfertasObra(*m_dm.BravonettaGeneral).BorraMaterialDeProveedores(m_obra, ds.fieldByName(QStringLiteral("CODMAT")).asString());
    };
    // Opened after the lookup and calculated fields are declared and the handlers are bound, so
    // the first rows read already have them.
    m_ofertas->open();
    for (const char *f : {"CANT", "PCOST", "PVP", "PCOSTEMAT", "PVPMAT", "PCOSTPROV", "PVPPROV"})
        m_ofertas->fieldByName(QLatin1String(f)).setDisplayFormat(kImporte);
    // Until a works is chosen the grid shows no row.
    m_ofertas->setRange({QString(), QStringLiteral("~")});
    construye();
    SetDataSource(m_ofertas.get());
    AddEditDataset(m_ofertas.get());
    muestra();
}

// The tables are members and are destroyed right after this body, while the grid is a child widget
// that Qt deletes later still. Without the detaching the grid would be left pointing at a
// destroyed table.
TFrmOfertas::~TFrmOfertas()
{
    OfertasGrd->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

// Empty while no registered works is chosen; what is typed in ObraBox counts only once CambiaObra
// has accepted it.
QString TFrmOfertas::Obra() const
{
    return m_obra;
}

// Builds the widgets first and connects the signals last, so filling the works box, clearing its
// text and adding the first tab do not set off CambiaObra or CambiaPagina.
void TFrmOfertas::construye()
{
    auto *obraRow = new QHBoxLayout;
    ObraBox = new QComboBox(this);
    ObraBox->setEditable(true);
    works::LlenaCodigosObra(*ObraBox, m_dm);
    // Filling an empty combo box selects its first entry; clearing the text makes the window start
    // with no works.
    ObraBox->setCurrentText(QString());
    BuscaObraBtn = works::BotonBuscaObras(this);
    NombreObraLbl = new QLabel(this);
    QFont negrita = NombreObraLbl->font();
    negrita.setBold(true);
    NombreObraLbl->setFont(negrita);
    FichaObraBtn = widgets::ToolButton(this, "document-open", QStyle::SP_DirOpenIcon, QStringLiteral("Ficha de la Obra"));
    obraRow->addWidget(Etiqueta(QStringLiteral("&Obra : "), ObraBox, this));
    obraRow->addWidget(ObraBox);
    obraRow->addWidget(BuscaObraBtn);
    obraRow->addWidget(NombreObraLbl, 1);
    obraRow->addWidget(FichaObraBtn);

    Paginas = new QTabBar(this);
    // This tab stays at index 0 for the life of the window. CambiaPagina takes index 0 as "no
    // supplier", and the loops that remove tabs stop when only this one is left.
    Paginas->addTab(QStringLiteral("Materiales Seleccionados"));
    Paginas->setExpanding(false);

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(22, 22));
    AnadeProvBtn = widgets::ToolButton(this, "list-add", QStyle::SP_FileDialogNewFolder, QStringLiteral("Añadir un proveedor a la oferta seleccionada..."));
    QuitaProvBtn = widgets::ToolButton(this, "list-remove", QStyle::SP_TrashIcon, QStringLiteral("Eliminar el proveedor de la oferta seleccionada..."));
    SeleccionaBtn = widgets::ToolButton(this, "dialog-ok-apply", QStyle::SP_DialogApplyButton, QStringLiteral("Marcar el proveedor como seleccionado"));
    BorraTodoBtn = widgets::ToolButton(this, "edit-delete", QStyle::SP_DialogDiscardButton, QStringLiteral("Eliminar toda la oferta"));
    GrupoEdt = new QLineEdit(this);
    // The text goes into GRUPO of new rows through onNewRecord, and to Sincroniza when a
    // supplier's page is opened.
    GrupoEdt->setMaxLength(15);
    GrupoEdt->setMaximumWidth(200);
    for (QToolButton *b : {AnadeProvBtn, QuitaProvBtn, SeleccionaBtn, BorraTodoBtn})
        bar->addWidget(b);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("Denominación Oferta "), bar));
    bar->addWidget(GrupoEdt);

    OfertasGrd = new DBGrid(this);
    QList<GridColumn> cols = GridColumns({{"CODMAT", 19, "COD.MATERIAL"},
                                          {"DESCMAT", 40, "DESCRIPCION"},
                                          {"CANT", 10, "CANT"},
                                          {"PCOST", 12, "P.OFERTA"},
                                          {"PVP", 12, "P.V.P."},
                                          {"PCOSTEMAT", 12, "P.C.FICHA"},
                                          {"PCOSTPROV", 12, "P.C.PROV."},
                                          {"PVPMAT", 12, "PVP FICHA."},
                                          {"PVPPROV", 12, "PVP PROV."},
                                          {"REFFAB", 20, "REF.FABRICANTE"},
                                          {"REFPROV", 20, "REF.PROVEEDOR"}});
    // Four columns can be typed; the others come from the material's card or the supplier's price
    // list and would have nowhere to be stored. CambiaPagina later locks CODMAT as well on a
    // supplier's page.
    for (GridColumn &c : cols)
        c.readOnly = c.fieldName != QLatin1String("CODMAT") && c.fieldName != QLatin1String("CANT")
            && c.fieldName != QLatin1String("PCOST") && c.fieldName != QLatin1String("PVP");
    OfertasGrd->SetDesignColumns(cols);
    // The section names are given before LoadFromIniFile asks for the saved layout, and the design
    // columns are already in place by then.
    OfertasGrd->SetIniAttributes(QStringLiteral("Ofertas"), QStringLiteral("OfertasGrid"));
    OfertasGrd->SetDataSource(m_ofertas.get());
    OfertasGrd->LoadFromIniFile();
    // The pale background marks cells that are not for typing. ProveedorActual is read each time a
    // cell is coloured, so a change of page needs no new function here.
    OfertasGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated() || (f.fieldName() == QLatin1String("CODMAT") && !ProveedorActual.isEmpty()))
            s.background = QColor(255, 255, 225);
    };
    OfertasGrd->SetEditorButton(QStringLiteral("CODMAT"), [this] { BuscaMaterialLinea(); });

    auto *abajo = new QHBoxLayout;
    ImprimirBtn = widgets::ToolButton(this, "document-print", QStyle::SP_DialogSaveButton, QStringLiteral("&Imprimir"));
    PreciosBtn = widgets::ToolButton(this, "system-users", QStyle::SP_DirHomeIcon,
                                     QStringLiteral("Acceso a los precios de proveedores del material seleccionado"));
    CerrarBtn = widgets::ToolButton(this, "window-close", QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar la ventana Activa"));
    abajo->addWidget(ImprimirBtn);
    abajo->addWidget(PreciosBtn);
    abajo->addStretch();
    abajo->addWidget(CerrarBtn);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(obraRow);
    lay->addWidget(Paginas);
    lay->addWidget(bar);
    lay->addWidget(OfertasGrd, 1);
    lay->addLayout(abajo);
    auto *estado = new QStatusBar(this);
    estado->setSizeGripEnabled(false);
    lay->addWidget(estado);

    // A text set from code does not raise editingFinished, so the search has to be followed by
    // CambiaObra explicitly.
    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] {
        works::BuscaCodigoObra(this, *ObraBox, m_dm);
        CambiaObra();
    });
    // editingFinished comes with Enter and also when the box loses the focus. The comparison keeps
    // a mere pass through the box from rebuilding the pages and jumping back to the first.
    connect(ObraBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (ObraBox->currentText().trimmed() != m_obra)
            CambiaObra();
    });
    connect(ObraBox, &QComboBox::activated, this, [this] { CambiaObra(); });
    connect(FichaObraBtn, &QToolButton::clicked, this, [this] {
        const QString carpeta = works::CarpetaDeCodigoObra(m_dm, m_obra);
        if (!carpeta.isEmpty())
            works::AbreObraEnCarpeta(carpeta);
    });
    // Runs on a click and also on setCurrentIndex from code. The methods that rebuild tabs block
    // the signal and call CambiaPagina once themselves.
    connect(Paginas, &QTabBar::currentChanged, this, [this] { CambiaPagina(); });
    connect(AnadeProvBtn, &QToolButton::clicked, this, [this] { AnadeProveedor(); });
    connect(QuitaProvBtn, &QToolButton::clicked, this, [this] { QuitaProveedor(); });
    connect(SeleccionaBtn, &QToolButton::clicked, this, [this] { SeleccionaProveedor(); });
    // The methods behind these buttons ask for the permission again, since they are public and can
    // be called without the button.
    widgets::GuardButton(QuitaProvBtn, data::Operacion::Borrar);
    widgets::GuardButton(SeleccionaBtn, data::Operacion::Modificar);
    connect(BorraTodoBtn, &QToolButton::clicked, this, [this] {
        if (ExigePermiso(data::Operacion::Borrar))
            BorraOferta();
    });
    widgets::GuardButton(BorraTodoBtn, data::Operacion::Borrar);
    // A supplier's page prints its offer; the first page compares the suppliers' offers.
    connect(ImprimirBtn, &QToolButton::clicked, this, [this] {
        // The report is given only the two codes and not the cursor, so whatever is being typed
        // has to be stored first to be printed.
        RunDataAction([this] { m_ofertas->checkBrowseMode(); });
        purchasing::ImprimeAsunto(this, 26, {{QStringLiteral("obra"), m_obra}, {QStringLiteral("proveedor"), ProveedorActual}});
    });
    // The menu gets a function and not the values, because m_obra and ProveedorActual are still
    // empty when construye runs.
    purchasing::MenuImpresion(*this, 26, [this] {
        return QVariantHash{{QStringLiteral("obra"), m_obra}, {QStringLiteral("proveedor"), ProveedorActual}};
    });
    connect(PreciosBtn, &QToolButton::clicked, this, [this] {
        if (m_ofertas->active() && !m_ofertas->isEmpty() && FrmMain)
            MuestraPreciosProveedor(FrmMain->MdiArea, m_dm, m_ofertas->fieldByName(QStringLiteral("CODMAT")).asString());
    });
    connect(CerrarBtn, &QToolButton::clicked, this, [this] { widgets::CloseWindow(this); });
}

// Buttons and tables as the works box and the page allow.
void TFrmOfertas::muestra()
{
    // The supplier is tested together with the works: without a works nothing here is enabled,
    // whatever page was shown before.
    const bool obra = !m_obra.isEmpty();
    for (QToolButton *b : {FichaObraBtn, AnadeProvBtn, BorraTodoBtn})
        b->setEnabled(obra);
    QuitaProvBtn->setEnabled(obra && !ProveedorActual.isEmpty());
    SeleccionaBtn->setEnabled(obra && !ProveedorActual.isEmpty());
    ImprimirBtn->setEnabled(obra);
    PreciosBtn->setEnabled(obra);
    OfertasGrd->setEnabled(obra);
}

// existe becomes true only if the register returns a value for the typed code, and everything else
// takes the branch that empties the window. On success m_obra is set before paginas, which reads
// it, as do the methods paginas leads to.
bool TFrmOfertas::CambiaObra()
{
    const QString codigo = ObraBox->currentText().trimmed();
    QString nombre;
    bool existe = false;
    if (!codigo.isEmpty() && codigo != QLatin1String("/"))
        RunDataAction([&] {
            const QVariant n = m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {codigo}, QStringLiteral("DENOM"));
            existe = n.isValid() && !n.isNull();
            nombre = n.toString().trimmed();
        });
    // An unknown code such as "0099" is told to the user; an empty box or a lone "/" resets the
    // window in the same way but silently. Both return false.
    if (!existe) {
        m_obra.clear();
        NombreObraLbl->clear();
        // No works, no rows: the grid shows nothing and takes nothing.
        RunDataAction([this] {
            m_ofertas->checkBrowseMode();
            // The same pair as in the constructor, read as NOBRA empty and CODPROV "~". Rows of a
            // chosen works have a NOBRA, so none of them can match.
            m_ofertas->setRange({QString(), QStringLiteral("~")});
        });
        // Signals are left on here: removing the current supplier's tab runs CambiaPagina, which
        // ends with ProveedorActual empty. m_obra has been cleared by then, so CambiaPagina
        // returns before it touches the table.
        while (Paginas->count() > 1)
            Paginas->removeTab(1);
        // The box's mask alone ("/") is an empty box: nothing was typed to be wrong.
        if (!QString(codigo).remove(QLatin1Char('/')).trimmed().isEmpty())
            data::prompt().error(QStringLiteral("La obra ") + codigo + QStringLiteral(" no existe"), data::caption::ErrorDatos);
        muestra();
        return false;
    }
    m_obra = codigo;
    NombreObraLbl->setText(nombre);
    paginas();
    return true;
}

// Rebuilds one tab for each supplier that has an offer for m_obra and ends on the first page. The
// tab bar is silenced meanwhile, because a change of current tab would run CambiaPagina, and with
// it Sincroniza, on a half-built set of tabs.
void TFrmOfertas::paginas()
{
    QVector<purchasing::ProveedorOferta> prov;
    RunDataAction([&] { prov = purchasing::OfertasObra(*m_dm.BravonettaGeneral).Proveedores(m_obra); });
    QSignalBlocker block(Paginas);
    while (Paginas->count() > 1)
        Paginas->removeTab(1);
    for (const purchasing::ProveedorOferta &p : prov) {
        QString nombre;
        RunDataAction([&] { nombre = m_prov->lookup(QStringLiteral("CODI"), {p.codigo}, QStringLiteral("NOM")).toString().trimmed(); });
        // The tab's text also stores the supplier's code, which CambiaPagina cuts back out of it,
        // so the code must come first. A supplier without a name gives a tab such as "00012 - ".
        const int i = Paginas->addTab(p.codigo + QStringLiteral(" - ") + nombre);
        if (p.seleccionado)
            Paginas->setTabIcon(i, IconoTema(QStringLiteral("emblem-default"), QStyle::SP_DialogApplyButton));
    }
    Paginas->setCurrentIndex(0);
    // Released by hand, before the end of the scope, so that the tab bar gives its signals again
    // while CambiaPagina runs.
    block.unblock();
    CambiaPagina();
}

// The one place in this class where ProveedorActual is set, so every change of page has to come
// through here to keep the tab, the range and the locked columns in step.
void TFrmOfertas::CambiaPagina()
{
    const int i = Paginas->currentIndex();
    // The code is the first five characters: "00012 - Name" gives "00012". Supplier codes are
    // therefore taken to be exactly five long. An index of 0, or -1 for no tab, gives an empty
    // supplier.
    ProveedorActual = i <= 0 ? QString() : Paginas->tabText(i).left(5);
    if (m_obra.isEmpty()) {
        muestra();
        return;
    }
    HourglassGuard wait;
    RunDataAction([this] {
        // The order matters. The row left in edit is stored first, Sincroniza then writes without
        // this cursor, refresh lets the cursor see the result, and only then does the range move.
        m_ofertas->checkBrowseMode();
        // A supplier has a row for every material of the list, also those added since.
        if (!ProveedorActual.isEmpty())
            purchasing::OfertasObra(*m_dm.BravonettaGeneral).Sincroniza(m_obra, ProveedorActual, GrupoEdt->text());
        m_ofertas->refresh();
        m_ofertas->setRange({m_obra, ProveedorActual});
        m_ofertas->first();
    });
    // Works on a copy of the grid's present columns, so their order and widths are kept and only
    // the lock on CODMAT changes. On a supplier's page the materials come from the works' list.
    QList<GridColumn> cols = OfertasGrd->Columns();
    for (GridColumn &c : cols)
        if (c.fieldName == QLatin1String("CODMAT"))
            c.readOnly = !ProveedorActual.isEmpty();
    OfertasGrd->SetColumns(cols);
    // Both branches are spelled out as std::function because a lambda and an empty function have
    // no common type. The empty one replaces the material search on a supplier's page.
    OfertasGrd->SetEditorButton(QStringLiteral("CODMAT"), ProveedorActual.isEmpty() ? std::function<void()>([this] { BuscaMaterialLinea(); })
                                                                                   : std::function<void()>());
    muestra();
}

// Writes no offer rows itself: it adds a tab and makes it current, and CambiaPagina calls
// Sincroniza to give the supplier its rows.
void TFrmOfertas::AnadeProveedor(const QString &codigo)
{
    if (m_obra.isEmpty())
        return;
    QString c = codigo;
    if (c.isEmpty()) {
        // The search is a service that may not have been set. That case and a cancelled search
        // both give an invalid value, and the method ends without a message.
        const QVariant v = core::servicios().compras.buscaProveedor ? core::servicios().compras.buscaProveedor(this) : QVariant();
        if (!v.isValid())
            return;
        c = v.toString();
    }
    bool existe = false;
    RunDataAction([&] { existe = m_prov->findKey({c}); });
    if (!existe) {
        data::prompt().error(QStringLiteral("El proveedor ") + c + QStringLiteral(" no existe"), data::caption::ErrorDatos);
        return;
    }
    // A supplier already invited is not added twice: its tab is brought forward, and the signal,
    // not blocked here, runs CambiaPagina. Counting starts at 1 to skip the works' own list.
    for (int i = 1; i < Paginas->count(); ++i)
        if (Paginas->tabText(i).startsWith(c)) {
            Paginas->setCurrentIndex(i);
            return;
        }
    // Read from the row where findKey above left m_prov, so nothing may move that cursor in
    // between.
    const QString nombre = m_prov->fieldByName(QStringLiteral("NOM")).asString();
    QSignalBlocker block(Paginas);
    Paginas->setCurrentIndex(Paginas->addTab(c + QStringLiteral(" - ") + nombre));
    block.unblock();
    CambiaPagina();
}

void TFrmOfertas::QuitaProveedor()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (ProveedorActual.isEmpty())
        return;
    // An early answer, taken from the current row, that spares the question. RetiraProveedor
    // decides again below, and the tab is removed only if it does not report the supplier as
    // selected.
    if (m_ofertas->active() && !m_ofertas->isEmpty() && m_ofertas->fieldByName(QStringLiteral("SELECTED")).asBoolean()) {
        data::prompt().error(QStringLiteral("No se puede borrar el proveedor seleccionado"), data::caption::ErrorDatos);
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el proveeedor seleccionado de la oferta ?")))
        return;
    purchasing::OfertasObra::Retirada r = purchasing::OfertasObra::Retirada::Hecha;
    if (!RunDataAction([&] {
            m_ofertas->checkBrowseMode();
            r = purchasing::OfertasObra(*m_dm.BravonettaGeneral).RetiraProveedor(m_obra, ProveedorActual);
        }))
        return;
    if (r == purchasing::OfertasObra::Retirada::Seleccionado) {
        data::prompt().error(QStringLiteral("No se puede borrar el proveedor seleccionado"), data::caption::ErrorDatos);
        return;
    }
    // Without the block, removing the tab would make a neighbour current and run Sincroniza for a
    // supplier nobody asked to see.
    QSignalBlocker block(Paginas);
    Paginas->removeTab(Paginas->currentIndex());
    Paginas->setCurrentIndex(0);
    block.unblock();
    CambiaPagina();
}

void TFrmOfertas::SeleccionaProveedor()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (ProveedorActual.isEmpty())
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea marcar como seleccionado el proveedor ?")))
        return;
    purchasing::OfertasObra::Aceptacion a = purchasing::OfertasObra::Aceptacion::Hecha;
    if (!RunDataAction([&] {
            m_ofertas->checkBrowseMode();
            a = purchasing::OfertasObra(*m_dm.BravonettaGeneral).Acepta(m_obra, ProveedorActual);
            // Brings the stored SELECTED values into the cursor, where QuitaProveedor looks at
            // them.
            m_ofertas->refresh();
        }))
        return;
    if (a == purchasing::OfertasObra::Aceptacion::YaAceptada) {
        data::prompt().error(QStringLiteral("La Oferta ya ha sido aceptada"), data::caption::ErrorDatos);
        return;
    }
    // The same icon paginas gives an accepted supplier, set directly so that the user stays on
    // this page.
    Paginas->setTabIcon(Paginas->currentIndex(), IconoTema(QStringLiteral("emblem-default"), QStyle::SP_DialogApplyButton));
}

void TFrmOfertas::BorraOferta()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    if (m_obra.isEmpty() || !data::prompt().confirm(QStringLiteral("¿Desea eliminar TODA la oferta ?")))
        return;
    HourglassGuard wait;
    RunDataAction([this] {
        m_ofertas->checkBrowseMode();
        // Lasts until the end of the lambda, so it covers both the deletion and the refresh and is
        // gone when paginas moves the range.
        data::ControlsGuard quiet(*m_ofertas);
        purchasing::OfertasObra(*m_dm.BravonettaGeneral).BorraOferta(m_obra);
        m_ofertas->refresh();
    });
    // Runs whether or not the deletion succeeded, so the tabs show the suppliers the table really
    // has.
    paginas();
}

// Reached from the button in the CODMAT cell and also from F3, which ignores the cell's settings;
// that is why the page is checked here again.
void TFrmOfertas::BuscaMaterialLinea()
{
    if (m_obra.isEmpty() || !ProveedorActual.isEmpty())
        return;
    const QString codigo = purchasing::BuscaMaterial(m_dm, this);
    RunDataAction([&] {
        // An empty code means nothing was chosen, and the changes to the row in edit are dropped.
        if (codigo.isEmpty()) {
            m_ofertas->cancel();
            return;
        }
        // With rows in the list the current one changes its material; a row is appended only when
        // the list is empty. The row is left unposted, so beforePost still checks the code later.
        if (!m_ofertas->editing()) {
            if (m_ofertas->isEmpty())
                m_ofertas->append();
            else
                m_ofertas->edit();
        }
        m_ofertas->fieldByName(QStringLiteral("CODMAT")).setAsString(codigo);
    });
}

void TFrmOfertas::keyPressEvent(QKeyEvent *e)
{
    // F3 searches for a works while the works box has the focus and for a material anywhere else.
    if (e->key() == Qt::Key_F3) {
        if (ObraBox->hasFocus() || ObraBox->lineEdit()->hasFocus()) {
            works::BuscaCodigoObra(this, *ObraBox, m_dm);
            CambiaObra();
        } else {
            BuscaMaterialLinea();
        }
        return;
    }
    // Escape closes the window only when no row is being edited; otherwise the key goes on to the
    // base class.
    if (e->key() == Qt::Key_Escape && !m_ofertas->editing()) {
        widgets::CloseWindow(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

namespace purchasing {

TFrmOfertas *MuestraOfertas(QMdiArea *area, TDMGeneral &dm)
{
    return ShowMdiChild(area, FrmOfertas, dm);
}

} // namespace purchasing
