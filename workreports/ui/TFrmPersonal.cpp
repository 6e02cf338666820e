/*
 * Shows and edits workers on a tabbed card inside an MDI area, one card at a time: MuestraPersonal
 * makes it or brings back the one already open. The constructor builds four pages and the lower
 * bar on top of the shared third-party card, with the controls bound straight to the fields of
 * Dm.Personal. CodigoEdtChange is the common refresh: it sets m_codigo, the code of the stored
 * worker on show, and redraws what depends on him. Handlers that write a field put the dataset
 * into edit first and work inside RunDataAction. A photo comes from a file or from a background
 * scan, and both ways end in cargaFoto.
 */
#include "workreports/ui/TFrmPersonal.h"

#include "core/Servicios.h"

#include "core/Enlaces.h"
#include "core/PimbrelData.h"
#include "core/PimbrelIdent.h"
#include "core/TDMGeneral.h"
#include "core/ui/BarraEstadoDatos.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBImage.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/IntroTab.h"
#include "widgets/LookupDialog.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/ProgramSetup.h"
#include "widgets/ScannerSourceDialog.h"
#include "workreports/ReglasPersonal.h"
#include "workreports/SeguridadSocial.h"
#include "workreports/ui/ColocacionVentana.h"
#include "workreports/ui/PersonalVentanas.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// The one open card. A QPointer turns null by itself when the window is destroyed, which is how
// MuestraPersonal knows it has to build a new one.
QPointer<TFrmPersonal> FrmPersonal;

using widgets::FormRow;
using widgets::FormRows;

// Opens mail and web links through the desktop. It is a replaceable function, so the link handlers
// test it before the call: calling an empty std::function throws.
std::function<bool(const QUrl &)> TFrmPersonal::AbrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

QPixmap ImagenEstadoSeguridad(int estado)
{
    // The position is the state: 0 grey, 1 red, 2 amber, 3 green. The legend in paginaSeguridad
    // relies on this order, so a change here must be made there too.
    static const QColor colores[] = {QColor(0xB0, 0xB0, 0xB0), QColor(0xD0, 0x20, 0x20), QColor(0xF0, 0xA0, 0x10),
                                     QColor(0x20, 0xA0, 0x30)};
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colores[std::clamp(estado, 0, 3)].darker(140), 1));
    p.setBrush(colores[std::clamp(estado, 0, 3)]);
    // The two dots left free on each side give the smoothed rim room, so it is not cut at the edge
    // of the 24 by 24 picture.
    p.drawEllipse(QRectF(2, 2, 20, 20));
    return pm;
}

namespace {

// The name the window's place is kept under. colocaFicha reads it and closeEvent writes it, so
// both must use the same one.
const QString kColocacion = QStringLiteral("MantenimientoPersonal");

// The card keeps one size, enough for its pages, and the place the user left it in: a first
// opening puts its top at a tenth of the room left below it.
void colocaFicha(QMdiArea *area, QMdiSubWindow *sub)
{
    // 590 by 540 is a floor, applied to width and height separately: a minimum hint of 620 by 500
    // gives a card of 620 by 540.
    const QSize tam = QSize(590, 540).expandedTo(sub->minimumSizeHint());
    sub->setFixedSize(tam);
    // Just the corner of the stored place is used. The size was fixed above and does not come from
    // what was stored.
    if (const auto lugar = workreports::LeeColocacion(kColocacion).lugar) {
        sub->move(lugar->topLeft());
        return;
    }
    const int alto = area->viewport()->height();
    // With 840 dots of height and a card of 540 the top goes to (840 - 540) / 10 = 30. In an area
    // lower than the card the result would be negative, and max puts the top at 0 so the title bar
    // stays in reach.
    sub->move(0, std::max(0, (alto - tam.height()) / 10));
}

} // namespace

// Brings the card to the user and, if a code is given, moves it to that worker. A blank code just
// shows the card as it stands. The card is returned even when the user keeps his unsaved changes
// and the move is given up; null comes back only without an area.
TFrmPersonal *MuestraPersonal(QMdiArea *area, TDMGeneral &dm, const QString &codigo)
{
    if (!area)
        return nullptr;
    if (!FrmPersonal) {
        FrmPersonal = new TFrmPersonal(dm);
        // The placing function goes in only when a card is made, so calling up a card already open
        // does not send it back to its stored place.
        AddMdiChild(area, FrmPersonal, [area](QMdiSubWindow *sub) { colocaFicha(area, sub); });
    }
    TFrmPersonal *w = ShowMdiChild(area, FrmPersonal, dm);
    if (!codigo.trimmed().isEmpty())
        RunDataAction([&] {
            // As if typed into the code box: the code rule brings the worker up.
            if (!core::ConfirmSaveChanges(*dm.Personal))
                return;
            dm.Personal->fieldByName(QStringLiteral("CODI")).setAsString(codigo);
        });
    return w;
}

namespace {

// What the worker card tells the shared card: the workers' table, no further addresses and no
// ledger account, the code rule of an empty code, and the search.
ThirdPartyCard::Setup fichaTrabajador(TDMGeneral &dm, TFrmPersonal *card)
{
    // This runs while the base class of the card is still being initialised, so card may be stored
    // here but not used: its members do not exist yet. The search function below reads it only
    // when it is called later.
    ThirdPartyCard::Setup s;
    s.card = dm.Personal;
    // The address of the function is handed over, not a copy, so replacing AbrirUrl later also
    // reaches the shared card.
    s.openLink = &TFrmPersonal::AbrirUrl;
    // Left empty: the code rule gives the next code to a new worker.
    s.emptyCode = [](data::Field &code) { code.setAsString(QString()); };
    s.search = {QStringLiteral("Búsqueda de Personal"), dm.PersonalAux,
                GridColumns({{"CODI", 5, "CODIGO"}, {"LLIN1", 20, "1er. APELLIDO"}, {"LLIN2", 20, "2º APELLIDO"}, {"NOM", 25, "NOMBRE"}}),
                QStringLiteral("CODI"), QStringLiteral("LLIN1;LLIN2;NOM"),
                QStringLiteral("No hay ningún Trabajador en la Tabla"),
                QStringLiteral("Error de Base de Datos [Personal]\r\nDato no encontrado"), data::caption::ErrorDatos,
                [card](data::Dataset &ds) {
                    // A new worker not yet saved is given up; the card goes back to the code order.
                    if (ds.state() == data::DatasetState::Insert)
                        ds.cancel();
                    else if (!core::ConfirmSaveChanges(ds))
                        return false;
                    // The search goes by code, so the table and the order box must both return to
                    // the code order. Entry 0 of the box is CODIGO, the first one given in
                    // barraInferior.
                    ds.setIndexName(QStringLiteral("CODI"));
                    // Changing the box would otherwise run CodigoEdtChange through its signal, in
                    // the middle of preparing the search.
                    const QSignalBlocker quiet(card->OrdenPersonalCombo);
                    card->OrdenPersonalCombo->setCurrentIndex(0);
                    return true;
                }};
    s.searchHint = QStringLiteral("Buscar Trabajadores");
    // The safety indicators read other tables: they are read again on every move and refresh.
    s.refreshOnEveryMove = true;
    return s;
}

} // namespace

// The order matters: the pages and the lower bar make the controls that CodigoEdtChange touches,
// so they have to exist before anything can call it.
TFrmPersonal::TFrmPersonal(TDMGeneral &dm, QWidget *parent)
    : ThirdPartyCard(dm, fichaTrabajador(dm, this), parent), m_estado(*dm.BravonettaGeneral)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Personal"));
    setObjectName(QStringLiteral("FrmPersonal"));
    widgets::SigueIntroTab(this, dm.Configuracion);

    // The code alone in the header: the name is on the first page.
    Header(QStringLiteral("Código "), 0).Grid()->setColumnStretch(2, 1);

    PersonalControl = Paginas;
    PaginaDatos = paginaDatos();
    PersonalControl->addTab(PaginaDatos, QStringLiteral("   Datos  "));
    PaginaCategoria = paginaCategoria();
    PersonalControl->addTab(PaginaCategoria, QStringLiteral("Categoría Profesional "));
    PaginaFoto = paginaFoto();
    PersonalControl->addTab(PaginaFoto, QStringLiteral(" Foto"));
    PaginaSeguridad = paginaSeguridad();
    PersonalControl->addTab(PaginaSeguridad, QStringLiteral("Seguridad y Salud"));
    barraInferior();

    Finish();
    Mantenimiento()->SetSearchKeyIn(nullptr);
    DeleteHandler = [m = Mantenimiento()] { m->Delete(); };
    SetPrintMenu(CargaMenuInformes(12, nullptr, 12));
    // Connected after the pages are added: QTabWidget already sends currentChanged for the first
    // page it gets, when the controls of the other pages are not made yet.
    connect(PersonalControl, &QTabWidget::currentChanged, this, [this] { CodigoEdtChange(); });
    // Lets other windows put the cursor in this card's code box. The function holds a plain
    // pointer to the card, so the destructor has to take it away.
    workreports::ventanasPersonal().focoCodigoTrabajador = [this] { CodigoEdt->setFocus(); };
    CodigoEdt->setFocus();
}

TFrmPersonal::~TFrmPersonal()
{
    // Without this the shared function would keep pointing at a destroyed card, and the next call
    // would use freed memory.
    workreports::ventanasPersonal().focoCodigoTrabajador = nullptr;
}

// Builds the first page from rows bound to the worker's fields and keeps pointers to the boxes
// that the check, mail and web handlers read later.
QWidget *TFrmPersonal::paginaDatos()
{
    data::Dataset *p = Dm.Personal;
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    FormRows datos(p, w, g);
    NombreEdt = datos.Add({QStringLiteral("Nombre"), QStringLiteral("NOM"), 30}).Edit();
    datos.Add({QStringLiteral("Apellido 1"), QStringLiteral("LLIN1"), 30});
    datos.Beside({QStringLiteral("Apellido 2"), QStringLiteral("LLIN2"), 30});
    datos.Add({QStringLiteral("Dirección"), QStringLiteral("DIRECCIO"), 50});
    datos.Add({QStringLiteral("Población"), QStringLiteral("POBLACIO"), 35});
    datos.Beside({QStringLiteral("C.P.:"), QStringLiteral("CP"), 8});
    const FormRows::Added cif = datos.Add({QStringLiteral("DNI / NIE"), QStringLiteral("CIF1"), 14,
                                           {QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton,
                                            QStringLiteral("Comprobación del DNI / NIE"), [this] { VerificaCIFBtnClick(); }, true}});
    // Two members hold the same box; VerificaCIFBtnClick reads it through CIF. The mail and web
    // boxes below are kept twice in the same way.
    CIF = CifEdt = cif.Edit();
    VerificaCIFBtn = CheckCifBtn = cif.button;
    datos.Add({QStringLiteral("Fecha Nac. "), QStringLiteral("DATANAC")});
    datos.Add({QStringLiteral("Nacionalidad"), QStringLiteral("PAIS"), 5,
               {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Paises"), [this] {
                    // The search gives an invalid value when nothing is chosen, and then the
                    // worker is not even put into edit. What goes into the worker's PAIS is the
                    // country's CODIGO; the country table has a PAIS column too, but that one
                    // holds the text searched by.
                    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Paises"), *Dm.Paises,
                                                   GridColumns({{"PAIS", 30, "PAIS"}, {"CODIGO", 5, "CODIGO"},
                                                                {"CODALF2", 5, "CODALF2"}, {"CODALF3", 5, "CODALF3"}}),
                                                   QStringLiteral("CODIGO"), QStringLiteral("PAIS"));
                    if (c.isValid())
                        RunDataAction([&] {
                            if (!Dm.Personal->editing())
                                Dm.Personal->edit();
                            Dm.Personal->fieldByName(QStringLiteral("PAIS")).setAsString(c.toString());
                        });
                }}});

    auto *contactos = new QGroupBox(QStringLiteral(" Contactos "), w);
    auto *cg = new QGridLayout(contactos);
    // Both sets of rows share one grid: izq fills columns from 0 and der from 2, so a row added to
    // each stands side by side.
    FormRows izq(p, contactos, cg, 0), der(p, contactos, cg, 2);
    izq.Add({QStringLiteral("Teléfono 1"), QStringLiteral("TEL1"), 14});
    der.Add({QStringLiteral("Teléfono 2"), QStringLiteral("TEL2"), 14});
    izq.Add({QStringLiteral("Fax "), QStringLiteral("MOVIL2"), 14});
    der.Add({QStringLiteral("Móvil "), QStringLiteral("MOVIL1"), 14});
    // The links start below the telephones. izq and der have two rows each by now, so the next row
    // of izq is free on both sides; adding a row to der alone would break that.
    FormRows enlaces(p, contactos, cg, 0, izq.NextRow());
    enlaces.SetSpan(3);
    const FormRows::Added mail = enlaces.Add({QStringLiteral("e-mail"), QStringLiteral("EMAIL"), 40,
                                              {QStringLiteral("mail-send"), QStyle::SP_ArrowRight, QStringLiteral("Enviar un correo"),
                                               [this] { EmailBtnClick(); }, true}});
    EMailEdt = EmailEdt = mail.Edit();
    EmailBtn = mail.button;
    const FormRows::Added web = enlaces.Add({QStringLiteral("Web"), QStringLiteral("URL"), 40,
                                             {QStringLiteral("internet-web-browser"), QStyle::SP_DriveNetIcon,
                                              QStringLiteral("Abrir la página web"), [this] { WebBtnClick(); }, true}});
    WebEdt = UrlEdt = web.Edit();
    WebBtn = web.button;
    cg->setColumnStretch(4, 1);
    // The group goes straight into the grid and datos does not count it. So the rows after it are
    // reckoned from the same NextRow: contacts at +0, category at +1 and the stretch at +2.
    g->addWidget(contactos, datos.NextRow(), 0, 1, 3);

    // The category shown, chosen on its own page.
    auto *cat = new QHBoxLayout;
    auto *codCat = new DBText(w);
    codCat->SetDataSource(p);
    codCat->SetDataField(QStringLiteral("CATEPRO"));
    auto *nomCat = new DBText(w);
    nomCat->SetDataSource(p);
    nomCat->SetDataField(QStringLiteral("NOMCATEGORIA"));
    cat->addWidget(codCat);
    cat->addWidget(nomCat, 1);
    g->addWidget(new QLabel(QStringLiteral("Categoría"), w), datos.NextRow() + 1, 0);
    g->addLayout(cat, datos.NextRow() + 1, 1, 1, 2);
    g->setRowStretch(datos.NextRow() + 2, 1);
    g->setColumnStretch(2, 1);
    return w;
}

// Builds the page of category, prices, kind of pay, kind of worker and contract. The grid is
// filled by row number: the worker's name in row 0, the category in 1, the prices from 2, and from
// there fila counts the rows.
QWidget *TFrmPersonal::paginaCategoria()
{
    data::Dataset *p = Dm.Personal;
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    auto *quien = new QHBoxLayout;
    for (const char *f : {"CODI", "NOMCOMPLETO"}) {
        auto *t = new DBText(w);
        t->SetDataSource(p);
        t->SetDataField(QLatin1String(f));
        t->setFrameShape(QFrame::StyledPanel);
        // The name takes the spare width and the code keeps its own: the first letter of the field
        // tells them apart, N for NOMCOMPLETO.
        quien->addWidget(t, f[0] == 'N' ? 1 : 0);
    }
    g->addLayout(quien, 0, 0, 1, 4);

    CategoriasCombo = new DBLookupCombo(w);
    CategoriasCombo->SetDataSource(p);
    CategoriasCombo->SetDataField(QStringLiteral("CATEPRO"));
    CategoriasCombo->SetLookup(Dm.ProfesionesAux, QStringLiteral("CODI"), QStringLiteral("DESCRIPCIO"));
    CategoriasCombo->setMinimumWidth(320);
    // A QComboBox sends activated only for a choice made by the user. Showing another worker
    // therefore does not run the handler, which would overwrite his own prices with those of the
    // category.
    connect(CategoriasCombo, &QComboBox::activated, this, [this] { CategoriasComboCloseUp(); });
    FormRows cat(p, w, g, 0, 1);
    cat.SetSpan(3);
    cat.AddWidget(QStringLiteral("Categoría"), CategoriasCombo);

    // Money shows with two decimals, in the boxes and wherever the fields are listed.
    for (const char *f : {"PCOSTH", "PCOSTHEXT", "PCOSTHFEST", "PFACTHN", "PFACTHEXT", "PFACTHFEST", "FIJO", "DIETA"})
        p->fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("###,###,##0.00"));
    // Costs on the left and billing on the right run down the same rows. They are added in pairs,
    // four of each, so that every cost has its neighbour and costes.NextRow() below is good for
    // both.
    FormRows costes(p, w, g, 0, 2), ventas(p, w, g, 2, 2);
    costes.Add({QStringLiteral("Coste Hora"), QStringLiteral("PCOSTH"), 10});
    ventas.Add({QStringLiteral("Facturación"), QStringLiteral("PFACTHN"), 10});
    const FormRows::Added ext = costes.Add({QStringLiteral("Coste Hora Extra"), QStringLiteral("PCOSTHEXT"), 10});
    ventas.Add({QStringLiteral("Fact. H. Extra"), QStringLiteral("PFACTHEXT"), 10});
    const FormRows::Added fest = costes.Add({QStringLiteral("Coste H. Festivo"), QStringLiteral("PCOSTHFEST"), 10});
    ventas.Add({QStringLiteral("Fact. H. Festivo"), QStringLiteral("PFACTHFEST"), 10});
    // The labels and boxes of extra and holiday hours, which go grey together when the worker's
    // hours are not told apart (SOLOHORAS).
    CostesExtra = {ext.label, ext.control, fest.label, fest.control};
    costes.Add({QStringLiteral("Fijo Mensual "), QStringLiteral("FIJO"), 10});
    ventas.Add({QStringLiteral("Importe Dieta"), QStringLiteral("DIETA"), 10});

    // This reaches the boxes that exist at this moment, so it has to stay after the price rows.
    // The supplier's code box is made further down and is not touched.
    for (DBEditNum *e : w->findChildren<DBEditNum *>())
        e->SetDisplayFormat(QStringLiteral(",0.00"));
    int fila = costes.NextRow();
    TipoPagoCombo = new DBComboBox(w);
    TipoPagoCombo->SetDataSource(p);
    TipoPagoCombo->SetDataField(QStringLiteral("TIPOPAGO"));
    // Texts and stored values pair up by position: the first text stores 0 and the last one 3. A
    // new entry needs its place in both lists.
    TipoPagoCombo->SetItems({QStringLiteral(" Sólo Horas"), QStringLiteral(" Sólo Fijo Mensual"), QStringLiteral(" Horas + Fijo Mensual"),
                             QStringLiteral(" Destajo")},
                            {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    FormRows pago(p, w, g, 0, fila);
    pago.AddWidget(QStringLiteral("Pago "), TipoPagoCombo);
    SoloHorasChk = qobject_cast<DBCheckBox *>(widgets::FieldControl(p, QStringLiteral("SOLOHORAS"), 0, w, QStringLiteral("Sin distinción HN+HE")));
    g->addWidget(SoloHorasChk, fila, 2, 1, 2);
    connect(SoloHorasChk, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget *c : CostesExtra)
            c->setEnabled(!on);
    });
    ++fila;

    auto *destajos = new QGroupBox(QStringLiteral(" Destajos "), w);
    auto *dl = new QHBoxLayout(destajos);
    DestajosChk = qobject_cast<DBCheckBox *>(widgets::FieldControl(p, QStringLiteral("DESTAJO"), 0, destajos,
                                                                    QStringLiteral("Acepta trabajos \"a destajo\"")));
    DestajosBtn = new QPushButton(QStringLiteral("&Destajos"), destajos);
    // Piece work has no window of its own: the button only shows the flag.
    DestajosBtn->setEnabled(false);
    connect(DestajosChk, &QCheckBox::toggled, DestajosBtn, &QWidget::setEnabled);
    dl->addWidget(DestajosChk);
    dl->addWidget(DestajosBtn);
    dl->addStretch();
    g->addWidget(destajos, fila, 0, 1, 2);

    auto *tipo = new QGroupBox(QStringLiteral(" Tipo de Trabajador "), w);
    auto *tl = new QGridLayout(tipo);
    PropioRb = new QRadioButton(QStringLiteral("Propio"), tipo);
    SubcontratadoRb = new QRadioButton(QStringLiteral("Subcontratado"), tipo);
    // The button numbers are the values kept in TIPO: 0 for Propio, 1 for Subcontratado.
    // tipoTrabajador compares with the same two numbers.
    auto *grupo = new QButtonGroup(tipo);
    grupo->addButton(PropioRb, 0);
    grupo->addButton(SubcontratadoRb, 1);
    tl->addWidget(PropioRb, 0, 0);
    tl->addWidget(SubcontratadoRb, 0, 1);
    FormRows prov(p, tipo, tl, 0, 1);
    CodiProveedor = prov.Add({QStringLiteral("Proveedor"), QStringLiteral("CODIPRO"), 6,
                              {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Proveedor"), [this] {
                                   // As with the country, a search left without a choice changes
                                   // nothing, and the worker goes into edit only once there is a
                                   // code to write.
                                   const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedor"), *Dm.ProveedoresAux,
                                                                  GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 40, "NOMBRE"}}),
                                                                  QStringLiteral("CODI"), QStringLiteral("NOM"));
                                   if (c.isValid())
                                       RunDataAction([&] {
                                           if (!Dm.Personal->editing())
                                               Dm.Personal->edit();
                                           Dm.Personal->fieldByName(QStringLiteral("CODIPRO")).setAsString(c.toString());
                                       });
                               }}})
                        .Edit();
    NomProveedorLbl = new DBText(tipo);
    NomProveedorLbl->SetDataSource(p);
    NomProveedorLbl->SetDataField(QStringLiteral("NOMPROVEEDOR"));
    prov.BesideWidget(QString(), NomProveedorLbl);
    tl->setColumnStretch(3, 1);
    g->addWidget(tipo, fila, 2, 1, 2);
    // The radio group writes the field itself: a click puts the worker into edit.
    auto *link = new DBFieldLink(tipo, [this] { tipoTrabajador(); }, [] {});
    link->SetDataSource(p);
    link->SetDataField(QStringLiteral("TIPO"));
    // idClicked comes from the user's click and not from setChecked, so tipoTrabajador can set the
    // buttons to match the field without writing it back.
    connect(grupo, &QButtonGroup::idClicked, this, [this, link](int id) {
        RunDataAction([&] {
            if (!link->BeginEdit())
                return;
            Dm.Personal->fieldByName(QStringLiteral("TIPO")).setAsInteger(id);
        });
        // Run whether or not the field was written. If the edit was refused, this puts the buttons
        // back to the stored value, since the click has already moved them.
        tipoTrabajador();
    });
    // The supplier's name is shown or hidden by whether this box has text, so each change of the
    // text has to be looked at.
    connect(CodiProveedor, &QLineEdit::textChanged, this, [this] { tipoTrabajador(); });
    ++fila;

    ActivoChk = qobject_cast<DBCheckBox *>(widgets::FieldControl(p, QStringLiteral("ENACTIVO"), 0, w, QStringLiteral("Trabajador en Activo")));
    g->addWidget(ActivoChk, fila, 0, 1, 2);
    auto *contrato = new QGroupBox(QStringLiteral(" Datos Contrato "), w);
    auto *kl = new QGridLayout(contrato);
    FormRows ct(p, contrato, kl);
    ct.Add({QStringLiteral("Fecha Alta "), QStringLiteral("DATAALTA")});
    auto *tipCont = new DBComboBox(contrato);
    tipCont->setEditable(true);
    tipCont->SetDataSource(p);
    tipCont->SetDataField(QStringLiteral("TIPCONT"));
    tipCont->SetItems({QStringLiteral("Indefinido"), QStringLiteral("Temporal"), QStringLiteral("Por Obra o Servicio"), QStringLiteral("Prácticas")},
                      {QStringLiteral("100"), QStringLiteral("402"), QStringLiteral("401"), QStringLiteral("200")});
    ct.AddWidget(QStringLiteral("Tipo Contrato "), tipCont);
    kl->setColumnStretch(2, 1);
    g->addWidget(contrato, fila, 2, 1, 2);
    g->setRowStretch(fila + 1, 1);
    g->setColumnStretch(3, 1);
    return w;
}

// Brings the radio buttons and the supplier's boxes into line with TIPO. It only reads the
// dataset, so it can be called at any moment: after a click, on a change of the supplier's code
// and from CodigoEdtChange.
void TFrmPersonal::tipoTrabajador()
{
    data::Dataset &p = *Dm.Personal;
    const bool hay = p.active() && !p.isEmpty();
    // The condition is the whole of hay || p.editing(). A first worker being typed into an empty
    // table counts through editing(); with no worker at all the type is taken as 0, Propio.
    const int tipo = hay || p.editing() ? p[QStringLiteral("TIPO")].asInteger() : 0;
    {
        const QSignalBlocker a(PropioRb), b(SubcontratadoRb);
        PropioRb->setChecked(tipo == 0);
        SubcontratadoRb->setChecked(tipo == 1);
    }
    // Only a subcontractor's worker names his supplier.
    CodiProveedor->setEnabled(tipo == 1);
    NomProveedorLbl->setEnabled(tipo == 1);
    // Visibility follows the code and enabling follows the type: a worker of type 0 who still has
    // a supplier's code shows the name greyed.
    NomProveedorLbl->setVisible(!CodiProveedor->text().trimmed().isEmpty());
}

// Builds the photo page: the picture bound to FOTO, its buttons, and a panel for the progress of a
// scan that stays hidden until one starts.
QWidget *TFrmPersonal::paginaFoto()
{
    auto *w = new QWidget(this);
    auto *lay = new QHBoxLayout(w);
    PersonalFoto = new DBImage(w);
    PersonalFoto->SetDataSource(Dm.Personal);
    PersonalFoto->SetDataField(QStringLiteral("FOTO"));
    PersonalFoto->setFrameShape(QFrame::StyledPanel);
    PersonalFoto->setMinimumSize(240, 300);
    lay->addWidget(PersonalFoto, 1);
    auto *botones = new QVBoxLayout;
    CapturaFotoBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("camera-photo"), QStyle::SP_DialogOpenButton), QStringLiteral("Capturar"), w);
    BorrarFotoBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), QStringLiteral("&Borrar "), w);
    ImprimirBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogYesButton), QStringLiteral("Imprimir"), w);
    connect(CapturaFotoBtn, &QPushButton::clicked, this, [this] { CapturaFotoBtnClick(); });
    connect(BorrarFotoBtn, &QPushButton::clicked, this, [this] { BorrarFotoClick(); });
    // The button is tied to the right to modify; BorrarFotoClick asks for the same right again
    // before it does anything.
    widgets::GuardButton(BorrarFotoBtn, data::Operacion::Modificar);
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] { ImprimirFotoClick(); });
    for (QPushButton *b : {CapturaFotoBtn, BorrarFotoBtn, ImprimirBtn})
        botones->addWidget(b);
    // A scan runs in the background: the card stays in use, this says how it goes.
    EscaneoPanel = new QWidget(w);
    auto *el = new QVBoxLayout(EscaneoPanel);
    el->setContentsMargins(0, 8, 0, 0);
    EscaneoLbl = new QLabel(EscaneoPanel);
    EscaneoLbl->setWordWrap(true);
    EscaneoBar = new QProgressBar(EscaneoPanel);
    // The values of the scan's Progreso signal go into the bar as they come, so this range has to
    // match a percentage.
    EscaneoBar->setRange(0, 100);
    CancelarEscaneoBtn = new QPushButton(widgets::ThemeIcon(QStringLiteral("process-stop"), QStyle::SP_DialogCancelButton),
                                         QStringLiteral("Cancelar"), EscaneoPanel);
    CancelarEscaneoBtn->setToolTip(QStringLiteral("Detener el escaneo"));
    el->addWidget(EscaneoLbl);
    el->addWidget(EscaneoBar);
    el->addWidget(CancelarEscaneoBtn);
    EscaneoPanel->setMaximumWidth(220);
    EscaneoPanel->hide();
    connect(CancelarEscaneoBtn, &QPushButton::clicked, this, [this] { CancelarEscaneo(); });
    botones->addWidget(EscaneoPanel);
    botones->addStretch();
    lay->addLayout(botones);
    lay->addStretch(1);
    return w;
}

// Builds the safety page: three lights, their legend, the affiliation data and the button to the
// training, medical and equipment window. The lights start without a picture and get one in
// CodigoEdtChange.
QWidget *TFrmPersonal::paginaSeguridad()
{
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    auto *indicadores = new QGroupBox(w);
    auto *il = new QGridLayout(indicadores);
    auto indicador = [&](const QString &texto, int col) {
        auto *img = new QLabel(indicadores);
        img->setFixedSize(28, 28);
        il->addWidget(new QLabel(texto, indicadores), 0, col);
        il->addWidget(img, 1, col, Qt::AlignHCenter);
        return img;
    };
    FormacionImg = indicador(QStringLiteral("Formación "), 0);
    MedicoImage = indicador(QStringLiteral("Rec. Médico"), 1);
    EpiImage = indicador(QStringLiteral("E.P.I."), 2);
    g->addWidget(indicadores, 0, 0);

    auto *leyenda = new QGroupBox(QStringLiteral("  Leyenda "), w);
    auto *ll = new QGridLayout(leyenda);
    const QString textos[] = {QStringLiteral("Sin Datos (no hay documentos en la lista)"), QStringLiteral("Documentación Correcta"),
                              QStringLiteral("Datos con caducidad inferior a 3 meses (90 días)"), QStringLiteral("Datos Caducados")};
    // The state that goes with each text, by position and not in rising order: the second text,
    // correct papers, takes state 3 (green), and the last, expired ones, takes state 1 (red).
    const int estados[] = {0, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        auto *img = new QLabel(leyenda);
        img->setPixmap(ImagenEstadoSeguridad(estados[i]));
        ll->addWidget(img, i, 0);
        ll->addWidget(new QLabel(textos[i], leyenda), i, 1);
    }
    g->addWidget(leyenda, 0, 1);

    auto *afiliacion = new QGroupBox(QStringLiteral(" Datos de Afiliación "), w);
    auto *al = new QGridLayout(afiliacion);
    FormRows ss(Dm.Personal, afiliacion, al);
    const FormRows::Added num = ss.Add({QStringLiteral("Num. Afiliación S.S. : "), QStringLiteral("NUMSS"), 14,
                                        {QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton,
                                         QStringLiteral("Comprobar el número de la S.S."), [this] { VerificaSSClick(); }, true}});
    NumSS = num.Edit();
    VerificaSS = num.button;
    al->addWidget(widgets::FieldControl(Dm.Personal, QStringLiteral("TPC"), 0, afiliacion,
                                        QStringLiteral("Tarjeta Profesional de Construccion (TPC)")),
                  ss.NextRow(), 0, 1, 3);
    al->setColumnStretch(2, 1);
    g->addWidget(afiliacion, 1, 0, 1, 2);

    Button1 = new QPushButton(widgets::ThemeIcon(QStringLiteral("security-high"), QStyle::SP_FileDialogDetailedView),
                              QStringLiteral("Formación, Reconocimiento Médico y Entrega EPI"), w);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    g->addWidget(Button1, 2, 0, 1, 2, Qt::AlignLeft);
    g->setRowStretch(3, 1);
    g->setColumnStretch(2, 1);
    return w;
}

// Fills the lower bar with the notes, advances and price actions, then the order box and the close
// action. The actions appear in the order they are added here.
void TFrmPersonal::barraInferior()
{
    BarraInferior();
    auto accion = [this](const char *icon, QStyle::StandardPixmap fb, const QString &texto, const QString &hint) {
        QAction *a = ToolBar->addAction(widgets::ThemeIcon(QLatin1String(icon), fb), texto);
        a->setToolTip(hint);
        return a;
    };
    NotasBtn = accion("accessories-text-editor", QStyle::SP_FileDialogInfoView, QStringLiteral("Notas"), QStringLiteral("Notas del Trabajador"));
    connect(NotasBtn, &QAction::triggered, this, [this] { NotasBtnClick(); });
    AnticiposBtn = accion("appointment-new", QStyle::SP_FileDialogListView, QStringLiteral("Anticipos"),
                          QStringLiteral("Acceso a los Anticipos del trabajador"));
    connect(AnticiposBtn, &QAction::triggered, this, [this] { AnticiposBtnClick(); });
    ActualizaBtn = accion("view-refresh", QStyle::SP_BrowserReload, QStringLiteral("Actualizar"),
                          QStringLiteral("Actualizar los precios del trabajador en el parte de trabajo"));
    // The worker's current hourly prices into the labour lines of reports not yet invoiced,
    // through the purchasing subsystem's re-pricing dialog.
    ActualizaBtn->setEnabled(bool(core::servicios().compras.actualizaPreciosPartes));
    connect(ActualizaBtn, &QAction::triggered, this, [this] {
        // A pending edit is settled first, so that the dialog works with stored prices, and a
        // failure ends here. CodigoEdtChange then reads the code again: while a new worker was
        // being typed in, m_codigo was empty.
        if (!RunDataAction([this] { Dm.Personal->checkBrowseMode(); }))
            return;
        CodigoEdtChange();
        if (!m_codigo.isEmpty() && core::servicios().compras.actualizaPreciosPartes)
            core::servicios().compras.actualizaPreciosPartes(this, m_codigo, true);
    });
    ToolBar->addSeparator();
    // Each entry pairs the text shown with the name of a table order. CODIGO has to stay first:
    // the search puts the box at entry 0 when it goes back to the code order.
    AddOrderChooser({{QStringLiteral("CODIGO"), QStringLiteral("CODI")},
                     {QStringLiteral("APELLIDOS Y NOMBRE"), QStringLiteral("NOM")},
                     {QStringLiteral("CATEGORIA"), QStringLiteral("CATEGORIA")},
                     {QStringLiteral("PROVEEDOR"), QStringLiteral("CODIPRO")},
                     {QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE")}});
    OrdenPersonalCombo = OrdenCombo;
    // The card orders the workers; the worker shown is looked at again.
    connect(OrdenPersonalCombo, &QComboBox::currentIndexChanged, this, [this] { CodigoEdtChange(); });
    ToolBar->addSeparator();
    CerrarBtn = AddCloseAction();
}

// Looks again at the worker on show. m_codigo is set first because the scan test and the safety
// lights go by it. It may run many times for the same worker, so the steps only bring the card up
// to date and write nothing to his record.
void TFrmPersonal::CodigoEdtChange()
{
    // The status line (a worker keeps no ledger account: no balances).
    ThirdPartyCard::CodigoEdtChange();
    data::Dataset &p = *Dm.Personal;
    // Empty for a closed table, an empty one or a new worker not saved yet. The advances, the
    // re-pricing and the scan take an empty code as having no worker to work on.
    m_codigo = p.active() && !p.isEmpty() && p.state() != data::DatasetState::Insert ? p[QStringLiteral("CODI")].asString() : QString();
    // A scan belongs to the worker it was started on: leaving him stops it.
    if (Escaneando() && m_codigo != m_codigoEscaneo)
        CancelarEscaneo();
    RunDataAction([this] { m_estados = m_estado.De(m_codigo); });
    // The three lights take their colours from the states just read for this worker, by the same
    // drawing the legend uses.
    FormacionImg->setPixmap(ImagenEstadoSeguridad(m_estados.formacion));
    MedicoImage->setPixmap(ImagenEstadoSeguridad(m_estados.medico));
    EpiImage->setPixmap(ImagenEstadoSeguridad(m_estados.epi));
    tipoTrabajador();
    // Set here as well as on toggled, because that signal comes only when the tick really changes.
    // Between two workers with the same tick it would stay silent.
    for (QWidget *c : CostesExtra)
        c->setEnabled(!SoloHorasChk->isChecked());
    DestajosBtn->setEnabled(DestajosChk->isChecked());
}

// Copies the prices of the category just chosen to the worker. They are left in the open edit and
// not posted, so the user can still correct them or give them up.
void TFrmPersonal::CategoriasComboCloseUp()
{
    data::Dataset &p = *Dm.Personal;
    RunDataAction([&] {
        // The category is read from the field and not from the box, so this counts on the box
        // having stored the choice by the time activated is sent.
        const QString cat = p[QStringLiteral("CATEPRO")].asString();
        data::Dataset &pr = *Dm.ProfesionesAux;
        // The category table also feeds the drop-down list, so its position and order are put back
        // after the search.
        data::CursorGuard keep(pr);
        pr.setIndexFieldNames(QStringLiteral("CODI"));
        // With no category, or one not found in the table, the worker keeps the prices he has and
        // is not put into edit.
        if (cat.isEmpty() || !pr.findKey({cat}))
            return;
        if (!p.editing())
            p.edit();
        workreports::PreciosDeCategoria(p, pr);
    });
}

// Checks the identifier on the button's request and writes back the outcome when it differs from
// the text typed.
void TFrmPersonal::VerificaCIFBtnClick()
{
    const QString tecleado = CIF->text();
    const QString resultado = core::CheckNIF(tecleado);
    // The same text back means there is nothing to correct. Leaving here keeps a plain check from
    // putting the worker into edit.
    if (resultado == tecleado)
        return;
    // A corrected identifier replaces the typed one; a refused one empties the field.
    RunDataAction([&] {
        data::Dataset &p = *Dm.Personal;
        if (!p.editing())
            p.edit();
        p.fieldByName(QStringLiteral("CIF1")).setAsString(resultado);
    });
}

// Only tells the user when the number does not pass: the field is left as typed, and a good number
// gives no message.
void TFrmPersonal::VerificaSSClick()
{
    if (!workreports::NumeroSSValido(NumSS->text()))
        data::prompt().inform(QStringLiteral("El número de S.S. No es válido"), data::caption::Informacion);
}

// Gets a picture from a scanner or from a file. The file is read at once; a scan just starts here,
// and its picture arrives later through finEscaneo.
void TFrmPersonal::CapturaFotoBtnClick()
{
    if (Escaneando())
        return;
    ScannerSourceDialog origen(this);
    if (origen.exec() != QDialog::Accepted)
        return;
    if (!origen.EsFichero()) {
        empiezaEscaneo(origen.Escaner());
        return;
    }
    const QString nombre = QFileDialog::getOpenFileName(this, QStringLiteral("Seleccionar Fichero de Imagen..."), QString(),
                                                        QStringLiteral("Imágenes (*.jpg *.jpeg *.png *.bmp)"));
    if (nombre.isEmpty())
        return;
    QByteArray imagen;
    // The failure to open is thrown inside the action so that it is dealt with like a data error.
    // RunDataAction then returns false and the photo on the card is left alone.
    if (!RunDataAction([&] {
            QFile f(nombre);
            if (!f.open(QIODevice::ReadOnly))
                throw data::DataError(QStringLiteral("No se puede leer el fichero ") + nombre);
            imagen = f.readAll();
        }))
        return;
    cargaFoto(imagen);
}

// The common end of both sources. An empty picture is ignored, so a file without content does not
// wipe the photo. The worker is put into edit before the picture is loaded, and nothing is posted
// here: the new photo waits for the normal save.
void TFrmPersonal::cargaFoto(const QByteArray &imagen)
{
    if (imagen.isEmpty())
        return;
    RunDataAction([&] {
        data::Dataset &p = *Dm.Personal;
        if (!p.editing())
            p.edit();
        PersonalFoto->LoadPicture(imagen);
    });
}

// The scan object does not exist until the first scan, so a null pointer counts as not running.
bool TFrmPersonal::Escaneando() const
{
    return m_escaneo && m_escaneo->EnMarcha();
}

// Starts a scan for the worker on show and returns at once; progress and outcome come back by
// signals.
void TFrmPersonal::empiezaEscaneo(const platform::Escaner &escaner)
{
    if (m_codigo.isEmpty())
        return;   // a worker not stored yet has nowhere to keep the picture
    // One object serves all the scans of this card and is owned by it. It is connected only when
    // made: connecting again for each scan would run finEscaneo several times for one picture.
    if (!m_escaneo) {
        m_escaneo = new platform::Escaneo(this);
        connect(m_escaneo, &platform::Escaneo::Progreso, this, [this](int p) { EscaneoBar->setValue(p); });
        connect(m_escaneo, &platform::Escaneo::Terminado, this,
                [this](const QByteArray &imagen, const QString &error) { finEscaneo(imagen, error); });
    }
    // Remembers whose photo this is. CodigoEdtChange compares it with the worker on show to stop
    // the scan, and finEscaneo to accept the picture.
    m_codigoEscaneo = m_codigo;
    EscaneoLbl->setText(QStringLiteral("Escaneando en %1...").arg(escaner.nombre.isEmpty() ? escaner.dispositivo : escaner.nombre));
    EscaneoBar->setValue(0);
    EscaneoPanel->show();
    CapturaFotoBtn->setEnabled(false);
    // Started last: finEscaneo hides the panel and frees the button, so both must be set before
    // the scan has any chance to end.
    m_escaneo->Empieza(escaner.dispositivo);
}

// Stops the scan and tidies the card at once, without waiting for the scanner to answer. The empty
// picture and empty error make finEscaneo close the panel with no message and no change to the
// photo.
void TFrmPersonal::CancelarEscaneo()
{
    if (m_escaneo)
        m_escaneo->Cancela();
    finEscaneo({}, {});
}

// The single end of a scan, whether it finished, failed or was cancelled. It puts the panel and
// the button back first, so no outcome leaves the capture button disabled.
void TFrmPersonal::finEscaneo(const QByteArray &imagen, const QString &error)
{
    EscaneoPanel->hide();
    CapturaFotoBtn->setEnabled(true);
    // Copied and cleared before any message is shown or picture loaded: from here on no scan
    // belongs to a worker, whatever the rest of the method does.
    const QString codigo = m_codigoEscaneo;
    m_codigoEscaneo.clear();
    if (!error.isEmpty()) {
        data::prompt().error(error, data::caption::Error);
        return;
    }
    // The card still shows the worker the scan was for (moving to another one stops it).
    if (!imagen.isEmpty() && codigo == m_codigo)
        cargaFoto(imagen);
}

// Deletes the photo for good after the right and the confirmation. Unlike a new photo, which waits
// in the edit, this is stored straight away.
void TFrmPersonal::BorrarFotoClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar la foto ?")))
        return;
    RunDataAction([this] {
        data::Dataset &p = *Dm.Personal;
        if (!p.editing())
            p.edit();
        p.fieldByName(QStringLiteral("FOTO")).clear();
        // This posts the whole record, so other changes the user had pending on the worker are
        // saved with it.
        p.post();
    });
    CodigoEdtChange();
}

// Prints the photo as the card holds it, after the user accepts the print dialog; without a photo
// there is nothing to ask.
void TFrmPersonal::ImprimirFotoClick()
{
    const QImage foto = PersonalFoto->Picture();
    if (foto.isNull())
        return;
    QPrinter printer;
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Opened only after the dialog, so that the page follows the printer and paper chosen there. A
    // photo of 200 by 300 dots takes 600 by 900 on paper, which at 300 dots an inch is 2 by 3
    // inches. The page is finished when the painter goes out of scope.
    QPainter painter(&printer);
    // Three printer dots a picture dot, from the page's corner.
    painter.drawImage(QRect(0, 0, foto.width() * 3, foto.height() * 3), foto);
}

// Edits the worker's notes in a dialog whose memo is bound to the same dataset as the card, so the
// text goes into his own record and needs no copying back.
void TFrmPersonal::NotasBtnClick()
{
    data::Dataset &p = *Dm.Personal;
    // An empty table still lets the dialog open while its first worker is being typed in.
    if (!p.active() || (p.isEmpty() && !p.editing()))
        return;
    TFrmNotasDBGeneral dlg(this);
    dlg.setWindowTitle(QStringLiteral("Notas del Trabajador - ") + p[QStringLiteral("NOMCOMPLETO")].asString());
    dlg.DBMemo1->SetDataSource(&p);
    dlg.DBMemo1->SetDataField(QStringLiteral("NOTAS"));
    const int r = dlg.exec();
    RunDataAction([&] {
        // Accepting without having changed anything leaves the dataset out of edit, and then there
        // is nothing to post. When there is, the other pending changes of the worker are saved
        // too.
        if (r == QDialog::Accepted && p.editing())
            p.post();
    });
}

void TFrmPersonal::EmailBtnClick()
{
    const QString enlace = core::EnlaceCorreo(EMailEdt->text().trimmed());
    // The tests go from left to right: no usable link, no function to open it, or the opening
    // itself failing. Any of them ends in a beep instead of a message.
    if (enlace.isEmpty() || !AbrirUrl || !AbrirUrl(QUrl(enlace)))
        QApplication::beep();
}

void TFrmPersonal::WebBtnClick()
{
    // The address is trimmed and then cut to 1023 characters before the link is made from it.
    const QString enlace = core::EnlaceWeb(WebEdt->text().trimmed().left(1023));
    if (enlace.isEmpty() || !AbrirUrl || !AbrirUrl(QUrl(enlace)))
        QApplication::beep();
}

void TFrmPersonal::AnticiposBtnClick()
{
    // Advances belong to a stored worker, so nothing opens for a new one. The window is reached
    // through a function that may not be set, hence the second test.
    if (!m_codigo.isEmpty() && workreports::ventanasPersonalUi().anticipos)
        workreports::ventanasPersonalUi().anticipos(this, m_codigo);
}

void TFrmPersonal::Button1Click()
{
    // The code goes as it stands in the box, trimmed, and not from m_codigo: the call is made even
    // when the box is empty.
    if (workreports::ventanasPersonalUi().formacion)
        workreports::ventanasPersonalUi().formacion(this, CodigoEdt->text().trimmed());
}

// Closes in two parts: first the base class decides whether the card may close, and only then are
// the scan, the window's place and the advances dealt with.
void TFrmPersonal::closeEvent(QCloseEvent *e)
{
    // A money box being typed in gives its value first.
    if (QWidget *f = focusWidget(); f && f != CodigoEdt && isAncestorOf(f))
        CodigoEdt->setFocus();
    // The base class may refuse the event. The card then stays open, so its scan must go on and
    // nothing below may run.
    TMdiChild::closeEvent(e);
    if (!e->isAccepted())
        return;
    // A scan still running has no card left to bring its picture to.
    if (m_escaneo)
        m_escaneo->Cancela();
    // The place is that of the frame around the card. A card shown outside an MDI area has no such
    // frame, and nothing is stored.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        workreports::GuardaColocacion(*sub, kColocacion);
    // The advances window was opened for this worker from the card, so it is asked to close along
    // with it.
    if (workreports::ventanasPersonalUi().cierraAnticipos)
        workreports::ventanasPersonalUi().cierraAnticipos(m_codigo);
}
