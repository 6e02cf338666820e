/*
 * Runs the window that closes a certification of a works' budget and bills it, as a firm invoice
 * or as a proforma. Enlaza binds the window to a works module, fills the budget list and proposes
 * the invoice number; choosing a budget prepares its certification and switches the Emitir and
 * Guardar buttons. The figures agreed in the invoice dialog live in members of the window, and
 * datos() gathers them with the boxes into one record for the next dialog or issue. Issuing passes
 * that record and two callbacks, one for the dialog and one for printing, to EmiteCertificacion.
 * The bound certification table is shared state, so desenlaza must release it before another works
 * is bound or the window goes.
 */
#include "certifications/ui/TFrmEmiteCert.h"

#include "certifications/CertificacionImportes.h"
#include "certifications/CertificacionPresupuesto.h"
#include "certifications/ui/PresupuestosCertificacion.h"
#include "certifications/ui/TFrmCertific.h"
#include "core/TDMGeneral.h"
#include "core/PimbrelText.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmModCabFra.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/HourglassGuard.h"
#include "widgets/TEditorNum.h"
#include "works/ui/TFrmDatos.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

// A QPointer turns null by itself when the window is destroyed, so MuestraEmiteCert can pass it on
// without holding a dangling address. The constructor sets it.
QPointer<TFrmEmiteCert> FrmEmiteCert;

// Printing goes through a replaceable function shared by all instances. FacturarBtnClick tests it
// before the call, so an empty function simply means nothing is printed.
std::function<void(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &,
                   QWidget *)>
    TFrmEmiteCert::ImprimeFactura = sales::ImprimeFactura;

namespace {

// The button carries an icon and no text, so the hint is what tells the user its purpose. The
// parent owns the button, and callers need not delete it.
QToolButton *boton(QWidget *parent, const QString &icono, QStyle::StandardPixmap reserva, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(sales::IconoTema(icono, reserva));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// The form storage of the issue window (the program's settings, section "EmisioCertificaciones").
const QString kTipoFact = QStringLiteral("EmisioCertificaciones/TipoFact");

} // namespace

// Leaves the window usable but unbound: the budget list, the proposed number and the enabled state
// of the invoice boxes come only when Enlaza runs with a works.
TFrmEmiteCert::TFrmEmiteCert(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmEmiteCert"));
    setWindowTitle(QStringLiteral("Emisión de Certificación"));
    construye();
    FrmEmiteCert = this;
    // Closing and invoice dates today; the current company; the choice of invoice kind kept
    // from the last run.
    FechaCierreEdt->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    FechaFraEdt->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // Must come after construye, which creates the combos, and before the stored invoice kind is
    // read; cargaEmpresas keeps its own signals from acting on the still unset radio buttons.
    cargaEmpresas();
    cargaFormasPago();
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    // A missing entry counts as 1, a firm invoice; any other stored number selects the proforma.
    // Checking a button from code does not emit idClicked, so TipoFactClick does not run here and
    // Enlaza has to call it.
    const bool firme = s.value(kTipoFact, 1).toInt() == 1;
    (firme ? FirmeRb : ProformaRb)->setChecked(true);
    // A first guess at the works code. Enlaza replaces it with ObraActual when that is not empty.
    if (m_dm.Obras && m_dm.Obras->active() && !m_dm.Obras->isEmpty())
        CodigoObra = (*m_dm.Obras)["NUMP"].asString();
}

// Covers destruction without an accepted close. After closeEvent has already released the works,
// this second call finds m_obra null and does nothing.
TFrmEmiteCert::~TFrmEmiteCert()
{
    desenlaza();
}

// Builds all widgets first and connects the signals at the end, so setting initial values here
// triggers no handler that expects a bound works.
void TFrmEmiteCert::construye()
{
    auto *lay = new QVBoxLayout(this);

    // The works and the budget.
    auto *obraGrp = new QGroupBox(QStringLiteral(" Obra "), this);
    auto *og = new QGridLayout(obraGrp);
    NumeroObraLbl = certifications::EtiquetaValor(obraGrp, 9);
    DenominacionObraLbl = certifications::EtiquetaValor(obraGrp, 40);
    FichaObraBtn = boton(obraGrp, QStringLiteral("x-office-address-book"), QStyle::SP_FileDialogInfoView,
                         QStringLiteral("Ficha de la Obra"));
    og->addWidget(new QLabel(QStringLiteral("Obra"), obraGrp), 0, 0);
    og->addWidget(NumeroObraLbl, 0, 1);
    og->addWidget(DenominacionObraLbl, 0, 2);
    og->addWidget(FichaObraBtn, 0, 3);
    PresupCombo = new QComboBox(obraGrp);
    PresupCombo->setMinimumWidth(PresupCombo->fontMetrics().averageCharWidth() * 45);
    NumPresupLbl = certifications::EtiquetaValor(obraGrp, 5);
    BuscaBtn = boton(obraGrp, QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                     QStringLiteral("Selección del Presupuesto"));
    auto *preRow = new QHBoxLayout;
    preRow->addWidget(PresupCombo);
    preRow->addWidget(NumPresupLbl);
    preRow->addWidget(BuscaBtn);
    preRow->addStretch();
    og->addWidget(new QLabel(QStringLiteral("Presupuesto"), obraGrp), 1, 0);
    og->addLayout(preRow, 1, 1, 1, 3);
    og->setColumnStretch(4, 1);
    lay->addWidget(obraGrp);

    auto *centro = new QHBoxLayout;
    // The certifications of the budget.
    ResumenCert = new DBGrid(this);
    ResumenCert->setMinimumWidth(520);
    ResumenCert->setToolTip(QStringLiteral("Doble clic para recalcular el importe de la certificación"));
    centro->addWidget(ResumenCert, 1);

    auto *derecha = new QVBoxLayout;
    auto *certGrp = new QGroupBox(QStringLiteral(" Certificación "), this);
    auto *cg = new QGridLayout(certGrp);
    FechaCierreEdt = new DBDateEdit(certGrp);
    FechaCierreEdt->setFixedWidth(FechaCierreEdt->fontMetrics().averageCharWidth() * 12 + 12);
    LiquidaChk = new QCheckBox(QStringLiteral("Liquidación de la Obra"), certGrp);
    cg->addWidget(sales::Etiqueta(QStringLiteral("Fecha de Cierre"), FechaCierreEdt, certGrp), 0, 0);
    cg->addWidget(FechaCierreEdt, 0, 1, Qt::AlignLeft);
    cg->addWidget(LiquidaChk, 1, 0, 1, 2);
    derecha->addWidget(certGrp);

    auto *tipoGrp = new QGroupBox(QStringLiteral(" Tipo Factura "), this);
    auto *tg = new QVBoxLayout(tipoGrp);
    ProformaRb = new QRadioButton(QStringLiteral("Factura Proforma"), tipoGrp);
    FirmeRb = new QRadioButton(QStringLiteral("Factura en Firme"), tipoGrp);
    // The group makes the two kinds exclusive and gives one signal for both. Its idClicked reports
    // user clicks, not changes made by code.
    auto *grupo = new QButtonGroup(tipoGrp);
    grupo->addButton(ProformaRb, 0);
    grupo->addButton(FirmeRb, 1);
    tg->addWidget(ProformaRb);
    tg->addWidget(FirmeRb);
    derecha->addWidget(tipoGrp);

    auto *fraGrp = new QGroupBox(QStringLiteral(" Datos de Factura "), this);
    auto *fg = new QGridLayout(fraGrp);
    int r = 0;
    EmpresaCombo = new QComboBox(fraGrp);
    EmpresaCombo->setMinimumWidth(EmpresaCombo->fontMetrics().averageCharWidth() * 30);
    fg->addWidget(sales::Etiqueta(QStringLiteral("Empresa"), EmpresaCombo, fraGrp), r, 0);
    fg->addWidget(EmpresaCombo, r++, 1, 1, 3);
    FechaFraEdt = new DBDateEdit(fraGrp);
    FechaFraEdt->setFixedWidth(FechaFraEdt->fontMetrics().averageCharWidth() * 12 + 12);
    fg->addWidget(sales::Etiqueta(QStringLiteral("Fecha"), FechaFraEdt, fraGrp), r, 0);
    fg->addWidget(FechaFraEdt, r++, 1, Qt::AlignLeft);
    NumFraEdt = new QLineEdit(fraGrp);
    // Six characters match the zero padding applied when editing ends, just as the five of the
    // client box match the padding in ClienteCambiado.
    NumFraEdt->setMaxLength(6);
    NumFraEdt->setFixedWidth(NumFraEdt->fontMetrics().averageCharWidth() * 8 + 12);
    SerieEdt = new QLineEdit(fraGrp);
    SerieEdt->setMaxLength(4);
    SerieEdt->setFixedWidth(SerieEdt->fontMetrics().averageCharWidth() * 6 + 12);
    auto *numRow = new QHBoxLayout;
    numRow->addWidget(NumFraEdt);
    numRow->addWidget(new QLabel(QStringLiteral("/"), fraGrp));
    numRow->addWidget(SerieEdt);
    numRow->addStretch();
    fg->addWidget(sales::Etiqueta(QStringLiteral("Número"), NumFraEdt, fraGrp), r, 0);
    fg->addLayout(numRow, r++, 1, 1, 3);
    CodClienteEdt = new QLineEdit(fraGrp);
    CodClienteEdt->setMaxLength(5);
    CodClienteEdt->setFixedWidth(CodClienteEdt->fontMetrics().averageCharWidth() * 7 + 12);
    BuscaClienteBtn = boton(fraGrp, QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                            QStringLiteral("Búsqueda de Clientes"));
    NomClienteLbl = new QLabel(fraGrp);
    auto *cliRow = new QHBoxLayout;
    cliRow->addWidget(CodClienteEdt);
    cliRow->addWidget(BuscaClienteBtn);
    cliRow->addWidget(NomClienteLbl, 1);
    fg->addWidget(sales::Etiqueta(QStringLiteral("Cliente"), CodClienteEdt, fraGrp), r, 0);
    fg->addLayout(cliRow, r++, 1, 1, 3);
    DatosCliente = new QPlainTextEdit(fraGrp);
    DatosCliente->setReadOnly(true);
    DatosCliente->setFixedHeight(DatosCliente->fontMetrics().lineSpacing() * 4 + 12);
    fg->addWidget(DatosCliente, r++, 1, 1, 3);
    FormaPagoCombo = new QComboBox(fraGrp);
    FormaPagoCombo->setMinimumWidth(FormaPagoCombo->fontMetrics().averageCharWidth() * 30);
    fg->addWidget(sales::Etiqueta(QStringLiteral("F.Pago"), FormaPagoCombo, fraGrp), r, 0);
    fg->addWidget(FormaPagoCombo, r++, 1, 1, 3);
    GenerarApuntChk = new QCheckBox(QStringLiteral("Generar Apunte en Cta."), fraGrp);
    // Ticked but disabled until there is a client to charge. datos() therefore asks for both the
    // tick and the enabled state before it requests the entry.
    GenerarApuntChk->setChecked(true);
    GenerarApuntChk->setEnabled(false);
    fg->addWidget(GenerarApuntChk, r++, 1, 1, 3);
    derecha->addWidget(fraGrp);
    derecha->addStretch();
    centro->addLayout(derecha);
    lay->addLayout(centro, 1);

    auto *botones = new QHBoxLayout;
    FacturarBtn = new QPushButton(sales::IconoTema(QStringLiteral("document-send"), QStyle::SP_DialogApplyButton),
                                  QStringLiteral("&Emitir"), this);
    GuardarCertBtn = new QPushButton(sales::IconoTema(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton),
                                     QStringLiteral("&Guardar"), this);
    ImportesBtn = new QPushButton(sales::IconoTema(QStringLiteral("accessories-calculator"), QStyle::SP_FileDialogDetailedView),
                                  QStringLiteral("Importes"), this);
    ImprimirBtn = new QPushButton(sales::IconoTema(QStringLiteral("document-print"), QStyle::SP_FileIcon),
                                  QStringLiteral("Imprimir"), this);
    ImprimirBtn->hide();
    CerrarBtn = new QPushButton(sales::IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                QStringLiteral("&Cerrar"), this);
    // Both actions stay off until a budget has been prepared: PresupComboChange enables the issue,
    // and estadoTabCert enables saving while the table is being edited.
    FacturarBtn->setEnabled(false);
    GuardarCertBtn->setEnabled(false);
    botones->addStretch();
    for (QPushButton *b : {FacturarBtn, GuardarCertBtn, ImportesBtn, ImprimirBtn, CerrarBtn})
        botones->addWidget(b);
    lay->addLayout(botones);

    connect(PresupCombo, &QComboBox::currentIndexChanged, this, [this](int) { PresupComboChange(); });
    connect(BuscaBtn, &QToolButton::clicked, this, [this] { BuscaBtnClick(); });
    connect(grupo, &QButtonGroup::idClicked, this, [this](int) { TipoFactClick(); });
    // A different company has its own proposed number, so the kind logic runs again. The
    // m_cargando test keeps it quiet while cargaEmpresas fills the list.
    connect(EmpresaCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_cargando)
            TipoFactClick();
    });
    // Pads a typed number to six digits, so \"42\" becomes \"000042\". A blank box stays blank
    // instead of turning into a row of zeros.
    connect(NumFraEdt, &QLineEdit::editingFinished, this, [this] {
        const QString t = NumFraEdt->text().trimmed();
        if (!t.isEmpty())
            NumFraEdt->setText(core::PadZeros(t, 6));
    });
    connect(CodClienteEdt, &QLineEdit::editingFinished, this, [this] { ClienteCambiado(); });
    connect(BuscaClienteBtn, &QToolButton::clicked, this, [this] { BuscaClienteClick(); });
    // F3 in the client code opens the client search, on the budget the budget search.
    auto *f3Cliente = new QShortcut(QKeySequence(Qt::Key_F3), CodClienteEdt, nullptr, nullptr, Qt::WidgetShortcut);
    connect(f3Cliente, &QShortcut::activated, this, [this] { BuscaClienteClick(); });
    auto *f3Presup = new QShortcut(QKeySequence(Qt::Key_F3), PresupCombo, nullptr, nullptr, Qt::WidgetShortcut);
    connect(f3Presup, &QShortcut::activated, this, [this] { BuscaBtnClick(); });
    // The handler ignores the clicked index and works on the table's current row.
    connect(ResumenCert, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { RecalculaClick(); });
    connect(ImportesBtn, &QPushButton::clicked, this, [this] { ImportesClick(); });
    connect(GuardarCertBtn, &QPushButton::clicked, this, [this] { GuardarCertBtnClick(); });
    connect(FacturarBtn, &QPushButton::clicked, this, [this] { FacturarBtnClick(); });
    connect(FichaObraBtn, &QToolButton::clicked, this, [this] { FichaObraBtnClick(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { sales::CierraVentana(this); });
}

// Fills the company list, with the NUMERO code as item data, and selects the configured company
// or, when that one is not listed, the first.
void TFrmEmiteCert::cargaEmpresas()
{
    // Adding the first item changes the current index. Without this flag TipoFactClick would run
    // from the constructor with no radio button checked, take that as a proforma and overwrite the
    // stored choice with 0.
    m_cargando = true;
    EmpresaCombo->clear();
    const QString actual = sales::ConfigTexto(m_dm, QStringLiteral("NUMERO"));
    if (data::Table *c = m_dm.ConfiguracionAux) {
        // The loop moves the cursor of a table that belongs to the data module, hence the guard
        // around the walk.
        data::CursorGuard keep(*c);
        for (c->first(); !c->eof(); c->next())
            EmpresaCombo->addItem((*c)["NUMERO"].asString() + QStringLiteral(" - ")
                                      + (*c)["RAZONSOC"].asString().trimmed(),
                                  (*c)["NUMERO"].asString());
    }
    const int i = EmpresaCombo->findData(actual);
    EmpresaCombo->setCurrentIndex(i >= 0 ? i : 0);
    m_cargando = false;
}

// The blank first entry has an empty code and stands for no payment method; datos() then leaves
// the description empty as well.
void TFrmEmiteCert::cargaFormasPago()
{
    FormaPagoCombo->clear();
    FormaPagoCombo->addItem(QString(), QString());
    if (data::Table *f = m_dm.FormaPagoAux) {
        data::CursorGuard keep(*f);
        for (f->first(); !f->eof(); f->next())
            FormaPagoCombo->addItem((*f)["DESC"].asString().trimmed(), (*f)["CODIGO"].asString());
    }
}

// Releases the certification table and forgets the works. Called on rebinding, on an accepted
// close and from the destructor, so it must tolerate being called again. An edit still pending is
// cancelled, not posted.
void TFrmEmiteCert::desenlaza()
{
    if (!m_obra)
        return;
    // The grid lets go first, so it does not follow the table through the cancel and the range
    // change below.
    ResumenCert->SetDataSource(nullptr);
    data::Table *t = m_obra->TabCert;
    if (t && t->active()) {
        // Disconnecting comes before cancel: leaving the edit state would otherwise call
        // estadoTabCert in the middle of the release.
        disconnect(t, nullptr, this, nullptr);
        // Errors are swallowed because this also runs from the destructor, where an escaping
        // exception would end the program. The works is forgotten even if the cancel fails.
        try {
            if (t->editing())
                t->cancel();
            t->cancelRange();
        } catch (...) {
        }
    }
    m_obra = nullptr;
}

// Binds the window to a works. The same works again returns at once and keeps what is on screen;
// null only releases the old one. The table is opened and wired before the budgets load, because
// loading them already prepares a certification on it.
void TFrmEmiteCert::Enlaza(TDMObra *obra)
{
    if (obra == m_obra)
        return;
    desenlaza();
    m_obra = obra;
    if (!obra)
        return;
    HourglassGuard hourglass;
    obra->DecPrecio = obra->Decimales(2);
    obra->DecCantidad = obra->Decimales(1);
    obra->DecTotal = obra->Decimales(3);
    // The code is settled in order of preference: ObraActual, then the one found by the
    // constructor or left from before, then NUMP of the works card.
    if (!m_dm.ObraActual.isEmpty())
        CodigoObra = m_dm.ObraActual;
    if (obra->FitObra->active() && !obra->FitObra->isEmpty()) {
        if (CodigoObra.isEmpty())
            CodigoObra = (*obra->FitObra)["NUMP"].asString();
        DenominacionObraLbl->setText((*obra->FitObra)["DENOM"].asString().trimmed());
        ValorCambio = (*obra->FitObra)["VALMONEDA"].asFloat();
    }
    NumeroObraLbl->setText(CodigoObra);
    data::Table &t = *obra->TabCert;
    if (!t.active())
        t.open();
    ResumenCert->SetDataSource(&t);
    ResumenCert->SetColumns(certifications::ColumnasResumenCert(true));
    // A certification billed with a proforma stands out.
    ResumenCert->Model()->CellColors = [](data::Field &field, GridCellStyle &style) {
        // The test reads EMIT and PORCA through the dataset of the cell's field, so every cell of
        // a matching row is coloured, whichever column it shows.
        const data::Dataset &ds = field.dataSet();
        if (ds.fieldByName(QStringLiteral("EMIT")).asBoolean() && ds.fieldByName(QStringLiteral("PORCA")).asFloat() == 0)
            style.background = QApplication::palette().color(QPalette::ToolTipBase);
    };
    // Saving is possible only during an edit, so the button follows the table's state changes
    // instead of being set by each handler that may start or end one.
    connect(&t, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
        if (c == data::Dataset::Change::State)
            estadoTabCert();
    });
    AddEditDataset(&t);
    cargaPresupuestos();
    // Needed here because the constructor's choice of radio button emits no click: this enables or
    // disables the invoice boxes and proposes the number.
    TipoFactClick();
}

void TFrmEmiteCert::cargaPresupuestos()
{
    // While the flag is set, PresupComboChange returns at once, so filling the combo does not
    // prepare certifications for passing selections. The explicit call at the end then prepares
    // just the final one.
    m_cargando = true;
    // The budget of the certification window's current row, when that window shows this works.
    certifications::CargaPresupuestos(*PresupCombo, *m_obra);
    BuscaBtn->setEnabled(PresupCombo->count() > 0);
    m_cargando = false;
    PresupComboChange();
}

QString TFrmEmiteCert::PresupuestoElegido() const
{
    return PresupCombo->currentData().toString();
}

bool TFrmEmiteCert::Firme() const
{
    return FirmeRb->isChecked();
}

// Safe to call with no works bound: the null test comes first and leaves the button disabled.
void TFrmEmiteCert::estadoTabCert()
{
    GuardarCertBtn->setEnabled(m_obra && m_obra->TabCert->editing());
}

// Prepares the certification of the chosen budget and shows its client. It also serves as a
// refresh after an issue, and it replaces a client typed by hand with the one the preparation
// returns.
void TFrmEmiteCert::PresupComboChange()
{
    if (m_cargando || !m_obra)
        return;
    const QString numPre = PresupuestoElegido();
    NumPresupLbl->setText(numPre);
    // Off before anything else, so that an empty budget leaves neither action available.
    FacturarBtn->setEnabled(false);
    GuardarCertBtn->setEnabled(false);
    if (numPre.isEmpty())
        return;
    HourglassGuard hourglass;
    // The date is parsed inside the action because ParseDate reports bad text with a DataError,
    // which belongs with the errors of the preparation itself.
    RunDataAction([&] {
        const QDate cierre = DBDateEdit::ParseDate(FechaCierreEdt->text());
        Preparada = certifications::PreparaCertificacion(*m_obra, numPre, cierre);
    });
    CodClienteEdt->setText(Preparada.cliente);
    // Setting text from code does not emit editingFinished, so the name, the payment method and
    // the account entry box are updated by this call.
    ClienteCambiado();
    FacturarBtn->setEnabled(Preparada.preparada);
    estadoTabCert();
}

void TFrmEmiteCert::BuscaBtnClick()
{
    // When the search moves the combo, its own signal has already run PresupComboChange. The
    // direct call serves a confirmed choice that left the combo where it was.
    bool cambiado = false;
    if (m_obra && certifications::BuscaPresupuesto(this, *m_obra, *PresupCombo, cambiado) && !cambiado)
        PresupComboChange();
}

// Fills series and number for a firm invoice. The proposal is also kept in m_numeroPropuesto, so
// the issue receives both it and the number in the box and can tell a typed number from a proposed
// one.
void TFrmEmiteCert::proponeNumero()
{
    const QString serie = sales::SerieFactura(QStringLiteral("C"), QDate::currentDate());
    SerieEdt->setText(serie);
    RunDataAction([&] {
        m_numeroPropuesto = certifications::NumeroFirmePropuesto(m_dm, EmpresaCombo->currentData().toString(), serie);
    });
    NumFraEdt->setText(m_numeroPropuesto);
}

// Shows the holders and the address from the first row of FITPRE.DBF. Without a works or a row the
// box is emptied.
void TFrmEmiteCert::muestraDatosObra()
{
    QStringList lineas;
    if (m_obra) {
        // A table object of its own, so moving to the first row does not disturb the cursor of
        // FitObra.
        data::Table f(*m_obra->DBObra, QStringLiteral("FITPRE.DBF"), QStringLiteral("FichaDatos"));
        f.open();
        f.first();
        if (!f.isEmpty()) {
            // Up to two holders, each as name, dash and tax number; a holder with a blank name
            // gives no line, even if the tax number is filled.
            for (const auto &[nom, nif] : {std::pair{"NOM1", "NIF1"}, std::pair{"NOM2", "NIF2"}})
                if (!f[nom].asString().trimmed().isEmpty())
                    lineas << f[nom].asString().trimmed() + QStringLiteral(" - ") + f[nif].asString().trimmed();
            lineas << f["DIR"].asString().trimmed();
            lineas << f["CP"].asString().trimmed() + QLatin1Char(' ') + f["POBLACIO"].asString().trimmed();
        }
    }
    DatosCliente->setPlainText(lineas.join(QLatin1Char('\n')));
}

// Applies the chosen kind to the boxes and stores it for the next run. It runs on a click, on a
// company change and on binding, and for a firm invoice each run replaces a typed number with a
// fresh proposal.
void TFrmEmiteCert::TipoFactClick()
{
    const bool firme = Firme();
    for (QWidget *w : std::initializer_list<QWidget *>{FechaFraEdt, NumFraEdt, SerieEdt, CodClienteEdt, BuscaClienteBtn,
                                                       DatosCliente})
        w->setEnabled(firme);
    if (firme) {
        proponeNumero();
        muestraDatosObra();
    } else {
        // A proforma takes no number from this window, so the old proposal goes too; otherwise
        // datos() would still pass it on.
        NumFraEdt->clear();
        SerieEdt->clear();
        m_numeroPropuesto.clear();
    }
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    s.setValue(kTipoFact, firme ? 1 : 0);
}

// Normalises the client code and derives the name, the payment method and the account entry box
// from it. Code that sets the client box must call this itself.
void TFrmEmiteCert::ClienteCambiado()
{
    // A typed "1" is client "00001", as in every other client box.
    const QString typed = CodClienteEdt->text().trimmed();
    const QString code = typed.isEmpty() ? typed : core::PadZeros(typed, 5);
    if (CodClienteEdt->text() != code)
        CodClienteEdt->setText(code);
    // Without a client there is no account to post to, so the box is enabled only with a code.
    GenerarApuntChk->setEnabled(!code.isEmpty());
    NomClienteLbl->clear();
    if (code.isEmpty())
        return;
    data::Table &c = *m_dm.ClientesAux;
    const QVariant nom = c.lookup(QStringLiteral("CODI"), {code}, QStringLiteral("NOM"));
    NomClienteLbl->setText(nom.toString().trimmed());
    const QString fp = c.lookup(QStringLiteral("CODI"), {code}, QStringLiteral("FPAGO")).toString().trimmed();
    // A client with no payment method, or one missing from the list, gives -1 and leaves the
    // current selection alone.
    const int i = fp.isEmpty() ? -1 : FormaPagoCombo->findData(fp);
    if (i >= 0)
        FormaPagoCombo->setCurrentIndex(i);
}

void TFrmEmiteCert::BuscaClienteClick()
{
    const QVariant code = BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux,
                                      {GridColumn(QStringLiteral("CODI"), 5), GridColumn(QStringLiteral("NOM"), 45)},
                                      QStringLiteral("CODI"), QStringLiteral("NOM"));
    // An invalid value means nothing was chosen, and the client already in the box stays.
    if (!code.isValid())
        return;
    CodClienteEdt->setText(code.toString());
    ClienteCambiado();
}

// Recalculates the amount of the certification on the current row, by its NUMCERT and the chosen
// budget. Success enables the issue; a refusal or failure leaves that button as it was.
void TFrmEmiteCert::RecalculaClick()
{
    if (!m_obra || m_obra->TabCert->isEmpty())
        return;
    const int n = m_obra->TabCert->fieldByName(QStringLiteral("NUMCERT")).asInteger();
    bool hecho = false;
    RunDataAction([&] { hecho = certifications::RecalculaImporteCertificacion(*m_obra, PresupuestoElegido(), n); });
    if (hecho)
        FacturarBtn->setEnabled(true);
    estadoTabCert();
}

// Gathers the boxes and the figures remembered from earlier dialogs into one record. It changes
// nothing in the window, so the dialog can work on the copy and be cancelled without trace.
certifications::DatosEmision TFrmEmiteCert::datos() const
{
    certifications::DatosEmision d;
    d.numEmp = EmpresaCombo->currentData().toString();
    d.firme = Firme();
    // Unreadable date text raises a DataError. It is held back here so that the dialog can still
    // open; a firm invoice keeps the invalid date for the issue rules to judge, while a proforma
    // falls back to today below.
    try {
        d.fechaFactura = DBDateEdit::ParseDate(FechaFraEdt->text());
        d.fechaCierre = DBDateEdit::ParseDate(FechaCierreEdt->text());
    } catch (const data::DataError &) {
    }
    if (!d.firme)
        d.fechaFactura = d.fechaFactura.isValid() ? d.fechaFactura : QDate::currentDate();
    d.numero = NumFraEdt->text().trimmed();
    d.numeroPropuesto = m_numeroPropuesto;
    d.serie = SerieEdt->text().trimmed();
    d.cliente = CodClienteEdt->text().trimmed();
    d.formaPago = FormaPagoCombo->currentData().toString();
    d.descFormaPago = d.formaPago.isEmpty() ? QString() : FormaPagoCombo->currentText();
    d.generarApunte = GenerarApuntChk->isChecked() && GenerarApuntChk->isEnabled();
    d.liquidacion = LiquidaChk->isChecked();
    d.porIva = PorIVA;
    d.porRetencion = PorRetencion;
    d.porIrpf = PorIRPF;
    d.porBenInd = PorBenInd;
    d.porDescuento = PorDescuento;
    d.valorCambio = ValorCambio;
    d.moneda = Moneda;
    d.exentaIva = ExentaIVA;
    d.importeACuenta = ImporteACuenta;
    d.descACuenta = DescACuenta;
    return d;
}

namespace {

// The dialog as the issue shows it: no client, the date and payment method only shown, the
// gross amount the certification's.
void preparaDialogo(TFrmModCabFra &dlg, TDMGeneral &dm, TDMObra &obra, const certifications::DatosEmision &d)
{
    dlg.setWindowTitle(QStringLiteral("Mostrar Datos de Factura"));
    dlg.OcultaCliente();
    // Unbound before the text is set, so the box shows the record's date and has no table field
    // behind it. The payment combo is treated likewise and holds just the one chosen method.
    dlg.FechaFraEdt->SetDataSource(nullptr);
    dlg.FechaFraEdt->setText(d.fechaFactura.toString(QStringLiteral("dd/MM/yyyy")));
    dlg.FechaFraEdt->setReadOnly(true);
    dlg.FormaPagoCombo->SetDataSource(nullptr);
    dlg.FormaPagoCombo->clear();
    dlg.FormaPagoCombo->addItem(d.descFormaPago, d.formaPago);
    dlg.FormaPagoCombo->setEnabled(false);
    // Notes belong to the invoice about to be made, never to the row the invoices stand on.
    dlg.NotasEdt->SetDataSource(nullptr);
    dlg.NotasEdt->setText(d.notas);
    dlg.BaseImpEdt->setReadOnly(true);

    double garantia = 0, ivaFicha = 0, valmoneda = 0;
    bool retiva = false, exentaFicha = false;
    QString moneda;
    {
        data::Table f(*obra.DBObra, QStringLiteral("FITPRE.DBF"), QStringLiteral("FichaImportes"));
        f.setIndexFieldNames(QStringLiteral("NUMP;NUMERO"));
        f.open();
        // The card is looked up by the first four characters of NUMPRE, so \"0012A\" finds the
        // card \"0012\". If there is no match, the first card supplies the defaults.
        if (!f.locate(QStringLiteral("NUMERO"), {obra.TabCert->fieldByName(QStringLiteral("NUMPRE")).asString().left(4)}))
            f.first();
        if (!f.isEmpty()) {
            garantia = f["GARANTIA"].asFloat();
            ivaFicha = f["IVA"].asFloat();
            retiva = f.fieldByName(QStringLiteral("RETIVA")).asBoolean();
            exentaFicha = f.fieldByName(QStringLiteral("EXENTAIVA")).asBoolean();
            moneda = f["MONEDA"].asString().trimmed();
            valmoneda = f["VALMONEDA"].asFloat();
        }
    }
    // A row still being edited counts even if the table reports itself empty. With no row at all
    // the amount is 0, and no field is read.
    const bool hayFila = obra.TabCert->editing() || !obra.TabCert->isEmpty();
    const double importe = hayFila ? (*obra.TabCert)["IMPORT"].asFloat() : 0;
    // The certification's amount is what is billed: its industrial profit and closing
    // concepts are in it, so the box adds overheads or a discount only when the user gives them.
    DatosCabeceraFactura c;
    c.bruto = data::Currency::fromDouble(importe);
    c.base = data::Currency::fromDouble(importe);
    c.aCuenta = data::Currency::fromDouble(d.importeACuenta);
    c.descACuenta = d.descACuenta;
    c.numero = d.numero;
    c.serie = d.firme ? d.serie : QStringLiteral("PROF");
    c.benInd = d.porBenInd;
    c.dto = d.porDescuento;
    // Zero in the record means not set: with porRetencion 0 and GARANTIA 5 the dialog opens at 5,
    // while a remembered 3 stays 3. The IRPF rate and the currency value fall back the same way.
    c.ret = d.porRetencion != 0 ? d.porRetencion : garantia;
    c.irpf = d.porIrpf != 0 ? d.porIrpf : sales::ConfigNumero(dm, QStringLiteral("IRPF"));
    // The VAT as the issue proposes it: a card at 0 % is an exempt works.
    const certifications::IvaPropuesto iva =
        certifications::PropuestaIva(d.porIva, d.exentaIva, ivaFicha, exentaFicha,
                                     sales::ConfigNumero(dm, QStringLiteral("IVAGENERAL")),
                                     sales::ConfigNumero(dm, QStringLiteral("IVAREDUCID")));
    c.iva = iva.iva;
    c.retIva = d.retIva || retiva;
    c.moneda = !d.moneda.isEmpty() ? d.moneda : moneda;
    c.valor = d.valorCambio != 0 ? d.valorCambio : valmoneda;
    c.exenta = iva.exenta;
    dlg.Carga(c);
    dlg.EntACtaEdt->show();
    dlg.EntActaDescEdt->show();
}

// What the user left in the dialog.
void tomaDialogo(const TFrmModCabFra &dlg, certifications::DatosEmision &d)
{
    const DatosCabeceraFactura r = dlg.Resultado();
    d.importeACuenta = r.aCuenta.toDouble();
    d.descACuenta = r.descACuenta;
    d.porIva = r.iva;
    d.porRetencion = r.ret;
    d.porBenInd = r.benInd;
    d.porDescuento = r.dto;
    d.porIrpf = r.irpf;
    d.valorCambio = r.valor;
    d.moneda = r.moneda;
    d.exentaIva = r.exenta;
    d.retIva = r.retIva;
    d.notas = dlg.NotasEdt->text();
    // A proforma's number is ignored, and a number blanked in the dialog keeps the one the record
    // already had.
    if (d.firme && !r.numero.trimmed().isEmpty())
        d.numero = r.numero.trimmed();
}

} // namespace

// Lets the user set the invoice figures ahead of the issue. On acceptance they go into the
// window's members, where the next datos() picks them up; on cancel nothing changes and the result
// is false.
bool TFrmEmiteCert::ImportesClick()
{
    if (!m_obra)
        return false;
    certifications::DatosEmision d = datos();
    TFrmModCabFra dlg(m_dm, this);
    preparaDialogo(dlg, m_dm, *m_obra, d);
    // When EjecutaDatosFactura is set it takes the place of the modal loop and must return a
    // QDialog result code.
    const int rc = EjecutaDatosFactura ? EjecutaDatosFactura(dlg) : dlg.exec();
    if (rc != QDialog::Accepted)
        return false;
    tomaDialogo(dlg, d);
    PorIVA = d.porIva;
    PorRetencion = d.porRetencion;
    PorBenInd = d.porBenInd;
    PorDescuento = d.porDescuento;
    PorIRPF = d.porIrpf;
    ValorCambio = d.valorCambio;
    Moneda = d.moneda;
    ExentaIVA = d.exentaIva;
    ImporteACuenta = d.importeACuenta;
    DescACuenta = d.descACuenta;
    if (d.firme)
        NumFraEdt->setText(d.numero);
    return true;
}

void TFrmEmiteCert::GuardarCertBtnClick()
{
    if (!m_obra)
        return;
    // The state is checked again inside the action, because posting is valid only during an edit.
    // The button state is refreshed afterwards whether or not the post succeeded.
    RunDataAction([&] {
        if (m_obra->TabCert->editing())
            m_obra->TabCert->post();
    });
    estadoTabCert();
}

// Issues the chosen budget's certification as an invoice. The record is built first,
// EmiteCertificacion does the work and calls back for the dialog and the printing, and then the
// window takes over the figures and moves on.
void TFrmEmiteCert::FacturarBtnClick()
{
    if (!m_obra)
        return;
    certifications::DatosEmision d = datos();
    if (d.firme && !d.fechaFactura.isValid()) {
        // Either blank or not a date: the rules say so.
        d.fechaFactura = QDate();
    }
    certifications::InterfazEmision ui;
    // Returning false tells the issue that the user cancelled; the record it was given is then
    // untouched.
    ui.datosFactura = [this](certifications::DatosEmision &dd) {
        TFrmModCabFra dlg(m_dm, this);
        preparaDialogo(dlg, m_dm, *m_obra, dd);
        const int rc = EjecutaDatosFactura ? EjecutaDatosFactura(dlg) : dlg.exec();
        if (rc != QDialog::Accepted)
            return false;
        tomaDialogo(dlg, dd);
        return true;
    };
    const QString numPre = PresupuestoElegido();
    const QString obraCodigo = CodigoObra;
    // The company, budget and works are captured as copies made before the issue, while series and
    // number come from its result, so printing uses the number actually given and not the one
    // proposed.
    ui.imprime = [this, d, numPre, obraCodigo](const certifications::ResultadoEmision &r) {
        if (ImprimeFactura)
            ImprimeFactura(d.numEmp, r.serie, r.numero, QStringLiteral("C"), obraCodigo, numPre, this);
    };
    // Starts as not issued, so an error that ends the action early is treated below as a failed
    // issue.
    certifications::ResultadoEmision res;
    {
        HourglassGuard hourglass;
        RunDataAction([&] { res = certifications::EmiteCertificacion(m_dm, *m_obra, numPre, d, ui); });
    }
    // The window keeps what the issue chose (the dialog's figures among them).
    PorIVA = d.porIva;
    PorRetencion = d.porRetencion;
    PorBenInd = d.porBenInd;
    PorDescuento = d.porDescuento;
    ValorCambio = d.valorCambio;
    Moneda = d.moneda;
    ExentaIVA = d.exentaIva;
    ImporteACuenta = d.importeACuenta;
    DescACuenta = d.descACuenta;
    if (d.firme)
        NumFraEdt->setText(d.numero);
    // The amount on account belonged to the invoice just made; clearing it keeps it from being
    // deducted again from the next one. The used number is likewise replaced with a new proposal.
    if (res.emitida) {
        ImporteACuenta = 0;
        DescACuenta.clear();
        if (Firme())
            proponeNumero();
    }
    // The next open certification (or the same one again after a failure).
    if (res.emitida || !m_obra->TabCert->editing())
        PresupComboChange();
}

// Moves FitObra to the card of the chosen budget, or to the first one if there is none, before
// opening the card window, so that it opens on that row.
void TFrmEmiteCert::FichaObraBtnClick()
{
    if (!m_obra)
        return;
    const QString numPre = PresupuestoElegido();
    RunDataAction([&] {
        data::Table &f = *m_obra->FitObra;
        f.setIndexFieldNames(QStringLiteral("NUMP;NUMERO"));
        if (!f.locate(QStringLiteral("NUMERO"), {numPre}))
            f.first();
        AcCreaPantalla(0);
    });
}

void TFrmEmiteCert::keyPressEvent(QKeyEvent *e)
{
    // Escape is consumed here and closes through the same function as the Cerrar button, so both
    // ways of leaving behave alike.
    if (e->key() == Qt::Key_Escape) {
        sales::CierraVentana(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

// The base class decides first. Releasing the works cancels a pending edit, so it must wait until
// the close is accepted; after a refusal the window stays bound and usable.
void TFrmEmiteCert::closeEvent(QCloseEvent *e)
{
    TMdiChild::closeEvent(e);
    if (!e->isAccepted())
        return;
    desenlaza();
}

// Shows the issue window and binds it to the given works. Enlaza runs on every call, so a window
// that was already open switches works, or stays as it is when the works is the same.
TFrmEmiteCert *MuestraEmiteCert(QMdiArea *area, TDMGeneral &dm, TDMObra *obra)
{
    TFrmEmiteCert *w = ShowMdiChild(area, FrmEmiteCert, dm);
    w->Enlaza(obra);
    return w;
}
