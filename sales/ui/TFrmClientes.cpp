/*
 * Builds the client card on top of the generic third-party card and adds what is particular to
 * clients: accounts, invoices, works, a second holder and creating a supplier. fichaCliente hands
 * the base class its datasets and rules, and the constructor then adds pages, bar actions and the
 * hooks through which the table rules reach the card. When the client changes, CodigoEdtChange
 * narrows addresses and works to that code. Most data lives in the general module's shared
 * datasets, so the actions that open another window first place such a dataset on the right row
 * and let that window read it from there.
 */
#include "sales/ui/TFrmClientes.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/ui/BarraEstadoDatos.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/ClientPrices.h"
#include "sales/ClientRules.h"
#include "sales/ReferenceRules.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmCategorias.h"
#include "sales/ui/TFrmModCabFra.h"
#include "sales/ui/TFrmPreciosCliente.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/WorksRegister.h"
#include "works/ui/WorksNavigation.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowAccess.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

QPointer<TFrmClientes> FrmClientes;

// Held in a replaceable variable instead of being called directly; the card gets its address, so a
// function assigned later is the one used.
std::function<bool(const QUrl &)> TFrmClientes::AbrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

using widgets::FormRows;

namespace {

// Declared ahead because the constructor passes its result to the base class; the body follows
// further down in a second block of the same unnamed namespace.
ThirdPartyCard::Setup fichaCliente(TDMGeneral &dm);

} // namespace

TFrmClientes::TFrmClientes(TDMGeneral &dm, QWidget *parent) : ThirdPartyCard(dm, fichaCliente(dm), parent)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Clientes"));
    setObjectName(QStringLiteral("FrmClientes"));
    Header(QStringLiteral("Código :"), 60);
    Paginas->addTab(PaginaDatos({QStringLiteral("    Direcciones Alternativas "), false, true}), QStringLiteral("    &Datos      "));
    Paginas->addTab(paginaContabilidad(), QStringLiteral("Contabilidad"));
    Paginas->addTab(paginaObras(), QStringLiteral("Obras"));
    Paginas->addTab(PaginaNotas(), QStringLiteral("    &Notas"));

    QToolBar *bar = BarraInferior();
    QAction *anticipos = bar->addAction(widgets::ThemeIcon(QStringLiteral("view-financial-list"), QStyle::SP_FileDialogListView),
                                        QStringLiteral("Anticipos"));
    anticipos->setToolTip(QStringLiteral("Acceso a los precios del Cliente"));
    connect(anticipos, &QAction::triggered, this, [this] { PreciosClick(); });
    bar->addSeparator();
    // Each pair is the caption shown and the field to order by: the first entry reads CODIGO and
    // orders by CODI.
    AddOrderChooser({{QStringLiteral("CODIGO"), QStringLiteral("CODI")},
                     {QStringLiteral("NOM"), QStringLiteral("NOM")},
                     {QStringLiteral("CONTACTO"), QStringLiteral("CONTACTO")},
                     {QStringLiteral("TEL1"), QStringLiteral("TEL1")},
                     {QStringLiteral("CP"), QStringLiteral("CP")},
                     {QStringLiteral("CATEGORIAS"), QStringLiteral("CATEGORIAS")},
                     {QStringLiteral("CIF"), QStringLiteral("CIF")},
                     {QStringLiteral("CTACBLE"), QStringLiteral("CTACBLE")}});
    bar->addSeparator();
    QAction *segundo = bar->addAction(widgets::ThemeIcon(QStringLiteral("contact-new"), QStyle::SP_FileDialogNewFolder),
                                      QStringLiteral("Segundo titular"));
    segundo->setToolTip(QStringLiteral("Permite añadir los datos de otra persona como cliente asociado"));
    connect(segundo, &QAction::triggered, this, [this] { SegundoTitularClick(); });
    QAction *proveedor = bar->addAction(widgets::ThemeIcon(QStringLiteral("system-users"), QStyle::SP_FileDialogNewFolder),
                                        QStringLiteral("Crear Proveedor"));
    proveedor->setToolTip(QStringLiteral("Crear un proveedor a partir de los datos del Cliente Activo..."));
    connect(proveedor, &QAction::triggered, this, [this] { CrearProveedorClick(); });
    // Ties the button to the permission to add records. CrearProveedorClick checks the same
    // permission itself, since it is public and can be called without the button.
    widgets::GuardAction(proveedor, this, data::Operacion::Anadir);
    bar->addSeparator();
    AddCloseAction();

    // The table rules ask the card while it exists.
    sales::ClientCardHooks &hooks = sales::clientCardHooks();
    // The hooks are shared by the whole program and capture this card, so they are valid only
    // during its life; the destructor clears them.
    hooks.fichaAbierta = [this] { return Tag == 0; };
    hooks.focoNombre = [this] { NombreEdt->setFocus(); };
    hooks.focoTituloDireccion = [this] { TituloEdt->setFocus(); };
    Finish();
}

TFrmClientes::~TFrmClientes()
{
    // Done first, so that no table rule can call into a card that is being taken apart.
    sales::clientCardHooks() = {};
    // The works grid reads the card's own works view: it goes first.
    delete ObrasGrd;
    // Left to Qt, the grid would be deleted with the other children in the base destructor, after
    // m_obras had already been destroyed.
    ObrasGrd = nullptr;
    // The shared datasets are given back unrestricted.
    RunDataAction([this] {
        // Direcciones belongs to the general module and outlives the card; the range set for the
        // last client would otherwise go on hiding the other addresses from its next user.
        if (Dm.Direcciones->active())
            Dm.Direcciones->cancelRange();
        // m_obras computes its site column through m_fichaObras, which is destroyed before it
        // because members go in reverse order of declaration. Closing it here means no row is
        // calculated after that.
        if (m_obras)
            m_obras->close();
    });
}

namespace {

ThirdPartyCard::Setup fichaCliente(TDMGeneral &dm)
{
    ThirdPartyCard::Setup s;
    s.card = dm.Clientes;
    s.addresses = dm.Direcciones;
    s.accountKind = QStringLiteral("C");
    s.bankAccount = sales::kCuentaCliente;
    // The address is passed, not a copy of the function, so replacing AbrirUrl also affects cards
    // that are already open.
    s.openLink = &TFrmClientes::AbrirUrl;
    s.label = [](data::Dataset &c) { return sales::EtiquetaCliente(c); };
    // An emptied code box goes through the same code rule as the table's field, called with an
    // empty text.
    s.emptyCode = [&dm](data::Field &code) { sales::ClientesCODISetText(dm, code, QString()); };
    // The search runs on ClientesAux, so browsing the list leaves the card's own client where it
    // is until one is chosen.
    s.search = {QStringLiteral("Búsqueda de Clientes"), dm.ClientesAux,
                GridColumns({{"NOM", 45, "NOMBRE"}, {"CODI", 5, "CODIGO"}, {"CTACBLE", 8, "CTA.CBLE"}}), QStringLiteral("CODI"),
                QStringLiteral("NOM"), QStringLiteral("No hay ningún Cliente en la Tabla de Clientes."),
                QStringLiteral("Error de Base de Datos [Clientes]\r\nDato no encontrado.")};
    // A pending edit is offered for saving before another client shows.
    s.search.beforeLocate = [](data::Dataset &c) { return core::ConfirmSaveChanges(c); };
    s.searchHint = QStringLiteral("Buscar Clientes");
    return s;
}

} // namespace

// Builds the accounting page from top to bottom: account data with the payment day, the client's
// default VAT rate, and an inner tab set with the statement and the invoices.
QWidget *TFrmClientes::paginaContabilidad()
{
    data::Dataset *c = Dm.Clientes;
    auto *w = new QWidget(this);
    auto *lay = new QVBoxLayout(w);
    lay->addWidget(GruposContables(QStringLiteral("Num.Cta.Cont."), QStringLiteral(" Numero de Cuenta Cliente  (IBAN)"),
                                   [](FormRows &rows) { rows.Beside({QStringLiteral("Día"), QStringLiteral("DIAPAGO"), 3}); }));
    FormRows iva(c, w);
    iva.Add({QStringLiteral("Tipo de IVA / IGIC Por defecto para el cliente : "), QStringLiteral("IVADEF"), 8});
    lay->addLayout(iva.Grid());

    auto *sub = new QTabWidget(w);
    GridColumn pagat(QStringLiteral("PAGAT"), 3);
    pagat.checkBox = true;
    sub->addTab(Extracto({pagat}), QStringLiteral("Extracto"));
    ExtractoGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ExtractoGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // With no entries there is no row for AccederFactura to read, so no menu is offered.
        if (Dm.Saldos->isEmpty())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Acceder a la Factura..."), this, [this] { AccederFactura(); });
        menu.exec(ExtractoGrd->viewport()->mapToGlobal(p));
    });
    // Invoices.
    FacturasGrd = new DBGrid(sub);
    FacturasGrd->SetDataSource(Dm.FacturasCli);
    QList<GridColumn> cols = GridColumns({{"NUMFAC", 0, "NUM."},       {"SERIE", 0, "SERIE"},         {"DATAFAC", 0, "FECHA"},
                                          {"DENOM", 30, "OBRA"},       {"BASIMP", 0, "BASE IMP."},    {"PORBENIND", 0, "% B.I."},
                                          {"TOTBEN", 0, "B.I."},       {"PORRET", 0, "% RET."},       {"TOTRET", 0, "RETENCION"},
                                          {"PORIVA", 0, "% IVA"},      {"TOTIVA", 0, "IVA"},          {"TOTFACTURA", 0, "TOTAL"},
                                          {"FORMAPAGO", 0, "F.P."},    {"NUMPRE", 0, "PTO."},         {"DENOMPRE", 30, "DESCRIPCION"},
                                          {"SUPLIDOS", 0, "SUPLIDOS"}, {"IMPACTA", 0, "A CUENTA"}});
    // Only these five amounts get a total in the footer. Percentages are left out because adding
    // them means nothing: 21 and 10 do not make a rate of 31.
    for (GridColumn &col : cols)
        col.footerSum = QStringList{"BASIMP", "TOTBEN", "TOTRET", "TOTIVA", "TOTFACTURA"}.contains(col.fieldName);
    FacturasGrd->SetDesignColumns(cols);
    FacturasGrd->SetIniAttributes(QStringLiteral("FacturasClientes"), QStringLiteral("FacturasClientes"));
    // Invoices are not edited in this list; their header changes only through the menu's dialog,
    // which works on the Facturas dataset.
    FacturasGrd->SetReadOnly(true);
    FacturasGrd->SetShowFooter(true);
    sub->addTab(FacturasGrd, QStringLiteral("Facturas"));
    FacturasGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FacturasGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (Dm.FacturasCli->isEmpty())
            return;
        QMenu menu(this);
        QAction *cambiar = menu.addAction(QStringLiteral("&Cambiar Datos de la Factura..."), this, [this] { CambiarDatosFactura(); });
        // An issued invoice is locked: its header is not changed.
        cambiar->setEnabled(!Dm.FacturasCli->fieldByName(QStringLiteral("LCK")).asBoolean());
        menu.exec(FacturasGrd->viewport()->mapToGlobal(p));
    });
    connect(FacturasGrd, &QAbstractItemView::doubleClicked, this, [this] { ImprimeFacturaActual(); });
    lay->addWidget(sub, 1);
    return w;
}

// Prepares the client's works in a table owned by the card, so restricting it to one client leaves
// the general module's Obras untouched. The extra fields and the calculation handler are set
// before open(), so that the first rows read already have their site.
QWidget *TFrmClientes::paginaObras()
{
    m_obras = std::make_unique<data::Table>(*Dm.BravonettaGeneral, QStringLiteral("Obras.DBF"), QStringLiteral("ObrasCliente"));
    // CODCLI must lead the index, since CodigoEdtChange restricts the table by that field alone;
    // NUMP then orders the works within a client.
    m_obras->setIndexFieldNames(QStringLiteral("CODCLI;NUMP"));
    // The site of each works as the works register shows it, read from the works' own card.
    works::DeclaraCamposObras(*m_obras);
    m_fichaObras = std::make_unique<data::Table>(*Dm.BravonettaGeneral, QStringLiteral("FITPRE.DBF"), QStringLiteral("FichaObraCliente"));
    // The handler runs for the rows as they are read and uses m_fichaObras as a helper to fetch
    // the site. Both tables are members, so they live as long as the handler needs them.
    m_obras->onCalcFields += [this](data::Dataset &ds) { works::ObrasCalcFields(ds, *m_fichaObras, Dm.CarpetaObras); };
    m_obras->open();
    ObrasGrd = new DBGrid(this);
    ObrasGrd->SetDataSource(m_obras.get());
    ObrasGrd->SetDesignColumns(GridColumns({{"NUMP", 10, "CODIGO"},
                                            {"DATAP", 10, "FECHA"},
                                            {"DENOM", 50, "DENOMINACION"},
                                            {"Emplazamiento", 50, "EMPLAZAMIENTO"}}));
    ObrasGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("ObrasCliente"));
    // Opening a works goes through the double click, not through editing here.
    ObrasGrd->SetReadOnly(true);
    // The site takes three lines: the works, its place and its town.
    ObrasGrd->verticalHeader()->setDefaultSectionSize(ObrasGrd->fontMetrics().lineSpacing() * 3 + 4);
    // Fixed, so rows keep the three-line height. With a line spacing of 15 pixels that is 15 * 3 +
    // 4 = 49.
    ObrasGrd->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(ObrasGrd, &QAbstractItemView::doubleClicked, this, [this] { AbreObraActual(); });
    return ObrasGrd;
}

// Opens the works of the current row unless it is open already. The register is tested first, then
// the client's own list, and the works' folder serves as its identity.
void TFrmClientes::AbreObraActual()
{
    if (!m_obras || !m_obras->active())
        return;
    // Starts as true, so a failed read of the register ends like an empty one and nothing is
    // opened.
    bool vacio = true;
    RunDataAction([&] { vacio = Dm.Obras->isEmpty(); });
    if (vacio) {
        data::prompt().error(QStringLiteral("El fichero de Obras está Vacío"), QStringLiteral("Error"));
        return;
    }
    if (m_obras->isEmpty())
        return;
    const QString carpeta = m_obras->fieldByName(QStringLiteral("UBICACION")).asString().trimmed();
    // A works whose folder is already loaded is reported by name instead of being opened a second
    // time.
    if (TDMObra *abierta = works::BuscaDMObra(carpeta)) {
        data::prompt().inform(QStringLiteral("La obra ") + m_obras->fieldByName(QStringLiteral("DENOM")).asString().trimmed() +
                              QStringLiteral(" ya está abierta \r\n[") + abierta->objectName() + QStringLiteral("]"));
        return;
    }
    works::AbreObraEnCarpeta(carpeta);
}

void TFrmClientes::CodigoEdtChange()
{
    ThirdPartyCard::CodigoEdtChange();
    // With no client to show, the code is empty and the ranges are still set, so the previous
    // client's addresses and works do not stay on view.
    const QString code = Card->active() && !Card->isEmpty() ? Card->fieldByName(QStringLiteral("CODI")).asString() : QString();
    RunDataAction([&] {
        // The client's addresses and works.
        data::Dataset &d = *Dm.Direcciones;
        // The range values match the index fields in order, so the index must be set before the
        // range. For client "120" the range is "120" with "C", which keeps only the address rows
        // of type C under that code.
        d.setIndexFieldNames(QStringLiteral("CODI;TIPO"));
        d.setRange({code, QStringLiteral("C")});
        // The table exists only once paginaObras has run, and this method can be called without
        // it.
        if (m_obras) {
            // Only the leading index field is given, which takes in every works of the client
            // whatever its NUMP.
            m_obras->setRange({code});
            m_obras->first();
        }
    });
}

void TFrmClientes::NuevoCliente()
{
    data::Dataset &c = *Dm.Clientes;
    RunDataAction([&] {
        // A pending edit is offered for saving, never dropped silently.
        if (!core::ConfirmSaveChanges(c))
            return;
        // The next code is worked out from ClientesAux before the append, so the new blank row has
        // no part in it and the card's row is not moved by the lookup.
        const QString code = sales::SiguienteCodigoCliente(*Dm.ClientesAux);
        c.append();
        c.fieldByName(QStringLiteral("CODI")).setText(code);
    });
    NombreEdt->setFocus();
}

// Edits the second holder's name and tax id, which are fields of the client's own record, not a
// separate client. The dialog works straight on the card's dataset, so accepting it posts the
// current row, including any change already pending on the card.
void TFrmClientes::SegundoTitularClick()
{
    data::Dataset *c = Dm.Clientes;
    if (c->isEmpty())
        return;
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Añadir Datos de Clientes a Cliente"));
    auto *g = new QGridLayout(&dlg);
    auto *cod = new QLineEdit(c->fieldByName(QStringLiteral("CODI")).asString(), &dlg);
    auto *nom = new QLineEdit(c->fieldByName(QStringLiteral("NOM")).asString(), &dlg);
    for (QLineEdit *e : {cod, nom}) {
        // Code and name only show whose second holder this is; the tooltip colours set them apart
        // from the fields that can be typed in.
        e->setReadOnly(true);
        e->setPalette(QToolTip::palette());
    }
    cod->setFixedWidth(70);
    nom->setMinimumWidth(360);
    g->addWidget(cod, 0, 1);
    g->addWidget(nom, 0, 2);
    FormRows form(c, &dlg, g, 0, 1);
    form.SetSpan(2);
    form.Add({QStringLiteral("Nombre "), QStringLiteral("NOM2"), 50});
    // The check makes sense once there is an id to check.
    DBEdit *nif2 = nullptr;
    // The button's action is built before Add() returns the edit, so it captures the pointer
    // variable by reference and reads it on the click. The local variable is still alive then,
    // because exec() below holds this function until the dialog closes.
    nif2 = form.Add({QStringLiteral("DNIC/CIF"), QStringLiteral("NIF2"), 14,
                     {QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton, QStringLiteral("Comprobación del CIF"),
                      [c, &nif2] { RunDataAction([&] { core::CorrigeNIF(*c, QStringLiteral("NIF2"), nif2->text()); }); }, true}})
               .Edit();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, &dlg, [&dlg, c] {
        // The dialog closes only when the post succeeds; if a table rule rejects the data, it
        // stays open with what was typed. With nothing edited there is no post and it simply
        // closes.
        if (RunDataAction([c] {
                if (c->editing())
                    c->post();
            }))
            dlg.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Row 0 holds the code and name, and the two fields take the rows under it, so the buttons go
    // in row 3 across all three columns.
    g->addWidget(buttons, 3, 0, 1, 3);
    g->setColumnStretch(2, 1);
    dlg.exec();
}

// Passes the full identity of the current invoice plus its type, works and quote numbers, all as
// trimmed text. An empty list makes the double click do nothing.
void TFrmClientes::ImprimeFacturaActual()
{
    data::Table &f = *Dm.FacturasCli;
    if (!f.active() || f.isEmpty())
        return;
    auto s = [&](const char *campo) { return f.fieldByName(QLatin1String(campo)).asString().trimmed(); };
    sales::ImprimeFactura(s("NUMEMP"), s("SERIE"), s("NUMFAC"), s("TIPFACT"), s("NOBRA"), s("NUMPRE"), this);
}

void TFrmClientes::AccederFactura()
{
    data::Dataset &s = *Dm.Saldos;
    if (!s.active() || s.isEmpty())
        return;
    // The invoice number is called NUMFACT in the statement but NUMFAC in Facturas. Company and
    // series are part of the key because a number alone does not identify an invoice.
    const QVariantList key{s.fieldByName(QStringLiteral("NUMEMP")).asString(), s.fieldByName(QStringLiteral("SERIE")).asString(),
                           s.fieldByName(QStringLiteral("NUMFACT")).asString()};
    data::Dataset &f = *Dm.Facturas;
    bool hay = false;
    if (!RunDataAction([&] {
            f.checkBrowseMode();
            // Filter and range are lifted before searching, otherwise an invoice outside the
            // current restriction would be reported as missing.
            f.setFiltered(false);
            f.cancelRange();
            hay = f.locate(QStringLiteral("NUMEMP;SERIE;NUMFAC"), key);
        }))
        return;
    if (!hay) {
        data::prompt().error(QStringLiteral("La factura No Existe."), data::caption::Error);
        return;
    }
    // AbreFactura receives no key: it relies on Facturas standing on the invoice just located.
    // Outside an MDI area nothing is opened.
    if (QMdiArea *area = areaMdi())
        AbreFactura(area, Dm);
}

// The list shows FacturasCli but the change is made on Facturas, so the same invoice is first
// located there by company, series and number.
void TFrmClientes::CambiarDatosFactura()
{
    data::Dataset &fc = *Dm.FacturasCli;
    data::Dataset &f = *Dm.Facturas;
    const QVariantList key{fc.fieldByName(QStringLiteral("NUMEMP")).asString(), fc.fieldByName(QStringLiteral("SERIE")).asString(),
                           fc.fieldByName(QStringLiteral("NUMFAC")).asString()};
    if (!RunDataAction([&] {
            f.checkBrowseMode();
            if (!f.locate(QStringLiteral("NUMEMP;SERIE;NUMFAC"), key)) {
                data::prompt().error(QStringLiteral("La factura No Existe."));
                // Makes RunDataAction return false, so the dialog does not open on whatever other
                // invoice Facturas stands on.
                data::Abort();
            }
        }))
        return;
    CambiaDatosFactura(Dm, this);
    // The change was made through another dataset, so the list is read again, and then the
    // client's figures are worked out anew.
    RunDataAction([&] { fc.refresh(); });
    CodigoEdtChange();
}

void TFrmClientes::keyPressEvent(QKeyEvent *e)
{
    // Handled before the base class and not passed on, so F2 starts a new client and does nothing
    // else.
    if (e->key() == Qt::Key_F2) {
        NuevoCliente();
        return;
    }
    ThirdPartyCard::keyPressEvent(e);
}

// Gives null when the card is not inside an MDI subwindow; callers either skip opening a window
// or, for the category picker, use a dialog without parent.
QMdiArea *TFrmClientes::areaMdi() const
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    return sub ? sub->mdiArea() : nullptr;
}

void TFrmClientes::PreciosClick()
{
    data::Dataset &c = *Dm.Clientes;
    // The prices window reads the client from the shared dataset, so a pending edit must be
    // resolved first; if the user backs out, the window does not open.
    if (c.editing() && !ConfirmPendingEdits())
        return;
    if (c.isEmpty())
        return;
    if (QMdiArea *area = areaMdi())
        MuestraPreciosCliente(area, Dm);
}

// Creates a supplier in steps, any of which can end it: permission, pending edits, tax id,
// confirmation, the rules for a new supplier, the category, the creation itself and, if wanted,
// opening the new card.
void TFrmClientes::CrearProveedorClick()
{
    if (!widgets::Require(this, data::Operacion::Anadir))
        return;
    data::Dataset &c = *Dm.Clientes;
    if (c.editing() && !ConfirmPendingEdits())
        return;
    if (c.isEmpty())
        return;
    // Without a tax id the answer is already known, so the rule is called only for its message,
    // before the user is asked to confirm anything.
    if (c.fieldByName(QStringLiteral("CIF")).asString().trimmed().isEmpty()) {
        sales::PuedeCrearProveedor(Dm);   // says why not
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea crear un nuevo Proveedor con los datos del Cliente ?")))
        return;
    // Stays false if the check itself fails, so an error counts as a refusal.
    bool puede = false;
    RunDataAction([&] { puede = sales::PuedeCrearProveedor(Dm); });
    if (!puede)
        return;
    // Opens the read-only modal picker and waits for it. It returns no value: the category is
    // taken afterwards from the row Dm.Categorias stands on, or left empty when that table has no
    // rows.
    MuestraCategorias(areaMdi(), Dm, false, true);
    QString codigo;
    RunDataAction([&] {
        codigo = sales::CreaProveedorDeCliente(Dm, Dm.Categorias->isEmpty()
                                                         ? QString()
                                                         : Dm.Categorias->fieldByName(QStringLiteral("CATEG")).asString());
    });
    // An empty code means that no supplier was created, so the success message must not appear.
    if (codigo.isEmpty())
        return;
    if (!data::prompt().confirm(QStringLiteral("El Proveedor se ha creado correctamente.\r\n¿ Desea abrir la ficha para completar datos ?")))
        return;
    // The supplier card is the main window's: its command shows it on the supplier the
    // register stands on, created when absent.
    RunDataAction([&] { Dm.Proveedores->locate(QStringLiteral("CODI"), {codigo}); });
    // The card is normally a child of the main window, which window() then returns. If the cast
    // fails, or the command is absent or disabled, the user is told that the card is not
    // available; the supplier has been created all the same.
    auto *main = qobject_cast<TFrmMain *>(window());
    QAction *cmd = main && main->Acciones ? main->Acciones->Find(QStringLiteral("Proveedores")) : nullptr;
    if (cmd && cmd->isEnabled())
        main->Acciones->Trigger(QStringLiteral("Proveedores"));
    else
        data::prompt().inform(QStringLiteral("La ficha de proveedores no está disponible."));
}
