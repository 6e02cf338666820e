/*
 * Builds the window that shows and edits the card of one works: client, works data, technical
 * data, subcontractors, safety plan and percentages. The constructor only makes and wires the
 * controls; no data is shown until enlaza ties them to the works' module through two FormBinding
 * objects, one for the card's table and one for the optional safety table. From then on typed
 * values go from the controls into the row when a binding is stored, and reach the table when the
 * row is posted. Most buttons therefore store first, change fields in the row afterwards and post
 * last. After each change of row, filaCambiada redoes what the bindings do not cover: colours,
 * captions and which controls are enabled or visible.
 */
#include "works/ui/TFrmFichaObra.h"
#include "data/FormatFloat.h"
#include "works/PartesEnBlanco.h"

#include "core/ui/ReportMenus.h"
#include "widgets/DateEdit.h"
#include <QMenu>

#include "core/PimbrelData.h"
#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TInputBoxFrm.h"
#include "widgets/ActionRegistry.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBText.h"
#include "widgets/FormBinding.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "works/CambioCodigoObra.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/WorksNavigation.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmDocs.h"
#include "works/ui/TFrmFichaSubcontrata.h"
#include "works/ui/TFrmSuperficies.h"
#include "widgets/WindowAccess.h"

#include <QAction>
#include <QCheckBox>
#include <QLocale>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// The card window in use, set by the constructor. As a QPointer it turns null by itself when the
// window is deleted.
QPointer<TFrmFichaObra> FrmFichaObra;

namespace {

// An edit as wide as its field needs.
QLineEdit *edit(QWidget *parent, const char *name, int chars)
{
    // The width is that of a capital X times the characters, plus 16 pixels for frame and margins.
    // The minimum stops at 360 so that a long box can shrink in a narrow window: with an X of 9
    // pixels, 42 characters give 394 as the maximum and 360 as the minimum, while 6 characters
    // give 70 for both.
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    const int w = e->fontMetrics().horizontalAdvance(QLatin1Char('X')) * chars + 16;
    e->setMinimumWidth(std::min(w, 360));
    e->setMaximumWidth(w);
    return e;
}

// A date box that can look empty. Qt shows the special text in place of the date when the box
// holds its minimum, so 01/01/1800 stands for "no date" and appears blank. The text is one space
// because an empty string would switch the feature off.
QDateEdit *fecha(QWidget *parent, const char *name)
{
    auto *d = new DateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setMinimumDate(QDate(1800, 1, 1));
    return d;
}

QToolButton *boton(QWidget *parent, const char *icon, QStyle::StandardPixmap fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    // The theme's icon comes first; the style's standard one covers desktops whose theme lacks
    // that name.
    b->setIcon(QIcon::fromTheme(QLatin1String(icon), parent->style()->standardIcon(fallback)));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// Writes what the user typed in `controles` (when given) into the card's row, puts the row in
// edit, lets `cambia` write it and posts it. A failure is told to the user (a rule that aborted
// has told already).
void grabaFicha(data::Table &f, FormBinding *controles, const std::function<void()> &cambia)
{
    // The typed values go in first, so that where `cambia` writes the same field its value is the
    // one that stays. Callers that pass no binding leave what is typed in the controls out of this
    // step.
    try {
        if (controles)
            controles->Store();
        // Storing may already have put the row in edit, and a second edit is not asked for then.
        if (!f.editing())
            f.edit();
        cambia();
        // When anything up to here throws, the row is not cancelled, so the user's values are
        // still there to be corrected. ImporteDblClick relies on this: it looks at editing()
        // afterwards to learn whether the post went through.
        f.post();
    } catch (const data::AbortError &) {
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
    }
}

// The "&Aceptar" and "&Cancelar" buttons of the card's small dialogs, on the right of their row;
// `aceptar` (when given) gets the first.
QHBoxLayout *botonesDialogo(QDialog &d, QPushButton **aceptar = nullptr)
{
    auto *ok = new QPushButton(d.style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), &d);
    auto *cancel = new QPushButton(d.style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), &d);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    // The row has no parent yet; the caller must add it to the dialog's layout, as NotasBtnClick
    // does. The buttons themselves already belong to the dialog and are deleted with it.
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    fila->addWidget(ok);
    fila->addWidget(cancel);
    if (aceptar)
        *aceptar = ok;
    return fila;
}

// Lays out one page of the card as a form, a label and a control per row, in the order of the
// list. Controls keep their own width instead of stretching. A row with an empty label gets no
// QLabel at all, which is how the check boxes end up in the control column.
QWidget *filas(QWidget *parent, const QList<QPair<QString, QWidget *>> &rows)
{
    auto *w = new QWidget(parent);
    auto *f = new QFormLayout(w);
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    for (const auto &[label, control] : rows)
        f->addRow(label, control);
    return w;
}

} // namespace

// Makes every control once, for as long as the window lives; enlaza can then be called again for
// another module without building anything anew. Nothing here reads the works' data, so the slots
// connected below have to cope with DMObra still being null.
TFrmFichaObra::TFrmFichaObra(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Ficha de Obra"));
    FrmFichaObra = this;

    // Header.
    NUMP = new QLabel(this);
    NUMP->setObjectName(QStringLiteral("NUMP"));
    NUMP->setToolTip(QStringLiteral("Doble clic: cambio del código de la obra"));
    NUMP->setFrameShape(QFrame::Panel);
    NUMP->setFrameShadow(QFrame::Sunken);
    // A QLabel has no double-click signal, so eventFilter catches the event for this label and for
    // the amount's.
    NUMP->installEventFilter(this);
    NUMERO = new QLabel(this);
    NUMERO->setObjectName(QStringLiteral("NUMERO"));
    NUMERO->setFrameShape(QFrame::Panel);
    NUMERO->setFrameShadow(QFrame::Sunken);
    // Without this the label would not paint the background colour that filaCambiada puts in its
    // palette.
    NUMERO->setAutoFillBackground(true);
    DENOM = edit(this, "DENOM", 42);
    DATAP = fecha(this, "DATAP");
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Obra"), this));
    cabecera->addWidget(NUMP);
    cabecera->addWidget(NUMERO);
    cabecera->addWidget(new QLabel(QStringLiteral("Denominación"), this));
    cabecera->addWidget(DENOM);
    cabecera->addWidget(new QLabel(QStringLiteral("Fecha"), this));
    cabecera->addWidget(DATAP);
    cabecera->addStretch(1);

    // Client panel.
    auto *cliente = new QGroupBox(QStringLiteral(" Cliente "), this);
    NOM1 = edit(cliente, "NOM1", 40);
    NOM2 = edit(cliente, "NOM2", 40);
    NIF1 = edit(cliente, "NIF1", 12);
    NIF2 = edit(cliente, "NIF2", 12);
    DIR = edit(cliente, "DIR", 40);
    CP = edit(cliente, "CP", 6);
    POBLACIO = edit(cliente, "POBLACIO", 30);
    TELEF1 = edit(cliente, "TELEF1", 14);
    TELEF2 = edit(cliente, "TELEF2", 14);
    EMAIL = edit(cliente, "EMAIL", 30);
    TipoObraGrp = new QComboBox(cliente);
    TipoObraGrp->setObjectName(QStringLiteral("TipoObraGrp"));
    const char *tipos[] = {"Promotor", "Constructor", "Reforma", "Varios"};
    // Each entry carries its position as data, from 0 for the first name to 3 for the last.
    // Putting a new name in the middle would shift the numbers of those after it, so new ones
    // belong at the end.
    for (int i = 0; i < 4; ++i)
        TipoObraGrp->addItem(QString::fromUtf8(tipos[i]), i);
    BuscaClientesBtn = boton(cliente, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Clientes (F3)"));
    AddClientBtn = boton(cliente, "list-add", QStyle::SP_FileDialogNewFolder,
                         QStringLiteral("Añadir datos de cliente all fichero de Clientes..."));
    FichaClienteBtn = boton(cliente, "contact-new", QStyle::SP_FileDialogInfoView, QStringLiteral("Acceso a la ficha de Cliente"));
    BorraDatosCliBtn = boton(cliente, "edit-clear", QStyle::SP_DialogResetButton,
                             QStringLiteral("Eliminar los datos del cliente para esta Ficha de obra..."));
    connect(BuscaClientesBtn, &QToolButton::clicked, this, [this] { BuscaClientesBtnClick(); });
    connect(AddClientBtn, &QToolButton::clicked, this, &TFrmFichaObra::AddClientBtnClick);
    connect(FichaClienteBtn, &QToolButton::clicked, this, &TFrmFichaObra::FichaClienteBtnClick);
    connect(BorraDatosCliBtn, &QToolButton::clicked, this, &TFrmFichaObra::BorraDatosCliBtnClick);
    // The slot asks for the same permission again with Require, so the operation named here and
    // the one there have to be changed together.
    widgets::GuardButton(BorraDatosCliBtn, data::Operacion::Modificar);
    NOM1->installEventFilter(this);
    auto *cg = new QGridLayout(cliente);
    auto label = [cliente](const char *t) { return new QLabel(QString::fromUtf8(t), cliente); };
    cg->addWidget(label("Nombre"), 0, 0);
    cg->addWidget(NOM1, 0, 1, 1, 3);
    auto *botones = new QHBoxLayout;
    for (QToolButton *b : {BuscaClientesBtn, AddClientBtn, FichaClienteBtn, BorraDatosCliBtn})
        botones->addWidget(b);
    botones->addStretch(1);
    cg->addLayout(botones, 0, 4);
    cg->addWidget(label("Nombre comercial"), 1, 0);
    cg->addWidget(NOM2, 1, 1, 1, 3);
    cg->addWidget(label("C.I.F."), 2, 0);
    cg->addWidget(NIF1, 2, 1);
    cg->addWidget(label("C.I.F. 2"), 2, 2);
    cg->addWidget(NIF2, 2, 3);
    cg->addWidget(label("Dirección"), 3, 0);
    cg->addWidget(DIR, 3, 1, 1, 3);
    cg->addWidget(label("C.P."), 4, 0);
    cg->addWidget(CP, 4, 1);
    cg->addWidget(label("Población"), 4, 2);
    cg->addWidget(POBLACIO, 4, 3);
    cg->addWidget(label("Teléfonos"), 5, 0);
    cg->addWidget(TELEF1, 5, 1);
    cg->addWidget(TELEF2, 5, 2);
    cg->addWidget(label("E-mail"), 6, 0);
    cg->addWidget(EMAIL, 6, 1, 1, 3);
    cg->addWidget(label(" Tipo "), 1, 4);
    cg->addWidget(TipoObraGrp, 2, 4);
    cg->setColumnStretch(5, 1);

    Paginas = new QTabWidget(this);
    // Works page.
    OBRA = edit(Paginas, "OBRA", 40);
    EMPLA = edit(Paginas, "EMPLA", 40);
    TERM = edit(Paginas, "TERM", 30);
    DATENT = fecha(Paginas, "DATENT");
    DATAPRINI = fecha(Paginas, "DATAPRINI");
    DATAACC = fecha(Paginas, "DATAACC");
    ACEPT = new QCheckBox(QStringLiteral(" ACEPTADO"), Paginas);
    DUROBRA = edit(Paginas, "DUROBRA", 12);
    TipoFactCombo = new QComboBox(Paginas);
    // The item data are the letters kept in TIPOFACT; enlaza writes "P" by itself when a card it
    // fills has none.
    TipoFactCombo->addItem(QStringLiteral("Administración"), QStringLiteral("A"));
    TipoFactCombo->addItem(QStringLiteral("Presupuesto"), QStringLiteral("P"));
    TotalSupEdt = edit(Paginas, "SUPCONST", 12);
    DetalleSupBtn = boton(Paginas, "view-list-details", QStyle::SP_FileDialogDetailedView,
                          QStringLiteral("Detalle de la superficie Total Constuida"));
    connect(DetalleSupBtn, &QToolButton::clicked, this, &TFrmFichaObra::DetalleSupBtnClick);
    auto *superficie = new QWidget(Paginas);
    auto *supLay = new QHBoxLayout(superficie);
    supLay->setContentsMargins(0, 0, 0, 0);
    supLay->addWidget(TotalSupEdt);
    supLay->addWidget(DetalleSupBtn);
    NumVivEdt = edit(Paginas, "NUMVIV", 6);
    ImportePresupLbl = new QLabel(Paginas);
    ImportePresupLbl->setObjectName(QStringLiteral("ImportePresupLbl"));
    ImportePresupLbl->setAutoFillBackground(true);
    ImportePresupLbl->setToolTip(QStringLiteral("Doble clic: total del presupuesto"));
    ImportePresupLbl->installEventFilter(this);
    // Two columns, so that the amount is in sight without scrolling the card.
    auto *datosObra = new QWidget(Paginas);
    auto *datosLay = new QHBoxLayout(datosObra);
    datosLay->setContentsMargins(0, 0, 0, 0);
    datosLay->addWidget(filas(datosObra, {{QStringLiteral("Tipo de Obra"), OBRA},
                                          {QStringLiteral("Emplazamiento"), EMPLA},
                                          {QStringLiteral("T.M."), TERM},
                                          {QStringLiteral("Fecha Entrega"), DATENT},
                                          {QStringLiteral("PREVISTO INICIO :"), DATAPRINI},
                                          {QStringLiteral("Fecha Aceptación"), DATAACC},
                                          {QString(), ACEPT},
                                          {QStringLiteral("Duración"), DUROBRA}}),
                        0, Qt::AlignTop);
    QWidget *datosDerecha = filas(datosObra, {{QStringLiteral("Facturación"), TipoFactCombo},
                                              {QStringLiteral("Superficie Construida"), superficie},
                                              {QStringLiteral("Nº Viviendas"), NumVivEdt},
                                              {QStringLiteral("Total OBRA "), ImportePresupLbl}});
    datosLay->addWidget(datosDerecha, 0, Qt::AlignTop);
    datosLay->addStretch(1);
    // The form made this caption from the row's text. It is kept because filaCambiada rewrites it:
    // the same amount is the total of the works on the base card and of one budget on the others.
    if (auto *form = qobject_cast<QFormLayout *>(datosDerecha->layout()))
        ImporteCaptionLbl = qobject_cast<QLabel *>(form->labelForField(ImportePresupLbl));
    Paginas->addTab(datosObra, QStringLiteral("&Datos de la Obra"));
    // The acceptance date and the planned start make sense once the works is accepted. The signal
    // comes just when the box changes, so filaCambiada sets both states again for each row.
    connect(ACEPT, &QCheckBox::toggled, this, [this](bool on) {
        DATAACC->setEnabled(on);
        DATAPRINI->setEnabled(on);
    });

    // Technical page.
    CodiPersonal = edit(Paginas, "CodiPersonal", 5);
    ARQ = edit(Paginas, "ARQ", 40);
    TELARQ = edit(Paginas, "TELARQ", 14);
    DIRARQ = edit(Paginas, "DIRARQ", 40);
    APAR = edit(Paginas, "APAR", 40);
    TELAPAR = edit(Paginas, "TELAPAR", 14);
    DIRAPAR = edit(Paginas, "DIRAPAR", 40);
    LICMUN = edit(Paginas, "LICMUN", 20);
    FECINI = fecha(Paginas, "FECINI");
    FECFIN = fecha(Paginas, "FECFIN");
    NomPersonal = new DBText(Paginas);
    NomPersonal->setObjectName(QStringLiteral("NomPersonal"));
    BuscaPersonalBtn = boton(Paginas, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Personal (F3)"));
    connect(BuscaPersonalBtn, &QToolButton::clicked, this, &TFrmFichaObra::CodiPersonalBuscar);
    CodiPersonal->installEventFilter(this);
    // Leaving the box resolves the typed code, so the name shows at once.
    connect(CodiPersonal, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also arrives when the focus leaves the box with nothing typed; the test
        // keeps such a visit from storing the card.
        if (m_ficha && m_ficha->Dirty(CodiPersonal))
            RunDataAction([this] { m_ficha->Store(); });
    });
    auto *responsable = new QWidget(Paginas);
    auto *rl = new QHBoxLayout(responsable);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(CodiPersonal);
    rl->addWidget(BuscaPersonalBtn);
    rl->addWidget(NomPersonal, 1);
    Paginas->addTab(filas(Paginas, {{QStringLiteral("Responsable"), responsable},
                                    {QStringLiteral("Arquitecto"), ARQ},
                                    {QStringLiteral("Teléfono"), TELARQ},
                                    {QStringLiteral("Dirección"), DIRARQ},
                                    {QStringLiteral("Aparejador"), APAR},
                                    {QStringLiteral("Teléfono "), TELAPAR},
                                    {QStringLiteral("Dirección "), DIRAPAR},
                                    {QStringLiteral("Licencia Municipal"), LICMUN},
                                    {QStringLiteral("Inicio"), FECINI},
                                    {QStringLiteral("Fin"), FECFIN}}),
                    QStringLiteral("&Datos Técnicos "));

    // Subcontracts page, under the main contractor.
    auto *contratas = new QWidget(Paginas);
    EmpresaPnl = new QWidget(contratas);
    NomEmpresaCombo = new QComboBox(EmpresaPnl);
    NomEmpresaCombo->setObjectName(QStringLiteral("NomEmpresaCombo"));
    NomEmpresaCombo->setMinimumContentsLength(40);
    auto *el = new QHBoxLayout(EmpresaPnl);
    el->setContentsMargins(0, 0, 0, 0);
    el->addWidget(new QLabel(QStringLiteral("Empresa Contratista"), EmpresaPnl));
    el->addWidget(NomEmpresaCombo);
    el->addStretch(1);
    SubContratosGrid = new DBGrid(contratas);
    SubContratosGrid->setObjectName(QStringLiteral("SubContratosGrid"));
    auto *ctl = new QVBoxLayout(contratas);
    ctl->addWidget(EmpresaPnl);
    ctl->addWidget(SubContratosGrid, 1);
    Paginas->addTab(contratas, QStringLiteral("Contratas    "));
    // The list is for looking: a row is changed in the subcontractor's own window, opened by
    // double click or from the menu below.
    SubContratosGrid->SetReadOnly(true);
    SubContratosGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SubContratosGrid, &QAbstractItemView::doubleClicked, this, [this] { SubContratosGridDblClick(); });
    // The menu is built at each request, so that the supplier's entry is judged by the row that is
    // current at that moment.
    connect(SubContratosGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu(this);
        menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("Insertar Ficha de Subcontratista"), this,
                       [this] { InsertarSubcontrataClick(); });
        QAction *ficha = menu.addAction(QIcon::fromTheme(QStringLiteral("system-users")), QStringLiteral("Ir a Ficha del Proveedor"),
                                        this, [this] { IraFichadelProveedor1Click(); });
        ficha->setEnabled(!CodigoProveedorSubcontrata().isEmpty());
        // For a scrolling view Qt gives the position in the viewport's coordinates, not the
        // grid's; mapping it from the grid would shift the menu by the height of the header.
        menu.exec(SubContratosGrid->viewport()->mapToGlobal(p));
    });

    // Safety page.
    NOMSSOBRA = edit(Paginas, "NOMSSOBRA", 40);
    NOMSSPROY = edit(Paginas, "NOMSSPROY", 40);
    NUMPERS = edit(Paginas, "NUMPERS", 6);
    NUMCONT = edit(Paginas, "NUMCONT", 6);
    CONFPLAN = edit(Paginas, "CONFPLAN", 40);
    FECHAPLAN = fecha(Paginas, "FECHAPLAN");
    ACEPTAT = new QCheckBox(QStringLiteral("APROBADO PLAN DE SEGURIDAD "), Paginas);
    FECHAACC = fecha(Paginas, "FECHAACC");
    Paginas->addTab(filas(Paginas, {{QStringLiteral("Coordinador en obra"), NOMSSOBRA},
                                    {QStringLiteral("Coordinador en proyecto"), NOMSSPROY},
                                    {QStringLiteral("Nº Trabajadores"), NUMPERS},
                                    {QStringLiteral("Nº Contratas"), NUMCONT},
                                    {QStringLiteral("Plan realizado por"), CONFPLAN},
                                    {QStringLiteral("Fecha del Plan"), FECHAPLAN},
                                    {QString(), ACEPTAT},
                                    {QStringLiteral("Fecha Aprobación"), FECHAACC}}),
                    QStringLiteral("Seguridad y Salud"));
    // Same dependence as on the works page: the approval date can be typed once the plan is marked
    // as approved.
    connect(ACEPTAT, &QCheckBox::toggled, FECHAACC, &QWidget::setEnabled);

    // Percentages page.
    auto *porcentajes = new QWidget(Paginas);
    IVAEdt = edit(porcentajes, "IVA", 8);
    GarantiaEdt = edit(porcentajes, "GARANTIA", 8);
    RetIvaChk = new QCheckBox(QStringLiteral("Aplicar Retención Antes de IVA"), porcentajes);
    BenIndEdt = edit(porcentajes, "BENIND", 8);
    BenIndPtoChk = new QCheckBox(QStringLiteral("Aplicar sobre precios Unitarios"), porcentajes);
    AplicarBIBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Aplicar"), porcentajes);
    AplicarBIBtn->setToolTip(QStringLiteral("Aplicar el % de Beneficio Industrial a todos los precios del presupuesto"));
    // Starts disabled because the box next to it starts unchecked, and toggled is not sent for a
    // state that does not change.
    AplicarBIBtn->setEnabled(false);
    connect(BenIndPtoChk, &QCheckBox::toggled, AplicarBIBtn, &QWidget::setEnabled);
    connect(AplicarBIBtn, &QPushButton::clicked, this, &TFrmFichaObra::AplicarBIBtnClick);
    widgets::GuardButton(AplicarBIBtn, data::Operacion::Modificar);
    // The box and its button share one form row, so they need a widget of their own. The layout
    // makes it the button's parent, which muestraBeneficioIndustrial uses to find the row.
    auto *beneficio = new QWidget(porcentajes);
    auto *bl = new QHBoxLayout(beneficio);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(BenIndPtoChk);
    bl->addWidget(AplicarBIBtn);
    bl->addStretch(1);
    MonedaCombo = new QComboBox(porcentajes);
    MonedaCombo->setObjectName(QStringLiteral("MonedaCombo"));
    // Qt sends activated for a choice by the user and not when code changes the index, so filling
    // or loading the combo does not overwrite the card's rate.
    connect(MonedaCombo, &QComboBox::activated, this, &TFrmFichaObra::MonedaComboChange);
    ValorMonedaEdt = edit(porcentajes, "VALMONEDA", 12);
    ExentaIVAChk = new QCheckBox(QStringLiteral("Obra Exenta IVA"), porcentajes);
    RedPUEdt = edit(porcentajes, "REDPREC", 3);
    RedTotEdt = edit(porcentajes, "REDTOTAL", 3);
    RedCantEdt = edit(porcentajes, "REDCANT", 3);
    PorcentajesFinal = new DBGrid(porcentajes);
    PorcentajesFinal->setObjectName(QStringLiteral("PorcentajesFinal"));
    FichaBaseChkObra = new QCheckBox(QStringLiteral("Acceso a Ficha Base en Partes"), porcentajes);
    FichaBaseChkObra->setObjectName(QStringLiteral("FichaBaseChkObra"));
    ConvertBtn = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload),
                                 QStringLiteral("Covertir Partes en blanco a \"0000\""), porcentajes);
    ConvertBtn->setObjectName(QStringLiteral("ConvertBtn"));
    ConvertBtn->setEnabled(false);
    connect(FichaBaseChkObra, &QCheckBox::toggled, ConvertBtn, &QWidget::setEnabled);
    connect(ConvertBtn, &QPushButton::clicked, this, &TFrmFichaObra::ConvertBtnClick);
    widgets::GuardButton(ConvertBtn, data::Operacion::Modificar);
    // An exempt works has no rate to type. The box is just disabled; the percentage in it is left
    // as it was.
    connect(ExentaIVAChk, &QCheckBox::toggled, this, [this](bool on) { IVAEdt->setEnabled(!on); });
    auto *pl = new QHBoxLayout(porcentajes);
    QWidget *tasas = filas(porcentajes, {{QStringLiteral("% I.V.A."), IVAEdt},
                                         {QStringLiteral("% Garantía"), GarantiaEdt},
                                         {QString(), RetIvaChk},
                                         {QStringLiteral("% Beneficio Industrial"), BenIndEdt},
                                         {QString(), beneficio},
                                         {QStringLiteral("Moneda"), MonedaCombo},
                                         {QStringLiteral("Valor"), ValorMonedaEdt},
                                         {QString(), ExentaIVAChk},
                                         {QStringLiteral("Decimales Precios"), RedPUEdt},
                                         {QStringLiteral("Decimales Totales"), RedTotEdt},
                                         {QStringLiteral("Decimales Cantidades"), RedCantEdt}});
    // Kept so that single rows can be hidden later, label and control together.
    m_porcentajes = qobject_cast<QFormLayout *>(tasas->layout());
    pl->addWidget(tasas);
    // The base card's access and conversion under the closing concepts, in sight.
    auto *derecha = new QVBoxLayout;
    derecha->addWidget(PorcentajesFinal, 1);
    auto *base = new QHBoxLayout;
    base->addWidget(FichaBaseChkObra);
    base->addSpacing(12);
    base->addWidget(ConvertBtn);
    base->addStretch(1);
    derecha->addLayout(base);
    pl->addLayout(derecha, 1);
    Paginas->addTab(porcentajes, QStringLiteral("% Porcentajes "));

    // Bottom bar.
    AceptarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    NotasBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("accessories-text-editor"), style()->standardIcon(QStyle::SP_FileIcon)),
                               QStringLiteral("&Notas"), this);
    CarpetaBtn = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("&Carpeta"), this);
    // CarpetaBtnClick has no handler of its own for a failing store or post; running it inside
    // RunDataAction is what deals with the error. Another caller would need the same wrapping.
    connect(CarpetaBtn, &QPushButton::clicked, this, [this] { RunDataAction([this] { CarpetaBtnClick(); }); });
    AgendaBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("x-office-calendar"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)),
                                QStringLiteral("Agenda"), this);
    AgendaBtn->setEnabled(false);
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmFichaObra::AceptarBtnClick);
    connect(NotasBtn, &QPushButton::clicked, this, &TFrmFichaObra::NotasBtnClick);
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(AgendaBtn);
    abajo->addWidget(CarpetaBtn);
    abajo->addWidget(NotasBtn);
    abajo->addStretch(1);
    abajo->addWidget(AceptarBtn);

    // The card's body scrolls inside the card when the main window is too low for it (a
    // small laptop's screen), so that the card never reaches past the area's edge.
    auto *cuerpo = new QWidget;
    auto *cl = new QVBoxLayout(cuerpo);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addLayout(cabecera);
    cl->addWidget(cliente);
    cl->addWidget(Paginas, 1);
    auto *desplaza = new QScrollArea(this);
    desplaza->setObjectName(QStringLiteral("CuerpoFicha"));
    desplaza->setFrameShape(QFrame::NoFrame);
    // The body follows the size of the window, and scroll bars come up when it cannot shrink any
    // further.
    desplaza->setWidgetResizable(true);
    // The layout must already be on the body at this point: Qt sizes the widget from it when it is
    // handed over.
    desplaza->setWidget(cuerpo);
    desplaza->setMinimumHeight(120);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(desplaza, 1);
    // The button bar stays outside the scroll area, so Aceptar is in sight however low the window
    // is.
    layout->addLayout(abajo);
}

TFrmFichaObra::~TFrmFichaObra()
{
    // Covers a window deleted without going through closeEvent; the module would otherwise go on
    // believing that its card is open.
    if (DMObra)
        DMObra->FichaObraAbierta = false;
    // A newer card may already have put itself in the global, and then it must not be wiped.
    if (FrmFichaObra == this)
        FrmFichaObra = nullptr;
}

// Reads a field of the current card as trimmed text. It gives an empty string when there is no
// module or its table is closed, so callers cannot tell that case from a blank field; they use it
// for tests where both mean "nothing to do".
QString TFrmFichaObra::campo(const char *f) const
{
    return DMObra && DMObra->FitObra->active() ? (*DMObra->FitObra)[f].asString().trimmed() : QString();
}

// Ties the window to a module, or unties it when `dm` is null. The order matters: old bindings are
// dropped, an empty card is filled from the register, the combos are filled, the controls are
// bound and loaded, and the states that depend on the row are refreshed last.
void TFrmFichaObra::enlaza(TDMObra *dm)
{
    // When moving to another module the old one is told that its card is closed. For the same
    // module the flag is simply left set.
    if (DMObra && DMObra != dm)
        DMObra->FichaObraAbierta = false;
    // The bindings hold the former tables, so they go before the module changes. Both pointers are
    // cleared at once, because closeEvent and other slots take a non-null pointer as a live
    // binding, also after the early return for a null module.
    delete m_ficha;
    delete m_segur;
    m_ficha = m_segur = nullptr;
    DMObra = dm;
    if (!dm)
        return;
    dm->FichaObraAbierta = true;
    // The catalogue's works-card reports on the main window's print button.
    CargaMenuInformesVentana(*this, 9, 9);
    data::Table &f = *dm->FitObra;
    // The last part of the path is the key to the register: for a module whose folder is
    // D:/Obras/0123 this gives "0123", which is looked up below in UBICACION.
    CarpetaObra = QDir(dm->DBObra->folder()).dirName();
    setWindowTitle(QStringLiteral("Ficha de Obra - [") + CarpetaObra + QStringLiteral("]"));

    data::Dataset *conf = works::openWorksContext().modulo.configuracion;
    // Reads a yes/no setting of the company. A configuration that is absent, closed, empty or
    // without the field counts as "no", so the card still opens.
    auto confBool = [conf](const char *field) {
        return conf && conf->active() && !conf->isEmpty() && conf->findField(QLatin1String(field))
               && conf->fieldByName(QLatin1String(field)).asBoolean();
    };
    m_accesoBaseEmpresa = confBool("ACCBASE");
    // Where the company does not give access to the base card, the window asks for the first
    // budget, "0001". The result is not checked.
    if (!m_accesoBaseEmpresa)
        f.locate(QStringLiteral("NUMERO"), {QStringLiteral("0001")});
    // An empty card is filled from this works' register row, found by its folder.
    if (f.isEmpty()) {
        data::Dataset *obras = works::openWorksContext().obras;
        if (obras && obras->active()) {
            data::CursorGuard keep(*obras);
            // A works hidden by a filter or left out of a range would not be found, so both are
            // lifted before the search.
            obras->setFiltered(false);
            obras->cancelRange();
            if (obras->locate(QStringLiteral("UBICACION"), {CarpetaObra})) {
                try {
                    f.append();
                    // Copies by name: for each field of the card, the register's field of the same
                    // name if there is one. Calculated fields cannot be written and are skipped on
                    // both sides, and nulls are skipped so that they do not replace what append
                    // left in the row. NUMERO is not taken either, as it numbers the card inside
                    // this works.
                    for (const auto &fld : f.fields())
                        if (!fld->isCalculated())
                            if (data::Field *src = obras->findField(fld->fieldName()); src && !src->isCalculated()
                                && !src->isNull() && fld->fieldName() != QLatin1String("NUMERO"))
                                fld->setValue(src->value());
                    if (f["TIPOFACT"].asString().trimmed().isEmpty())
                        f.fieldByName(QStringLiteral("TIPOFACT")).setAsString(QStringLiteral("P"));
                    f.post();
                } catch (const std::exception &e) {
                    // Leaves no half-filled row behind. The table is then still empty, and the
                    // test near the end of this method gives the user a blank card instead.
                    if (f.editing())
                        f.cancel();
                    data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
                }
            }
        }
    }

    NomPersonal->SetDataSource(&f);
    NomPersonal->SetDataField(QStringLiteral("NOMRESPONSABLE"));
    // The lists the card's combos store codes from, filled before the combos are bound.
    MonedaCombo->clear();
    // The walk below moves the cursor of a dataset that belongs to the module, hence the guard.
    // The item data is the currency's code, by which MonedaComboChange later finds its rate.
    if (data::Dataset *mon = dm->EnlacesFichaObra.monedas; mon && mon->active()) {
        data::CursorGuard keep(*mon);
        for (mon->first(); !mon->eof(); mon->next())
            MonedaCombo->addItem((*mon)["NOMBRE"].asString().trimmed(), (*mon)["CODDIV"].asString().trimmed());
    }
    NomEmpresaCombo->clear();
    if (m_dm.BravonettaGeneral) {
        data::Table empresas(*m_dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("Empresas"));
        empresas.open();
        for (empresas.first(); !empresas.eof(); empresas.next())
            NomEmpresaCombo->addItem(empresas["RAZONSOC"].asString().trimmed(),
                                     empresas["NUMERO"].asString().trimmed());
    }
    // With one company or none there is nothing to choose, so the panel is hidden. The combo is
    // bound all the same.
    EmpresaPnl->setVisible(NomEmpresaCombo->count() > 1);
    m_ficha = new FormBinding(&f, this);
    // Most fields share the name of their control, but not all: DATAENT is shown by DATENT, NUMEMP
    // by NomEmpresaCombo, RESPONS by CodiPersonal. Renaming one side does not call for renaming
    // the other.
    m_ficha->bind(QStringLiteral("DENOM"), DENOM)
        .bind(QStringLiteral("DATAP"), DATAP)
        .bind(QStringLiteral("NOM1"), NOM1)
        .bind(QStringLiteral("NOM2"), NOM2)
        .bind(QStringLiteral("NIF1"), NIF1)
        .bind(QStringLiteral("NIF2"), NIF2)
        .bind(QStringLiteral("DIR"), DIR)
        .bind(QStringLiteral("CP"), CP)
        .bind(QStringLiteral("POBLACIO"), POBLACIO)
        .bind(QStringLiteral("TELEF1"), TELEF1)
        .bind(QStringLiteral("TELEF2"), TELEF2)
        .bind(QStringLiteral("EMAIL"), EMAIL)
        .bind(QStringLiteral("TIPOBRA"), TipoObraGrp)
        .bind(QStringLiteral("OBRA"), OBRA)
        .bind(QStringLiteral("EMPLA"), EMPLA)
        .bind(QStringLiteral("TERM"), TERM)
        .bind(QStringLiteral("DATAENT"), DATENT)
        .bind(QStringLiteral("DATAPRINI"), DATAPRINI)
        .bind(QStringLiteral("DATAACC"), DATAACC)
        .bind(QStringLiteral("ACEPT"), ACEPT)
        .bind(QStringLiteral("DUROBRA"), DUROBRA)
        .bind(QStringLiteral("TIPOFACT"), TipoFactCombo)
        .bind(QStringLiteral("SUPCONST"), TotalSupEdt)
        .bind(QStringLiteral("NUMVIV"), NumVivEdt)
        .bind(QStringLiteral("RESPONS"), CodiPersonal)
        .bind(QStringLiteral("ARQ"), ARQ)
        .bind(QStringLiteral("TELARQ"), TELARQ)
        .bind(QStringLiteral("DIRARQ"), DIRARQ)
        .bind(QStringLiteral("APAR"), APAR)
        .bind(QStringLiteral("TELAPAR"), TELAPAR)
        .bind(QStringLiteral("DIRAPAR"), DIRAPAR)
        .bind(QStringLiteral("LICMUN"), LICMUN)
        .bind(QStringLiteral("FECINI"), FECINI)
        .bind(QStringLiteral("FECFIN"), FECFIN)
        .bind(QStringLiteral("IVA"), IVAEdt)
        .bind(QStringLiteral("GARANTIA"), GarantiaEdt)
        .bind(QStringLiteral("RETIVA"), RetIvaChk)
        .bind(QStringLiteral("BENIND"), BenIndEdt)
        .bind(QStringLiteral("BENPTO"), BenIndPtoChk)
        .bind(QStringLiteral("MONEDA"), MonedaCombo)
        .bind(QStringLiteral("VALMONEDA"), ValorMonedaEdt)
        .bind(QStringLiteral("NUMEMP"), NomEmpresaCombo)
        .bind(QStringLiteral("EXENTAIVA"), ExentaIVAChk)
        .bind(QStringLiteral("REDPREC"), RedPUEdt)
        .bind(QStringLiteral("REDTOTAL"), RedTotEdt)
        .bind(QStringLiteral("REDCANT"), RedCantEdt)
        .bind(QStringLiteral("ACCBASE"), FichaBaseChkObra);
    // The safety data live in a table of their own, which a module may lack. m_segur stays null
    // then, and each later use tests it.
    if (dm->Segur) {
        m_segur = new FormBinding(dm->Segur, this);
        m_segur->bind(QStringLiteral("NOMSSOBRA"), NOMSSOBRA)
            .bind(QStringLiteral("NOMSSPROY"), NOMSSPROY)
            .bind(QStringLiteral("NUMPERS"), NUMPERS)
            .bind(QStringLiteral("NUMCONT"), NUMCONT)
            .bind(QStringLiteral("CONFPLAN"), CONFPLAN)
            .bind(QStringLiteral("FECHAPLAN"), FECHAPLAN)
            .bind(QStringLiteral("ACEPTAT"), ACEPTAT)
            .bind(QStringLiteral("FECHAACC"), FECHAACC);
        // Loaded ahead of the card because filaCambiada reads the approval box to decide whether
        // its date is enabled.
        m_segur->Load();
    }
    // Has to be connected for every new binding: deleting the former one took its connection with
    // it.
    connect(m_ficha, &FormBinding::loaded, this, &TFrmFichaObra::filaCambiada);
    m_ficha->Load();
    if (dm->SubCont) {
        SubContratosGrid->SetDataSource(dm->SubCont);
        QList<GridColumn> cols;
        // A column is added when the table has the field, so a table without one of them still
        // shows the rest, in this order.
        for (const char *c : {"TIPO", "NOMBRE", "FECCONT", "IMPCONT"})
            if (dm->SubCont->findField(QLatin1String(c)))
                cols << GridColumn(QLatin1String(c));
        SubContratosGrid->SetDesignColumns(cols);
    }
    if (dm->Conceptos) {
        PorcentajesFinal->SetDataSource(dm->Conceptos);
        QList<GridColumn> cols;
        for (const char *c : {"DESCRIP", "PORCEN", "ACUMULA", "DTO", "IMPORT"})
            if (dm->Conceptos->findField(QLatin1String(c)))
                cols << GridColumn(QLatin1String(c));
        PorcentajesFinal->SetDesignColumns(cols);
    }
    muestraBeneficioIndustrial(confBool("USARBI"));
    AddEditDataset(&f);
    if (dm->Segur)
        AddEditDataset(dm->Segur);
    SetDataSource(&f);
    // Still empty means that the register had no row for this folder or that copying it failed.
    // The user gets a new row to type into.
    if (f.isEmpty())
        f.append();
    // The row may just have been appended, after the load above, so labels and states are worked
    // out once more.
    filaCambiada();
}

// Shows or hides the industrial profit rows as the company's USARBI setting says. Hiding rows
// rather than controls takes the labels away too and closes the gap.
void TFrmFichaObra::muestraBeneficioIndustrial(bool usarBI)
{
    if (!m_porcentajes)
        return;
    m_porcentajes->setRowVisible(BenIndEdt, usarBI);
    // The form's row holds the container and not the button, so the container is what must be
    // named here.
    m_porcentajes->setRowVisible(AplicarBIBtn->parentWidget(), usarBI);
}

// Ties the window to its module and then trims it to the main window's area. The trimming waits
// for the event loop, when the new window has been placed and has its real size; outside an MDI
// area it does nothing.
void EnlazarFichaObra(TFrmFichaObra &w, TDMObra *dm)
{
    w.enlaza(dm);
    // Beside the navigator, inside the main window's area.
    QTimer::singleShot(0, &w, [win = QPointer<TFrmFichaObra>(&w)] {
        auto *sub = win ? qobject_cast<QMdiSubWindow *>(win->parentWidget()) : nullptr;
        QMdiArea *area = sub ? sub->mdiArea() : nullptr;
        if (!area)
            return;
        const QRect room = area->viewport()->rect();
        QRect g = sub->geometry();
        // Moves the right and bottom edges and leaves the top left corner where it is. In an area
        // 1000 pixels wide, whose last column is 999, a window at 300 with a width of 800 ends at
        // 1099 and is cut to a width of 700. One edge too far is enough to set both, so a window
        // that is too wide also gets the full height down to the bottom.
        if (g.right() > room.right() || g.bottom() > room.bottom()) {
            g.setRight(room.right());
            g.setBottom(room.bottom());
            sub->setGeometry(g);
        }
    });
}

// Brings in line what depends on the current row but is not a bound control: the number labels,
// the amount, the colours of the base card and the enabled and visible states. It reads the check
// boxes, so it must run after the bindings are loaded. Running it twice does no harm, since it
// sets everything from scratch.
void TFrmFichaObra::filaCambiada()
{
    if (!DMObra)
        return;
    data::Table &f = *DMObra->FitObra;
    const QString numero = f.active() ? f["NUMERO"].asString().trimmed() : QString();
    NUMP->setText(QLatin1Char(' ') + campo("NUMP") + QLatin1Char(' '));
    NUMERO->setText(QLatin1Char(' ') + numero + QLatin1Char(' '));
    QPalette p = NUMERO->palette();
    // "0000" is the card of the whole works. It is marked in white on red, so that nobody takes it
    // for a budget; the other cards get the normal colours back, as the same label serves all
    // rows.
    const bool base = numero == QLatin1String("0000");
    p.setColor(QPalette::Window, base ? QColor(Qt::red) : palette().color(QPalette::Button));
    p.setColor(QPalette::WindowText, base ? QColor(Qt::white) : QColor(Qt::black));
    NUMERO->setPalette(p);
    QFont font = NUMERO->font();
    font.setBold(base);
    NUMERO->setFont(font);
    // A closed table or one without IMPO shows as zero rather than raising an error while the
    // window refreshes.
    const double impo = f.active() && f.findField(QStringLiteral("IMPO")) ? f.fieldByName(QStringLiteral("IMPO")).asFloat() : 0;
    ImportePresupLbl->setText(QLatin1Char(' ') + data::FormatFloat(QStringLiteral("###,###,##0.00"), impo));
    // The base card stands for the whole works: its amount is the works' total, in bold; a
    // budget's card shows that budget's total.
    if (ImporteCaptionLbl)
        ImporteCaptionLbl->setText(base ? QStringLiteral("Total OBRA ") : QStringLiteral("Total Presupuesto"));
    QPalette ip = ImportePresupLbl->palette();
    ip.setColor(QPalette::Window, base ? palette().color(QPalette::ToolTipBase) : palette().color(QPalette::Button));
    ImportePresupLbl->setPalette(ip);
    QFont impFont = ImportePresupLbl->font();
    impFont.setBold(base);
    ImportePresupLbl->setFont(impFont);
    // The conversion gives blank parts the number of the base card, so it is offered there alone.
    // The works' own access box is pointless when the company already grants access to all, and is
    // hidden then.
    ConvertBtn->setVisible(base);
    FichaBaseChkObra->setVisible(base && !m_accesoBaseEmpresa);
    ConvertBtn->setEnabled(FichaBaseChkObra->isChecked());
    // The signals alone are not enough here: a box that was unchecked and stays so sends none, and
    // on the first load the dates would remain enabled as they were created.
    DATAACC->setEnabled(ACEPT->isChecked());
    DATAPRINI->setEnabled(ACEPT->isChecked());
    FECHAACC->setEnabled(ACEPTAT->isChecked());
    IVAEdt->setEnabled(!ExentaIVAChk->isChecked());
    ActualizaBotonesCliente();
}

// Sums the budget of this card again and shows the total. It goes in strict order: save the card,
// sum, return to the card, write the total if it differs. Each step that fails ends the method and
// leaves the amount shown as it was.
void TFrmFichaObra::ImporteDblClick()
{
    if (!DMObra || !DMObra->FitObra || !DMObra->FitObra->active() || DMObra->FitObra->isEmpty())
        return;
    data::Table &f = *DMObra->FitObra;
    const QString numero = f["NUMERO"].asString().trimmed();
    HourglassGuard wait;
    // What the user typed is saved first; the total is summed with the card posted (the sum
    // keeps it on the card of the works and budget it finds), then written into this card.
    grabaFicha(f, m_ficha, [] {});
    // Still in edit means that the post was refused, and the user has been told; summing now would
    // work on a card that is not saved.
    if (f.editing())
        return;
    works::Importes total;
    if (!RunDataAction([&] { total = DMObra->TotalPresupuesto(numero); }))
        return;
    // Summing can leave the table on another card, so the one it began with is looked up again by
    // its number before anything is written.
    if (!f.locate(QStringLiteral("NUMERO"), {numero}))
        return;
    // The sum has stored it already where it found the card; written again only where it
    // did not (a second post would ask the card's questions a second time).
    if (qRound64(f.fieldByName(QStringLiteral("IMPO")).asFloat() * 100) != qRound64(total.venta * 100)) {
        // The total alone: the card's percentages were offered to the other cards at the
        // first store, and are not offered again.
        data::TagGuard<data::Dataset> soloImporte(f, TDMObra::kTagSoloImporte);
        grabaFicha(f, nullptr, [&] { f.fieldByName(QStringLiteral("IMPO")).setAsFloat(total.venta); });
    }
    filaCambiada();
}

// Gives the base number "0000" to the parts that have none. The change goes to the general
// database, not to this card, so there is nothing to store first or reload after.
void TFrmFichaObra::ConvertBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!DMObra || !m_dm.BravonettaGeneral)
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea asginar la subobra 0000 a los partes que no tengan ninguna asignada ?")))
        return;
    const QString nump = campo("NUMP");
    HourglassGuard wait;
    RunDataAction([&] { works::AsignaPartesEnBlanco(*m_dm.BravonettaGeneral, nump); });
}

// Follows CODICLI, the link to the clients file. Without a link the data can be added as a new
// client; with one the client can be opened or removed. It has to be called after anything that
// may change the link, as the client slots here do.
void TFrmFichaObra::ActualizaBotonesCliente()
{
    const bool sinCliente = campo("CODICLI").isEmpty();
    AddClientBtn->setEnabled(sinCliente);
    FichaClienteBtn->setVisible(!sinCliente);
    BorraDatosCliBtn->setVisible(!sinCliente);
}

// Takes the double clicks on the two labels and F3 in the two search boxes. Returning true ends
// the event here, so F3 does not go on to the edit or to its parents.
bool TFrmFichaObra::eventFilter(QObject *o, QEvent *e)
{
    if (o == NUMP && e->type() == QEvent::MouseButtonDblClick) {
        NUMPDblClick();
        return true;
    }
    if (o == ImportePresupLbl && e->type() == QEvent::MouseButtonDblClick) {
        ImporteDblClick();
        return true;
    }
    // The type is tested ahead of the cast on purpose: an event of another type is not a QKeyEvent
    // and its key could not be read.
    if (o == NOM1 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        BuscaClientesBtnClick();
        return true;
    }
    if (o == CodiPersonal && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        CodiPersonalBuscar();
        return true;
    }
    return TMdiChild::eventFilter(o, e);
}

void TFrmFichaObra::mouseDoubleClickEvent(QMouseEvent *e)
{
    TMdiChild::mouseDoubleClickEvent(e);
}

void TFrmFichaObra::closeEvent(QCloseEvent *e)
{
    // A value the card refuses keeps the window open with it: closing would lose it.
    if (m_ficha && !e->spontaneous() && !RunDataAction([this] { m_ficha->Store(); })) {
        e->ignore();
        return;
    }
    TMdiChild::closeEvent(e);
    // The base class may turn the closing down; the rest is done once it has accepted. Rows of the
    // safety data or closing concepts still in edit are settled here, since they have no button of
    // their own for it.
    if (e->isAccepted() && DMObra) {
        if (DMObra->Segur && DMObra->Segur->editing())
            DMObra->Segur->checkBrowseMode();
        if (DMObra->Conceptos && DMObra->Conceptos->editing())
            DMObra->Conceptos->checkBrowseMode();
        // Cleared now and not left to the destructor, which may run later than the closing.
        DMObra->FichaObraAbierta = false;
        // The documents window goes with the card.
        if (FrmDocs)
            FrmDocs->close();
    }
}

// Saves everything and closes. The steps share one try block, and any failure returns before the
// closing, so the window stays open with the user's values in it.
void TFrmFichaObra::AceptarBtnClick()
{
    if (!DMObra)
        return;
    data::Table &f = *DMObra->FitObra;
    try {
        m_ficha->Store();
        // A new card may have no works code yet. It takes the one of the first row in FitObraAux,
        // and must do so before the post, while the row can still be written.
        if (f.editing() && f["NUMP"].asString().trimmed().isEmpty() && DMObra->FitObraAux) {
            DMObra->FitObraAux->first();
            if (!DMObra->FitObraAux->eof())
                f.fieldByName(QStringLiteral("NUMP")).setAsString((*DMObra->FitObraAux)["NUMP"].asString().trimmed());
        }
        if (f.editing())
            f.post();
        if (m_segur) {
            m_segur->Store();
            DMObra->Segur->checkBrowseMode();
        }
        // The base card "0000" stands for the whole works.
        if (!f.locate(QStringLiteral("NUMERO"), {QStringLiteral("0000")}) && !f.isEmpty()) {
            f.first();
            QHash<QString, QVariant> values;
            // The values are gathered before the append, because afterwards the current row is the
            // new one and the old values are out of reach. Calculated fields are left out, as they
            // cannot be written.
            for (const auto &fld : f.fields())
                if (!fld->isCalculated())
                    values.insert(fld->fieldName(), fld->value());
            data::TagGuard<data::Dataset> bulk(f, 1);
            f.append();
            for (auto it = values.begin(); it != values.end(); ++it)
                f.fieldByName(it.key()).setValue(it.value());
            // Replaces the copied number and amount, which belong to the first card. With 0001 at
            // 5000 as the source, the new row starts as 0000 with 0.
            f.fieldByName(QStringLiteral("NUMERO")).setAsString(QStringLiteral("0000"));
            f.fieldByName(QStringLiteral("IMPO")).setAsFloat(0);
            f.post();
            // Summed after the post, so that the base card already exists in the table; the row is
            // then opened a second time to receive the total.
            const works::Importes total = DMObra->TotalPresupuesto(QStringLiteral("0000"));
            f.edit();
            f.fieldByName(QStringLiteral("IMPO")).setAsFloat(total.venta);
            f.post();
        }
    } catch (const data::AbortError &) {
        return;
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
        return;
    }
    // In the MDI area the frame around the card is what must be closed; it closes the card in turn
    // and so passes through closeEvent. Without a frame the card closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Links the card to a client and copies the client's data into it. A code given in `elegido` is
// used as it is; an empty one opens the search, and leaving that without a choice changes nothing.
void TFrmFichaObra::BuscaClientesBtnClick(const QString &elegido)
{
    if (!DMObra)
        return;
    QString codigo = elegido;
    if (codigo.isEmpty())
        codigo = BuscaClienteDialogo(m_dm, this);
    if (codigo.isEmpty())
        return;
    data::Table cli(*m_dm.BravonettaGeneral, QStringLiteral("CLIENTES.dbf"));
    cli.open();
    // A code that is not in the file ends here, before the card is put in edit.
    if (!cli.locate(QStringLiteral("CODI"), {codigo}))
        return;
    data::Table &f = *DMObra->FitObra;
    // The typed values are stored first and then overwritten by the client's, so the other edits
    // of the card are saved in the same post.
    grabaFicha(f, m_ficha, [&] {
        auto set = [&](const char *to, const QVariant &v) { f.fieldByName(QLatin1String(to)).setValue(v); };
        set("CODICLI", cli.fieldByName(QStringLiteral("CODI")).value());
        set("NOM1", cli.fieldByName(QStringLiteral("NOM")).value());
        set("NIF1", cli.fieldByName(QStringLiteral("CIF")).value());
        set("DIR", cli.fieldByName(QStringLiteral("DIRECCIO")).value());
        set("CP", cli.fieldByName(QStringLiteral("CP")).value());
        set("POBLACIO", cli.fieldByName(QStringLiteral("POBLACIO")).value());
        set("TELEF1", cli.fieldByName(QStringLiteral("TEL1")).value());
        set("TELEF2", cli.fieldByName(QStringLiteral("TEL2")).isNull() || cli["TEL2"].asString().trimmed().isEmpty()
                          ? cli.fieldByName(QStringLiteral("MOVIL1")).value()
                          : cli.fieldByName(QStringLiteral("TEL2")).value());
        set("EMAIL", cli.fieldByName(QStringLiteral("EMAIL")).value());
    });
    ActualizaBotonesCliente();
}

// Turns the client typed in the card into a row of the clients file and links the card to it. If
// the tax id is already there it offers to link that client instead. The card is stored at the
// start, because everything that follows reads the row and not the controls.
void TFrmFichaObra::AddClientBtnClick()
{
    if (!DMObra)
        return;
    data::Table &f = *DMObra->FitObra;
    try {
        m_ficha->Store();
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
        return;
    }
    const QString nif = f["NIF1"].asString().trimmed();
    if (nif.isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede añadir un cliente con el CIF en blanco."), data::caption::ErrorDatos);
        return;
    }
    // One client per tax id: the same CIF written with other spacing or case is the same one.
    auto normal = [](QString s) { return s.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('.')).toUpper(); };
    data::Table aux(*m_dm.BravonettaGeneral, QStringLiteral("CLIENTES.dbf"));
    aux.open();
    QString existente;
    QString mayor;
    // One pass does two jobs: it finds the first client with this tax id and the highest numeric
    // code. Codes that are not whole numbers do not count for the second; "00042" counts as 42.
    for (aux.first(); !aux.eof(); aux.next()) {
        if (existente.isEmpty() && normal(aux["CIF"].asString().trimmed()) == normal(nif))
            existente = aux["CODI"].asString().trimmed();
        bool ok = false;
        const int n = aux["CODI"].asString().trimmed().toInt(&ok);
        if (ok && (mayor.isEmpty() || n > mayor.toInt()))
            mayor = QString::number(n);
    }
    if (!existente.isEmpty()) {
        if (data::prompt().confirm(QStringLiteral("El cliente ya Existe. [") + existente
                                   + QStringLiteral("]\r\n¿Desea enlazar la obra con el cliente ?")))
            grabaFicha(f, nullptr, [&] { f.fieldByName(QStringLiteral("CODICLI")).setAsString(existente); });
        ActualizaBotonesCliente();
        return;
    }
    QString codigo;
    bool alta = false;
    try {
        // This is the clients dataset of the general module, not a private view, so a row that
        // cannot be posted has to be cancelled below or it would stay there in edit.
        data::Dataset &cli = *m_dm.Clientes;
        cli.append();
        // The clients' code rule gives the next free code when it is wired; else the next
        // number after the highest.
        cli.fieldByName(QStringLiteral("CODI")).setText(QString());
        if (cli["CODI"].asString().trimmed().isEmpty())
            cli.fieldByName(QStringLiteral("CODI")).setAsString(QString::number(mayor.toInt() + 1).rightJustified(5, QLatin1Char('0')));
        auto copy = [&](const char *to, const char *from) { cli.fieldByName(QLatin1String(to)).setValue(f.fieldByName(QLatin1String(from)).value()); };
        copy("NOM", "NOM1");
        copy("NOMCOM", "NOM2");
        copy("DIRECCIO", "DIR");
        copy("CP", "CP");
        copy("POBLACIO", "POBLACIO");
        copy("CIF", "NIF1");
        copy("TEL1", "TELEF1");
        copy("TEL2", "TELEF2");
        copy("EMAIL", "EMAIL");
        cli.post();
        // Read after the post, so that it is the code the row was really saved with.
        codigo = cli["CODI"].asString().trimmed();
        alta = true;
    } catch (const data::AbortError &) {
        if (m_dm.Clientes->editing())
            m_dm.Clientes->cancel();
    } catch (const std::exception &e) {
        if (m_dm.Clientes->editing())
            m_dm.Clientes->cancel();
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
    }
    // The new client is linked once it is saved.
    if (alta)
        grabaFicha(f, nullptr, [&] { f.fieldByName(QStringLiteral("CODICLI")).setAsString(codigo); });
    ActualizaBotonesCliente();
}

// Empties the client data of this card and its link. The client's own row in the clients file is
// not touched.
void TFrmFichaObra::BorraDatosCliBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!DMObra)
        return;
    if (data::prompt().confirm(QStringLiteral("¿ Desea eliminar los datos del cliente para esta Ficha ?"))) {
        data::Table &f = *DMObra->FitObra;
        // Storing before clearing keeps what was typed in the rest of the card; the fields listed
        // here end up empty even if the user had just typed in them.
        grabaFicha(f, m_ficha, [&] {
            for (const char *c : {"CODICLI", "NOM1", "NIF1", "DIR", "CP", "POBLACIO", "TELEF1", "TELEF2", "EMAIL"})
                f.fieldByName(QLatin1String(c)).clear();
        });
    }
    ActualizaBotonesCliente();
}

void TFrmFichaObra::FichaClienteBtnClick()
{
    const QString codigo = campo("CODICLI");
    if (codigo.isEmpty())
        return;
    // Moves the clients dataset of the general module to this client before the command opens its
    // window.
    m_dm.Clientes->locate(QStringLiteral("CODI"), {codigo});
    // The cast gives null when the card is not inside the main window, and then no window is
    // opened.
    if (auto *main = qobject_cast<TFrmMain *>(window()))
        main->Acciones->Trigger(QStringLiteral("Clientes"));
}

// Edits the notes in a dialog, on a copy of the text. The field is written once the user accepts,
// so cancelling leaves the card as it was.
void TFrmFichaObra::NotasBtnClick()
{
    if (!DMObra)
        return;
    data::Table &f = *DMObra->FitObra;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Editor de notas de la Obra"));
    auto *linea = new QLabel(campo("NUMP") + QStringLiteral(" - ") + campo("NUMERO") + QStringLiteral(" - ") + campo("DENOM"), &d);
    auto *memo = new QPlainTextEdit(f.fieldByName(QStringLiteral("NOTAS")).asString(), &d);
    QHBoxLayout *botones = botonesDialogo(d);
    auto *l = new QVBoxLayout(&d);
    l->addWidget(linea);
    l->addWidget(memo, 1);
    l->addLayout(botones);
    d.resize(600, 400);
    if (d.exec() != QDialog::Accepted)
        return;
    // The dialog is still in scope here, and so is the editor that belongs to it; moving this past
    // the dialog's life would read a deleted widget.
    grabaFicha(f, nullptr, [&] { f.fieldByName(QStringLiteral("NOTAS")).setAsString(memo->toPlainText()); });
}

// Changes the code of the whole works, which is why it is accepted from the base card "0000"
// alone. After two questions to the user the pending edits are saved, CambiaCodigoObra does the
// change, and the window and the navigator take the new code.
void TFrmFichaObra::NUMPDblClick()
{
    if (!DMObra || campo("NUMERO") != QLatin1String("0000"))
        return;
    if (!widgets::Require(this, data::Operacion::Renumerar))
        return;
    data::Table &f = *DMObra->FitObra;
    const QString viejo = campo("NUMP");
    QString nuevo = viejo;
    if (!InputMasked(QStringLiteral("Cambio de Número de Obra"), QStringLiteral("Numero Obra : "), nuevo,
                     QStringLiteral("###/####;;")))
        return;
    if (data::prompt().ask(QStringLiteral("¿ Está seguro que desea proceder al cambio del código de la obra ?"),
                           data::Buttons::YesNo, data::caption::Confirmacion)
        != data::Answer::Yes)
        return;
    try {
        // Nothing may be left in edit when the change begins, because the module's tables are
        // opened again during it. A refused value ends the method with nothing changed.
        m_ficha->Store();
        f.checkBrowseMode();
        if (DMObra->Segur)
            DMObra->Segur->checkBrowseMode();
    } catch (const data::AbortError &) {
        return;
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
        return;
    }
    // Taken after the post, when the row is settled. It is checked again before use, as the table
    // may no longer accept it once reopened.
    const data::Bookmark at = f.bookmark();
    bool ok = false;
    {
        HourglassGuard wait;
        std::unique_ptr<data::Progress> progress = data::prompt().beginProgress(QStringLiteral("Modificación código Obra"), 24);
        try {
            works::CambiaCodigoObra(*m_dm.BravonettaGeneral, DMObra->DBObra->folder(), DMObra, viejo, nuevo, progress.get());
            ok = true;
        } catch (const std::exception &e) {
            // The progress window and the wait cursor go first, so that the message is not shown
            // beneath them.
            progress.reset();
            wait.Release();
            data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
        }
    }
    // The module's tables were opened again: the controls show them once more.
    if (f.active() && at && f.bookmarkValid(at))
        f.gotoBookmark(at);
    // Done after a failure too: the tables may have been reopened by then, and the controls must
    // show what is in them.
    if (m_ficha)
        m_ficha->Load();
    if (m_segur)
        m_segur->Load();
    if (!ok)
        return;
    // From here on the change has succeeded, and the rest of the program is given the new code.
    m_dm.ObraActual = nuevo;
    if (m_dm.Obras && m_dm.Obras->active())
        m_dm.Obras->refresh();
    // The navigator of the works follows its new code.
    for (TFrmDatos *nav = works::NavegadorEnCurso(); nav; nav = nullptr)
        if (nav->DMObra() == DMObra)
            nav->CodigoObra = nuevo;
    data::prompt().inform(QStringLiteral("Proceso de cambio de código realizado correctamente"), QStringLiteral("Bravonetta"));
}

// --- Client search ---------------------------------------------------------------------------

QString BuscaClienteDialogo(TDMGeneral &dm, QWidget *parent)
{
    // Its own view of the clients, so that the search's order and filter touch no window's.
    data::Table cli(*dm.BravonettaGeneral, QStringLiteral("CLIENTES.dbf"), QStringLiteral("BuscaClientesFicha"));
    cli.open();
    const QVariant c = BuscaCodigo(parent, QStringLiteral("Búsqueda de Clientes"), cli,
                                   {GridColumn(QStringLiteral("CODI"), 6), GridColumn(QStringLiteral("NOM"), 40),
                                    GridColumn(QStringLiteral("CIF"), 12), GridColumn(QStringLiteral("POBLACIO"), 20)},
                                   QStringLiteral("CODI"), QStringLiteral("NOM"), {}, {},
                                   QStringLiteral("Filtro Avanzado sobre Clientes"));
    // An invalid value means that nothing was chosen; the caller gets an empty string for it.
    return c.isValid() ? c.toString().trimmed() : QString();
}

void TFrmFichaObra::DetalleSupBtnClick()
{
    if (!DMObra)
        return;
    // The total is passed as it stands in the box, even if not stored yet. The card is loaded
    // again when the dialog reports a change, since it writes behind the binding's back.
    if (EditaSuperficies(*DMObra, TotalSupEdt->text(), this) && m_ficha)
        m_ficha->Load();
}

void TFrmFichaObra::SubContratosGridDblClick()
{
    if (!DMObra || !DMObra->SubCont || DMObra->SubCont->isEmpty())
        return;
    MuestraFichaSubcontrata(m_dm, *DMObra, this);
}

// The row is appended first and the subcontractor's window opens on it. If the append is refused
// there is no row to show, and nothing opens.
void TFrmFichaObra::InsertarSubcontrataClick()
{
    if (!DMObra || !DMObra->SubCont)
        return;
    if (!RunDataAction([this] { DMObra->SubCont->append(); }))
        return;
    MuestraFichaSubcontrata(m_dm, *DMObra, this);
}

// The supplier's code in the current row of the list, or an empty string when there is no row. The
// context menu uses it to enable its entry, and IraFichadelProveedor1Click to find the supplier.
QString TFrmFichaObra::CodigoProveedorSubcontrata() const
{
    if (!DMObra || !DMObra->SubCont || !DMObra->SubCont->active() || DMObra->SubCont->isEmpty())
        return {};
    return DMObra->SubCont->fieldByName(QStringLiteral("CODI")).asString().trimmed();
}

void TFrmFichaObra::IraFichadelProveedor1Click()
{
    const QString codigo = CodigoProveedorSubcontrata();
    if (codigo.isEmpty())
        return;
    data::Dataset &prov = *m_dm.Proveedores;
    bool found = false;
    // Two results are kept apart: false from RunDataAction means that the move was given up or
    // failed, and the method ends; `found` tells whether the supplier exists, which has its own
    // message below.
    if (!RunDataAction([&] {
            // A supplier being edited in its card is offered for saving before the card moves.
            if (!core::ConfirmSaveChanges(prov))
                data::Abort();
            found = prov.locate(QStringLiteral("CODI"), {codigo});
        }))
        return;
    if (!found) {
        data::prompt().error(QStringLiteral("El proveedor ") + DMObra->SubCont->fieldByName(QStringLiteral("NOMBRE")).asString()
                                 + QStringLiteral(" No existe"),
                             data::caption::ErrorDatos);
        return;
    }
    // The supplier window is the main window's: its command creates it when absent.
    if (auto *main = qobject_cast<TFrmMain *>(window()); main && main->Acciones->Find(QStringLiteral("Proveedores"))
                                                          && main->Acciones->Find(QStringLiteral("Proveedores"))->isEnabled())
        main->Acciones->Trigger(QStringLiteral("Proveedores"));
    else
        data::prompt().inform(QStringLiteral("La ficha de proveedores no está disponible."));
}

// Opens the documents folder of the works, asking for it the first time and keeping the choice in
// DOCS. Giving up the choice leaves the card unchanged.
void TFrmFichaObra::CarpetaBtnClick()
{
    if (!DMObra || !DMObra->FitObra->active())
        return;
    data::Table &f = *DMObra->FitObra;
    QString docs = f.isEmpty() ? QString() : f["DOCS"].asString().trimmed();
    if (docs.isEmpty()) {
        // The choice starts in the works' own folder, where its files are.
        docs = TFrmDocs::EligeCarpeta ? TFrmDocs::EligeCarpeta(DMObra->DBObra->folder(), this) : QString();
        if (docs.isEmpty())
            return;
        // The controls are stored before the folder is written, so that the post saves them
        // together and the load at the end does not bring back older values.
        if (m_ficha)
            m_ficha->Store();
        if (!f.editing())
            f.edit();
        // Kept with the platform's separators: on Windows a choice of C:/Docs/0123 is saved as
        // C:\Docs\0123.
        f.fieldByName(QStringLiteral("DOCS")).setAsString(QDir::toNativeSeparators(docs));
        f.post();
    }
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    MuestraDocumentosObra(sub ? sub->mdiArea() : nullptr, docs, *DMObra->DBObra);
    if (m_ficha)
        m_ficha->Load();
}

void TFrmFichaObra::CodiPersonalBuscar()
{
    if (!DMObra || !m_ficha || !m_dm.BravonettaGeneral)
        return;
    data::Table personal(*m_dm.BravonettaGeneral, QStringLiteral("Personal.dbf"), QStringLiteral("PersonalBusqueda"));
    personal.open();
    GridColumn nombre(QStringLiteral("NOM"), 20), primero(QStringLiteral("LLIN1"), 20), segundo(QStringLiteral("LLIN2"), 20);
    primero.title = QStringLiteral("1er. APELLIDO");
    segundo.title = QStringLiteral("2º APELLIDO");
    nombre.title = QStringLiteral("NOMBRE");
    GridColumn codigo(QStringLiteral("CODI"), 6);
    codigo.title = QStringLiteral("CODIGO");
    const QVariant v = BuscaCodigo(this, QStringLiteral("Búsqueda de Personal"), personal, {primero, segundo, nombre, codigo},
                                   QStringLiteral("CODI"), QStringLiteral("LLIN1;LLIN2;NOM"), QStringLiteral("ENACTIVO"));
    if (!v.isValid())
        return;
    CodiPersonal->setText(v.toString().trimmed());
    // The text was set by code and not typed, so the box is marked as changed by hand; the store
    // after it then writes the new person.
    m_ficha->Touched(CodiPersonal);
    RunDataAction([this] { m_ficha->Store(); });
    NomPersonal->update();
}

// Puts the rate of the chosen currency in the card. The row is not posted here: currency and rate
// wait with the other edits until the card is saved.
void TFrmFichaObra::MonedaComboChange()
{
    if (!DMObra || !m_ficha || m_ficha->Loading())
        return;
    data::Dataset *mon = DMObra->EnlacesFichaObra.monedas;
    const QString codigo = MonedaCombo->currentData().toString();
    RunDataAction([&] {
        // Stored first, so that the row has the new currency before its rate is set beside it.
        m_ficha->Store();
        if (!mon || !mon->active())
            return;
        const QVariant valor = mon->lookup(QStringLiteral("CODDIV"), {codigo}, QStringLiteral("VALOR"));
        // A currency that is not found leaves the rate as it was, so one typed by hand is not
        // lost.
        if (valor.isValid())
            DMObra->FitObra->fieldByName(QStringLiteral("VALMONEDA")).setAsFloat(valor.toDouble());
    });
}

// Applies the industrial profit percentage to the prices of this card's budget, after permission
// and confirmation.
void TFrmFichaObra::AplicarBIBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!DMObra || !DMObra->FitObra->active() || DMObra->FitObra->isEmpty())
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea aplicar el % de Beneficio Industrial unitariamente a todos los precios ?")))
        return;
    bool hecho = false;
    {
        HourglassGuard wait;
        hecho = RunDataAction([this] {
            m_ficha->Store();
            data::Table &f = *DMObra->FitObra;
            // The percentage just typed must be in the table before the prices are worked out, so
            // that card and prices agree.
            if (f.editing())
                f.post();
            DMObra->AplicaBeneficioIndustrial(campo("NUMERO"), f.fieldByName(QStringLiteral("BENIND")).asFloat());
        });
    }
    // Shown outside the block above, once the wait cursor is gone, and only if no step failed.
    if (hecho)
        data::prompt().inform(QStringLiteral("Proceso realizado correctamente."));
}
