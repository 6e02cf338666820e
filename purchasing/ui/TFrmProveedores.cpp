/*
 * Builds and runs the supplier maintenance window, a third-party card extended with price, supply
 * and safety-certificate pages. The shared supplier dataset drives everything: the card's price
 * table follows it as a detail, while an in-memory table is refilled with supply figures when its
 * page is shown. Changing supplier or tab refreshes just the page on view. Other windows are
 * reached through replaceable static functions, so the card doesn't depend on those windows
 * directly. Tables are created before the pages that bind to them, and the destructor takes the
 * two apart in the reverse order.
 */
#include "purchasing/ui/TFrmProveedores.h"

#include "purchasing/ui/ImpresionCompras.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/SupplierRules.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "widgets/ProgramSetup.h"
#include "widgets/WindowAccess.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>


QPointer<TFrmProveedores> FrmProveedores;

// The card's setup keeps the address of this variable, not a copy, so a function assigned later is
// the one used by cards already open.
std::function<bool(const QUrl &)> TFrmProveedores::AbrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

// Both statement functions start empty, so callers test them first. While they are unset, a double
// click on the statement does nothing and the matching menu entries are disabled.
std::function<void(TFrmProveedores &, const QString &)> TFrmProveedores::AbreExtracto;
std::function<void(TFrmProveedores &, const QString &, const QString &)> TFrmProveedores::ImprimeExtracto;

// Looks for the main window above `from` and triggers one of its registered actions by name. It
// returns false when there is no such window, no registry, no action of that name or the action is
// disabled; callers in this card turn false into a "no disponible" message.
std::function<bool(QWidget *, const QString &)> TFrmProveedores::EjecutaComando = [](QWidget *from, const QString &command) {
    auto *main = from ? qobject_cast<TFrmMain *>(from->window()) : nullptr;
    if (!main || !main->Acciones)
        return false;
    QAction *a = main->Acciones->Find(command);
    if (!a || !a->isEnabled())
        return false;
    return main->Acciones->Trigger(command);
};

// FrmProveedores is a QPointer, so it goes back to null by itself when the window is destroyed and
// can't be left pointing at a closed card. Without an area there is nowhere to show the window and
// the result is null.
TFrmProveedores *MuestraProveedores(QMdiArea *area, TDMGeneral &dm)
{
    if (!area)
        return nullptr;
    return ShowMdiChild(area, FrmProveedores, dm);
}

namespace {

// Runs while the base class is still waiting for its arguments, so `card` points to an object not
// yet constructed. It may be stored or captured here, as beforeLocate does, but must not be
// dereferenced until the lambda is called later.
ThirdPartyCard::Setup fichaProveedor(TDMGeneral &dm, TFrmProveedores *card)
{
    ThirdPartyCard::Setup s;
    s.card = dm.Proveedores;
    s.addresses = dm.DireccionesProv;
    s.accountKind = QStringLiteral("P");
    s.bankAccount = purchasing::kCuentaProveedor;
    s.openLink = &TFrmProveedores::AbrirUrl;
    s.label = [](data::Dataset &p) { return purchasing::EtiquetaProveedor(p); };
    s.askBeforeRelabelling = true;
    s.emptyCode = [&dm](data::Field &code) { purchasing::ProveedoresCODISetText(dm, code, QString()); };
    s.search = {QStringLiteral("Búsqueda de Proveedores"), dm.ProveedoresAux,
                GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 45, "NOMBRE"}, {"TEL1", 12, "TELEFONO 1"}, {"TEL2", 12, "TELEFONO 2"}}),
                QStringLiteral("CODI"), QStringLiteral("NOM"), QStringLiteral("No hay ningún proveedor en la Tabla de Proveedores."),
                QStringLiteral("Error de Base de Datos [Proveedores]\r\nDato no encontrado.")};
    // A pending edit is offered for saving; the card goes back to the code order to find it.
    s.search.beforeLocate = [card](data::Dataset &p) {
        // If the user doesn't settle the pending edit, the function leaves before the index or the
        // order box is touched, so the card stays as it was.
        if (!core::ConfirmSaveChanges(p))
            return false;
        p.setIndexName(QStringLiteral("CODI"));
        // Entry 0 of the order box is CODIGO, which matches the CODI index just set. The signals
        // are blocked so that moving the box to show that order doesn't run its change handler as
        // if the user had picked it.
        const QSignalBlocker quiet(card->OrdenCombo);
        card->OrdenCombo->setCurrentIndex(0);
        return true;
    };
    s.searchHint = QStringLiteral("Buscar Proveedores");
    return s;
}

} // namespace

// The order of the steps matters: the price and supply tables are made first because the page
// builders hand their raw pointers to the grids, and the pages come before the tab handler that
// compares against them. The base receives `this` only to capture it.
TFrmProveedores::TFrmProveedores(TDMGeneral &dm, QWidget *parent) : ThirdPartyCard(dm, fichaProveedor(dm, this), parent)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Proveedores"));
    setObjectName(QStringLiteral("FrmProveedores"));
    data::Dataset *p = dm.Proveedores;
    // The catalogue's supplier listings on the main window's print button, for the supplier shown.
    purchasing::MenuImpresion(*this, 10, [this] {
        // Evaluated when the menu asks for its parameters, so it reports the supplier current at
        // that moment. A closed or empty table gives an empty code instead of reading a field with
        // no record behind it.
        const bool hay = Dm.Proveedores->active() && !Dm.Proveedores->isEmpty();
        return QVariantHash{{QStringLiteral("proveedor"), hay ? Dm.Proveedores->fieldByName(QStringLiteral("CODI")).asString() : QString()}};
    });

    // Header: code, search, name, category.
    widgets::FormRows &header = Header(QStringLiteral("Código "), 55);
    CategoriaCombo = new DBLookupCombo(this);
    CategoriaCombo->SetDataSource(p);
    CategoriaCombo->SetDataField(QStringLiteral("CATEG"));
    CategoriaCombo->SetLookup(dm.Categorias, QStringLiteral("CATEG"), QStringLiteral("DESCRIP"));
    CategoriaCombo->setMinimumWidth(200);
    header.BesideWidget(QStringLiteral("Categoría "), CategoriaCombo);

    // The card's own list of the supplier's prices, with the material's description.
    m_materiales = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("PRECPROV.dbf"), QStringLiteral("Materiales"));
    data::Table &mat = *m_materiales;
    // The description isn't part of the price row: it is found by matching CODMAT with CODI in
    // MaterialesAux, which therefore has to outlive this table.
    mat.addLookupField(QStringLiteral("DESCRIPCIO"), data::FieldType::String, 80, QStringLiteral("CODMAT"), *dm.MaterialesAux,
                       QStringLiteral("CODI"), QStringLiteral("DESCRIPCIO"));
    // The supplier code leads the index because the master link on the next line matches CODI
    // against it. The list is thus limited to the supplier shown, and its rows come sorted by
    // material code.
    mat.setIndexFieldNames(QStringLiteral("CODIPRO;CODMAT"));
    mat.setMasterSource(p, QStringLiteral("CODI"));
    // Aborting before the insert keeps the grid from adding rows, for instance by moving below the
    // last one. Existing rows can still be edited or deleted here.
    mat.beforeInsert += [](data::Dataset &) { data::Abort(); };
    // Deletion passes two gates, first the user's right to delete and then the confirmation.
    // Either one stops it by aborting before the row is touched, and a user without the right is
    // not asked the question.
    mat.beforeDelete += [this](data::Dataset &ds) {
        if (!widgets::Require(this, data::Operacion::Borrar))
            data::Abort();
        if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar el material ")
                                    + ds.fieldByName(QStringLiteral("DESCRIPCIO")).asString().trimmed() + QStringLiteral(" ?")))
            data::Abort();
    };
    mat.open();
    data::SetDisplayLabels(mat, {{"CODMAT", "CODIGO"},
                                 {"DESCRIPCIO", "DESCRIPCION"},
                                 {"PCOST", "P.COSTE"},
                                 {"DTO", "% DTO."},
                                 {"PVP", "P.V.P."},
                                 {"REFPRO", "REF.PROVEEDOR"},
                                 {"DATA", "FECHA"}});
    for (const char *f : {"PCOST", "PVP"})
        mat.fieldByName(QLatin1String(f)).setDisplayFormat(dm.FormatoDecimales(2));

    // The supplies summary.
    m_suministros = std::make_unique<data::MemTable>(QStringLiteral("MemSuministros"));
    data::MemTable &ms = *m_suministros;
    ms.addField(QStringLiteral("CODIGO"), xbase::FieldType::Character, 15);
    ms.addField(QStringLiteral("DESCRIPCIO"), xbase::FieldType::Character, 50);
    for (const char *f : {"PCOSTE", "PVENTA", "PMCOST", "PMVENTA", "PMAXCOSTE"})
        ms.addField(QLatin1String(f), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPCMAX"), xbase::FieldType::Date);
    ms.addField(QStringLiteral("PMINCOSTE"), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPCMIN"), xbase::FieldType::Date);
    ms.addField(QStringLiteral("PMAXVENTA"), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPVMAX"), xbase::FieldType::Date);
    ms.addField(QStringLiteral("PMINVENTA"), xbase::FieldType::Double);
    ms.addField(QStringLiteral("FECPVMIN"), xbase::FieldType::Date);
    ms.createTable();
    ms.open();
    data::SetDisplayLabels(ms, {{"CODIGO", "CODIGO"},
                                {"DESCRIPCIO", "DESCRIPCION"},
                                {"PCOSTE", "P.COSTE"},
                                {"PVENTA", "P.VENTA"},
                                {"PMCOST", "P.M.COSTE"},
                                {"PMVENTA", "P.M.VENTA"},
                                {"PMAXCOSTE", "P.MAX. COSTE"},
                                {"FECPCMAX", "FECHA"},
                                {"PMINCOSTE", "P.MIN. COSTE"},
                                {"FECPCMIN", "FECHA"},
                                {"PMAXVENTA", "P.MAX.VENTA"},
                                {"FECPVMAX", "FECHA"},
                                {"PMINVENTA", "P.MIN.VENTA"},
                                {"FECPVMIN", "FECHA"}});
    for (const char *f : {"PCOSTE", "PVENTA", "PMCOST", "PMVENTA", "PMAXCOSTE", "PMINCOSTE", "PMAXVENTA", "PMINVENTA"})
        ms.fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("###,##0.00"));

    Paginas->addTab(PaginaDatos({QStringLiteral("   Direcciones Alternativas"), true, false}), QStringLiteral("    &Datos      "));
    Paginas->addTab(paginaContabilidad(), QStringLiteral("Contabilidad "));
    Paginas->addTab(PaginaNotas(), QStringLiteral("Notas"));
    // The page pointers are kept so that the handlers can recognise the visible page by identity.
    // Tabs can then be reordered or inserted without changing any index.
    PaginaMateriales = paginaMateriales();
    Paginas->addTab(PaginaMateriales, QStringLiteral("    Materiales"));
    PaginaSuministros = paginaSuministros();
    Paginas->addTab(PaginaSuministros, QStringLiteral("Suministros"));
    Paginas->addTab(paginaPRL(), QStringLiteral("P.R.L."));
    // The supply summary and the material count are worked out only when their page comes to the
    // front, so browsing suppliers on the other pages doesn't pay for them. Connecting after the
    // tabs are added also keeps the signal sent for the first tab from reaching this handler.
    connect(Paginas, &QTabWidget::currentChanged, this, [this] {
        if (Paginas->currentWidget() == PaginaSuministros)
            CargaSuministros();
        else if (Paginas->currentWidget() == PaginaMateriales)
            actualizaTotalMateriales();
    });

    // Bottom bar: sort order, make a client, close.
    QToolBar *bar = BarraInferior();
    // The code order must stay first in this list: the supplier search sets the CODI index and
    // then selects entry 0 to show it.
    AddOrderChooser({{QStringLiteral("CODIGO"), QStringLiteral("CODI")},
                     {QStringLiteral("NOMBRE"), QStringLiteral("NOM")},
                     {QStringLiteral("CONTACTO"), QStringLiteral("CONTACTO")},
                     {QStringLiteral("TEL1"), QStringLiteral("TEL1")},
                     {QStringLiteral("CATEGORIA"), QStringLiteral("CATEGORIA")}});
    bar->addSeparator();
    DuplicarEnClienteBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("contact-new"), QStyle::SP_FileDialogNewFolder),
                                           QStringLiteral("Convertir el proveedor en cliente"), bar);
    bar->addWidget(DuplicarEnClienteBtn);
    connect(DuplicarEnClienteBtn, &QPushButton::clicked, this, [this] { DuplicarEnClienteBtnClick(); });
    widgets::GuardButton(DuplicarEnClienteBtn, data::Operacion::Anadir);
    bar->addSeparator();
    AddCloseAction();

    // The register's rules ask the card while it exists.
    purchasing::SupplierCardHooks &hooks = purchasing::supplierCardHooks();
    hooks.fichaAbierta = [this] { return Tag == 0; };
    hooks.focoNombre = [this] { NombreEdt->setFocus(); };

    Mantenimiento()->SetSearchKeyIn(CodigoEdt);
    Mantenimiento()->AlsoEdited(&mat);
    AddEditDataset(&mat);
    // The addresses follow the supplier shown from the start.
    RunDataAction([&] { purchasing::ProveedoresAfterScroll(Dm, *p); });
    Finish();
    CodigoEdt->setFocus();
}

// The grids are deleted by hand because of C++ destruction order: the members owning the tables go
// before the QWidget base deletes its remaining children. Left to the base, the grids would
// outlive the tables they read. Clearing the hooks first also stops the supplier rules from
// calling a card half taken down.
TFrmProveedores::~TFrmProveedores()
{
    purchasing::supplierCardHooks() = {};
    // The grids read the card's own tables: they go first.
    delete MaterialesGrd;
    MaterialesGrd = nullptr;
    delete SuministrosGrd;
    SuministrosGrd = nullptr;
    RunDataAction([this] {
        if (m_materiales)
            m_materiales->close();
        if (Dm.Materiales && Dm.Materiales->active())
            Dm.Materiales->refresh();
    });
}

QWidget *TFrmProveedores::paginaContabilidad()
{
    auto *w = new QWidget(this);
    auto *lay = new QVBoxLayout(w);
    lay->addWidget(GruposContables(QStringLiteral("Num. Cta. Contable "), QStringLiteral(" Código IBAN ")));
    // The supplier's entries of the year.
    lay->addWidget(Extracto(), 1);
    connect(ExtractoGrd, &QAbstractItemView::doubleClicked, this, [this] { ExtractoGrdDblClick(); });
    ExtractoGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as a grid, Qt gives the position in viewport coordinates, so it is
    // the viewport that maps it to the screen; mapping from the grid itself would shift the menu
    // by the header and frame.
    connect(ExtractoGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu *menu = MenuExtracto(this);
        menu->exec(ExtractoGrd->viewport()->mapToGlobal(p));
        // The menu is a child of the card, so without this each right click would leave one more
        // menu alive until the window closed.
        menu->deleteLater();
    });
    return w;
}

void TFrmProveedores::ExtractoGrdDblClick()
{
    const QString codigo = CodigoMostrado();
    if (AbreExtracto && !codigo.isEmpty())
        AbreExtracto(*this, codigo);
}

// Builds a fresh menu for the supplier shown, owned by `parent`. The print entries keep the code
// read here, while "Ver Extracto..." reads it again when chosen.
QMenu *TFrmProveedores::MenuExtracto(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const QString codigo = CodigoMostrado();
    QAction *ver = menu->addAction(QStringLiteral("Ver Extracto..."), this, [this] { ExtractoGrdDblClick(); });
    ver->setEnabled(AbreExtracto && !codigo.isEmpty());
    QMenu *imprime = menu->addMenu(widgets::ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogYesButton),
                                   QStringLiteral("Imprimir Extracto"));
    CargaMenuInformes(16, imprime, [this, codigo](const QString &nombre) {
        if (ImprimeExtracto)
            ImprimeExtracto(*this, codigo, nombre);
    });
    // Set after the reports are loaded because an empty submenu is disabled too, as is one with no
    // print function or no supplier code.
    imprime->setEnabled(ImprimeExtracto && !codigo.isEmpty() && !imprime->isEmpty());
    return menu;
}

QWidget *TFrmProveedores::paginaMateriales()
{
    auto *w = new QWidget(this);
    auto *lay = new QVBoxLayout(w);
    auto *bar = new QHBoxLayout;
    auto *localiza = new QPushButton(widgets::ThemeIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView),
                                     QStringLiteral("Localizar un Material..."), w);
    auto *imprime = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogYesButton), QStringLiteral("Imprimir"), w);
    // The materials whose usual supplier this one is, with a materials listing of the catalogue.
    imprime->setToolTip(QStringLiteral("Imprimie Listado de Materiales"));
    connect(imprime, &QPushButton::clicked, this, [this] {
        // A pending edit of the supplier is settled before its code is read, so the listing is
        // asked for with the code the record ends up with.
        RunDataAction([this] { Dm.Proveedores->checkBrowseMode(); });
        const QString codigo = Dm.Proveedores->isEmpty() ? QString() : Dm.Proveedores->fieldByName(QStringLiteral("CODI")).asString();
        if (!codigo.isEmpty())
            purchasing::ImprimeAsunto(this, 13, {{QStringLiteral("proveedor"), codigo}});
    });
    TotalMaterialesLbl = new QLabel(w);
    bar->addWidget(localiza);
    bar->addWidget(imprime);
    bar->addStretch();
    bar->addWidget(TotalMaterialesLbl);
    lay->addLayout(bar);
    MaterialesGrd = new DBGrid(w);
    MaterialesGrd->SetDataSource(m_materiales.get());
    QList<GridColumn> cols = GridColumns({{"CODMAT", 21, "CODIGO"},
                                          {"DESCRIPCIO", 45, "DESCRIPCION"},
                                          {"PCOST", 10, "P.COSTE"},
                                          {"DTO", 6, "% DTO."},
                                          {"PVP", 10, "P.V.P."},
                                          {"REFPRO", 25, "REF.PROVEEDOR"},
                                          {"DATA", 12, "FECHA"}});
    // The material is chosen in its own card; its description is looked up.
    cols[0].readOnly = true;
    cols[1].readOnly = true;
    MaterialesGrd->SetDesignColumns(cols);
    MaterialesGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &style) {
        if (f.isCalculated())
            style.background = QColor(255, 255, 225);
    };
    MaterialesGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Proveedores"));
    lay->addWidget(MaterialesGrd, 1);
    connect(MaterialesGrd, &QAbstractItemView::doubleClicked, this, [this] { MaterialesGrdDblClick(); });
    connect(localiza, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Localización de Material"), QStringLiteral("DESCRIPCION"),
                                                   QLineEdit::Normal, QString(), &ok);
        // Cancelling and accepting a blank text both end here, so an empty search key is not
        // passed to locate.
        if (!ok || text.trimmed().isEmpty())
            return;
        RunDataAction([&] {
            data::LocateOptions o;
            // Together the two options let the user type just the start of the description in
            // either case: "torn" finds "TORNILLO M8". When nothing matches, a beep is the only
            // answer.
            o.caseInsensitive = true;
            o.partialKey = true;
            if (!m_materiales->locate(QStringLiteral("DESCRIPCIO"), {text.trimmed()}, o))
                QApplication::beep();
        });
    });
    return w;
}

// The grid itself is the page, with no container around it, so PaginaSuministros and
// SuministrosGrd point to the same widget, and deleting the grid in the destructor removes the
// page as well.
QWidget *TFrmProveedores::paginaSuministros()
{
    SuministrosGrd = new DBGrid(this);
    SuministrosGrd->SetDataSource(m_suministros.get());
    SuministrosGrd->SetDesignColumns(GridColumns({{"CODIGO", 15, "CODIGO"},
                                                  {"DESCRIPCIO", 50, "DESCRIPCION"},
                                                  {"PCOSTE", 10, "P.COSTE"},
                                                  {"PVENTA", 10, "P.VENTA"},
                                                  {"PMCOST", 10, "P.M.COSTE"},
                                                  {"PMVENTA", 10, "P.M.VENTA"},
                                                  {"PMAXCOSTE", 10, "P.MAX. COSTE"},
                                                  {"FECPCMAX", 12, "FECHA"},
                                                  {"PMINCOSTE", 10, "P.MIN. COSTE"},
                                                  {"FECPCMIN", 12, "FECHA"},
                                                  {"PMAXVENTA", 10, "P.MAX.VENTA"},
                                                  {"FECPVMAX", 12, "FECHA"},
                                                  {"PMINVENTA", 10, "P.MIN.VENTA"},
                                                  {"FECPVMIN", 12, "FECHA"}}));
    // The figures are calculated, and the next load empties the table, so anything typed here
    // would be lost.
    SuministrosGrd->SetReadOnly(true);
    return SuministrosGrd;
}

// Lays out four certificate groups in a two by two grid. Local helpers do the repeated work:
// `grupo` makes the frame and its check box, `fechas` a row with two dates, and `across` a single
// wide box. They capture by reference, which is sound because they are called before this method
// returns.
QWidget *TFrmProveedores::paginaPRL()
{
    data::Dataset *p = Dm.Proveedores;
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    // Each group: its check box, then its boxes (a number or name across, the dates in two
    // columns), enabled while the box is checked.
    auto grupo = [&](const QString &check, const QString &field, int row, int col, const std::function<void(QGridLayout *, QWidget *)> &fill) {
        auto *box = new QGroupBox(w);
        auto *bl = new QVBoxLayout(box);
        // `field` has to be one for which FieldControl makes a DBCheckBox, since the result of the
        // cast is used straight away.
        auto *chk = qobject_cast<DBCheckBox *>(widgets::FieldControl(p, field, 0, box, check));
        bl->addWidget(chk);
        auto *inner = new QWidget(box);
        auto *il = new QGridLayout(inner);
        il->setContentsMargins(0, 0, 0, 0);
        fill(il, inner);
        // Columns 0 to 3 hold two pairs of label and box; column 4 is left empty to take the spare
        // width, so the boxes keep to the left.
        il->setColumnStretch(4, 1);
        bl->addWidget(inner);
        // The group's boxes follow the check box, typed or shown with another supplier.
        connect(chk, &QCheckBox::toggled, inner, &QWidget::setEnabled);
        // The toggled signal comes only when the state changes, so the state the box already has
        // must be applied once by hand.
        inner->setEnabled(chk->isChecked());
        GruposPRL << chk;
        g->addWidget(box, row, col);
    };
    auto fechas = [&](QGridLayout *il, QWidget *inner, int row, const QString &titulo, const char *fecha1, const char *fecha2) {
        // Both dates share one row: the first pair starts at column 0 and the expiry pair at
        // column 2.
        widgets::FormRows(p, inner, il, 0, row).Add({titulo, QLatin1String(fecha1)});
        widgets::FormRows(p, inner, il, 2, row).Add({QStringLiteral("Fecha Caducidad"), QLatin1String(fecha2)});
    };
    auto across = [&](QGridLayout *il, QWidget *inner, const widgets::FormRow &row) {
        widgets::FormRows rows(p, inner, il);
        // With the label in column 0, a span of 3 makes the box cover columns 1 to 3, level with
        // the right edge of the expiry date below it.
        rows.SetSpan(3);
        return rows.Add(row);
    };
    grupo(QStringLiteral("Certificado Seguridad Social "), QStringLiteral("SS"), 0, 0, [&](QGridLayout *il, QWidget *inner) {
        across(il, inner, {QStringLiteral("Numero de Seg.Social"), QStringLiteral("NUMSS"), 14});
        fechas(il, inner, 1, QStringLiteral("Fecha Certificado"), "DATASS", "CADSS");
    });
    grupo(QStringLiteral("Registro Empresas Acreditadas (REA)"), QStringLiteral("REA"), 0, 1, [&](QGridLayout *il, QWidget *inner) {
        across(il, inner, {QStringLiteral("Numero de Registro REA "), QStringLiteral("NUMREA"), 20});
        fechas(il, inner, 1, QStringLiteral("Fecha Registro "), "DATAREA", "CADREA");
        // The certificate's file name is shown for typing only; it is not stored.
        auto *cert = new QLineEdit(inner);
        cert->setMinimumWidth(220);
        il->addWidget(widgets::BuddyLabel(QStringLiteral("Certificado de REA "), cert, inner), 2, 0);
        il->addWidget(cert, 2, 1, 1, 3);
    });
    grupo(QStringLiteral("Servicio de Prevención Ajeno"), QStringLiteral("SPA"), 1, 0, [&](QGridLayout *il, QWidget *inner) {
        across(il, inner, {QStringLiteral("Nombre "), QStringLiteral("NOMSPA"), 40,
                           {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar Proveedores"),
                            [this] { BuscaBtnClick(); }}});
        fechas(il, inner, 1, QStringLiteral("Fecha Certificado"), "DATASPA", "CADSPA");
    });
    grupo(QStringLiteral("Certificado Agencia Tributaria "), QStringLiteral("AEAT"), 1, 1, [&](QGridLayout *il, QWidget *inner) {
        // This group has no number or name, so its dates go in row 0 instead of row 1.
        fechas(il, inner, 0, QStringLiteral("Fecha Certificado"), "DATAAEAT", "CADAEAT");
    });
    // The groups fill rows and columns 0 and 1. The empty row and column 2 absorb the extra space
    // and keep them together at the top left.
    g->setRowStretch(2, 1);
    g->setColumnStretch(2, 1);
    return w;
}

void TFrmProveedores::actualizaTotalMateriales()
{
    // Stays 0 if the data action fails before counting, so the label then shows zero and not the
    // previous supplier's total.
    int n = 0;
    RunDataAction([&] {
        if (!m_materiales->active())
            m_materiales->open();
        n = m_materiales->recordCount();
    });
    TotalMaterialesLbl->setText(QStringLiteral("Total Materiales : ") + QString::number(n));
}

// The base class brings the card to the new supplier first, since the refreshes below read the
// result. Just the visible page is brought up to date; a hidden one catches up through the tab
// handler when it is opened.
void TFrmProveedores::CodigoEdtChange()
{
    ThirdPartyCard::CodigoEdtChange();
    if (Paginas->currentWidget() == PaginaSuministros)
        CargaSuministros();
    if (Paginas->currentWidget() == PaginaMateriales)
        actualizaTotalMateriales();
}

void TFrmProveedores::NuevoProveedor()
{
    data::Dataset &p = *Dm.Proveedores;
    RunDataAction([&] {
        // The next code is worked out on the auxiliary table, so the position of the card's own
        // dataset isn't disturbed. It also comes before the cancel: if it fails, the edit under
        // way is still there.
        const QString code = purchasing::SiguienteCodigoProveedor(*Dm.ProveedoresAux);
        // An edit in progress is discarded here, not saved, and the user is not asked.
        if (p.editing())
            p.cancel();
        p.append();
        p.fieldByName(QStringLiteral("CODI")).setText(code);
    });
    NombreEdt->setFocus();
}

// Each step depends on the one before: the right to add, the pending edit saved or settled, a
// supplier to copy, the client created. Leaving at any of these creates no client, whereas
// answering no to the later question keeps the new client and just doesn't open its card.
void TFrmProveedores::DuplicarEnClienteBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Anadir))
        return;
    data::Dataset &p = *Dm.Proveedores;
    if (p.editing() && !ConfirmPendingEdits())
        return;
    if (p.isEmpty())
        return;
    QString codigo;
    // Two outcomes stop here: the action failed, or it ran but gave back no code, meaning there is
    // no client to announce.
    if (!RunDataAction([&] { codigo = purchasing::CreaClienteDeProveedor(Dm); }) || codigo.isEmpty())
        return;
    if (!data::prompt().confirm(
            QStringLiteral("El cliente se ha creado correctamente.\r\n¿ Desea abrir la ficha de cliente para completar datos ?")))
        return;
    // Places the shared client dataset on the new record before the command runs, because the
    // command carries no code of its own.
    RunDataAction([&] { Dm.Clientes->locate(QStringLiteral("CODI"), {codigo}); });
    if (!EjecutaComando || !EjecutaComando(this, QStringLiteral("Clientes")))
        data::prompt().inform(QStringLiteral("La ficha de clientes no está disponible."));
}

void TFrmProveedores::CargaSuministros()
{
    HourglassGuard wait;
    data::MemTable &ms = *m_suministros;
    const QString code = CodigoMostrado();
    RunDataAction([&] {
        // The summary is calculated before the table is emptied, so if this fails the rows already
        // on screen are left as they were.
        const QVector<purchasing::ResumenSuministro> rows = purchasing::ResumenSuministrosProveedor(Dm, code);
        // Holds back the grid while the rows are replaced, so it doesn't redraw for each one. The
        // guard ends with the lambda, after the cursor is back on the first row.
        data::ControlsGuard controls(ms);
        ms.checkBrowseMode();
        ms.emptyTable();
        auto money = [&](const char *f, data::Currency v) { ms.fieldByName(QLatin1String(f)).setAsFloat(v.toDouble()); };
        auto date = [&](const char *f, const QDate &d) {
            // A missing date leaves the field blank instead of storing an invalid value.
            if (d.isValid())
                ms.fieldByName(QLatin1String(f)).setAsDateTime(d);
        };
        for (const purchasing::ResumenSuministro &r : rows) {
            ms.append();
            ms.fieldByName(QStringLiteral("CODIGO")).setAsString(r.codigo);
            // The field was created 50 characters wide, so a description of 62 loses its last 12
            // here.
            ms.fieldByName(QStringLiteral("DESCRIPCIO")).setAsString(r.descripcion.left(50));
            money("PCOSTE", r.pcoste);
            money("PVENTA", r.pventa);
            money("PMCOST", r.pmcost);
            money("PMVENTA", r.pmventa);
            money("PMAXCOSTE", r.pmaxcoste);
            money("PMINCOSTE", r.pmincoste);
            money("PMAXVENTA", r.pmaxventa);
            money("PMINVENTA", r.pminventa);
            date("FECPCMAX", r.fecpcmax);
            date("FECPCMIN", r.fecpcmin);
            date("FECPVMAX", r.fecpvmax);
            date("FECPVMIN", r.fecpvmin);
            ms.post();
        }
        // Each append leaves the cursor on the newest row; without this the grid would open at the
        // end of the list.
        ms.first();
    });
}

// Opens the material of the chosen price row by moving the shared material dataset to it and then
// calling the main window's command. If the code is no longer in the materials table, or the move
// fails, `found` stays false and nothing opens.
void TFrmProveedores::MaterialesGrdDblClick()
{
    data::Table &mat = *m_materiales;
    if (!mat.active() || mat.isEmpty())
        return;
    const QString codmat = mat.fieldByName(QStringLiteral("CODMAT")).asString();
    bool found = false;
    RunDataAction([&] {
        // Moving the shared dataset would disturb an edit under way in it, so that edit is settled
        // before the search.
        Dm.Materiales->checkBrowseMode();
        found = Dm.Materiales->locate(QStringLiteral("CODI"), {codmat});
    });
    if (!found)
        return;
    // The material card belongs to the materials window of the main menu.
    if (!EjecutaComando || !EjecutaComando(this, QStringLiteral("MantenimientoMateriales")))
        data::prompt().inform(QStringLiteral("La ficha de materiales no está disponible."));
}

// F2 starts a new supplier from wherever the focus is in the card, provided the focused control
// lets the key through. It ends here and isn't passed to the base class, which handles the other
// keys.
void TFrmProveedores::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F2) {
        NuevoProveedor();
        return;
    }
    ThirdPartyCard::keyPressEvent(e);
}
