/*
 * Shows, edits and issues an invoice typed straight into a window, with header controls that are
 * bound to no table and lines kept in a memory table. Header handlers fill controls from the
 * client, the works and the configuration. Posted or deleted lines and changed percentages run
 * CalculaTotales, and Cabecera gathers the controls into one structure that emite checks and hands
 * over for storing. Which invoice is stored is held in m_guardada, m_tipoGuardado and FacturarTag,
 * while m_emitida tells printing whether it must issue first. m_cargando silences line events and
 * totals during bulk loads and must be cleared before the closing CalculaTotales.
 */
#include "sales/ui/TFrmFacturaDirecta.h"

#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/ServiciosMateriales.h"
#include "core/ui/TFrmVerNotas.h"
#include "core/ui/TFrmMain.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmVencimientosFactura.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/FormRows.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FieldWidth.h"
#include "widgets/DateEdit.h"
#include "widgets/HourglassGuard.h"
#include "widgets/TEditorNum.h"
#include "widgets/TFrmProgress.h"
#include "works/ui/EligeObra.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/WorksNavigation.h"
#include "widgets/WindowAccess.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// A QPointer goes back to null by itself when the window is destroyed, so testing it is enough to
// know whether a window is open.
QPointer<TFrmFacturaDirecta> FrmFacturaDirecta;

namespace {

// Stands for "no date" in the date box. It is the box's minimum, where the special text shows a
// blank; Cabecera turns it back into a null QDate, and CargaFactura puts it in when the stored
// date is invalid.
const QDate kSinFecha(1899, 12, 30);

QString importe(data::Currency c)
{
    return c.toString();
}

// The tooltip colour marks a box as information that cannot be typed; the application's base
// colour gives it back its normal look.
void colorInfo(QLineEdit *e, bool info)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, info ? QToolTip::palette().color(QPalette::ToolTipBase)
                                    : QApplication::palette().color(QPalette::Base));
    e->setPalette(p);
}

} // namespace

// The lines table and its events are ready before any control exists, because the grid and the
// document window are built over it. The company combo must then be filled before TipoFactClick,
// which asks for a number for the company selected there.
TFrmFacturaDirecta::TFrmFacturaDirecta(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Factura Directa"));
    setObjectName(QStringLiteral("FrmFacturaDirecta"));

    // A one-field table that serves as the editing buffer for the notes dialog. The notes
    // themselves live in m_notas, and BitBtn1Click copies them in and out.
    m_memNotas = std::make_unique<data::MemTable>(QStringLiteral("MemNotas"));
    m_memNotas->addField(QStringLiteral("Notas"), xbase::FieldType::Character, 255);
    RunDataAction([&] {
        m_memNotas->createTable();
        m_memNotas->open();
    });
    m_lineas = std::make_unique<data::MemTable>(QStringLiteral("MemDetFraCli"));
    data::MemTable &l = *m_lineas;
    RunDataAction([&] { sales::CreaLineasFactura(m_dm, l); });
    const QString fmtCant = m_dm.FormatoDecimales(1);
    const QString fmtPrecio = m_dm.FormatoDecimales(2);
    l.fieldByName(QStringLiteral("CANT")).setDisplayFormat(fmtCant);
    l.fieldByName(QStringLiteral("PVP")).setDisplayFormat(fmtPrecio);
    for (const char *f : {"TOTFACT", "TOTCOST"})
        l.fieldByName(QLatin1String(f)).setDisplayFormat(data::kMoneyFormat);
    const std::pair<const char *, const char *> titulos[] = {{"POS", "POS"},        {"DATA", "FECHA"},   {"CODIMAT", "CODIGO"},
                                                             {"TEXT", "TEXTO"},     {"CANT", "CANT."},   {"PVP", "P.VENTA"},
                                                             {"TOTFACT", "TOT.VENTA"}, {"TIPOLINEA", "IVA"}};
    for (const auto &[f, t] : titulos)
        l.fieldByName(QLatin1String(f)).setDisplayLabel(QString::fromUtf8(t));
    core::NombraParaUsuarios(l, QStringLiteral("la línea de la factura"));
    // The order value has to be worked out here, while the dataset still stands on the
    // neighbouring line. By the time onNewRecord runs the current record is the blank one, so the
    // result travels in the "siguienteOrden" property.
    l.beforeInsert += [this](data::Dataset &ds) {
        // Appended after the last line, or inserted before the current one.
        const double ord = m_insertando && !ds.isEmpty() ? sales::OrdenLineaInsertada(ds["ORD"].asFloat())
                                                          : sales::OrdenLineaNueva(ds);
        ds.setProperty("siguienteOrden", ord);
    };
    l.onNewRecord += [](data::Dataset &ds) {
        ds["ORD"].setAsFloat(ds.property("siguienteOrden").toDouble());
        // An empty code leaves the line's text open to typing, since the TEXT handler refuses text
        // on a line that has a code.
        ds["CODIMAT"].setValue(QString());
        ds["TIPLIN"].setValue(QStringLiteral("I"));
    };
    // The permission is checked before the question, so a user who may not delete is not asked.
    // Abort stops the deletion in both cases, leaving the line in place.
    l.beforeDelete += [this](data::Dataset &) {
        if (!widgets::Require(this, data::Operacion::Borrar))
            data::Abort();
        if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la linea de la factura ? "), data::caption::Confirmacion))
            data::Abort();
    };
    // Posting is the moment a line starts to count in the totals. During a bulk load m_cargando
    // skips this, and the loader calls CalculaTotales itself at the end.
    l.afterPost += [this](data::Dataset &) {
        if (!m_cargando) {
            CalculaTotales();
            marcaCambio();
        }
    };
    l.afterDelete += [this](data::Dataset &) {
        if (!m_cargando) {
            CalculaTotales();
            marcaCambio();
        }
    };
    // Opening a line is enough to make the stored invoice count as out of date, so printing issues
    // it again. m_cambiada is left alone, because nothing has been posted yet and closing need not
    // ask about it.
    l.afterEdit += [this](data::Dataset &) {
        if (!m_cargando)
            m_emitida = false;
    };
    l.afterCancel += [this](data::Dataset &) {
        if (!m_cargando)
            m_emitida = false;
    };
    // A coded line's text is the code's: it is not typed over.
    l.fieldByName(QStringLiteral("TEXT")).onSetText = [](data::Field &f, const QString &texto) {
        // Abort rejects the typed text and the line keeps what it had.
        if (!f.dataSet()["CODIMAT"].asString().trimmed().isEmpty())
            data::Abort();
        f.setText(texto);
    };
    l.fieldByName(QStringLiteral("CODIMAT")).onSetText = [this](data::Field &f, const QString &texto) {
        CodigoTecleado(f, texto);
    };

    // The header's own rows over nothing (the invoice is written on issue), the lines typed in
    // the grid, the buttons and totals under them. Esc on a line being typed offers to save it
    // (what its open cell shows included); with none, it closes the window.
    m_doc = new widgets::DocumentWindow(this, nullptr, &l);
    // Needs m_doc, whose header panel and grid receive the controls.
    construyeCabecera();

    GridColumn pos(QStringLiteral("POS"), 4);
    pos.readOnly = true;
    GridColumn tot(QStringLiteral("TOTFACT"), 14);
    tot.readOnly = true;
    tot.footerSum = true;
    GridColumn iva(QStringLiteral("TIPOLINEA"), 12);
    iva.pickList = {QStringLiteral("Aplicar IVA"), QStringLiteral("Exenta IVA")};
    iva.calculatedEditable = true;
    // The three callbacks are what the grid runs for a new line, for deleting and for the search.
    // The flag given to NuevaLinea says whether the line goes before the current one.
    FacturaGrd = m_doc->AddLinesGrid({pos, GridColumn(QStringLiteral("DATA"), 12), GridColumn(QStringLiteral("CODIMAT"), 19),
                                      GridColumn(QStringLiteral("TEXT"), 60), GridColumn(QStringLiteral("CANT"), 10),
                                      GridColumn(QStringLiteral("PVP"), 12), tot, iva},
                                     {[this](bool antes) { NuevaLinea(antes); }, [this] { borraLinea(); },
                                      [this] { BuscaMaterialLinea(); }});
    FacturaGrd->SetDataSource(&l);
    FacturaGrd->SetShowFooter(true);
    FacturaGrd->setToolTip(QStringLiteral("Insert: nueva línea antes de la actual · Flecha abajo en la última: nueva línea · "
                                          "Ctrl+Supr: eliminar la línea · F3: Búsqueda de Materiales"));
    // What the user cannot type (calculated cells, a coded line's text) shows on the hint colour.
    FacturaGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &st) {
        const QString &n = f.fieldName();
        // The TEXT cell changes colour with the line: it is fixed as soon as CODIMAT holds
        // something other than blanks, the same test its onSetText handler makes.
        const bool fija = n == QLatin1String("POS") || n == QLatin1String("TOTFACT") ||
                          (n == QLatin1String("TEXT") && !f.dataSet()["CODIMAT"].asString().trimmed().isEmpty());
        if (fija)
            st.background = QToolTip::palette().color(QPalette::ToolTipBase);
    };
    FacturaGrd->SetEditorButton(QStringLiteral("CODIMAT"), [this] { BuscaMaterialLinea(); });
    m_doc->LinePanel()->hide();
    construyeTotales();

    SetDataSource(&l);
    AddEditDataset(&l);

    // Opening: company, kind, date, the company's rates.
    cargaListas();
    FechaFraEdt->setDate(QDate::currentDate());
    // The industrial benefit rate is taken from PORBI only when the configuration is open, has a
    // record and has USARBI set; otherwise the box starts at 0. nuevaFactura repeats the same
    // rule.
    RunDataAction([&] {
        PorIVAEdt->SetValue(sales::ConfigNumero(m_dm, QStringLiteral("IVAGENERAL")));
        const bool usarBi = m_dm.Configuracion && m_dm.Configuracion->active() && !m_dm.Configuracion->isEmpty() &&
                            m_dm.Configuracion->fieldByName(QStringLiteral("USARBI")).asBoolean();
        PorBenInd->SetValue(usarBi ? sales::ConfigNumero(m_dm, QStringLiteral("PORBI")) : 0);
        muestraIrpf(sales::ConfigNumero(m_dm, QStringLiteral("IRPF")));
    });
    // Proposes the first number and sets which header controls are visible for the kind ticked by
    // default.
    TipoFactClick();
    CalculaTotales();
    m_cambiada = false;
}

// Sets the rate and shows or hides the box, its label and its amount together. Changing the text
// also fires textChanged, so the totals are worked out again without a call here.
void TFrmFacturaDirecta::muestraIrpf(double irpf)
{
    // Shown where the company withholds, and wherever an invoice holds a withholding.
    CalcRetIRPF->SetValue(irpf);
    CalcRetIRPF->setVisible(irpf != 0);
    TotRetIRPFLbl->setVisible(irpf != 0);
    // The label was stored in the box's "etiqueta" property by construyeTotales, and it has to be
    // hidden along with the box.
    if (QWidget *b = CalcRetIRPF->property("etiqueta").value<QWidget *>())
        b->setVisible(irpf != 0);
}

// Keeps the amount on account and its description for Cabecera, and shows them when the amount is
// not zero. It does not recalculate, so a caller must run CalculaTotales afterwards, as
// nuevaFactura and CargaFactura do.
void TFrmFacturaDirecta::muestraACuenta(data::Currency aCuenta, const QString &desc)
{
    // A new invoice has none; one given in the invoice's header dialog stays with it.
    m_aCuenta = aCuenta;
    m_descACuenta = desc;
    const bool hay = aCuenta.raw() != 0;
    EntACtaLbl->setText(importe(aCuenta));
    EntACtaLbl->setToolTip(desc.trimmed());
    EntACtaLbl->setVisible(hay);
    if (QWidget *b = EntACtaLbl->property("etiqueta").value<QWidget *>())
        b->setVisible(hay);
}

// C++ destroys the members, m_lineas among them, before the QWidget base deletes its child
// widgets. Left to that order, the grid would outlive the table it points to.
TFrmFacturaDirecta::~TFrmFacturaDirecta()
{
    // The grid reads the window's own lines: it goes first.
    delete FacturaGrd;
    FacturaGrd = nullptr;
}

// Creates the header controls and then connects them. The combos use activated and the buttons use
// clicked or idClicked, which Qt emits for user actions and not for setCurrentIndex or setChecked.
// Code that changes them must therefore call TipoFactClick itself when it wants its effects.
void TFrmFacturaDirecta::construyeCabecera()
{
    QWidget *cab = m_doc->HeaderPanel();
    QGridLayout *g = m_doc->Header().Grid();

    auto *tipoGrp = new QGroupBox(QStringLiteral(" Tipo Factura "), cab);
    auto *tl = new QVBoxLayout(tipoGrp);
    ProformaRb = new QRadioButton(QStringLiteral("Factura &Proforma"), tipoGrp);
    FirmeRb = new QRadioButton(QStringLiteral("Factura en &Firme"), tipoGrp);
    TipoFact = new QButtonGroup(tipoGrp);
    // The group's ids follow the same convention as the `tipo` argument of MuestraFacturaDirecta,
    // where 0 is the proforma.
    TipoFact->addButton(ProformaRb, 0);
    TipoFact->addButton(FirmeRb, 1);
    FirmeRb->setChecked(true);
    tl->addWidget(ProformaRb);
    tl->addWidget(FirmeRb);
    RectificaChk = new QCheckBox(QStringLiteral("Factura Rectificativa"), tipoGrp);
    tl->addWidget(RectificaChk);
    auto *sl = new QHBoxLayout;
    SerieCombo = new QComboBox(tipoGrp);
    // The position in this list is the value used elsewhere: tipoActual passes the index as the
    // series letter and CargaFactura sets it back, with 0 for no letter, 1 for A, 2 for B and 3
    // for C. Reordering the entries would change the kind of invoice.
    SerieCombo->addItems({QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    SerieCombo->setToolTip(QStringLiteral("Serie de la factura"));
    sl->addWidget(sales::Etiqueta(QStringLiteral("Serie "), SerieCombo, tipoGrp));
    sl->addWidget(SerieCombo);
    sl->addStretch();
    tl->addLayout(sl);
    g->addWidget(tipoGrp, 0, 0, 5, 1);

    widgets::FormRows &filas = m_doc->HeaderFrom(1);
    filas.SetSpan(3);
    EmpresaCombo = new QComboBox(cab);
    EmpresaCombo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 34);
    filas.AddWidget(QStringLiteral("Empresa "), EmpresaCombo);

    FechaFraEdt = new DateEdit(cab);
    FechaFraEdt->setCalendarPopup(true);
    FechaFraEdt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // With the special value text below, the minimum date is displayed as a blank, which is how
    // the box shows an invoice without a date.
    FechaFraEdt->setMinimumDate(kSinFecha);
    FechaFraEdt->setSpecialValueText(QStringLiteral(" "));
    FechaFraEdt->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
    NumFraEdt = sales::Edit(cab, 6, 6);
    NumFraEdt->setToolTip(QStringLiteral("Doble clic para cambiar el número"));
    // Lets eventFilter see the double click that unlocks the number of a stored invoice.
    NumFraEdt->installEventFilter(this);
    SerieEdt = sales::Edit(cab, 5, 8);
    filas.AddWidget(QStringLiteral("Fecha "), FechaFraEdt);
    filas.BesideWidget(QStringLiteral("Número "), NumFraEdt);
    // The object name is how TipoFactClick finds this slash label to hide it together with the
    // series box.
    filas.BesideWidget(QStringLiteral("/"), SerieEdt)->setObjectName(QStringLiteral("BarraSerie"));
    NumNCFPnl = new QLabel(cab);
    filas.BesideWidget(QString(), NumNCFPnl);

    const widgets::RowButton busca{{}, QStyle::SP_FileDialogContentsView};
    widgets::RowButton buscaCli = busca;
    buscaCli.hint = QStringLiteral("Búsqueda de Clientes");
    buscaCli.click = [this] { buscaCliente(); };
    FichaClienteBtn = sales::Boton(cab, QStringLiteral("contact-new"), QStyle::SP_FileDialogDetailedView, QStringLiteral("Ficha del Cliente"));
    const widgets::CodeBox cliente = filas.AddCode({QStringLiteral("Cliente "), 5, buscaCli, sales::Edit(cab, 5, 5), {}, {}, 40, {}, true,
                                                    {FichaClienteBtn}});
    CodClienteEdt = cliente.edit;
    CodClienteEdt->setToolTip(QStringLiteral("F3: Búsqueda de Clientes"));
    NomClienteLbl = cliente.name;

    widgets::RowButton buscaObraBtn = busca;
    buscaObraBtn.hint = QStringLiteral("Búsqueda de Obras");
    buscaObraBtn.click = [this] { buscaObra(); };
    FichaObraBtn = sales::Boton(cab, QStringLiteral("folder-open"), QStyle::SP_DirOpenIcon, QStringLiteral("Ficha de la Obra"));
    const widgets::CodeBox obra = filas.AddCode({QStringLiteral("&Obra : "), 8, buscaObraBtn, sales::Edit(cab, 8, 8), {}, {}, 40, {}, true,
                                                 {FichaObraBtn}});
    BuscaObras = obra.edit;
    // Typed as every works box takes it: "0012026" is 001/2026.
    BuscaObras->setInputMask(QStringLiteral("###/####;_"));
    widgets::ClickGoesToFirstBlank(BuscaObras);
    BuscaObras->setToolTip(QStringLiteral("F3: Búsqueda de Obras"));
    NombreObraLbl = obra.name;

    NumPresupCombo = new QComboBox(cab);
    NumPresupCombo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 30);
    BuscaSubObraBtn = filas.AddCode({QStringLiteral("Presupuesto "), 0,
                                     {QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView,
                                      QStringLiteral("Selección del Presupuesto"), [this] { eligePresupuesto(); }},
                                     NumPresupCombo})
                          .button;
    RefEdt = new QLineEdit(cab);
    RefEdt->setMaxLength(80);
    RefEdt->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 36);
    filas.BesideWidget(QStringLiteral("Ref. "), RefEdt);

    // Right column: payment, currency, holder lines.
    FormaPagoCombo = new QComboBox(cab);
    FormaPagoCombo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 26);
    MonedaCombo = new QComboBox(cab);
    MonedaCombo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 18);
    MonedasBtn = sales::Boton(cab, QStringLiteral("accessories-calculator"), QStyle::SP_FileDialogInfoView, QStringLiteral("Monedas"));
    auto *der = new QGridLayout;
    der->addWidget(sales::Etiqueta(QStringLiteral("F.Pago "), FormaPagoCombo, cab), 0, 0);
    der->addWidget(FormaPagoCombo, 0, 1, 1, 2);
    der->addWidget(sales::Etiqueta(QStringLiteral("Moneda "), MonedaCombo, cab), 1, 0);
    der->addWidget(MonedaCombo, 1, 1);
    der->addWidget(MonedasBtn, 1, 2, Qt::AlignLeft);
    DatosCliente = new QPlainTextEdit(cab);
    DatosCliente->setReadOnly(true);
    DatosCliente->setMaximumHeight(fontMetrics().lineSpacing() * 5);
    der->addWidget(DatosCliente, 2, 0, 2, 3);
    ImprimirDirectoChk = new QCheckBox(QStringLiteral("Imprimir Directo a Impresora"), cab);
    der->addWidget(ImprimirDirectoChk, 4, 0, 1, 3);
    g->addLayout(der, 0, 5, 5, 1);
    g->setColumnStretch(4, 1);

    connect(TipoFact, &QButtonGroup::idClicked, this, [this] { TipoFactClick(); });
    connect(RectificaChk, &QCheckBox::clicked, this, [this] { TipoFactClick(); });
    connect(SerieCombo, &QComboBox::activated, this, [this] { SerieComboChange(); });
    connect(EmpresaCombo, &QComboBox::activated, this, [this] {
        // Tells TipoFactClick that the company was changed, since with a stored invoice that means
        // renumbering it, while a change of kind does not. It must be cleared right after the
        // call, or the next click would be taken for a company change.
        m_desdeEmpresa = true;
        TipoFactClick();
        m_desdeEmpresa = false;
    });
    connect(CodClienteEdt, &QLineEdit::editingFinished, this, [this] { ClienteCambiado(); });
    connect(BuscaObras, &QLineEdit::editingFinished, this, [this] { ObraCambiada(); });
    connect(NumFraEdt, &QLineEdit::editingFinished, this, [this] { salirNumero(); });
    // textEdited fires for typing and not for setText, so a number placed by ponNumero is not
    // mistaken for one chosen by the user.
    connect(NumFraEdt, &QLineEdit::textEdited, this, [this] { m_numeroTecleado = true; });
    connect(FichaClienteBtn, &QToolButton::clicked, this, [this] {
        const QString codigo = CodClienteEdt->text().trimmed();
        auto *main = qobject_cast<TFrmMain *>(window());
        if (codigo.isEmpty() || !main || !main->Acciones)
            return;
        // Moves the shared client table to the client in the box before the action that opens the
        // client window is triggered.
        RunDataAction([&] { m_dm.Clientes->locate(QStringLiteral("CODI"), {codigo}); });
        main->Acciones->Trigger(QStringLiteral("Clientes"));
    });
    connect(FichaObraBtn, &QToolButton::clicked, this, [this] {
        sales::DatosObraFactura o;
        RunDataAction([&] { o = sales::LeeDatosObraFactura(m_dm, this->obra()); });
        // A works record without a folder gives an error, while a code with no record at all is
        // passed over in silence.
        if (o.carpeta.isEmpty()) {
            if (o.existe)
                data::prompt().error(QStringLiteral("Error en la creación de la obra. El directorio ") + this->obra() +
                                     QStringLiteral(" no existe"));
            return;
        }
        // Only the last part of the path is handed on: a folder "datos/0012026" gives "0012026".
        works::AbreObraEnCarpeta(o.carpeta.section(QLatin1Char('/'), -1));
    });
    connect(MonedasBtn, &QToolButton::clicked, this, [this] {
        auto *main = qobject_cast<TFrmMain *>(window());
        if (main && main->Acciones)
            main->Acciones->Trigger(QStringLiteral("Monedas"));
    });
}

// Builds the command buttons and the totals box, then connects the percentages. The connections
// come last so that a changed value cannot reach CalculaTotales before the labels it writes to
// exist.
void TFrmFacturaDirecta::construyeTotales()
{
    using data::Operacion;
    // A command that names no operation is given Consultar; those that issue, add, modify or
    // convert state their own.
    const auto boton = [](const char *texto, const char *icono, QStyle::StandardPixmap fallback, std::function<void()> click,
                          Operacion op = Operacion::Consultar) {
        return widgets::DocumentCommand{QString::fromUtf8(texto), {}, QLatin1String(icono), fallback, std::move(click), op};
    };
    const QList<QPushButton *> b = m_doc->AddFootButtons(
        {boton("&Facturar", "document-save", QStyle::SP_DialogSaveButton, [this] { FacturarBtnClick(); }, Operacion::Emitir),
         boton("Imprimir", "document-print", QStyle::SP_FileDialogDetailedView, [this] { ImprimirBtnClick(); }),
         boton("Recibos", "view-calendar", QStyle::SP_FileDialogListView, [this] { VencBtnClick(); }),
         boton("&Nueva", "document-new", QStyle::SP_FileIcon, [this] { NuevaFacturaClick(); }, Operacion::Anadir),
         {QStringLiteral("Presup"), QStringLiteral("Permite seleccionar un presupuesto para poder incorporarlo a la factura..."),
          QStringLiteral("document-import"), QStyle::SP_ArrowDown, [this] { FacturaPresupBtnClick(); }, Operacion::Modificar},
         boton("Buscar", "edit-find", QStyle::SP_FileDialogContentsView, [this] { BuscaBtnClick(); }),
         boton("Convertir", "view-refresh", QStyle::SP_BrowserReload, [this] { ConvertirBtnClick(); }, Operacion::Convertir),
         boton("Notas", "accessories-text-editor", QStyle::SP_FileDialogInfoView, [this] { BitBtn1Click(); }),
         boton("&Cerrar", "window-close", QStyle::SP_DialogCloseButton, [this] { sales::CierraVentana(this); })},
        3);
    // The buttons come back in the order of the list above, so inserting or moving an entry there
    // means renumbering these assignments.
    FacturarBtn = b[0];
    ImprimirBtn = b[1];
    VencBtn = b[2];
    NuevaFactura = b[3];
    FacturaPresupBtn = b[4];
    BuscaBtn = b[5];
    ConvertirBtn = b[6];
    BitBtn1 = b[7];
    CerrarBtn = b[8];
    // Stays disabled until ObraCambiada finds a works code in the header, because the budget to
    // copy belongs to a works.
    FacturaPresupBtn->setEnabled(false);
    ConvertirBtn->hide();
    QHBoxLayout *lay = m_doc->Foot();
    lay->addStretch(1);

    auto *tot = new QGroupBox(this);
    auto *g = new QGridLayout(tot);
    // Lays out one row of label, optional percentage box and amount, starting at column `c`. Where
    // there is a box, its label is kept in the box's "etiqueta" property so that both can be
    // hidden together later.
    auto fila = [&](int r, int c, const QString &texto, QWidget *edit, QLabel *res) {
        QLabel *et = sales::Etiqueta(texto, edit ? edit : res, tot);
        g->addWidget(et, r, c);
        if (edit) {
            g->addWidget(edit, r, c + 1);
            edit->setProperty("etiqueta", QVariant::fromValue<QWidget *>(et));
        }
        g->addWidget(res, r, c + 2);
    };
    SumConceptos = sales::ImporteLbl(tot);
    PorDescuento = sales::Porcentaje(tot);
    TotDescuento = sales::ImporteLbl(tot);
    NetoLbl = sales::ImporteLbl(tot);
    PorBenInd = sales::Porcentaje(tot);
    TotBenInd = sales::ImporteLbl(tot);
    PorRetGarantiaEdt = sales::Porcentaje(tot);
    TotRetLbl = sales::ImporteLbl(tot);
    AntesIvachk = new QCheckBox(QStringLiteral("Descontar Retención de Base Imponible"), tot);
    BaseImponible = sales::ImporteLbl(tot);
    PorIVAEdt = sales::Porcentaje(tot);
    TotIVALbl = sales::ImporteLbl(tot);
    BaseExentaLbl = sales::ImporteLbl(tot);
    CalcRetIRPF = sales::Porcentaje(tot);
    CalcRetIRPF->setReadOnly(true);
    TotRetIRPFLbl = sales::ImporteLbl(tot);
    TotalFacturaLbl = sales::ImporteLbl(tot, true);
    EntACtaLbl = sales::ImporteLbl(tot);

    fila(0, 0, QStringLiteral("Suma Conceptos"), nullptr, SumConceptos);
    fila(1, 0, QStringLiteral("% DTO."), PorDescuento, TotDescuento);
    fila(2, 0, QStringLiteral("Suman....."), nullptr, NetoLbl);
    fila(3, 0, QStringLiteral("% Beneficio Industrial"), PorBenInd, TotBenInd);
    fila(0, 3, QStringLiteral("% Retención"), PorRetGarantiaEdt, TotRetLbl);
    g->addWidget(AntesIvachk, 1, 3, 1, 3);
    fila(2, 3, QStringLiteral("Base Imponible"), nullptr, BaseImponible);
    fila(3, 3, QStringLiteral("% I.V.A. "), PorIVAEdt, TotIVALbl);
    fila(0, 6, QStringLiteral("Base Exenta IVA"), nullptr, BaseExentaLbl);
    fila(1, 6, QStringLiteral("% Retención I.R.P.F."), CalcRetIRPF, TotRetIRPFLbl);
    fila(2, 6, QStringLiteral("Entregado a Cuenta "), nullptr, EntACtaLbl);
    // This row has no percentage box, so `fila` stored no label for it. The label is fetched from
    // its grid cell and attached to the amount, where muestraACuenta looks for it.
    if (QLayoutItem *it = g->itemAtPosition(2, 6))
        EntACtaLbl->setProperty("etiqueta", QVariant::fromValue<QWidget *>(it->widget()));
    EntACtaLbl->hide();
    if (QWidget *b = EntACtaLbl->property("etiqueta").value<QWidget *>())
        b->hide();
    fila(3, 6, QStringLiteral("TOTAL FACTURA"), nullptr, TotalFacturaLbl);
    lay->addWidget(tot);

    // textChanged also fires when code sets a value, so the read-only withholding box is included:
    // muestraIrpf changes it and the totals follow.
    for (TEditorNum *e : {PorDescuento, PorBenInd, PorRetGarantiaEdt, PorIVAEdt, CalcRetIRPF})
        connect(e, &QLineEdit::textChanged, this, [this] { CalculaTotales(); });
    connect(AntesIvachk, &QCheckBox::clicked, this, [this] { CalculaTotales(); });
}

// Fills the company, payment and currency combos and picks the defaults, which are the configured
// company and the euro.
void TFrmFacturaDirecta::cargaListas()
{
    RunDataAction([&] {
        EmpresaCombo->clear();
        {
            // A separate table is opened on the company file so that walking through it does not
            // move the configuration record the rest of the program reads.
            data::Table emp(*m_dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasFactura"));
            emp.open();
            emp.setIndexFieldNames(QStringLiteral("NUMERO"));
            for (emp.first(); !emp.eof(); emp.next())
                EmpresaCombo->addItem(emp["NUMERO"].asString().trimmed() + QStringLiteral(" - ") + emp["RAZONSOC"].asString().trimmed(),
                                      emp["NUMERO"].asString().trimmed());
        }
        // When the configured company is not in the list, the first entry is taken.
        const int actual = EmpresaCombo->findData(sales::ConfigTexto(m_dm, QStringLiteral("NUMERO")).trimmed());
        EmpresaCombo->setCurrentIndex(actual >= 0 ? actual : 0);

        sales::LlenaFormasPago(*FormaPagoCombo, m_dm);
        MonedaCombo->clear();
        if (m_dm.Monedas && m_dm.Monedas->active()) {
            data::Dataset &m = *m_dm.Monedas;
            // The currency table is shared, so its position is guarded during the walk. The filter
            // and the range are dropped first, otherwise currencies they exclude would be missing
            // from the combo.
            data::CursorGuard keep(m);
            m.setFiltered(false);
            m.cancelRange();
            for (m.first(); !m.eof(); m.next())
                MonedaCombo->addItem(m["NOMBRE"].asString().trimmed() + QLatin1Char(' ') + m["ISONAME"].asString().trimmed(),
                                     m["CODDIV"].asString().trimmed());
        }
        // Guarantees an EUR entry even when the currency table is closed or lacks one, so the
        // selection made next finds it.
        if (MonedaCombo->findData(QStringLiteral("EUR")) < 0)
            MonedaCombo->insertItem(0, QStringLiteral("EURO"), QStringLiteral("EUR"));
        MonedaCombo->setCurrentIndex(MonedaCombo->findData(QStringLiteral("EUR")));
    });
}

QString TFrmFacturaDirecta::empresa() const
{
    return EmpresaCombo->currentData().toString();
}

// A stored invoice keeps its kind while its radio buttons are disabled. ConvertirBtnClick enables
// them and clears the stored kind, so from then on the answer comes from the controls, as for a
// new invoice. The series letter counts only while its combo is enabled.
QString TFrmFacturaDirecta::tipoActual() const
{
    if (!m_tipoGuardado.isEmpty() && FacturarTag == 1 && !ProformaRb->isEnabled())
        return m_tipoGuardado;
    sales::TipoFacturaDirecta t;
    t.proforma = ProformaRb->isChecked();
    t.rectificativa = RectificaChk->isChecked();
    t.serieLetra = SerieCombo->isEnabled() ? SerieCombo->currentIndex() : 0;
    return sales::LetraTipoFactura(t);
}

// Puts a proposed or stored number in the boxes and forgets that one had been typed, since what is
// shown no longer comes from the user.
void TFrmFacturaDirecta::ponNumero(const sales::ClaveFactura &c)
{
    NumFraEdt->setText(c.numero);
    SerieEdt->setText(c.serie);
    m_numeroTecleado = false;
}

// Adapts the header to the kind of invoice and proposes a number. A disabled proforma button means
// a stored invoice is on screen: its number is touched only when the company was changed, and it
// then gets one of its own kind in the new company. A new invoice, or a proforma being converted,
// gets a number on each call, which replaces one already typed.
void TFrmFacturaDirecta::TipoFactClick()
{
    ImprimirBtn->setEnabled(true);
    const bool cargada = !ProformaRb->isEnabled();
    if (cargada && m_desdeEmpresa) {
        // Moving a stored invoice to the other firm gives it a number there: refused before
        // the question to a user who may not renumber.
        if (empresa() == m_guardada.numEmp.trimmed() || !widgets::Require(this, data::Operacion::Renumerar) ||
            !data::prompt().confirm(QStringLiteral("¿ Desea cambiar la factura de empresa, modificando su número ?"))) {
            EmpresaCombo->setCurrentIndex(EmpresaCombo->findData(m_guardada.numEmp.trimmed()));
            return;
        }
        // Cabecera passes this key as the invoice to be replaced, in place of m_guardada, until
        // emite succeeds. Printing is disabled meanwhile, because the number on screen has not
        // been issued in the new company.
        m_anterior = m_guardada;
        ImprimirBtn->setEnabled(false);
    }
    const bool firme = FirmeRb->isChecked();
    ConvertirBtn->setVisible(cargada && m_tipoGuardado == QLatin1String("P"));
    NumNCFPnl->setVisible(!sales::ConfigTexto(m_dm, QStringLiteral("NUMNFC")).trimmed().isEmpty());
    SerieEdt->setVisible(firme);
    if (QWidget *b = findChild<QWidget *>(QStringLiteral("BarraSerie")))
        b->setVisible(firme);
    // A corrective invoice exists only in firm, and its tick cannot be changed once the invoice is
    // stored.
    RectificaChk->setEnabled(firme && !cargada);
    if (!firme)
        RectificaChk->setChecked(false);
    // A stored invoice whose company did not change keeps its number, so no new one is proposed.
    if (cargada && !m_desdeEmpresa)
        return;
    RunDataAction([&] { ponNumero(sales::NumeroPropuesto(m_dm, empresa(), cargada ? m_tipoGuardado : tipoActual(), QDate::currentDate())); });
}

// The letter is part of the kind that tipoActual returns, so choosing one calls for a new number.
// It overwrites whatever the boxes held.
void TFrmFacturaDirecta::SerieComboChange()
{
    RunDataAction([&] { ponNumero(sales::NumeroPropuesto(m_dm, empresa(), tipoActual(), QDate::currentDate())); });
}

QString TFrmFacturaDirecta::obra() const
{
    return works::CodigoObraDeCaja(BuscaObras->text());
}

// Completes the code with zeros, reads the client and fills in its name and defaults. An unknown
// or empty code clears the name and leaves the other controls as they were.
void TFrmFacturaDirecta::ClienteCambiado()
{
    // A client's code is typed without its zeros, as in every other window: "1" is 00001.
    QString codigo = CodClienteEdt->text().trimmed();
    if (!codigo.isEmpty() && codigo.size() < CodClienteEdt->maxLength()) {
        codigo = core::PadZeros(codigo, CodClienteEdt->maxLength());
        CodClienteEdt->setText(codigo);
    }
    FichaClienteBtn->setEnabled(!codigo.isEmpty());
    sales::ClienteFactura c;
    if (!codigo.isEmpty())
        RunDataAction([&] { c = sales::LeeClienteFactura(m_dm, codigo); });
    NomClienteLbl->setText(c.nombre);
    if (!c.existe)
        return;
    // The client's VAT rate is used only when no works is given; with one, ObraCambiada applies
    // the rate of the works.
    if (obra().isEmpty() && c.ivaDefecto != 0)
        PorIVAEdt->SetValue(c.ivaDefecto);
    // A form of payment already chosen is not replaced by the client's usual one.
    if (FormaPagoCombo->currentData().toString().isEmpty()) {
        const int i = FormaPagoCombo->findData(c.formaPago);
        if (i >= 0)
            FormaPagoCombo->setCurrentIndex(i);
    }
}

void TFrmFacturaDirecta::buscaCliente()
{
    const QVariant v = BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux,
                                   {GridColumn(QStringLiteral("CODI"), 6), GridColumn(QStringLiteral("NOM"), 50)},
                                   QStringLiteral("CODI"), QStringLiteral("NOM"));
    if (!v.isValid())
        return;
    // setText does not emit editingFinished, so the handler has to be called by hand.
    CodClienteEdt->setText(v.toString().trimmed());
    ClienteCambiado();
}

// The search dialog leaves the chosen works as the current record of the shared Obras table, and
// its number is read from there after the dialog is accepted.
void TFrmFacturaDirecta::buscaObra()
{
    if (m_dm.Obras->isEmpty()) {
        data::prompt().error(QStringLiteral("El Fichero de obras está vacío"));
        return;
    }
    TFrmBuscaObras f(m_dm, this);
    f.SoloSeleccion = true;
    if (f.exec() != QDialog::Accepted)
        return;
    BuscaObras->setText(m_dm.Obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed());
    ObraCambiada();
}

// Clears what belonged to the previous works, then fills in the name, client, rates, holder and
// budgets of the new one. An empty code, a failed read or an unknown works leaves the budget
// controls disabled and stops there.
void TFrmFacturaDirecta::ObraCambiada()
{
    const QString nobra = obra();
    FichaObraBtn->setEnabled(!nobra.isEmpty());
    FacturaPresupBtn->setEnabled(!nobra.isEmpty());
    NumPresupCombo->clear();
    NombreObraLbl->clear();
    if (nobra.isEmpty()) {
        NumPresupCombo->setEnabled(false);
        BuscaSubObraBtn->setEnabled(false);
        return;
    }
    sales::DatosObraFactura o;
    if (!RunDataAction([&] { o = sales::LeeDatosObraFactura(m_dm, nobra); }) || !o.existe) {
        NumPresupCombo->setEnabled(false);
        BuscaSubObraBtn->setEnabled(false);
        return;
    }
    NombreObraLbl->setText(o.denom);
    // The client is filled in before the VAT rate, and with a works code present ClienteCambiado
    // does not set a rate of its own, so the rate of the works stands when it is not zero.
    if (!o.cliente.isEmpty()) {
        CodClienteEdt->setText(o.cliente);
        ClienteCambiado();
    }
    if (o.iva != 0)
        PorIVAEdt->SetValue(o.iva);
    // While a stored invoice is being loaded its own percentages must survive, so those of the
    // works are not applied.
    if (!m_cargando) {
        PorBenInd->SetValue(o.benInd);
        PorRetGarantiaEdt->SetValue(o.garantia);
        AntesIvachk->setChecked(o.retIva);
    }
    DatosCliente->setPlainText(o.titular.join(QLatin1Char('\n')));
    // The combo shows number and name but carries the bare budget number as its data, which is
    // what Cabecera and the printing read.
    for (const auto &p : o.presupuestos)
        NumPresupCombo->addItem(p.numPre + QStringLiteral(" - ") + p.denomPre, p.numPre);
    NumPresupCombo->setEnabled(NumPresupCombo->count() > 0);
    BuscaSubObraBtn->setEnabled(NumPresupCombo->count() > 0);
    CalculaTotales();
}

void TFrmFacturaDirecta::eligePresupuesto()
{
    if (NumPresupCombo->count() == 0)
        return;
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Selección del Presupuesto"));
    auto *lay = new QVBoxLayout(&dlg);
    auto *lista = new QListWidget(&dlg);
    for (int i = 0; i < NumPresupCombo->count(); ++i)
        lista->addItem(NumPresupCombo->itemText(i));
    lista->setCurrentRow(NumPresupCombo->currentIndex());
    lay->addWidget(lista);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    lay->addWidget(bb);
    connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(lista, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    // The list was filled in the order of the combo, so its row is also the combo's index.
    if (dlg.exec() == QDialog::Accepted && lista->currentRow() >= 0)
        NumPresupCombo->setCurrentIndex(lista->currentRow());
}

// Sums the lines and applies the percentages, with the result kept in m_totales and shown in the
// labels. It does nothing during a load or before the labels exist.
void TFrmFacturaDirecta::CalculaTotales()
{
    if (m_cargando || !SumConceptos)
        return;
    sales::SumasLineas s;
    data::Dataset &l = *m_lineas;
    // While a line is being typed the totals stay as they were; afterPost brings them up to date
    // once the line is stored. This also keeps the summing walk from disturbing the open line.
    if (!l.editing())
        s = sales::SumaLineas(l, m_dm.DecPrecio);
    else
        return;
    sales::Porcentajes p;
    p.dto = PorDescuento->Value();
    p.benInd = PorBenInd->Value();
    p.ret = PorRetGarantiaEdt->Value();
    p.iva = PorIVAEdt->Value();
    p.irpf = CalcRetIRPF->Value();
    m_totales = sales::CalculaTotalesFactura(s.gravadas, s.exentas, p, AntesIvachk->isChecked(), m_aCuenta);
    // A rate other than the company's is billed as typed; its box only warns.
    if (!PorIVAEdt->hasFocus()) {
        // The warning colour waits until the box loses the focus, so that typing 21 does not flash
        // red on the intermediate 2. The rate is compared with the general and the reduced ones of
        // the configuration.
        bool inusual = false;
        RunDataAction([&] {
            inusual = sales::IvaInusual(p.iva, sales::ConfigNumero(m_dm, QStringLiteral("IVAGENERAL")),
                                        sales::ConfigNumero(m_dm, QStringLiteral("IVAREDUCID")));
        });
        QPalette pal = PorIVAEdt->palette();
        pal.setColor(QPalette::Base, inusual ? QColor(255, 128, 128) : palette().color(QPalette::Base));
        PorIVAEdt->setPalette(pal);
    }
    SumConceptos->setText(importe(s.gravadas));
    BaseExentaLbl->setText(importe(s.exentas));
    TotDescuento->setText(importe(m_totales.descuento));
    NetoLbl->setText(importe(m_totales.neto));
    TotBenInd->setText(importe(m_totales.benInd));
    TotRetLbl->setText(importe(m_totales.retencion));
    BaseImponible->setText(importe(m_totales.base));
    TotIVALbl->setText(importe(m_totales.iva));
    TotRetIRPFLbl->setText(importe(m_totales.irpf));
    TotalFacturaLbl->setText(importe(m_totales.total));
}

// Records a change to the lines: m_cambiada makes closing ask, and m_emitida makes printing issue
// the invoice again first.
void TFrmFacturaDirecta::marcaCambio()
{
    m_cambiada = true;
    m_emitida = false;
}

// The record is appended in both cases; what places it before the current line is the order value
// that beforeInsert computes from m_insertando. A line still open is settled first. The flag is
// lowered outside the data action, so that a failed append does not leave it set for the next
// line.
void TFrmFacturaDirecta::NuevaLinea(bool antes)
{
    m_insertando = antes;
    RunDataAction([&] {
        m_lineas->checkBrowseMode();
        m_lineas->append();
    });
    m_insertando = false;
    if (FacturaGrd)
        FacturaGrd->setFocus();
}

// A line not yet stored is simply dropped, with neither permission nor question. A stored one goes
// through deleteRecord, whose beforeDelete handler asks for both.
void TFrmFacturaDirecta::borraLinea()
{
    RunDataAction([&] {
        if (m_lineas->state() == data::DatasetState::Insert) {
            m_lineas->cancel();
            return;
        }
        if (!m_lineas->isEmpty())
            m_lineas->deleteRecord();
    });
}

// Stores the code typed in a line. On a line that is being edited, a code found in the price base
// can also bring its text, price and cost if the user accepts; on a newly inserted line, or after
// a refusal, the code alone is stored.
void TFrmFacturaDirecta::CodigoTecleado(data::Field &f, const QString &texto)
{
    data::Dataset &ds = f.dataSet();
    // Only a line already written is offered the price-base item of its code.
    if (ds.state() == data::DatasetState::Edit) {
        const sales::PartidaBaseFactura p = sales::LeePartidaBase(m_dm, texto);
        if (p.existe && data::prompt().confirm(QStringLiteral("¿Desea añadir la partida ") + p.nombre.trimmed() +
                                               QStringLiteral(" a la factura ?"))) {
            f.setText(texto);
            ds["TEXT"].setValue(p.desc1);
            ds["PVP"].setAsFloat(p.premob);
            ds["PCOST"].setAsFloat(p.premat);
            return;
        }
    }
    f.setText(texto);
}

// Searches for a material using the line's text as the starting point and writes the one chosen
// into the current line, or into a new one when there are no lines. Posting it runs afterPost,
// which updates the totals.
void TFrmFacturaDirecta::BuscaMaterialLinea()
{
    // What the cell editor shows is the line's own before the search reads it.
    if (QWidget *ed = FacturaGrd->OpenEditor()) {
        // The editor's contents are committed before it is closed; closing alone would lose what
        // was typed.
        emit FacturaGrd->itemDelegate()->commitData(ed);
        emit FacturaGrd->itemDelegate()->closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
    data::MemTable &l = *m_lineas;
    // With no lines and none being typed there is no record to read, so the search starts without
    // text.
    const QString texto = l.isEmpty() && !l.editing() ? QString() : l["TEXT"].asString().trimmed();
    const QString codigo = BuscaMaterial(this, QString(), texto);
    if (codigo.isEmpty())
        return;
    sales::MaterialFactura m;
    if (!RunDataAction([&] { m = sales::LeeMaterialFactura(m_dm, codigo); }) || !m.existe)
        return;
    const bool ok = RunDataAction([&] {
        // A line already open is filled in as it stands. Otherwise the current line is put into
        // edit, so its former text, code, price and cost are replaced.
        if (!l.editing()) {
            if (l.isEmpty())
                NuevaLinea(false);
            else
                l.edit();
        }
        l["TEXT"].setValue(m.descripcion);
        l["CODIMAT"].setValue(m.codigo);
        l["PVP"].setAsFloat(m.pvp);
        l["PCOST"].setAsFloat(m.pcoste);
        l.post();
    });
    if (!ok)
        return;
    // Moves the cursor to the quantity, the value the material does not bring.
    const int col = FacturaGrd->Model()->ColumnOfField(QStringLiteral("CANT"));
    const int row = FacturaGrd->Model()->CurrentRow();
    if (col >= 0 && row >= 0)
        FacturaGrd->setCurrentIndex(FacturaGrd->model()->index(row, col));
    FacturaGrd->setFocus();
}

// Gathers the header controls into the structure used for checking and issuing, without changing
// anything in the window.
sales::FacturaDirecta TFrmFacturaDirecta::Cabecera() const
{
    sales::FacturaDirecta f;
    f.clave = sales::ClaveFactura{empresa(), SerieEdt->text().trimmed(), NumFraEdt->text().trimmed()};
    f.numeroTecleado = m_numeroTecleado;
    f.tipFact = tipoActual();
    // The blank date of the box becomes a null date, so that the check can tell that none was
    // given.
    f.fecha = FechaFraEdt->date() == kSinFecha ? QDate() : FechaFraEdt->date();
    f.cliente = CodClienteEdt->text().trimmed();
    f.nobra = obra();
    f.numPre = NumPresupCombo->currentData().toString();
    f.formaPago = FormaPagoCombo->currentData().toString();
    f.referencia = RefEdt->text();
    f.notas = m_notas;
    f.moneda = MonedaCombo->currentData().toString();
    if (f.moneda.isEmpty())
        f.moneda = QStringLiteral("EUR");
    // The exchange value is 1 unless the currency table is open and gives a value other than zero
    // for the currency.
    f.valor = 1;
    if (m_dm.Monedas && m_dm.Monedas->active()) {
        const QVariant v = m_dm.Monedas->lookup(QStringLiteral("CODDIV"), {f.moneda}, QStringLiteral("VALOR"));
        if (v.isValid() && !v.isNull() && v.toDouble() != 0)
            f.valor = v.toDouble();
    }
    f.p.dto = PorDescuento->Value();
    f.p.benInd = PorBenInd->Value();
    f.p.ret = PorRetGarantiaEdt->Value();
    f.p.iva = PorIVAEdt->Value();
    f.p.irpf = CalcRetIRPF->Value();
    f.retIva = AntesIvachk->isChecked();
    f.aCuenta = m_aCuenta;
    f.descACuenta = m_descACuenta;
    // The rate the stored invoice was issued at stays while its currency does.
    if (!m_guardada.vacia() && f.moneda.trimmed() == m_monedaGuardada.trimmed() && m_valorGuardado != 0)
        f.valor = m_valorGuardado;
    // After a change of company the key to replace is the one in m_anterior; otherwise it is the
    // stored invoice. For a new invoice both are empty.
    f.guardada = !m_anterior.vacia() ? m_anterior : m_guardada;
    return f;
}

// Settles the open line, checks the invoice, asks if told to and stores it; after that the window
// is switched to the state of a stored invoice. It returns false at the first step that fails or
// is refused, and the stored keys are then still those from before.
bool TFrmFacturaDirecta::emite(bool preguntar)
{
    if (!RunDataAction([&] { m_lineas->checkBrowseMode(); }))
        return false;
    // Lowered before anything can fail, so an attempt that stops halfway does not let printing
    // take the invoice as up to date.
    m_emitida = false;
    CalculaTotales();
    const sales::FacturaDirecta f = Cabecera();
    QString campo;
    // The check returns the message to show, or an empty string when all is well, and names in
    // `campo` the control to go to. Any name other than the date or the client sends the focus to
    // the grid.
    if (const QString no = sales::CompruebaFacturaDirecta(f, *m_lineas, &campo); !no.isEmpty()) {
        data::prompt().error(no, data::caption::Error);
        if (campo == QLatin1String("fecha"))
            FechaFraEdt->setFocus();
        else if (campo == QLatin1String("cliente"))
            CodClienteEdt->setFocus();
        else
            FacturaGrd->setFocus();
        return false;
    }
    if (preguntar) {
        // A stored invoice is saved again as the kind it is.
        const bool proforma = FacturarTag == 1 && !m_tipoGuardado.isEmpty() ? m_tipoGuardado == QLatin1String("P")
                                                                            : ProformaRb->isChecked();
        const QString q = proforma ? QStringLiteral(" ¿ Desea Facturar en PROFORMA ?")
                                                  : QStringLiteral("¿ Desea Facturar en Factura en Firme ?");
        if (!data::prompt().confirm(q, data::caption::Pregunta))
            return false;
    }
    sales::FacturaEmitida e;
    bool ok = false;
    {
        // The inner block restores the normal cursor as soon as the issue ends.
        HourglassGuard wait;
        ok = RunDataAction([&] { e = sales::EmiteFacturaDirecta(m_dm, f, *m_lineas); });
    }
    if (!ok)
        return false;
    // From here on the key returned by the issue is the stored one, and it may differ from the
    // number proposed on screen. Clearing m_anterior makes the next save replace this invoice and
    // not the earlier one.
    m_guardada = e.clave;
    m_anterior = {};
    m_tipoGuardado = f.tipFact;
    ponNumero(e.clave);
    m_numeroTecleado = false;
    colorInfo(NumFraEdt, true);
    colorInfo(SerieEdt, true);
    NumFraEdt->setReadOnly(true);
    SerieEdt->setReadOnly(true);
    // The disabled radio buttons are more than looks: TipoFactClick and tipoActual take them as
    // the sign that the invoice is stored.
    SerieCombo->setEnabled(false);
    ProformaRb->setEnabled(false);
    FirmeRb->setEnabled(false);
    RectificaChk->setEnabled(false);
    ConvertirBtn->setVisible(m_tipoGuardado == QLatin1String("P"));
    FacturarTag = 1;
    FacturarBtn->setText(QStringLiteral("Modificar"));
    m_emitida = true;
    m_cambiada = false;
    ImprimirBtn->setEnabled(true);
    RunDataAction([&] {
        // The number shown is read from the record the shared Facturas table stands on after the
        // issue.
        if (m_dm.Facturas->active())
            NumNCFPnl->setText(QStringLiteral("NCF : ") + m_dm.Facturas->fieldByName(QStringLiteral("NUMNCF")).asString());
    });
    return true;
}

// Offers to print only after a firm invoice has been issued, and only when PreguntaImprimir is
// set.
void TFrmFacturaDirecta::FacturarBtnClick()
{
    if (!emite(true))
        return;
    if (FirmeRb->isChecked() && PreguntaImprimir && data::prompt().confirm(QStringLiteral("¿ Desesa Imprimir la Factura ?")))
        ImprimirBtnClick();
}

// What is printed is the stored invoice, found by its key, and not what the window shows. If it is
// not up to date it is issued first, without the question, and nothing is printed when that fails.
void TFrmFacturaDirecta::ImprimirBtnClick()
{
    if (!m_emitida && !emite(false))
        return;
    sales::ImprimeFacturaDirecto(m_guardada.numEmp, m_guardada.serie, m_guardada.numero, m_tipoGuardado, obra(),
                                 NumPresupCombo->currentData().toString(), this, ImprimirDirectoChk->isChecked());
}

// Due dates hang from a stored invoice, so before the first issue the button does nothing.
void TFrmFacturaDirecta::VencBtnClick()
{
    if (m_guardada.vacia())
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (area)
        MuestraVencimientosFactura(area, m_dm, m_guardada.numEmp, m_guardada.serie, m_guardada.numero);
}

void TFrmFacturaDirecta::BuscaBtnClick()
{
    // The window starts a new invoice without asking, and the register shows the kind of
    // invoice the general module stands on.
    RunDataAction([&] {
        m_lineas->checkBrowseMode();
        // Emptying the lines beforehand is what keeps NuevaFacturaClick from asking, as it asks
        // only when there are lines.
        m_lineas->emptyTable();
    });
    NuevaFacturaClick();
    PorIVAEdt->SetValue(0);
    QString tipo;
    RunDataAction([&] {
        if (m_dm.Facturas->active() && !m_dm.Facturas->isEmpty())
            tipo = m_dm.Facturas->fieldByName(QStringLiteral("TIPFACT")).asString();
    });
    auto *main = qobject_cast<TFrmMain *>(window());
    if (main && main->MdiArea)
        BuscaFacturas(main->MdiArea, m_dm, tipo);
}

// The handlers that open the invoice register. BuscaBtnClick calls the list with the window area,
// the data module and the kind of invoice to show.
data::EventList<QMdiArea *, TDMGeneral &, const QString &> TFrmFacturaDirecta::BuscaFacturas;

// The line being typed is settled first, so that it counts when deciding whether there is
// something to ask about.
void TFrmFacturaDirecta::NuevaFacturaClick()
{
    RunDataAction([&] { m_lineas->checkBrowseMode(); });
    if (!m_lineas->isEmpty() && !data::prompt().confirm(QStringLiteral("¿ Desea crear una nueva factura ?")))
        return;
    nuevaFactura();
}

// Returns false when the user prefers to keep what is on screen. Unlike NuevaFacturaClick, a line
// being typed is cancelled and not settled, since the user has already agreed to give it up.
bool TFrmFacturaDirecta::EmpiezaNueva()
{
    // As the window's own "&Nueva": what is on screen is given up only when the user says so.
    if ((!m_lineas->isEmpty() || m_lineas->editing()) &&
        !data::prompt().confirm(QStringLiteral("¿ Desea crear una nueva factura ?")))
        return false;
    if (m_lineas->editing())
        RunDataAction([&] { m_lineas->cancel(); });
    nuevaFactura();
    return true;
}

// Returns the window to an empty invoice without asking, so callers must have asked before. The
// stored keys are cleared and the radio buttons enabled before TipoFactClick runs, because
// otherwise it would take the invoice for a stored one and propose no number.
void TFrmFacturaDirecta::nuevaFactura()
{
    // Silences the line events while the table is emptied; the totals are worked out once at the
    // end.
    m_cargando = true;
    RunDataAction([&] { m_lineas->emptyTable(); });
    m_cargando = false;
    m_guardada = {};
    m_anterior = {};
    m_tipoGuardado.clear();
    m_notas.clear();
    ProformaRb->setEnabled(true);
    FirmeRb->setEnabled(true);
    FacturarTag = 0;
    FacturarBtn->setText(QStringLiteral("&Facturar"));
    for (QLineEdit *e : {CodClienteEdt, BuscaObras, RefEdt})
        e->clear();
    NomClienteLbl->clear();
    NombreObraLbl->clear();
    DatosCliente->clear();
    NumPresupCombo->clear();
    FichaObraBtn->setEnabled(false);
    FacturaPresupBtn->setEnabled(false);
    FormaPagoCombo->setCurrentIndex(0);
    FechaFraEdt->setDate(QDate::currentDate());
    SerieCombo->setEnabled(true);
    SerieCombo->setCurrentIndex(0);
    NumFraEdt->setReadOnly(false);
    SerieEdt->setReadOnly(false);
    colorInfo(NumFraEdt, false);
    colorInfo(SerieEdt, false);
    setWindowTitle(QStringLiteral("Factura Directa"));
    TipoFactClick();
    PorRetGarantiaEdt->SetValue(0);
    PorDescuento->SetValue(0);
    muestraACuenta({}, {});
    // With no stored currency, Cabecera takes the exchange value from the currency table.
    m_monedaGuardada.clear();
    m_valorGuardado = 0;
    RunDataAction([&] {
        muestraIrpf(sales::ConfigNumero(m_dm, QStringLiteral("IRPF")));
        PorIVAEdt->SetValue(sales::ConfigNumero(m_dm, QStringLiteral("IVAGENERAL")));
        const bool usarBi = m_dm.Configuracion && m_dm.Configuracion->active() && !m_dm.Configuracion->isEmpty() &&
                            m_dm.Configuracion->fieldByName(QStringLiteral("USARBI")).asBoolean();
        PorBenInd->SetValue(usarBi ? sales::ConfigNumero(m_dm, QStringLiteral("PORBI")) : 0);
    });
    CalculaTotales();
    // Placed after everything else so that the new invoice starts as not issued and unchanged.
    m_emitida = false;
    m_cambiada = false;
}

// Copies the lines of a budget of the works into the invoice. The dialog returns an empty string
// when cancelled, and the chosen budget is read from CostePresup in the data module. The new lines
// are added to those already there, as nothing empties the table first.
void TFrmFacturaDirecta::FacturaPresupBtnClick()
{
    const QString nobra = obra();
    // The budget is chosen in cost control's dialog; a program without it copies nothing.
    const auto &selecciona = core::servicios().costes.seleccionaCosteObra;
    if (nobra.isEmpty() || !selecciona || selecciona(m_dm, this, nobra, QStringLiteral("P"), false, false, QString()).isEmpty())
        return;
    const QString numPre = m_dm.CostePresup.trimmed();
    if (numPre.isEmpty() ||
        !data::prompt().confirm(QStringLiteral("¿ Desea copiar los datos del Presupuesto seleccionado en la Factura ?")))
        return;
    sales::DatosObraFactura o;
    if (!RunDataAction([&] { o = sales::LeeDatosObraFactura(m_dm, nobra); }) || o.carpeta.isEmpty())
        return;
    TFrmProgress progreso(this);
    progreso.setWindowTitle(QStringLiteral("Copiar de Presupuesto"));
    progreso.show();
    int paso = 0;
    // The totals are summed once, after the whole budget is in.
    m_cargando = true;
    RunDataAction([&] {
        sales::CopiaPresupuestoEnLineas(o.carpeta, numPre, *m_lineas, QDate::currentDate(),
                                        [&](const QString &nombre) { return progreso.Step(nombre, ++paso); });
    });
    m_cargando = false;
    progreso.hide();
    // The line events were silent during the copy, so the totals and the change mark have to be
    // set here, with m_cargando already lowered.
    CalculaTotales();
    marcaCambio();
}

// Prepares the conversion, which takes place on the next issue. With the radio buttons enabled and
// the stored kind cleared, TipoFactClick treats the invoice as new and proposes a firm number.
// m_guardada is kept, so Cabecera still hands over the proforma as the invoice to replace.
void TFrmFacturaDirecta::ConvertirBtnClick()
{
    // Only a stored proforma becomes a firm invoice: an issued firm invoice is never replaced
    // by a new number.
    if (FacturarTag != 1 || m_tipoGuardado != QLatin1String("P")) {
        ConvertirBtn->hide();
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea convertir la factura proforma en Factura en Firme ?"),
                                data::caption::Confirmacion))
        return;
    // The proforma stays the stored invoice the issue replaces once the firm one stands.
    ProformaRb->setEnabled(true);
    FirmeRb->setEnabled(true);
    FirmeRb->setChecked(true);
    m_tipoGuardado.clear();
    TipoFactClick();
    ConvertirBtn->hide();
    m_emitida = false;
    m_cambiada = true;
}

// Edits the notes in a copy held by the one-record memory table, so cancelling leaves m_notas
// untouched. Only text that really changed makes the invoice count as not issued.
void TFrmFacturaDirecta::BitBtn1Click()
{
    data::MemTable &n = *m_memNotas;
    if (!RunDataAction([&] {
            n.checkBrowseMode();
            n.emptyTable();
            n.append();
            n["Notas"].setValue(m_notas);
        }))
        return;
    TFrmVerNotas dlg(m_dm.CarpetaObras, this);
    dlg.setWindowTitle(QStringLiteral("Editor de notas de la Factura"));
    dlg.ObraLbl->setText(QStringLiteral("Fra. :"));
    // The label is freed from its data field so that it can show the invoice number instead.
    dlg.NomContacteLbl->SetDataField(QString());
    dlg.NomContacteLbl->setText(NumFraEdt->text() + QLatin1Char('/') + SerieEdt->text());
    dlg.AbrirNotaBtn->hide();
    dlg.GuardarNotaBtn->hide();
    dlg.NotasEdt->SetDataSource(&n);
    dlg.NotasEdt->SetDataField(QStringLiteral("Notas"));
    dlg.NotasEdt->setFocus();
    const bool aceptado = dlg.exec() == QDialog::Accepted;
    RunDataAction([&] {
        if (aceptado) {
            n.post();
            const QString antes = m_notas;
            m_notas = n["Notas"].asString();
            if (m_notas != antes)
                m_emitida = false;
        } else if (n.editing()) {
            n.cancel();
        }
    });
    // The table outlives the dialog, so the memo is unhooked from it before the dialog is
    // destroyed.
    dlg.NotasEdt->SetDataSource(nullptr);
}

void TFrmFacturaDirecta::numeroEditable(bool on)
{
    NumFraEdt->setReadOnly(!on);
    SerieEdt->setReadOnly(!on);
    colorInfo(NumFraEdt, !on);
    colorInfo(SerieEdt, !on);
}

// Completes the typed number to six digits, so "123" becomes "000123", and warns if the company
// and series already have it. The warning does not change the number. A locked box and the number
// of the invoice on screen are left out, since neither can be a clash.
void TFrmFacturaDirecta::salirNumero()
{
    const QString n = NumFraEdt->text().trimmed();
    if (n.isEmpty() || NumFraEdt->isReadOnly())
        return;
    const QString padded = core::PadZeros(n, 6);
    NumFraEdt->setText(padded);
    const sales::ClaveFactura c{empresa(), SerieEdt->text().trimmed(), padded};
    if (c == m_guardada)
        return;
    bool existe = false;
    RunDataAction([&] { existe = sales::ExisteFactura(*m_dm.FacturasAux, c.numEmp, c.serie, c.numero); });
    if (existe) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("El Número de Factura YA Existe"));
    }
}

// Loads a stored invoice into the window and locks its number and kind. Filling in the works and
// the client brings their own defaults along, so the percentages of the invoice are written after
// both. It returns false, with a message, when the invoice is not found.
bool TFrmFacturaDirecta::CargaFactura(const sales::ClaveFactura &clave)
{
    sales::FacturaDirecta f;
    bool ok = false;
    m_cargando = true;
    RunDataAction([&] { ok = sales::CargaFacturaDirecta(m_dm, clave, f, *m_lineas); });
    m_cargando = false;
    if (!ok) {
        data::prompt().error(QStringLiteral("La factura ") + clave.numero.trimmed() + QLatin1Char('/') + clave.serie.trimmed() +
                                 QStringLiteral(" No Existe."),
                             data::caption::Error);
        return false;
    }
    m_guardada = f.clave;
    m_anterior = {};
    m_tipoGuardado = f.tipFact.trimmed();
    m_notas = f.notas;
    const int emp = EmpresaCombo->findData(f.clave.numEmp.trimmed());
    if (emp >= 0)
        EmpresaCombo->setCurrentIndex(emp);
    RectificaChk->setChecked(m_tipoGuardado == QLatin1String("R"));
    RectificaChk->setEnabled(false);
    SerieCombo->setEnabled(false);
    // The series decides which radio button is ticked: "PROF" is a proforma and anything else is
    // firm.
    const bool proforma = f.clave.serie.trimmed() == QLatin1String("PROF");
    (proforma ? ProformaRb : FirmeRb)->setChecked(true);
    ProformaRb->setEnabled(false);
    FirmeRb->setEnabled(false);
    ConvertirBtn->setVisible(proforma && m_tipoGuardado != QLatin1String("A"));
    if (m_tipoGuardado != QLatin1String("A")) {
        const QString n = f.clave.numero.trimmed();
        // The series letter is recovered from the start of the number: "B00012" selects entry 2
        // and "000012" selects the blank entry 0.
        const int letra = n.startsWith(QLatin1Char('A')) ? 1 : n.startsWith(QLatin1Char('B')) ? 2 : n.startsWith(QLatin1Char('C')) ? 3 : 0;
        SerieCombo->setCurrentIndex(letra);
    }
    const int fp = FormaPagoCombo->findData(f.formaPago.trimmed());
    FormaPagoCombo->setCurrentIndex(fp >= 0 ? fp : 0);
    const int mon = MonedaCombo->findData(f.moneda.trimmed());
    if (mon >= 0)
        MonedaCombo->setCurrentIndex(mon);
    RefEdt->setText(f.referencia.trimmed());
    FechaFraEdt->setDate(f.fecha.isValid() ? f.fecha : kSinFecha);
    ponNumero(f.clave);
    numeroEditable(false);
    CodClienteEdt->setText(f.cliente.trimmed());
    // With the flag raised, ObraCambiada fills in the name and the budgets of the works but leaves
    // out its benefit, guarantee and deduction settings. The budget list has to be filled before
    // the invoice's own budget can be selected in it.
    m_cargando = true;
    BuscaObras->setText(f.nobra.trimmed());
    ObraCambiada();
    m_cargando = false;
    const int pre = NumPresupCombo->findData(f.numPre.trimmed());
    if (pre >= 0)
        NumPresupCombo->setCurrentIndex(pre);
    ClienteCambiado();
    PorDescuento->SetValue(f.p.dto);
    PorBenInd->SetValue(f.p.benInd);
    PorRetGarantiaEdt->SetValue(f.p.ret);
    PorIVAEdt->SetValue(f.p.iva);
    AntesIvachk->setChecked(f.retIva);
    // An invoice without withholding still shows the box when the company has a rate. With a
    // company rate of 15 and an invoice at 0, the box is made visible with 15 and then set to 0,
    // so the totals withhold nothing.
    RunDataAction([&] { muestraIrpf(f.p.irpf != 0 ? f.p.irpf : sales::ConfigNumero(m_dm, QStringLiteral("IRPF"))); });
    if (f.p.irpf == 0)
        CalcRetIRPF->SetValue(0);
    muestraACuenta(f.aCuenta, f.descACuenta);
    // Kept so that Cabecera can reuse the exchange value of the invoice for as long as its
    // currency is not changed.
    m_monedaGuardada = f.moneda;
    m_valorGuardado = f.valor;
    FacturarTag = 1;
    FacturarBtn->setText(QStringLiteral("Modificar"));
    CalculaTotales();
    m_emitida = true;
    m_cambiada = false;
    return true;
}

void TFrmFacturaDirecta::closeEvent(QCloseEvent *e)
{
    // A Tag of -1 lets the window close without the question. Otherwise it is asked only when the
    // lines changed and there is a client or a works; a refusal ignores the event and the window
    // stays open.
    if (Tag != -1) {
        if (m_cambiada && (!CodClienteEdt->text().trimmed().isEmpty() || !obra().isEmpty())) {
            if (!data::prompt().confirm(QStringLiteral("¿ Desea salir de la ventana de Facturación Directa ?"))) {
                e->ignore();
                return;
            }
            // The lines were given up with the question: nothing left to offer.
            if (m_lineas->editing())
                m_lineas->cancel();
        }
    }
    TMdiChild::closeEvent(e);
}

void TFrmFacturaDirecta::keyPressEvent(QKeyEvent *e)
{
    // Esc on a new line nothing was typed into drops it without a question; a line with
    // something typed is offered to be saved (TMdiChild).
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier &&
        m_lineas->state() == data::DatasetState::Insert && !m_lineas->modified()) {
        RunDataAction([&] { m_lineas->cancel(); });
        return;
    }
    TMdiChild::keyPressEvent(e);
}

bool TFrmFacturaDirecta::eventFilter(QObject *o, QEvent *e)
{
    // Unlocks the number and the series, and then passes the double click on so that the box
    // handles it as usual.
    if (e->type() == QEvent::MouseButtonDblClick && o == NumFraEdt)
        numeroEditable(true);
    return TMdiChild::eventFilter(o, e);
}

namespace {

// The window made once (or brought forward) at the area's corner, as big as the area.
TFrmFacturaDirecta *muestraVentana(QMdiArea *area, TDMGeneral &dm)
{
    TFrmFacturaDirecta *w = ShowMdiChild(area, FrmFacturaDirecta, dm);
    // A maximized window is left as it is; a normal one is placed and sized to cover the visible
    // area.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()); sub && !sub->isMaximized())
        sub->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
    return w;
}

} // namespace

// Opens the window for a new invoice, where `tipo` 0 is a proforma and any other value a firm one.
// An unsaved invoice already on screen is kept, with its kind and number changed to those asked
// for. The result is true even when the user chooses to stay with the stored invoice.
bool MuestraFacturaDirecta(QMdiArea *area, TDMGeneral &dm, bool rectificativa, int tipo)
{
    HourglassGuard wait;
    TFrmFacturaDirecta *w = muestraVentana(area, dm);
    // A stored invoice on screen is not the new one asked for: the window starts a new
    // document or, when the user keeps what it shows, stays as it is (a kind is never ticked
    // over a stored invoice).
    if (w->FacturarTag == 1 && !w->EmpiezaNueva())
        return true;
    // Holds back repainting while the header changes, so that the intermediate states are not
    // seen. It must be switched on again before returning.
    w->setUpdatesEnabled(false);
    w->RectificaChk->setChecked(rectificativa);
    w->PreguntaImprimir = true;
    (tipo == 0 ? w->ProformaRb : w->FirmeRb)->setChecked(true);
    w->setWindowTitle(QStringLiteral("Factura Directa"));
    w->SerieCombo->setEnabled(true);
    if (w->FacturarTag == 0)
        w->TipoFactClick();
    w->setUpdatesEnabled(true);
    return true;
}

// Opens in this window the invoice on which the shared Facturas table stands. Unless the call
// comes with `registroDirectas`, kinds other than D, A, R and P are ignored, and nothing happens
// when the table is closed or empty.
void AbreFactura(QMdiArea *area, TDMGeneral &dm, bool registroDirectas)
{
    data::Dataset &f = *dm.Facturas;
    if (!f.active() || f.isEmpty())
        return;
    const QString tipo = f["TIPFACT"].asString().trimmed();
    static const QStringList directas{QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("R"), QStringLiteral("P")};
    if (!registroDirectas && !directas.contains(tipo))
        return;
    const sales::ClaveFactura clave{f["NUMEMP"].asString(), f["SERIE"].asString(), f["NUMFAC"].asString()};
    if (tipo == QLatin1String("A")) {
        // An administration invoice opens here only when it was issued with its lines.
        bool conLineas = false;
        RunDataAction([&] {
            // One matching line is enough; an invalid or null result means the invoice has none.
            const QVariant v = dm.DetFraCli->lookup(QStringLiteral("NUMEMP;SERIE;NUMFAC"),
                                                    {clave.numEmp, clave.serie, clave.numero}, QStringLiteral("NUMFAC"));
            conLineas = v.isValid() && !v.isNull();
        });
        if (!conLineas)
            return;
    }
    // Lines pending in a window already open are settled with the user first, and the invoice is
    // not opened if that is refused.
    if (FrmFacturaDirecta && !FrmFacturaDirecta->ConfirmPendingEdits())
        return;
    // The stored invoice replaces whatever the window shows: no new document first.
    TFrmFacturaDirecta *w = muestraVentana(area, dm);
    if (!w)
        return;
    w->PreguntaImprimir = true;
    w->setWindowTitle(QStringLiteral("Factura Directa"));
    // When the load fails the window is closed, so that it is not left showing half an invoice.
    if (!w->CargaFactura(clave)) {
        sales::CierraVentana(w);
        return;
    }
    // Set after the load, over the general title given above.
    if (tipo == QLatin1String("A"))
        w->setWindowTitle(QStringLiteral("Facturación Por Administración"));
}
