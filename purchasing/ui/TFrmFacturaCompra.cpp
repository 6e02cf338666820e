/*
 * Collects the data of one purchase invoice in a dialog and gives it back as a FacturaProveedor.
 * The caller runs Rellena, then shows the dialog, then reads Factura. Editing the base or a
 * percentage sends control through CalculaImportes, which rewrites the two tax amounts and the
 * total. Aceptar checks supplier, works and numbers before it closes the dialog. The general
 * module's lookup datasets serve the searches and checks, and the cost chapter arrives through a
 * replaceable function that leaves its answer in that module.
 */
#include "purchasing/ui/TFrmFacturaCompra.h"

#include "core/ui/CamposFicha.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DateEdit.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "widgets/TEditorNum.h"
#include "works/ui/EligeObra.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace purchasing {
// Empty until it is assigned. Calling an empty std::function throws std::bad_function_call, so the
// button's enabling and EligeCoste both test it first.
std::function<bool(QWidget *parent, TDMGeneral &dm, const QString &obra)> EligeCapituloCoste;
}

namespace {

const QColor kFondoConsulta(255, 255, 225);

// Reads a number from the company settings and answers 0 when the dataset is absent, closed or
// empty or lacks the field, so callers need no check of their own.
double configNumero(TDMGeneral &dm, const char *campo)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty() || !c->findField(QLatin1String(campo)))
        return 0;
    return c->fieldByName(QLatin1String(campo)).asFloat();
}

// The boxes made here share two decimals and a grouped display format; just the width varies, 110
// pixels for amounts and 60 for percentages.
TEditorNum *importe(QWidget *parent, int ancho = 110)
{
    auto *e = new TEditorNum(parent);
    e->SetDecimalPlaces(2);
    e->SetDisplayFormat(QStringLiteral(",0.00"));
    e->setFixedWidth(ancho);
    return e;
}

// Works on a copy of the widget's own palette and replaces the Base role alone, so the other
// colours stay as they were.
void fondo(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

} // namespace

TFrmFacturaCompra::TFrmFacturaCompra(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmFacturaCompra"));
    setWindowTitle(QStringLiteral("Creación de Factura de Compra"));
    auto *g = new QGridLayout;
    int fila = 0;

    ProveedorEdt = new QLineEdit(this);
    ProveedorEdt->setMaxLength(5);
    ProveedorEdt->setFixedWidth(70);
    // The supplier starts locked, with its search button disabled and the consultation colour
    // behind it; Rellena changes these three together when the caller allows editing.
    ProveedorEdt->setReadOnly(true);
    fondo(ProveedorEdt, kFondoConsulta);
    ProveedorBtn = new QToolButton(this);
    ProveedorBtn->setIcon(IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    ProveedorBtn->setToolTip(QStringLiteral("Búsqueda de Proveedor (F3)"));
    ProveedorBtn->setEnabled(false);
    NombreProveedorLbl = new QLabel(this);
    QFont negrita = NombreProveedorLbl->font();
    negrita.setBold(true);
    NombreProveedorLbl->setFont(negrita);
    auto *provLay = new QHBoxLayout;
    provLay->addWidget(ProveedorEdt);
    provLay->addWidget(ProveedorBtn);
    provLay->addWidget(NombreProveedorLbl, 1);
    g->addWidget(Etiqueta(QStringLiteral("Proveedor"), ProveedorEdt, this), fila, 0);
    g->addLayout(provLay, fila++, 1, 1, 3);

    NumeroEdt = new QLineEdit(this);
    NumeroEdt->setMaxLength(20);
    NumeroEdt->setFixedWidth(160);
    FechaEdt = new DateEdit(QDate::currentDate(), this);
    FechaEdt->setCalendarPopup(true);
    FechaEdt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    g->addWidget(Etiqueta(QStringLiteral("Numero "), NumeroEdt, this), fila, 0);
    g->addWidget(NumeroEdt, fila, 1);
    g->addWidget(Etiqueta(QStringLiteral(" Fecha de Emisión "), FechaEdt, this), fila, 2, Qt::AlignRight);
    g->addWidget(FechaEdt, fila++, 3);

    ConceptoEdt = new QLineEdit(this);
    ConceptoEdt->setMaxLength(50);
    g->addWidget(Etiqueta(QStringLiteral("Concepto"), ConceptoEdt, this), fila, 0);
    g->addWidget(ConceptoEdt, fila++, 1, 1, 3);

    ObraBox = new QComboBox(this);
    works::LlenaCodigosObra(*ObraBox, dm);
    // No works is preselected after the list is filled: an invoice may belong to none, and Aceptar
    // lets an empty code through.
    ObraBox->setCurrentIndex(-1);
    ObraBox->setEditText(QString());
    ObraBtn = works::BotonBuscaObras(this);
    auto *obraLay = new QHBoxLayout;
    obraLay->addWidget(ObraBox);
    obraLay->addWidget(ObraBtn);
    obraLay->addStretch(1);
    g->addWidget(Etiqueta(QStringLiteral("&Obra"), ObraBox, this), fila, 0);
    g->addLayout(obraLay, fila++, 1, 1, 3);

    CosteBtn = new QPushButton(QStringLiteral("Coste "), this);
    CosteBtn->setEnabled(false);
    CosteLbl = new QLabel(this);
    g->addWidget(CosteBtn, fila, 0);
    g->addWidget(CosteLbl, fila++, 1, 1, 3);

    BaseEdt = importe(this);
    g->addWidget(Etiqueta(QStringLiteral("Base Imponible "), BaseEdt, this), fila, 0);
    g->addWidget(BaseEdt, fila++, 1);
    IrpfPctEdt = importe(this, 60);
    IrpfEdt = importe(this);
    auto *irpfLay = new QHBoxLayout;
    irpfLay->addWidget(IrpfPctEdt);
    irpfLay->addWidget(new QLabel(QStringLiteral("%"), this));
    irpfLay->addWidget(IrpfEdt);
    irpfLay->addStretch(1);
    g->addWidget(Etiqueta(QStringLiteral("I.R.P.F."), IrpfPctEdt, this), fila, 0);
    g->addLayout(irpfLay, fila++, 1, 1, 3);
    IvaPctEdt = importe(this, 60);
    IvaEdt = importe(this);
    auto *ivaLay = new QHBoxLayout;
    ivaLay->addWidget(IvaPctEdt);
    ivaLay->addWidget(new QLabel(QStringLiteral("%"), this));
    ivaLay->addWidget(IvaEdt);
    ivaLay->addStretch(1);
    g->addWidget(Etiqueta(QStringLiteral("I.V.A."), IvaPctEdt, this), fila, 0);
    g->addLayout(ivaLay, fila++, 1, 1, 3);
    TotalEdt = importe(this);
    QFont grande = TotalEdt->font();
    grande.setBold(true);
    TotalEdt->setFont(grande);
    g->addWidget(Etiqueta(QStringLiteral("TOTAL FACTURA"), TotalEdt, this), fila, 0);
    g->addWidget(TotalEdt, fila++, 1);

    ApunteChk = new QCheckBox(QStringLiteral("&Generar Apunte en la cuenta de Proveedor"), this);
    ApunteChk->setChecked(true);
    g->addWidget(ApunteChk, fila++, 0, 1, 4);
    EmpresaBox = new QComboBox(this);
    {
        data::Dataset &c = *dm.ConfiguracionAux;
        // The loop below moves the cursor of a dataset shared through the general module, hence
        // the guard around it.
        data::CursorGuard keep(c);
        for (c.first(); !c.eof(); c.next()) {
            // A company without a name yet shows its number.
            const QString numero = c.fieldByName(QStringLiteral("NUMERO")).asString();
            const QString nombre = c.fieldByName(QStringLiteral("RAZONSOC")).asString().trimmed();
            // The number travels as item data while the name is just the visible text. Company 2
            // without a name shows "2" and also yields "2"; Rellena searches by this data and
            // Factura returns it.
            EmpresaBox->addItem(nombre.isEmpty() ? numero : nombre, numero);
        }
    }
    EmpresaLbl = Etiqueta(QStringLiteral("Empresa "), EmpresaBox, this);
    g->addWidget(EmpresaLbl, fila, 0);
    g->addWidget(EmpresaBox, fila++, 1, 1, 3);
    g->setColumnStretch(3, 1);

    VencBtn = new QPushButton(QStringLiteral("&Venc."), this);
    VencBtn->setEnabled(false);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto *botones = new QHBoxLayout;
    botones->addWidget(VencBtn);
    botones->addStretch(1);
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(g);
    lay->addSpacing(8);
    lay->addLayout(botones);

    // textEdited comes from the user's typing and not from setText. The IRPF amount, VAT amount
    // and total are left out of the list on purpose: an amount typed over there stays until the
    // base or a percentage is edited again.
    for (TEditorNum *e : {BaseEdt, IrpfPctEdt, IvaPctEdt})
        connect(e, &QLineEdit::textEdited, this, [this] { CalculaImportes(); });
    // The company matters just for the supplier account entry, so its label and box follow the
    // tick. The box was ticked before this connection, which agrees with both widgets starting
    // enabled.
    connect(ApunteChk, &QCheckBox::toggled, this, [this](bool on) {
        EmpresaLbl->setEnabled(on);
        EmpresaBox->setEnabled(on);
    });
    // A cost chapter belongs to a works, so the button needs both the chooser function and a works
    // code in the box. The test runs when the text changes, so the function has to be assigned
    // before that.
    connect(ObraBox, &QComboBox::editTextChanged, this, [this](const QString &t) {
        CosteBtn->setEnabled(bool(purchasing::EligeCapituloCoste) && !works::CodigoObraDeCaja(t).isEmpty());
    });
    connect(ObraBtn, &QToolButton::clicked, this, [this] { works::BuscaCodigoObra(this, *ObraBox, m_dm); });
    connect(CosteBtn, &QPushButton::clicked, this, [this] { EligeCoste(); });
    connect(ProveedorBtn, &QToolButton::clicked, this, [this] {
        const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedor"), *m_dm.ProveedoresAux,
                                       GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 50, "NOMBRE"}}),
                                       QStringLiteral("CODI"), QStringLiteral("NOM"));
        if (c.isValid()) {
            ProveedorEdt->setText(c.toString().trimmed());
            // Needed besides the textChanged connection: choosing the code already in the box
            // emits no signal, yet the name is still looked up afresh.
            muestraProveedor();
        }
    });
    connect(ProveedorEdt, &QLineEdit::textChanged, this, [this] { muestraProveedor(); });
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] {
        // An editable combo box gives the focus to its inner line edit, so both are tested.
        // Anywhere else F3 means the supplier search, and does nothing while the supplier is
        // locked.
        if (ObraBox->hasFocus() || ObraBox->lineEdit()->hasFocus())
            works::BuscaCodigoObra(this, *ObraBox, m_dm);
        else if (!ProveedorEdt->isReadOnly())
            ProveedorBtn->click();
    });
    // Gives the amounts and the colour of the VAT box a consistent start even if Rellena is not
    // called.
    CalculaImportes();
}

// Looks the name up just for a complete code of five characters. While the user is still typing,
// say "0012", the label is blank, as it is for a code that is not found.
void TFrmFacturaCompra::muestraProveedor()
{
    const QString codigo = ProveedorEdt->text().trimmed();
    QString nombre;
    if (codigo.size() == 5 && m_dm.ProveedoresAux->active())
        nombre = m_dm.ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("NOM")).toString().trimmed();
    NombreProveedorLbl->setText(nombre);
}

// Loads the caller's invoice. The tax amounts and total in `f` are not copied: CalculaImportes
// derives them again from the base and percentages, so it must run after those three boxes are
// set.
void TFrmFacturaCompra::Rellena(const purchasing::FacturaProveedor &f, bool proveedorEditable)
{
    NumeroEdt->setText(f.numero);
    // An invalid date would blank the caller's intent, so the box keeps the date it has, which is
    // today's in a new dialog.
    if (f.fecha.isValid())
        FechaEdt->setDate(f.fecha);
    ConceptoEdt->setText(f.concepto);
    ProveedorEdt->setText(f.proveedor);
    ProveedorEdt->setReadOnly(!proveedorEditable);
    ProveedorBtn->setEnabled(proveedorEditable);
    fondo(ProveedorEdt, proveedorEditable ? QColor(Qt::white) : kFondoConsulta);
    ObraBox->setEditText(f.obra);
    BaseEdt->SetValue(f.base);
    IvaPctEdt->SetValue(f.ivaPct);
    IrpfPctEdt->SetValue(f.irpfPct);
    // A company number that is not in the list gives -1, and the selection then stays where it
    // was.
    const int i = EmpresaBox->findData(f.numEmp);
    if (i >= 0)
        EmpresaBox->setCurrentIndex(i);
    CalculaImportes();
    muestraProveedor();
}

// Recomputes both tax amounts and the total, overwriting whatever was typed in them. The VAT rate
// is compared exactly with the two configured ones: with 21 and 10 configured, 21 keeps the normal
// background and 18 turns it red. The colour is a hint and does not stop Aceptar.
void TFrmFacturaCompra::CalculaImportes()
{
    const double iva = IvaPctEdt->Value();
    // A VAT rate that is none of the company's stands out.
    const bool conocido = iva == configNumero(m_dm, "IVAGENERAL") || iva == configNumero(m_dm, "IVAREDUCID");
    fondo(IvaPctEdt, conocido ? palette().color(QPalette::Base) : QColor(255, 128, 128));
    const purchasing::ImportesFactura i = purchasing::CalculaImportesFactura(BaseEdt->Value(), IrpfPctEdt->Value(), iva);
    IrpfEdt->SetValue(i.irpf);
    IvaEdt->SetValue(i.iva);
    TotalEdt->SetValue(i.total);
}

// Asks for a cost chapter of the works in the box. A cancelled choice returns before anything is
// assigned, so an earlier chapter and its label survive.
void TFrmFacturaCompra::EligeCoste()
{
    const QString obra = works::CodigoObraDeCaja(ObraBox->currentText());
    if (obra.isEmpty() || !purchasing::EligeCapituloCoste)
        return;
    if (!purchasing::EligeCapituloCoste(this, m_dm, obra))
        return;
    // The chooser answers through fields of the shared module; copying them here keeps this
    // invoice's chapter if another window makes a choice later. Budget "7" and chapter "02" show
    // as "7.02-" followed by the description.
    m_presupuesto = m_dm.CostePresup;
    m_capitulo = m_dm.CosteCap;
    CosteLbl->setText(m_presupuesto + QLatin1Char('.') + m_capitulo + QLatin1Char('-') + m_dm.CosteDesc);
}

// Runs the checks in order and returns at the first that fails, so the user sees one message at a
// time; accept is reached when they have passed.
void TFrmFacturaCompra::Aceptar()
{
    const QString codigo = ProveedorEdt->text().trimmed();
    if (codigo.isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede crear una factura con sin proveedor"), data::caption::ErrorDatos);
        return;
    }
    // The lookup is made just for a supplier the user could type. A locked one came from the
    // caller through Rellena and is not searched again.
    if (!ProveedorEdt->isReadOnly()
        && !m_dm.ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("CODI")).isValid()) {
        data::prompt().error(QStringLiteral("El Proveedor ") + codigo + QStringLiteral(" NO Existe"), data::caption::ErrorDatos);
        return;
    }
    // The works is optional, but a code that is given has to exist among the works.
    const QString obra = works::CodigoObraDeCaja(ObraBox->currentText());
    if (!obra.isEmpty() && !m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("NUMP")).isValid()) {
        data::prompt().error(QStringLiteral("La obra ") + obra + QStringLiteral(" NO Existe"), data::caption::ErrorDatos);
        return;
    }
    // An amount pasted with letters is said, not taken as 0.
    const std::pair<TEditorNum *, const char *> importes[] = {{BaseEdt, "Base Imponible"}, {IrpfPctEdt, "I.R.P.F."},
                                                              {IrpfEdt, "I.R.P.F."},       {IvaPctEdt, "I.V.A."},
                                                              {IvaEdt, "I.V.A."},          {TotalEdt, "TOTAL FACTURA"}};
    // TextToValue is called for its exception alone and its result is dropped. Empty boxes are
    // skipped, so a blank amount is accepted. The offending box gets the focus after the message.
    for (const auto &[e, nombre] : importes) {
        try {
            if (!e->text().trimmed().isEmpty())
                TEditorNum::TextToValue(e->text());
        } catch (const std::invalid_argument &) {
            data::prompt().error(QStringLiteral("El importe de ") + QString::fromUtf8(nombre) + QStringLiteral(" no es un número: ")
                                     + e->text(),
                                 data::caption::ErrorDatos);
            e->setFocus();
            return;
        }
    }
    accept();
}

// Reads the widgets as they stand. The tax amounts and the total come from their boxes and are not
// recalculated, which is how an amount typed over reaches the caller.
purchasing::FacturaProveedor TFrmFacturaCompra::Factura()
{
    purchasing::FacturaProveedor f;
    f.numero = NumeroEdt->text().trimmed();
    f.fecha = FechaEdt->date();
    f.concepto = ConceptoEdt->text().trimmed();
    f.proveedor = ProveedorEdt->text().trimmed();
    f.obra = works::CodigoObraDeCaja(ObraBox->currentText());
    // The number is returned even when the account entry is unticked; with no company selected it
    // is an empty string.
    f.numEmp = EmpresaBox->currentData().toString();
    f.base = BaseEdt->Value();
    f.ivaPct = IvaPctEdt->Value();
    f.importeIva = IvaEdt->Value();
    f.irpfPct = IrpfPctEdt->Value();
    f.importeIrpf = IrpfEdt->Value();
    f.total = TotalEdt->Value();
    f.apunte = ApunteChk->isChecked();
    // Both stay empty unless EligeCoste has completed a choice.
    f.presupuesto = m_presupuesto;
    f.capitulo = m_capitulo;
    return f;
}
