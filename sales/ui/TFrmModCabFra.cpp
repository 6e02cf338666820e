/*
 * Changes the header of the current invoice and shows its totals while the user types.
 * CambiaDatosFactura drives it: it checks that the invoice may be changed, loads the header with
 * Carga, runs the dialog and saves what Resultado returns. Client, date, payment method and notes
 * are bound to the Facturas dataset, while amounts, rates, number and currency live in plain boxes
 * and leave through Resultado. Giving up therefore also means cancelling the dataset's edit. The
 * totals are worked out in Calcula, which m_cargando holds off while Carga fills the boxes.
 */
#include "sales/ui/TFrmModCabFra.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/InvoiceRules.h"
#include "sales/InvoiceTotals.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/TEditorNum.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QStyle>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parent owns the box, so callers never delete it. Rates use two decimals and the exchange
// value four.
TEditorNum *numero(QWidget *parent, int decimals, int width = 80)
{
    auto *e = new TEditorNum(parent);
    e->SetDecimalPlaces(decimals);
    e->setFixedWidth(width);
    return e;
}

// An amount's box shows its two decimals, as the totals beside it do ("23,80", not "23,8").
TEditorNum *importe(QWidget *parent, int width)
{
    TEditorNum *e = numero(parent, 2, width);
    e->SetDisplayFormat(QStringLiteral(",0.00"));
    return e;
}

// The minimum width keeps the totals column steady as the figures grow or shrink during typing.
QLabel *importeLbl(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

QString fmt(data::Currency c)
{
    return c.toString();
}

} // namespace

// Builds and connects the widgets but puts no invoice values in the unbound boxes, so Carga has to
// follow before the dialog is shown. The data module is held by reference and must outlive the
// dialog.
TFrmModCabFra::TFrmModCabFra(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Cambiar Datos de Factura"));
    data::Dataset *f = dm.Facturas;
    auto *lay = new QVBoxLayout(this);

    ClienteGrp = new QGroupBox(QStringLiteral(" Cliente "), this);
    auto *cl = new QHBoxLayout(ClienteGrp);
    CodClienteEdt = sales::CampoEdit(f, QStringLiteral("CLIENFAC"), 6, ClienteGrp);
    NomClienteLbl = new QLabel(ClienteGrp);
    // Stays hidden until clienteCambiado finds a name for the code.
    NomClienteLbl->hide();
    auto *buscaCli = new QPushButton(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView), QString(),
                                     ClienteGrp);
    buscaCli->setToolTip(QStringLiteral("Búsqueda de Clientes"));
    cl->addWidget(CodClienteEdt);
    cl->addWidget(buscaCli);
    cl->addWidget(NomClienteLbl, 1);
    lay->addWidget(ClienteGrp);

    auto *fra = new QGroupBox(QStringLiteral(" Factura "), this);
    auto *g = new QGridLayout(fra);
    // The next free grid row. The increment sits in the last widget added to each row, so a widget
    // added after it lands one row lower.
    int r = 0;
    FechaFraEdt = new DBDateEdit(fra);
    FechaFraEdt->SetDataSource(f);
    FechaFraEdt->SetDataField(QStringLiteral("DATAFAC"));
    FechaFraEdt->setFixedWidth(100);
    NumFraEdt = new QLineEdit(fra);
    NumFraEdt->setMaxLength(6);
    // Locked at first so that the number is not changed by accident; eventFilter unlocks it on a
    // double click.
    NumFraEdt->setReadOnly(true);
    NumFraEdt->setFixedWidth(80);
    NumFraEdt->setToolTip(QStringLiteral("Doble clic para cambiar el número"));
    SerieEdt = new QLineEdit(fra);
    SerieEdt->setReadOnly(true);
    SerieEdt->setMaxLength(8);
    SerieEdt->setFixedWidth(60);
    auto *numRow = new QHBoxLayout;
    numRow->addWidget(FechaFraEdt);
    numRow->addSpacing(16);
    numRow->addWidget(new QLabel(QStringLiteral("Número"), fra));
    numRow->addWidget(NumFraEdt);
    numRow->addWidget(new QLabel(QStringLiteral("/"), fra));
    numRow->addWidget(SerieEdt);
    numRow->addStretch();
    g->addWidget(new QLabel(QStringLiteral("Fecha"), fra), r, 0);
    g->addLayout(numRow, r++, 1, 1, 3);
    FormaPagoCombo = new DBLookupCombo(fra);
    FormaPagoCombo->SetDataSource(f);
    FormaPagoCombo->SetDataField(QStringLiteral("FORMAPAGO"));
    FormaPagoCombo->SetLookup(dm.FormaPagoAux, QStringLiteral("CODIGO"), QStringLiteral("DESC"));
    FormaPagoCombo->setMinimumWidth(240);
    g->addWidget(sales::Etiqueta(QStringLiteral("F.Pago "), FormaPagoCombo, fra), r, 0);
    g->addWidget(FormaPagoCombo, r++, 1, 1, 3, Qt::AlignLeft);

    BaseImpEdt = importe(fra, 120);
    g->addWidget(sales::Etiqueta(QStringLiteral("Suma de Conceptos"), BaseImpEdt, fra), r, 0);
    g->addWidget(BaseImpEdt, r++, 1);
    EntACtaEdt = importe(fra, 120);
    EntActaDescEdt = new QLineEdit(fra);
    EntActaDescEdt->setMaxLength(40);
    EntActaDescEdt->setToolTip(QStringLiteral("Descripción de la entrega a cuenta realizada"));
    g->addWidget(sales::Etiqueta(QStringLiteral("Entregado a Cuenta "), EntACtaEdt, fra), r, 0);
    g->addWidget(EntACtaEdt, r, 1);
    g->addWidget(EntActaDescEdt, r++, 2, 1, 2);

    PorDescuento = numero(fra, 2);
    TotDescuento = importeLbl(fra);
    g->addWidget(sales::Etiqueta(QStringLiteral("% DTO."), PorDescuento, fra), r, 0);
    g->addWidget(PorDescuento, r, 1);
    g->addWidget(TotDescuento, r++, 3);
    PorBenInd = numero(fra, 2);
    TotBenInd = importeLbl(fra);
    g->addWidget(sales::Etiqueta(QStringLiteral("% Beneficio Industrial"), PorBenInd, fra), r, 0);
    g->addWidget(PorBenInd, r, 1);
    g->addWidget(TotBenInd, r++, 3);
    RetIVAChk = new QCheckBox(QStringLiteral("Descontar Retención de Base Imponible"), fra);
    g->addWidget(RetIVAChk, r++, 0, 1, 4);
    PorRetGarantiaEdt = numero(fra, 2);
    totRetLbl = importeLbl(fra);
    g->addWidget(sales::Etiqueta(QStringLiteral("% Retención"), PorRetGarantiaEdt, fra), r, 0);
    g->addWidget(PorRetGarantiaEdt, r, 1);
    g->addWidget(totRetLbl, r++, 3);
    PorIVAEdt = numero(fra, 2);
    BaseIVALbl = importeLbl(fra);
    TotIvaLbl = importeLbl(fra);
    auto *ivaRow = new QHBoxLayout;
    ivaRow->addWidget(new QLabel(QStringLiteral("S/"), fra));
    ivaRow->addWidget(BaseIVALbl);
    g->addWidget(sales::Etiqueta(QStringLiteral("% I.V.A. "), PorIVAEdt, fra), r, 0);
    g->addWidget(PorIVAEdt, r, 1);
    g->addLayout(ivaRow, r, 2);
    g->addWidget(TotIvaLbl, r++, 3);
    ExentaIVAChk = new QCheckBox(QStringLiteral("Exenta IVA (Ley 7/2012 - Ley 37/92 IVA)"), fra);
    g->addWidget(ExentaIVAChk, r++, 0, 1, 4);
    PorIRPFEdt = numero(fra, 2);
    BaseIRPFLbl = importeLbl(fra);
    TotIRPFLbl = importeLbl(fra);
    auto *irpfRow = new QHBoxLayout;
    auto *sIrpf = new QLabel(QStringLiteral("S/"), fra);
    irpfRow->addWidget(sIrpf);
    irpfRow->addWidget(BaseIRPFLbl);
    auto *irpfLbl = sales::Etiqueta(QStringLiteral("% I.R.P.F."), PorIRPFEdt, fra);
    g->addWidget(irpfLbl, r, 0);
    g->addWidget(PorIRPFEdt, r, 1);
    g->addLayout(irpfRow, r, 2);
    g->addWidget(TotIRPFLbl, r++, 3);
    TotFacturaLbl = importeLbl(fra);
    QFont bold = TotFacturaLbl->font();
    bold.setBold(true);
    TotFacturaLbl->setFont(bold);
    auto *totLbl = new QLabel(QStringLiteral("Total FACTURA"), fra);
    totLbl->setFont(bold);
    g->addWidget(totLbl, r, 2, Qt::AlignRight);
    g->addWidget(TotFacturaLbl, r++, 3);
    MonedaCombo = new QComboBox(fra);
    ValorCambioEdt = numero(fra, 4, 110);
    {
        // Walking the list moves the cursor of the shared Monedas dataset. The braces end the
        // guard's life together with the walk.
        data::CursorGuard keep(*dm.Monedas);
        // Each entry shows the currency's names but carries CODDIV as its data. Carga finds the
        // invoice's currency by that data and Resultado returns it, so the visible text may change
        // without touching either.
        for (dm.Monedas->first(); !dm.Monedas->eof(); dm.Monedas->next())
            MonedaCombo->addItem(dm.Monedas->fieldByName(QStringLiteral("NOMBRE")).asString() + QStringLiteral("  ")
                                     + dm.Monedas->fieldByName(QStringLiteral("ISONAME")).asString(),
                                 dm.Monedas->fieldByName(QStringLiteral("CODDIV")).asString());
    }
    auto *monRow = new QHBoxLayout;
    monRow->addWidget(MonedaCombo);
    monRow->addWidget(new QLabel(QStringLiteral("Cambio"), fra));
    monRow->addWidget(ValorCambioEdt);
    monRow->addStretch();
    g->addWidget(sales::Etiqueta(QStringLiteral("Moneda "), MonedaCombo, fra), r, 0);
    g->addLayout(monRow, r++, 1, 1, 3);
    g->setColumnStretch(2, 1);
    lay->addWidget(fra);

    auto *notas = new QGroupBox(QStringLiteral(" Notas de la Factura "), this);
    auto *nl = new QVBoxLayout(notas);
    NotasEdt = new DBEdit(notas);
    NotasEdt->SetDataSource(f);
    NotasEdt->SetDataField(QStringLiteral("NOTAS"));
    nl->addWidget(NotasEdt);
    lay->addWidget(notas);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);

    // Withholding only where the company withholds.
    const bool irpf = sales::ConfigNumero(dm, QStringLiteral("IRPF")) != 0;
    for (QWidget *w : std::initializer_list<QWidget *>{irpfLbl, PorIRPFEdt, sIrpf, BaseIRPFLbl, TotIRPFLbl})
        w->setEnabled(irpf);

    // textChanged also fires when code sets a value, which is why Calcula has to be held off
    // during Carga.
    for (TEditorNum *e : {BaseImpEdt, EntACtaEdt, PorDescuento, PorBenInd, PorRetGarantiaEdt, PorIVAEdt, PorIRPFEdt})
        connect(e, &QLineEdit::textChanged, this, [this] { Calcula(); });
    // While the box has the focus Calcula leaves its colour alone, so the rate is judged again
    // once the box is left.
    connect(PorIVAEdt, &QLineEdit::editingFinished, this, [this] { Calcula(); });
    connect(RetIVAChk, &QCheckBox::toggled, this, [this] { Calcula(); });
    // The box is enabled or disabled before the loading test, so a ticked exemption locks the rate
    // during Carga as well.
    connect(ExentaIVAChk, &QCheckBox::toggled, this, [this](bool on) {
        PorIVAEdt->setEnabled(!on);
        // Loading shows the invoice as it is: only a click of the user moves its rate.
        if (m_cargando)
            return;
        // Ticking zeroes the rate, and unticking brings in the general rate if the box holds 0.
        // With IVAGENERAL at 21, an invoice at 10 goes to 0 when ticked and to 21 when unticked,
        // not back to 10.
        if (on)
            PorIVAEdt->SetValue(0);
        else if (PorIVAEdt->Value() == 0)
            PorIVAEdt->SetValue(sales::ConfigNumero(m_dm, QStringLiteral("IVAGENERAL")));
        // Needed even when the rate did not move, as on ticking with 0 already there: textChanged
        // stays silent then, yet the box's colour depends on its being enabled.
        Calcula();
    });
    // Connected after the list is filled, because adding the first entry selects it and would emit
    // this signal. Choosing a currency replaces the exchange value with the one in Monedas, or 0
    // if the lookup finds nothing; during loading the invoice's own value must stand.
    connect(MonedaCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_cargando)
            return;
        const QVariant v = m_dm.Monedas->lookup(QStringLiteral("CODDIV"), {MonedaCombo->currentData()}, QStringLiteral("VALOR"));
        ValorCambioEdt->SetValue(v.toDouble());
    });
    // The typed code is written first: the name and payment method shown follow it.
    connect(CodClienteEdt, &QLineEdit::editingFinished, this, [this] {
        if (CodClienteEdt->Link()->Commit())
            clienteCambiado();
    });
    connect(buscaCli, &QPushButton::clicked, this, [this] {
        GridColumn nom(QStringLiteral("NOM"), 45);
        GridColumn cod(QStringLiteral("CODI"), 5);
        const QVariant code = sales::BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux, {cod, nom},
                                                 QStringLiteral("CODI"), QStringLiteral("NOM"));
        // An invalid value means no client was chosen, and the invoice is left untouched.
        if (!code.isValid())
            return;
        RunDataAction([&] {
            // A bound box may already have opened the edit, so it is started only when none is
            // under way.
            if (!m_dm.Facturas->editing())
                m_dm.Facturas->edit();
            m_dm.Facturas->fieldByName(QStringLiteral("CLIENFAC")).setAsString(code.toString());
        });
        // Writing the field from code does not raise editingFinished on the box, so the name and
        // payment method are refreshed by hand.
        clienteCambiado();
    });
    // A double click on the number makes it editable.
    NumFraEdt->installEventFilter(this);
    // A typed "45" becomes "000045" on leaving the box. A locked number is skipped, so passing
    // through it with the keyboard does not rewrite it.
    connect(NumFraEdt, &QLineEdit::editingFinished, this, [this] {
        if (!NumFraEdt->isReadOnly() && !NumFraEdt->text().trimmed().isEmpty())
            NumFraEdt->setText(core::PadZeros(NumFraEdt->text().trimmed(), 6));
    });
}

// Reads the code from the dataset and not from the box, so callers must have written it to
// CLIENFAC first.
void TFrmModCabFra::clienteCambiado()
{
    const QString code = m_dm.Facturas->fieldByName(QStringLiteral("CLIENFAC")).asString();
    if (code.isEmpty()) {
        NomClienteLbl->hide();
        return;
    }
    const QVariant nom = m_dm.ClientesAux->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("NOM"));
    NomClienteLbl->setText(nom.toString().trimmed());
    // A code with no match in ClientesAux gives a null name, and the label is hidden instead of
    // showing an earlier client's.
    NomClienteLbl->setVisible(!nom.isNull());
    const QString fp = m_dm.ClientesAux->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("FPAGO")).toString().trimmed();
    // The client's payment method is taken when it is not blank and FormaPagoAux holds it.
    // Otherwise FORMAPAGO keeps its value, so a client card with an unknown code cannot put that
    // code on the invoice.
    if (!fp.isEmpty() && !m_dm.FormaPagoAux->lookup(QStringLiteral("CODIGO"), {fp}, QStringLiteral("CODIGO")).isNull())
        RunDataAction([&] {
            if (!m_dm.Facturas->editing())
                m_dm.Facturas->edit();
            m_dm.Facturas->fieldByName(QStringLiteral("FORMAPAGO")).setAsString(fp);
        });
}

// Fills the unbound boxes from the header read, with the handlers muted so that half-loaded values
// are not calculated and the rate and exchange value are not replaced.
void TFrmModCabFra::Carga(const DatosCabeceraFactura &d)
{
    m_cargando = true;
    // Kept whole as the reference: baseComoGuardada compares the boxes with it, and Resultado
    // takes from it what has no box.
    m_cargado = d;
    // The lines make the gross of an invoice that has them: what is printed adds up.
    if (d.conLineas) {
        BaseImpEdt->setReadOnly(true);
        BaseImpEdt->setToolTip(QStringLiteral("Suma de las líneas de la factura"));
    }
    BaseImpEdt->SetValue(d.bruto.toDouble());
    // This amount has no box here; it is carried to the totals and handed back unchanged by
    // Resultado.
    m_suplidos = d.suplidos;
    EntACtaEdt->SetValue(d.aCuenta.toDouble());
    EntActaDescEdt->setText(d.descACuenta);
    NumFraEdt->setText(d.numero);
    SerieEdt->setText(d.serie);
    PorDescuento->SetValue(d.dto);
    PorBenInd->SetValue(d.benInd);
    PorRetGarantiaEdt->SetValue(d.ret);
    PorIVAEdt->SetValue(d.iva);
    PorIRPFEdt->SetValue(d.irpf);
    RetIVAChk->setChecked(d.retIva);
    ExentaIVAChk->setChecked(d.exenta);
    // Set directly because toggled fires only on a change: a tick already in the loaded state
    // would emit nothing.
    PorIVAEdt->setEnabled(!d.exenta);
    // A currency missing from the list gives -1, which leaves the combo with no selection;
    // Resultado then falls back on the loaded code.
    const int i = MonedaCombo->findData(d.moneda);
    MonedaCombo->setCurrentIndex(i);
    ValorCambioEdt->SetValue(d.valor);
    // Must be cleared before Calcula below, which returns at once while it is set and would leave
    // the total labels blank.
    m_cargando = false;
    clienteCambiado();
    Calcula();
}

// Gathers the plain boxes into a header. Client, date, payment method and notes are absent because
// their boxes write to Facturas themselves. The base comes from the last Calcula, so one has to
// run after the final change; accept sees to that.
DatosCabeceraFactura TFrmModCabFra::Resultado() const
{
    DatosCabeceraFactura d;
    d.bruto = data::Currency::fromDouble(BaseImpEdt->Value());
    d.suplidos = m_suplidos;
    d.aCuenta = data::Currency::fromDouble(EntACtaEdt->Value());
    d.base = m_base;
    d.descACuenta = EntActaDescEdt->text();
    d.numero = NumFraEdt->text();
    d.serie = SerieEdt->text();
    d.dto = PorDescuento->Value();
    d.benInd = PorBenInd->Value();
    d.ret = PorRetGarantiaEdt->Value();
    d.iva = PorIVAEdt->Value();
    d.irpf = PorIRPFEdt->Value();
    d.retIva = RetIVAChk->isChecked();
    d.exenta = ExentaIVAChk->isChecked();
    // A currency the list does not hold (none chosen) stays the invoice's own.
    d.moneda = MonedaCombo->currentIndex() >= 0 ? MonedaCombo->currentData().toString() : m_cargado.moneda;
    d.valor = ValorCambioEdt->Value();
    d.guardada = m_cargado.guardada;
    d.conLineas = m_cargado.conLineas;
    return d;
}

// Tells whether everything that makes the base still matches what was loaded. The VAT and
// withholding rates are left out because they are applied to the base and do not form it. An
// invoice without a stored base is always calculated afresh.
bool TFrmModCabFra::baseComoGuardada() const
{
    if (!m_cargado.guardada)
        return false;
    // Compares at the two decimals the boxes work with, so a stored 100.004 and a box holding
    // 100.00 count as equal. Typing another figure and then the first one again also brings the
    // stored base back.
    const auto mismo = [](double a, double b) { return data::RoundDec(a, 2) == data::RoundDec(b, 2); };
    return mismo(BaseImpEdt->Value(), m_cargado.bruto.toDouble()) && mismo(EntACtaEdt->Value(), m_cargado.aCuenta.toDouble()) &&
           mismo(PorDescuento->Value(), m_cargado.dto) && mismo(PorBenInd->Value(), m_cargado.benInd) &&
           mismo(PorRetGarantiaEdt->Value(), m_cargado.ret) && RetIVAChk->isChecked() == m_cargado.retIva;
}

// Leaves amounts, rates and notes open to change while client, date and payment method are out of
// reach. The size is adjusted last, to close the gap left by the hidden group.
void TFrmModCabFra::OcultaCliente()
{
    ClienteGrp->hide();
    FechaFraEdt->setEnabled(false);
    FormaPagoCombo->setEnabled(false);
    adjustSize();
}

// Works out the totals from the boxes as they stand, paints an unusual VAT rate and leaves the
// base in m_base for Resultado. It writes nothing to the dataset, so it can run at each keystroke.
void TFrmModCabFra::Calcula()
{
    if (m_cargando)
        return;
    // A rate other than the company's is painted, never replaced: the rate loaded is the one
    // the invoice was issued at, and one typed is billed as typed, as the issuing windows do.
    if (!PorIVAEdt->hasFocus()) {
        // An exempt invoice has the box disabled, so its rate is not flagged.
        const bool inusual = PorIVAEdt->isEnabled() &&
                             sales::IvaInusual(PorIVAEdt->Value(), sales::ConfigNumero(m_dm, QStringLiteral("IVAGENERAL")),
                                               sales::ConfigNumero(m_dm, QStringLiteral("IVAREDUCID")));
        QPalette pal = PorIVAEdt->palette();
        // The dialog's own base colour undoes an earlier red once the rate is a usual one.
        pal.setColor(QPalette::Base, inusual ? QColor(255, 128, 128) : palette().color(QPalette::Base));
        PorIVAEdt->setPalette(pal);
    }
    // The values go in by position: discount, industrial profit, VAT, retention, withholding.
    // Swapping two of them would still compile and bill the wrong figures.
    sales::Porcentajes p{PorDescuento->Value(), PorBenInd->Value(), PorIVAEdt->Value(), PorRetGarantiaEdt->Value(),
                         PorIRPFEdt->Value()};
    sales::TotalesCabecera t;
    if (baseComoGuardada()) {
        // Nothing that makes the base was changed: the invoice keeps the base it was issued
        // with (whatever rule of its issuer made it) and its figures follow from its row.
        sales::FilaFactura f;
        // Gross, base and amount on account come from the loaded header, not from the boxes, which
        // may show fewer decimals. The rates do come from the boxes: a new VAT or withholding rate
        // alone stays in this branch and is applied to the stored base.
        f.impBrut = m_cargado.bruto;
        f.basImp = m_cargado.base;
        f.suplidos = m_suplidos;
        f.impActa = m_cargado.aCuenta;
        f.p = p;
        f.lRetIva = RetIVAChk->isChecked();
        const sales::ImportesFactura i = sales::CalculaImportesFactura(f);
        // Filled by position too, with the amount payable of the row taking the place of the
        // total.
        t = sales::TotalesCabecera{i.descuento, i.neto, i.benInd, i.base, i.iva, i.retencion, i.irpf, i.aPagar};
    } else {
        // Something that forms the base was changed, or none was stored, so base and totals are
        // built again from the gross, the amount on account and the rates.
        t = sales::CalculaTotalesCabecera(data::Currency::fromDouble(BaseImpEdt->Value()),
                                          data::Currency::fromDouble(EntACtaEdt->Value()), p, RetIVAChk->isChecked(),
                                          m_suplidos);
    }
    // The stored base itself, to its last decimal, while nothing that makes it changed.
    m_base = baseComoGuardada() ? m_cargado.base : t.base;
    TotDescuento->setText(fmt(t.descuento));
    TotBenInd->setText(fmt(t.benInd));
    // VAT and withholding are both shown against the same base.
    BaseIVALbl->setText(fmt(t.base));
    BaseIRPFLbl->setText(fmt(t.base));
    totRetLbl->setText(fmt(t.retencion));
    TotIvaLbl->setText(fmt(t.iva));
    TotIRPFLbl->setText(fmt(t.irpf));
    TotFacturaLbl->setText(fmt(t.total));
}

// A failed commit keeps the dialog open with what was typed. The client goes first, and if it is
// refused the notes are not tried.
void TFrmModCabFra::accept()
{
    // What was typed into the bound boxes and not yet left counts too.
    if (!CodClienteEdt->Link()->Commit() || !NotasEdt->Link()->Commit())
        return;
    // The shortcut of the accept button can arrive without the number's box having been left, so
    // the padding is repeated here. An empty number stays empty.
    if (!NumFraEdt->text().trimmed().isEmpty())
        NumFraEdt->setText(core::PadZeros(NumFraEdt->text().trimmed(), 6));
    // Brings m_base up to date with the final values before the caller asks for Resultado.
    Calcula();
    QDialog::accept();
}

bool TFrmModCabFra::eventFilter(QObject *o, QEvent *e)
{
    // Each double click switches between locked and editable, so a second one locks the number
    // again with the text it has. Returning true keeps the click from the box, which would
    // otherwise select a word.
    if (o == NumFraEdt && e->type() == QEvent::MouseButtonDblClick) {
        NumFraEdt->setReadOnly(!NumFraEdt->isReadOnly());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Returns true only when the header was saved. An empty dataset, an invoice that may not be
// changed, a cancelled dialog and a refused save all give false.
bool CambiaDatosFactura(TDMGeneral &dm, QWidget *parent)
{
    data::Dataset &f = *dm.Facturas;
    if (f.isEmpty())
        return false;
    // Checked before the dialog is built, so the user does not fill in changes that cannot be
    // kept.
    if (!RunDataAction([&] { sales::CompruebaFacturaModificable(dm); }))
        return false;
    TFrmModCabFra dlg(dm, parent);
    dlg.Carga(sales::LeeCabeceraFactura(dm));
    // A refusal (a number that exists, an unknown client) was told and wrote nothing: the
    // invoice stays as it was stored.
    if (dlg.exec() == QDialog::Accepted && RunDataAction([&] { sales::GuardaCabeceraFactura(dm, dlg.Resultado()); }))
        return true;
    // Reached by cancelling as well as by a refused save. The bound boxes may have left Facturas
    // in edit, and dropping that edit keeps a half-made change from being posted later.
    if (f.editing())
        f.cancel();
    return false;
}
