/*
 * Lists the work reports that a works or one of its budgets offers, lets the user tick them and,
 * by the window's mode, either issues one invoice for the ticked ones or blocks them on a date.
 * BuscaObrasExit loads the works and its percentages, NumPresupComboChange the budget's client,
 * and both end in cargaPartes, which fills m_partes and mirrors it row by row in the memory table
 * m_lista behind the grid. Ticks pass through Marca into m_marcados and m_totalSel, and
 * PorIVAEdtChange turns that total into the invoice figures. NUMPART ties the three together, so
 * code that reloads m_partes must also reset the marks and the total. m_cargando is on while the
 * code itself writes to the list or the percentage boxes, so that these writes are not taken for
 * the user's.
 */
#include "sales/ui/TFrmFacturaPartes.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TInputBoxFrm.h"
#include "core/PimbrelText.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/InvoiceRules.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FieldWidth.h"
#include "widgets/FormRows.h"
#include "widgets/HourglassGuard.h"
#include "widgets/TEditorNum.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmProyectos.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// Becomes null by itself when the window is destroyed; MuestraFacturaPartes relies on this to tell
// a new window from one brought forward.
QPointer<TFrmFacturaPartes> FrmFacturaPartes;

namespace {

// Stands for "no date". It is the minimum of the invoice's date box, which shows a blank there,
// and facturar refuses it like an invalid date.
const QDate kSinFecha(1899, 12, 30);

QString texto(data::Currency c)
{
    return c.toString();
}

} // namespace

TFrmFacturaPartes::TFrmFacturaPartes(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmFacturaPartes"));
    setWindowTitle(QStringLiteral("Facturación de Partes de Trabajo"));

    // One row per report offered, holding only what the grid shows. Amounts and notes stay in
    // m_partes and are found through NUMPART. The table must be open before construyePartes gives
    // it to the grid.
    m_lista = std::make_unique<data::MemTable>(QStringLiteral("PartesAFact"));
    data::MemTable &l = *m_lista;
    l.addField(QStringLiteral("Selected"), xbase::FieldType::Logical);
    l.addField(QStringLiteral("DATA"), xbase::FieldType::Date);
    l.addField(QStringLiteral("TIPO"), xbase::FieldType::Character, 1);
    l.addField(QStringLiteral("NUMPART"), xbase::FieldType::Integer);
    l.addField(QStringLiteral("NUMPRE"), xbase::FieldType::Character, 4);
    l.addField(QStringLiteral("NOMPRESUP"), xbase::FieldType::Character, 120);
    RunDataAction([&] {
        l.createTable();
        l.open();
    });
    const std::pair<const char *, const char *> titulos[] = {
        {"Selected", " "}, {"DATA", "FECHA"}, {"TIPO", "T"}, {"NUMPART", "N.PARTE"}, {"NUMPRE", "N.PRES."}, {"NOMPRESUP", "PRESUPUESTO"}};
    for (const auto &[f, t] : titulos)
        l.fieldByName(QLatin1String(f)).setDisplayLabel(QString::fromUtf8(t));
    l.fieldByName(QStringLiteral("NUMPART")).setDisplayFormat(QStringLiteral("###,###,##0"));
    // A tick is taken at once: the selection total follows it.
    l.fieldByName(QStringLiteral("Selected")).onChange = [this](data::Field &f) {
        if (m_cargando)
            return;
        const int num = f.dataSet().fieldByName(QStringLiteral("NUMPART")).asInteger();
        const bool on = f.asBoolean();
        // Queued because the field is still in the middle of its change: Marca posts the row and
        // moves the cursor, which has to wait until the grid has finished with the edit. The
        // number and the tick are copied now, as the cursor may stand on another row by then.
        QMetaObject::invokeMethod(this, [this, num, on] { Marca(num, on); }, Qt::QueuedConnection);
    };

    // No tool bar and no header dataset: the header holds what the list is made of, the lines
    // are the reports offered, ticked in the grid; the invoice's calculations and data stand at
    // their right.
    m_doc = new widgets::DocumentWindow(this, nullptr, nullptr);
    // construyeOrigen and construyePartes need m_doc and are called in this order. The group of
    // calculations and the invoice's data are then laid in the column that construyePartes
    // returns.
    construyeOrigen();
    QVBoxLayout *derecha = construyePartes();
    m_doc->CaptionHeader(QStringLiteral(" Origen "));
    // The calculations and the invoice's data side by side: one over the other they are taller
    // than a screen of 768 points leaves the window, and the buttons under them would cover
    // the data.
    auto *factura = new QHBoxLayout;
    auto *calculos = new QVBoxLayout;
    calculos->addWidget(construyeCalculos());
    calculos->addStretch(1);
    factura->addLayout(calculos);
    factura->addWidget(construyeDatosFactura());
    derecha->addLayout(factura, 1);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    FacturarBtn = new QPushButton(sales::IconoTema(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton),
                                  QStringLiteral("Facturar"), this);
    FacturarBtn->setObjectName(QStringLiteral("FacturarBtn"));
    FacturarBtn->setEnabled(false);
    CerrarBtn = new QPushButton(sales::IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                QStringLiteral("&Cerrar"), this);
    CerrarBtn->setObjectName(QStringLiteral("CerrarBtn"));
    abajo->addWidget(FacturarBtn);
    abajo->addWidget(CerrarBtn);
    m_doc->Body()->addLayout(abajo);

    connect(FacturarBtn, &QPushButton::clicked, this, [this] { FacturarBtnClick(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { sales::CierraVentana(this); });

    // The catalogue's report documents print the list's current report.
    ImprimirMenu = new QMenu(this);
    ImprimirMenu->setObjectName(QStringLiteral("ImprimirMenu"));
    // Uses the same catalogue number as ImprimirParteSeleccionado. An entry chosen here passes
    // false as `imprimir`.
    CargaMenuInformes(19, ImprimirMenu, [this](const QString &nombre) { imprimeParte(nombre, false); });
    SetPrintMenu(ImprimirMenu);

    // Opening: today's date, the kind of invoice chosen last, the company in use and its
    // settings, the first number.
    FechaFraEdt->setDate(QDate::currentDate());
    {
        // closeEvent stored this value: 1 is a firm invoice, anything else, or no value yet, a
        // proforma. setChecked does not emit idClicked, so the number is asked for by the explicit
        // TipoFactClick below.
        QSettings st;
        (st.value(QStringLiteral("Facturacion/TipoFactura"), 0).toInt() == 1 ? FirmeRb : ProformaRb)->setChecked(true);
    }
    // The company box has to be filled before EmpresaComboChange and TipoFactClick, since both
    // read its current entry.
    cargaListas();
    RunDataAction([&] {
        // The industrial profit row is shown only if the configuration has a record and that
        // record asks for it. A closed or empty configuration counts as no.
        const bool usarBi = m_dm.Configuracion && m_dm.Configuracion->active() && !m_dm.Configuracion->isEmpty() &&
                            m_dm.Configuracion->fieldByName(QStringLiteral("USARBI")).asBoolean();
        PorBenIndEdt->setVisible(usarBi);
        TotBenIndLbl->setVisible(usarBi);
        // The caption was stored as a property of its box by construyeCalculos, so that box,
        // amount and caption can be hidden together without a member for each caption.
        if (QWidget *e = PorBenIndEdt->property("etiqueta").value<QWidget *>())
            e->setVisible(usarBi);
        // A rate of zero in the configuration hides the whole I.R.P.F. row. The box is read-only,
        // so this is where its value comes from.
        const double irpf = sales::ConfigNumero(m_dm, QStringLiteral("IRPF"));
        for (QWidget *w : {static_cast<QWidget *>(PorIrpfEdt), static_cast<QWidget *>(TotIrpfLbl)})
            w->setVisible(irpf != 0);
        if (QWidget *e = PorIrpfEdt->property("etiqueta").value<QWidget *>())
            e->setVisible(irpf != 0);
        PorIrpfEdt->SetValue(irpf);
    });
    EmpresaComboChange();
    TipoFactClick();
    PorIVAEdtChange();
    // A low screen leaves the list its room: the calculations open folded.
    if (PliegaAlAbrir(screen() ? screen()->geometry().height() : 768))
        PlegaBtnClick();
    // F3 looks for what the code box with the focus holds: a works, a budget, a client.
    // The client row sits among the invoice's data, not on the header panel: its box is asked
    // for here.
    m_doc->SetWindowKeys({Qt::Key_F3}, [this](QKeyEvent *) {
        if (!m_doc->SearchFocused() && CodClienteEdt && CodClienteEdt->hasFocus())
            buscaCliente();
    });
}

TFrmFacturaPartes::~TFrmFacturaPartes()
{
    // The grid reads the window's own list: it goes first.
    delete PartesaFacturarGrd;
    PartesaFacturarGrd = nullptr;
}

void TFrmFacturaPartes::construyeOrigen()
{
    QFrame *panel = m_doc->HeaderPanel();
    widgets::FormRows &origen = m_doc->Header();
    origen.Grid()->setContentsMargins(6, 2, 6, 2);
    BuscaObras = new QLineEdit(panel);
    BuscaObras->setObjectName(QStringLiteral("BuscaObras"));
    // With this mask an untouched box still returns its slash as text, which is why obra() and
    // MuestraFacturaPartes strip "/" before they test for empty.
    BuscaObras->setInputMask(QStringLiteral("###/####;_"));
    widgets::ClickGoesToFirstBlank(BuscaObras);
    BuscaObras->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 11);
    BuscaObras->setToolTip(QStringLiteral("F3: Búsqueda de Obras"));
    BuscaObras->installEventFilter(this);
    FichaObraBtn = sales::Boton(panel, QStringLiteral("folder-open"), QStyle::SP_DirOpenIcon,
                                QStringLiteral("Acceder a los datos de la ficha de la obra..."));
    FichaObraBtn->setEnabled(false);
    const widgets::CodeBox caja = origen.AddCode({QStringLiteral("&Obra : "), 8,
                                                  {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                                                   QStringLiteral("Búsqueda de Obras"), [this] { BuscaObrasCustomDlg(); }},
                                                  BuscaObras, {}, {}, 34, {}, true, {FichaObraBtn}});
    BuscaObrasBtn = caja.button;
    NombreObraLbl = caja.name;

    NumPresupCombo = new QComboBox(panel);
    NumPresupCombo->setObjectName(QStringLiteral("NumPresupCombo"));
    NumPresupCombo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 30);
    // Enabled only when there are budgets to choose. presupuesto() reads this state too: a
    // disabled box means no budget.
    NumPresupCombo->setEnabled(false);
    BuscaBtn = origen.BesideCode({QStringLiteral("&Prespuesto"), 0,
                                  {QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView,
                                   QStringLiteral("Selección del Presupuesto"), [this] { BuscaBtnClick(); }},
                                  NumPresupCombo})
                   .button;
    BuscaBtn->setEnabled(false);

    // The period of the reports, applied by "&Filtrar".
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas "), panel);
    widgets::FormRows periodo(nullptr, fechas, new QGridLayout(fechas));
    periodo.Grid()->setContentsMargins(4, 0, 4, 2);
    const widgets::DateInterval desdeHasta = periodo.AddDateInterval(QStringLiteral("Desde"), QStringLiteral("Hasta"));
    DesdeEdt = desdeHasta.from.edit;
    HastaEdt = desdeHasta.to.edit;
    FiltroFechaBtn = new QPushButton(sales::IconoTema(QStringLiteral("view-filter"), QStyle::SP_FileDialogContentsView),
                                     QStringLiteral("&Filtrar"), fechas);
    periodo.BesideWidget(QString(), FiltroFechaBtn);
    origen.BesideWidget(QString(), fechas);

    // A works typed is loaded when the code is left (towards "&Cerrar" the window just closes);
    // leaving it empty is seen by the event filter.
    connect(BuscaObras, &QLineEdit::editingFinished, this, [this] {
        // The signal comes both on Enter and on loss of focus. Comparing with m_obraCargada keeps
        // the same works from being loaded twice, which would also drop the ticks.
        if (!obra().isEmpty() && obra() != m_obraCargada && QApplication::focusWidget() != CerrarBtn)
            BuscaObrasExit();
    });
    connect(BuscaObras, &QLineEdit::textEdited, this, [this] {
        // Only the user's typing arrives here, not setText. The search button is enabled before
        // the works is loaded, so BuscaBtnClick loads it itself when it finds no budgets in the
        // box.
        const bool hay = !obra().isEmpty();
        BuscaBtn->setEnabled(hay);
        NumPresupCombo->setEnabled(hay && NumPresupCombo->count() > 0);
        FichaObraBtn->setEnabled(hay);
    });
    connect(NumPresupCombo, &QComboBox::activated, this, [this] { NumPresupComboChange(); });
    connect(FiltroFechaBtn, &QPushButton::clicked, this, [this] { FiltroFechaBtnClick(); });
    connect(FichaObraBtn, &QToolButton::clicked, this, [this] { FichaObraBtnClick(); });
}

QVBoxLayout *TFrmFacturaPartes::construyePartes()
{
    GridColumn sel(QStringLiteral("Selected"), 3);
    sel.checkBox = true;
    // Columns built with this cannot be edited, which leaves "Selected" as the only one that can
    // once SetReadOnly(false) opens the grid.
    auto soloLectura = [](const char *campo, int ancho) {
        GridColumn c(QLatin1String(campo), ancho);
        c.readOnly = true;
        return c;
    };
    PartesaFacturarGrd = m_doc->AddLinesGrid({sel, soloLectura("DATA", 12), soloLectura("TIPO", 2), soloLectura("NUMPART", 9),
                                              soloLectura("NUMPRE", 8), soloLectura("NOMPRESUP", 40)});
    PartesaFacturarGrd->setObjectName(QStringLiteral("PartesaFacturarGrd"));
    // The tick is the one thing typed in the list.
    PartesaFacturarGrd->SetReadOnly(false);
    PartesaFacturarGrd->SetDataSource(m_lista.get());
    // Reports of kinds 1, 2 and 3 stand out by their kind and number.
    PartesaFacturarGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &st) {
        // Called for each cell drawn; the other columns keep their normal look. The kind is read
        // from the same row as the cell.
        const QString &n = f.fieldName();
        if (n != QLatin1String("TIPO") && n != QLatin1String("NUMPART"))
            return;
        const QString tipo = f.dataSet().fieldByName(QStringLiteral("TIPO")).asString();
        if (tipo == QLatin1String("1")) {
            st.background = QColor(Qt::lightGray);
        } else if (tipo == QLatin1String("2")) {
            st.background = QColor(160, 160, 164);
        } else if (tipo == QLatin1String("3")) {
            st.background = QColor(Qt::gray);
            st.foreground = QColor(Qt::white);
        }
    };
    PartesaFacturarGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PartesaFacturarGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { menuPartes(p); });
    connect(PartesaFacturarGrd, &QAbstractItemView::doubleClicked, this, [this] { IrAlParte(); });
    // Each move in the list refreshes the notes, work and totals below it through filaCambiada.
    connect(PartesaFacturarGrd->Model(), &DatasetModel::currentRowChanged, this, [this] { filaCambiada(); });

    QVBoxLayout *derecha = m_doc->AddSideColumn(QStringLiteral(" Partes de Trabajo "));
    // Reports are ticked, not typed: no line panel; under the list, the current report's notes,
    // work and totals.
    m_doc->LinePanel()->hide();
    QVBoxLayout *v = m_doc->LinesColumn();
    QWidget *grp = PartesaFacturarGrd->parentWidget();
    SinParteLbl = new QLabel(QStringLiteral("(Ningún parte Seleccionado)"), grp);
    SinParteLbl->setAlignment(Qt::AlignCenter);
    SinParteLbl->setFrameShape(QFrame::StyledPanel);
    // The label takes the position of the grid in the column, and muestraPartes shows one or the
    // other. It has to exist before muestraPartes is called.
    v->insertWidget(v->indexOf(PartesaFacturarGrd), SinParteLbl, 1);
    muestraPartes(false);

    NotasParteEdt = new QLineEdit(grp);
    NotasParteEdt->setReadOnly(true);
    v->addWidget(NotasParteEdt);
    auto *trabajo = new QGroupBox(QStringLiteral(" Trabajo Realizado "), grp);
    auto *tv = new QVBoxLayout(trabajo);
    TrabajoRealizado = new QPlainTextEdit(trabajo);
    TrabajoRealizado->setReadOnly(true);
    TrabajoRealizado->setMaximumHeight(fontMetrics().lineSpacing() * 3 + 10);
    tv->addWidget(TrabajoRealizado);
    v->addWidget(trabajo);

    auto *totales = new QGroupBox(QStringLiteral(" Total Parte de Trabajo "), grp);
    auto *tg = new QGridLayout(totales);
    TotMObraLbl = sales::ImporteLbl(totales);
    TotMaterialLbl = sales::ImporteLbl(totales);
    TotIndustLbl = sales::ImporteLbl(totales);
    TotParteLbl = sales::ImporteLbl(totales, true);
    const std::pair<const char *, QLabel *> cajas[] = {
        {" M. Obra ", TotMObraLbl}, {" Materiales ", TotMaterialLbl}, {" Industriales ", TotIndustLbl}, {" TOTAL ", TotParteLbl}};
    int c = 0;
    for (const auto &[t, l] : cajas) {
        tg->addWidget(new QLabel(QString::fromUtf8(t), totales), 0, c);
        // The column advances only after both widgets are placed, so caption and amount share it:
        // " M. Obra " goes to row 0, column 0, its amount to row 1, column 0, and " Materiales "
        // starts at column 1.
        tg->addWidget(l, 1, c++);
    }
    v->addWidget(totales);

    auto *b = new QHBoxLayout;
    SelTotBtn = new QPushButton(sales::IconoTema(QStringLiteral("edit-select-all"), QStyle::SP_DialogApplyButton),
                                QStringLiteral("&Todos"), grp);
    SelTotBtn->setObjectName(QStringLiteral("SelTotBtn"));
    RecalculaBtn = new QPushButton(sales::IconoTema(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload),
                                   QStringLiteral("&Recálculo"), grp);
    RecalculaBtn->setObjectName(QStringLiteral("RecalculaBtn"));
    Progreso = new QProgressBar(grp);
    Progreso->setTextVisible(false);
    Progreso->setValue(0);
    b->addWidget(SelTotBtn);
    b->addWidget(RecalculaBtn);
    b->addWidget(Progreso, 1);
    v->addLayout(b);
    connect(SelTotBtn, &QPushButton::clicked, this, [this] { SelTotBtnClick(); });
    connect(RecalculaBtn, &QPushButton::clicked, this, [this] { RecalculaBtnClick(); });
    return derecha;
}

void TFrmFacturaPartes::muestraPartes(bool on)
{
    PartesaFacturarGrd->setVisible(on);
    SinParteLbl->setVisible(!on);
}

QWidget *TFrmFacturaPartes::construyeCalculos()
{
    CalculosGrp = new QGroupBox(QStringLiteral(" Cálculos de Factura "), this);
    auto *marco = new QVBoxLayout(CalculosGrp);
    marco->setContentsMargins(6, 4, 6, 4);
    // Folded, the group keeps only its caption and the small button that unfolds it.
    m_cuerpoCalculos = new QWidget(CalculosGrp);
    marco->addWidget(m_cuerpoCalculos);
    auto *g = new QGridLayout(m_cuerpoCalculos);
    g->setVerticalSpacing(2);
    g->setContentsMargins(0, 0, 0, 0);
    // The two fold buttons belong to the group and not to the folded body, or they would disappear
    // with it. They are in no layout: the event filter keeps them in the top right corner, both at
    // the same place.
    auto flecha = [this](Qt::ArrowType a, const QString &ayuda) {
        auto *b = new QToolButton(CalculosGrp);
        b->setArrowType(a);
        b->setAutoRaise(true);
        b->setFixedSize(18, 16);
        b->setToolTip(ayuda);
        return b;
    };
    PlegaBtn = flecha(Qt::UpArrow, QStringLiteral("Plegar los cálculos de la factura"));
    PlegaBtn->setObjectName(QStringLiteral("PlegaBtn"));
    DesplegaBtn = flecha(Qt::DownArrow, QStringLiteral("Desplegar los cálculos de la factura"));
    DesplegaBtn->setObjectName(QStringLiteral("DesplegaBtn"));
    DesplegaBtn->hide();
    connect(PlegaBtn, &QToolButton::clicked, this, [this] { PlegaBtnClick(); });
    connect(DesplegaBtn, &QToolButton::clicked, this, [this] { DesplegaBtnClick(); });
    CalculosGrp->installEventFilter(this);
    int r = 0;
    // Adds one row: caption, percentage box and amount. With no box the caption spans the first
    // two columns. `por` and `importe` are references, so the label created here lands in the
    // member passed, and each box is wired to recalculate the invoice on any change of its text.
    auto fila = [&](const QString &etiqueta, TEditorNum *&por, QLabel *&importe, bool destacado = false) {
        QLabel *et = nullptr;
        if (por) {
            et = sales::Etiqueta(etiqueta, por, CalculosGrp);
            por->setProperty("etiqueta", QVariant::fromValue<QWidget *>(et));
            g->addWidget(et, r, 0);
            g->addWidget(por, r, 1);
        } else {
            et = new QLabel(etiqueta, CalculosGrp);
            g->addWidget(et, r, 0, 1, 2);
        }
        importe = sales::ImporteLbl(CalculosGrp, destacado);
        g->addWidget(importe, r++, 2);
        if (por)
            connect(por, &QLineEdit::textChanged, this, [this] { PorIVAEdtChange(); });
    };
    TEditorNum *ninguno = nullptr;
    fila(QStringLiteral("Total Partes Seleccionados"), ninguno, TotalSelLbl, true);
    PorDtoEdt = sales::Porcentaje(CalculosGrp);
    fila(QStringLiteral("% DescuentoEspecial"), PorDtoEdt, TotDtoLbl);
    QLabel *suman = nullptr;
    ninguno = nullptr;
    fila(QStringLiteral("Suman....."), ninguno, suman);
    SumanLbl = suman;
    PorBenIndEdt = sales::Porcentaje(CalculosGrp);
    fila(QStringLiteral("% Beneficio Industrial"), PorBenIndEdt, TotBenIndLbl);
    PorRetEdt = sales::Porcentaje(CalculosGrp);
    fila(QStringLiteral("% Retención"), PorRetEdt, TotRetLbl);
    ninguno = nullptr;
    fila(QStringLiteral("Base Imponible"), ninguno, BaseLbl, true);
    PorIVAEdt = sales::Porcentaje(CalculosGrp);
    PorIVAEdt->setObjectName(QStringLiteral("PorIVAEdt"));
    fila(QStringLiteral("% I.V.A. "), PorIVAEdt, TotIvaLbl);
    PorIrpfEdt = sales::Porcentaje(CalculosGrp);
    PorIrpfEdt->setReadOnly(true);
    {
        QPalette p = PorIrpfEdt->palette();
        p.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
        PorIrpfEdt->setPalette(p);
    }
    fila(QStringLiteral("% Retención I.R.P.F."), PorIrpfEdt, TotIrpfLbl);
    ninguno = nullptr;
    fila(QStringLiteral("TOTAL FACTURA"), ninguno, TotalFacturaLbl, true);
    RefEdt = new QLineEdit(CalculosGrp);
    RefEdt->setMaxLength(80);
    g->addWidget(sales::Etiqueta(QStringLiteral("Referencia Factura"), RefEdt, CalculosGrp), r, 0);
    g->addWidget(RefEdt, r, 1, 1, 2);
    // The filter sees the focus leave the box, which is when the colour of the rate is brought up
    // to date.
    PorIVAEdt->installEventFilter(this);
    return CalculosGrp;
}

QWidget *TFrmFacturaPartes::construyeDatosFactura()
{
    DatFacturaGrp = new QGroupBox(QStringLiteral(" Datos de Factura "), this);
    auto *g = new QGridLayout(DatFacturaGrp);
    g->setVerticalSpacing(2);
    g->setContentsMargins(6, 4, 6, 4);
    auto *tipoGrp = new QGroupBox(QStringLiteral(" Tipo Factura "), DatFacturaGrp);
    auto *tl = new QHBoxLayout(tipoGrp);
    tl->setContentsMargins(4, 0, 4, 0);
    ProformaRb = new QRadioButton(QStringLiteral("Factura Proforma"), tipoGrp);
    FirmeRb = new QRadioButton(QStringLiteral("Factura en Firme"), tipoGrp);
    auto *tipo = new QButtonGroup(tipoGrp);
    // In this window only clicks matter to the group: idClicked is not emitted by setChecked, so
    // code that changes the kind calls TipoFactClick after it.
    tipo->addButton(ProformaRb, 0);
    tipo->addButton(FirmeRb, 1);
    ProformaRb->setChecked(true);
    tl->addWidget(ProformaRb);
    tl->addWidget(FirmeRb);
    int r = 0;
    g->addWidget(tipoGrp, r++, 0, 1, 3);
    EmpresaCombo = new QComboBox(DatFacturaGrp);
    g->addWidget(sales::Etiqueta(QStringLiteral("Empresa "), EmpresaCombo, DatFacturaGrp), r, 0);
    g->addWidget(EmpresaCombo, r++, 1, 1, 2);
    FormaPagoCombo = new QComboBox(DatFacturaGrp);
    g->addWidget(sales::Etiqueta(QStringLiteral(" Forma de Pago "), FormaPagoCombo, DatFacturaGrp), r, 0);
    g->addWidget(FormaPagoCombo, r++, 1, 1, 2);
    ImprimirDirectoChk = new QCheckBox(QStringLiteral("Imprimir Directo a Impresora"), DatFacturaGrp);
    g->addWidget(ImprimirDirectoChk, r++, 0, 1, 3);
    AgrupaGrp = new QCheckBox(QStringLiteral("Agrupar Mano de Obra por Grupos de Categoría"), DatFacturaGrp);
    AgrupaGrp->setObjectName(QStringLiteral("AgrupaGrp"));
    g->addWidget(AgrupaGrp, r++, 0, 1, 3);
    FechaFraEdt = new DateEdit(DatFacturaGrp);
    FechaFraEdt->setCalendarPopup(true);
    FechaFraEdt->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FechaFraEdt->setMinimumDate(kSinFecha);
    // The text shown when the box stands at its minimum, kSinFecha, so that the date looks blank.
    FechaFraEdt->setSpecialValueText(QStringLiteral(" "));
    g->addWidget(sales::Etiqueta(QStringLiteral("Fecha"), FechaFraEdt, DatFacturaGrp), r, 0);
    g->addWidget(FechaFraEdt, r++, 1, Qt::AlignLeft);
    NumFraEdt = sales::Edit(DatFacturaGrp, 6, 6);
    NumFraEdt->setObjectName(QStringLiteral("NumFraEdt"));
    SerieEdt = sales::Edit(DatFacturaGrp, 5, 4);
    auto *num = new QHBoxLayout;
    num->addWidget(NumFraEdt);
    num->addWidget(new QLabel(QStringLiteral("/"), DatFacturaGrp));
    num->addWidget(SerieEdt);
    num->addStretch();
    g->addWidget(sales::Etiqueta(QStringLiteral("Numero "), NumFraEdt, DatFacturaGrp), r, 0);
    g->addLayout(num, r++, 1, 1, 2);
    // The client with its name; F3 in the box looks for one (the box has no button of its own).
    widgets::FormRows cliente(nullptr, DatFacturaGrp, g, 0, r);
    cliente.SetSpan(2);
    const widgets::CodeBox cli = cliente.AddCode({QStringLiteral("Cliente"), 5,
                                                  {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Clientes"),
                                                   [this] { buscaCliente(); }},
                                                  nullptr, {}, widgets::NameIn(m_dm.ClientesAux, QStringLiteral("CODI"), QStringLiteral("NOM")), 24});
    r = cliente.NextRow();
    cli.button->hide();
    CodClienteEdt = cli.edit;
    CodClienteEdt->setObjectName(QStringLiteral("CodClienteEdt"));
    CodClienteEdt->setToolTip(QStringLiteral("F3: Búsqueda de Clientes"));
    NomClienteLbl = cli.name;
    auto *notas = new QGroupBox(QStringLiteral(" Notas de la Factura "), DatFacturaGrp);
    auto *nl = new QVBoxLayout(notas);
    NotasFacturaEdt = new QPlainTextEdit(notas);
    NotasFacturaEdt->setMaximumHeight(fontMetrics().lineSpacing() * 2 + 10);
    nl->setContentsMargins(4, 0, 4, 2);
    nl->addWidget(NotasFacturaEdt);
    g->addWidget(notas, r++, 0, 1, 3);
    g->setRowStretch(r, 1);
    // Every box of the invoice's data stays readable: the list gives way first.
    DatFacturaGrp->setMinimumHeight(DatFacturaGrp->sizeHint().height());

    connect(tipo, &QButtonGroup::idClicked, this, [this] { TipoFactClick(); });
    connect(EmpresaCombo, &QComboBox::activated, this, [this] {
        // The company decides whether labour is grouped, and it has its own numbering, so both are
        // renewed when the user chooses another one.
        EmpresaComboChange();
        TipoFactClick();
    });
    connect(NumFraEdt, &QLineEdit::editingFinished, this, [this] {
        // A number typed is filled with zeros to six digits when the box is left, for example
        // "123" to "000123". An empty box stays empty.
        const QString n = NumFraEdt->text().trimmed();
        if (!n.isEmpty())
            NumFraEdt->setText(core::PadZeros(n, 6));
    });
    connect(CodClienteEdt, &QLineEdit::textChanged, this, [this] { CodClienteEdtChange(); });
    connect(AgrupaGrp, &QCheckBox::clicked, this, [this] {
        // The amounts of ticked reports follow the grouping now chosen.
        resumaSeleccion();
        filaCambiada();
    });
    return DatFacturaGrp;
}

void TFrmFacturaPartes::cargaListas()
{
    RunDataAction([&] {
        EmpresaCombo->clear();
        {
            // Opens its own handle on the company table under another name, so that walking
            // through it does not move the configuration record that m_dm.Configuracion stands on.
            data::Table emp(*m_dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasFacturaPartes"));
            emp.open();
            emp.setIndexFieldNames(QStringLiteral("NUMERO"));
            for (emp.first(); !emp.eof(); emp.next()) {
                const QString nombre = emp["NOMBRE"].asString().trimmed();
                // The entry shows the name, or the number for a company without a name. Its data
                // is always the trimmed number, which is what the rest of the window reads with
                // currentData().
                EmpresaCombo->addItem(nombre.isEmpty() ? emp["NUMERO"].asString().trimmed() : nombre, emp["NUMERO"].asString().trimmed());
            }
        }
        // Starts on the company in use. findData gives -1 when it is not in the list, and then the
        // first one is taken.
        const int actual = EmpresaCombo->findData(sales::ConfigTexto(m_dm, QStringLiteral("NUMERO")).trimmed());
        EmpresaCombo->setCurrentIndex(actual >= 0 ? actual : 0);
        sales::LlenaFormasPago(*FormaPagoCombo, m_dm);
    });
}

// --- Folding the calculations ---------------------------------------------------------------------

bool TFrmFacturaPartes::PliegaAlAbrir(int alto)
{
    // The limit is included: a screen 600 points high opens folded, one of 768 does not. The
    // constructor assumes 768 when it has no screen to ask.
    return alto <= 600;
}

bool TFrmFacturaPartes::CalculosPlegados() const
{
    // isHidden tells whether the body was folded explicitly. isVisible would also be false before
    // the window is shown, or in blocking mode, when the whole group is hidden.
    return m_cuerpoCalculos->isHidden();
}

void TFrmFacturaPartes::PlegaBtnClick()
{
    // Only the body is hidden; the boxes keep their text. The button that takes over is raised,
    // since both occupy the same corner.
    m_cuerpoCalculos->hide();
    PlegaBtn->hide();
    DesplegaBtn->show();
    DesplegaBtn->raise();
}

void TFrmFacturaPartes::DesplegaBtnClick()
{
    m_cuerpoCalculos->show();
    DesplegaBtn->hide();
    PlegaBtn->show();
    PlegaBtn->raise();
}

// --- Mode --------------------------------------------------------------------------------------

void TFrmFacturaPartes::PonModo(int modo)
{
    m_modo = modo;
    const bool cierre = Cierre();
    // Blocking reports needs neither amounts nor invoice data, so both groups are hidden.
    // FacturarBtnClick follows the same mode, in step with the button's text.
    CalculosGrp->setVisible(!cierre);
    DatFacturaGrp->setVisible(!cierre);
    setWindowTitle(cierre ? QStringLiteral("Bloquear Partes de Trabajo") : QStringLiteral("Facturación de Partes de Trabajo"));
    FacturarBtn->setText(cierre ? QStringLiteral("Bloquear") : QStringLiteral("Facturar"));
    // The reports offered differ between the two modes.
    if (!obra().isEmpty())
        cargaPartes();
}

// --- Works and budget -----------------------------------------------------------------------------

QString TFrmFacturaPartes::obra() const
{
    // The slash is removed from a copy only to see whether something was typed. "/" gives an empty
    // code, while "012/0034" is returned with its slash.
    QString digitos = BuscaObras->text();
    return digitos.remove(QLatin1Char('/')).trimmed().isEmpty() ? QString() : BuscaObras->text().trimmed();
}

QString TFrmFacturaPartes::presupuesto() const
{
    // Empty when the box is disabled or has no choice. Callers must therefore enable it before
    // they rely on this, as BuscaObrasExit does.
    return NumPresupCombo->isEnabled() && NumPresupCombo->currentIndex() >= 0 ? NumPresupCombo->currentData().toString()
                                                                               : QString();
}

void TFrmFacturaPartes::BuscaObrasCustomDlg()
{
    // Starts as true, so a failed read of the works table ends in the message and not in a search.
    bool vacio = true;
    RunDataAction([&] { vacio = m_dm.Obras->isEmpty(); });
    if (vacio) {
        data::prompt().error(QStringLiteral("El Fichero de Obras está Vacio"), data::caption::Error);
        return;
    }
    // The chosen code is read back from the box. Setting its text by code does not make the box
    // announce an edit, so the works is loaded explicitly.
    if (sales::EligeObra(m_dm, *BuscaObras, this))
        BuscaObrasExit();
}

void TFrmFacturaPartes::dejaCodigoObra()
{
    // Towards "&Cerrar" the window just closes.
    QWidget *destino = QApplication::focusWidget();
    // Reached from the event filter while the box loses the focus, when focusWidget() already
    // names the control that receives it. m_buscandoObra keeps the focus changes caused by the
    // search dialog itself from opening a second one.
    if (destino == CerrarBtn || m_buscandoObra || !obra().isEmpty())
        return;
    // The window itself taking the focus (as it is opened or brought forward) is no control
    // the user went to.
    if (destino == this)
        return;
    // Towards another window nothing is asked; a works shown before is let go.
    if (!destino || !isAncestorOf(destino)) {
        if (!m_obraCargada.isEmpty())
            BuscaObrasExit();
        return;
    }
    // Within the window: the search chooses a works, once the focus has settled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because this runs later: by now a code may have been set, another
            // search begun or the window closed.
            if (!obra().isEmpty() || m_buscandoObra || !isVisible())
                return;
            m_buscandoObra = true;
            BuscaObrasCustomDlg();
            m_buscandoObra = false;
            // A cancelled search leaves the code empty: a works shown before is let go.
            if (obra().isEmpty() && !m_obraCargada.isEmpty())
                BuscaObrasExit();
        },
        Qt::QueuedConnection);
}

void TFrmFacturaPartes::BuscaObrasExit()
{
    // Loads whatever the box holds; an empty or unknown code clears the window. The code is noted
    // as loaded even when it does not exist, so leaving the box again does not repeat the read.
    const QString codigo = obra();
    m_obraCargada = codigo;
    NumPresupCombo->clear();
    NombreObraLbl->clear();
    // Emptied first, so that an empty code or a failed read goes through the "does not exist"
    // branch below and leaves nothing of the works shown before.
    m_datosObra = {};
    if (!codigo.isEmpty())
        RunDataAction([&] { m_datosObra = sales::LeeDatosObraFactura(m_dm, codigo); });
    FichaObraBtn->setEnabled(m_datosObra.existe);
    if (!m_datosObra.existe) {
        // The report data, the rows and, through limpiaSeleccion, the ticks and the total are
        // dropped together. Any of them left behind would refer to reports of the former works.
        m_partes.clear();
        RunDataAction([&] { m_lista->emptyTable(); });
        muestraPartes(false);
        NumPresupCombo->setEnabled(false);
        BuscaBtn->setEnabled(false);
        FacturarBtn->setEnabled(false);
        limpiaSeleccion();
        return;
    }
    NombreObraLbl->setText(m_datosObra.denom);
    CodClienteEdt->setText(m_datosObra.cliente);
    // The works' own setting serves until a budget is chosen; NumPresupComboChange replaces it
    // with the budget's.
    m_retIva = m_datosObra.retIva;
    for (const auto &p : m_datosObra.presupuestos)
        NumPresupCombo->addItem(p.denomPre.trimmed(), p.numPre);
    const bool hay = NumPresupCombo->count() > 0;
    // Must come before NumPresupComboChange is called below: presupuesto() returns nothing while
    // the box is disabled, and the reports would not be loaded.
    NumPresupCombo->setEnabled(hay);
    BuscaBtn->setEnabled(hay);
    // The works card's percentages.
    m_cargando = true;
    // Each SetValue would start a calculation through textChanged, with some percentages still
    // those of the former works. With m_cargando on they are ignored, and the one calculation at
    // the end of cargaPartes uses the complete set.
    PorIVAEdt->SetValue(m_datosObra.iva);
    if (PorBenIndEdt->isVisible() || PorBenIndEdt->isVisibleTo(this))
        PorBenIndEdt->SetValue(m_datosObra.benInd);
    PorRetEdt->SetValue(m_datosObra.garantia);
    m_cargando = false;
    if (hay) {
        NumPresupCombo->setCurrentIndex(0);
        // setCurrentIndex does not emit `activated`, which comes only from the user's choice, so
        // the budget is loaded by hand.
        NumPresupComboChange();
        NumPresupCombo->setFocus();
    } else {
        // A works without budgets lists its reports by the works code alone. Ticking nothing is
        // dealt with later: marcadosAFacturar tells it before anything is issued or blocked.
        cargaPartes();
        if (m_partes.isEmpty()) {
            data::prompt().error(QStringLiteral("No hay ningún parte Pendiente de Facturación"), data::caption::Informacion);
            muestraPartes(false);
        }
        FacturarBtn->setEnabled(true);
    }
}

void TFrmFacturaPartes::NumPresupComboChange()
{
    const QString numPre = presupuesto();
    if (numPre.isEmpty())
        return;
    sales::FichaPresupuesto f;
    RunDataAction([&] { f = sales::LeeFichaPresupuesto(m_dm, obra(), numPre); });
    // A budget without a client of its own on the works card (every budget a FIEBDC-3 import
    // adds has no card row) is billed to the works' client.
    CodClienteEdt->setText(!f.cliente.isEmpty() ? f.cliente : m_datosObra.cliente);
    // Has to be set before cargaPartes, which ends by calculating the invoice with it.
    m_retIva = f.retIva;
    cargaPartes();
    FacturarBtn->setEnabled(!NumPresupCombo->currentText().isEmpty());
}

void TFrmFacturaPartes::BuscaBtnClick()
{
    // A code just typed enables the button before its works is loaded. The budgets are loaded here
    // then, and the dialog is skipped if there are still none.
    if (NumPresupCombo->count() == 0) {
        BuscaObrasExit();
        if (NumPresupCombo->count() == 0)
            return;
    }
    // The budgets by name while the dialog is open.
    QList<QStringList> presupuestos;
    // The number is trimmed here and again in the comparison below, so that blanks padded to the
    // field's width do not prevent the match.
    for (int i = 0; i < NumPresupCombo->count(); ++i)
        presupuestos << QStringList{NumPresupCombo->itemText(i), NumPresupCombo->itemData(i).toString().trimmed()};
    const QVariant elegido = widgets::ChooseFromRows(this, QStringLiteral("Selección del Presupuesto"),
                                                     {{QStringLiteral("DENOMPRE"), 50, QStringLiteral("DENOMINACION"), 120},
                                                      {QStringLiteral("NUMPRE"), 6, QStringLiteral("NUM."), 4}},
                                                     presupuestos, QStringLiteral("NUMPRE"), QStringLiteral("DENOMPRE"));
    // A cancelled dialog returns an invalid value, the loop does not run and the present budget
    // and its ticks remain.
    for (int i = 0; elegido.isValid() && i < NumPresupCombo->count(); ++i)
        if (NumPresupCombo->itemData(i).toString().trimmed() == elegido.toString().trimmed()) {
            NumPresupCombo->setCurrentIndex(i);
            NumPresupComboChange();
            return;
        }
}

void TFrmFacturaPartes::FiltroFechaBtnClick()
{
    cargaPartes();
}

void TFrmFacturaPartes::FichaObraBtnClick()
{
    const QString codigo = obra();
    if (codigo.isEmpty())
        return;
    if (!AbrirObraPorCodigo(m_dm, codigo))
        return;
    AcCreaPantalla(0);
}

// --- The reports offered -----------------------------------------------------------------------

void TFrmFacturaPartes::cargaPartes()
{
    HourglassGuard wait;
    // Reads the offered reports again for the works, budget, mode and dates on screen, and
    // rebuilds the list from them. All ticks are lost, so a caller that wants to keep them must
    // save them first, as RecalculaBtnClick does.
    sales::SeleccionPartes s;
    s.obra = obra();
    s.numPre = presupuesto();
    s.cierre = Cierre();
    s.desde = DesdeEdt->DateOrNull();
    s.hasta = HastaEdt->DateOrNull();
    // A period from a date runs to today.
    if (s.desde.isValid() && !s.hasta.isValid())
        s.hasta = QDate::currentDate();
    m_partes.clear();
    // Names of the budgets by their number, for the PRESUPUESTO column. A report whose number is
    // not among them gets an empty name.
    QHash<QString, QString> nombres;
    for (const auto &p : m_datosObra.presupuestos)
        nombres.insert(p.numPre.trimmed(), p.denomPre.trimmed());
    RunDataAction([&] {
        m_partes = sales::PartesOfrecidos(*m_dm.BravonettaGeneral, s);
        // The rows are written with Selected false, which would otherwise count as the user's
        // unticking.
        m_cargando = true;
        // The grid stays still while the rows are replaced; it would otherwise follow each append
        // and show the reports running past.
        data::ControlsGuard quietos(*m_lista);
        m_lista->emptyTable();
        for (const sales::ParteOfrecido &p : m_partes) {
            m_lista->append();
            (*m_lista)["Selected"].setAsBoolean(false);
            m_lista->fieldByName(QStringLiteral("DATA")).setAsDateTime(p.fecha);
            (*m_lista)["TIPO"].setValue(p.tipo);
            (*m_lista)["NUMPART"].setAsInteger(p.numPart);
            (*m_lista)["NUMPRE"].setValue(p.numPre);
            (*m_lista)["NOMPRESUP"].setValue(nombres.value(p.numPre));
            m_lista->post();
        }
        m_lista->first();
    });
    // Reset outside the action, so that a read that fails half way does not leave the window
    // ignoring ticks and percentages.
    m_cargando = false;
    m_marcados.clear();
    m_totalSel = {};
    // The list is shown for any works code, even without reports in it. BuscaObrasExit hides it
    // again when a works without budgets has none.
    muestraPartes(!s.obra.isEmpty());
    Progreso->setValue(0);
    filaCambiada();
    PorIVAEdtChange();
}

const sales::ParteOfrecido *TFrmFacturaPartes::parte(int numPart) const
{
    // The pointer returned leads into m_partes and is good only until the list is loaded again.
    // Keep the report number, not the pointer, across a dialog or a call to cargaPartes.
    for (const sales::ParteOfrecido &p : m_partes)
        if (p.numPart == numPart)
            return &p;
    return nullptr;
}

const sales::ParteOfrecido *TFrmFacturaPartes::parteActual() const
{
    // Goes from the grid's row to the full data by report number, not by position. Null when the
    // list is empty or closed, which each caller has to expect.
    if (!m_lista->active() || m_lista->isEmpty())
        return nullptr;
    return parte(m_lista->fieldByName(QStringLiteral("NUMPART")).asInteger());
}

bool TFrmFacturaPartes::agrupa() const
{
    return AgrupaGrp->isChecked();
}

void TFrmFacturaPartes::filaCambiada()
{
    // With no current report the amounts show zero and the texts are emptied, so nothing of the
    // last report stays on screen.
    const sales::ParteOfrecido *p = parteActual();
    TotMObraLbl->setText(texto(p ? p->manoObra : data::Currency()));
    // Materials and auxiliaries share one box: 120.00 and 30.00 show as 150.00.
    TotMaterialLbl->setText(texto(p ? p->materiales + p->auxiliares : data::Currency()));
    TotIndustLbl->setText(texto(p ? p->industriales : data::Currency()));
    TotParteLbl->setText(texto(p ? p->total() : data::Currency()));
    NotasParteEdt->setText(p ? p->notas : QString());
    QString trabajo;
    if (p)
        RunDataAction([&] {
            // The description of the work is not in the list's data, so it is looked up by report
            // number each time the row changes. If the report is not found the box is left blank.
            data::Table t(*m_dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("TrabajoParte"));
            t.open();
            t.setIndexFieldNames(QStringLiteral("NUMPART"));
            if (t.findKey({p->numPart}))
                trabajo = t[QStringLiteral("DESCTREB")].asString();
        });
    TrabajoRealizado->setPlainText(trabajo);
}

// --- Selection -----------------------------------------------------------------------------------

QList<int> TFrmFacturaPartes::Marcados() const
{
    // Walks the list and not the set, because a hash set has no fixed order. The numbers come out
    // in the order in which the reports were offered, and only those still in m_partes.
    QList<int> out;
    for (const sales::ParteOfrecido &p : m_partes)
        if (m_marcados.contains(p.numPart))
            out << p.numPart;
    return out;
}

void TFrmFacturaPartes::Marca(int numPart, bool on)
{
    const sales::ParteOfrecido *p = parte(numPart);
    // Makes the call harmless when repeated: a report already in the wanted state is not added or
    // subtracted twice. A queued tick for a report that a reload has since removed also ends here.
    if (!p || m_marcados.contains(numPart) == on)
        return;
    data::Currency importe;
    // The amount is read before anything changes, so a failed read leaves the set and the total
    // agreeing with each other. It depends on whether labour is grouped at this moment.
    const bool ok = RunDataAction([&] {
        sales::ImportesPartes importes(*m_dm.BravonettaGeneral);
        importe = importes.Importe(*p, agrupa());
    });
    if (!ok)
        return;
    if (on) {
        m_marcados.insert(numPart);
        m_totalSel += importe;
    } else {
        m_marcados.remove(numPart);
        m_totalSel -= importe;
    }
    // The box shows what counts, whoever ticked it.
    RunDataAction([&] {
        // The row ticked in the grid may still be in edit, and it is posted before the search
        // moves the cursor. The guard then brings the cursor back to where the user was.
        data::Dataset &l = *m_lista;
        if (l.editing())
            l.post();
        data::CursorGuard keep(l);
        // Writes only when the box disagrees, as when RecalculaBtnClick restores the ticks. After
        // a click in the grid the row already shows the right state.
        if (l.locate(QStringLiteral("NUMPART"), {numPart}) && l["Selected"].asBoolean() != on) {
            m_cargando = true;
            l.edit();
            l["Selected"].setAsBoolean(on);
            l.post();
            m_cargando = false;
        }
    });
    // Repeated here because an error between the edit and the post would skip the reset inside the
    // action.
    m_cargando = false;
    PartesaFacturarGrd->viewport()->update();
    filaCambiada();
    PorIVAEdtChange();
}

void TFrmFacturaPartes::resumaSeleccion()
{
    // Starts again from zero and reads the amount of each ticked report, where Marca only adds or
    // subtracts one. Needed when the grouping changes, since the amounts already added were made
    // with the other rule.
    m_totalSel = {};
    if (m_marcados.isEmpty()) {
        PorIVAEdtChange();
        return;
    }
    HourglassGuard wait;
    Progreso->setMaximum(int(m_marcados.size()));
    Progreso->setValue(0);
    RunDataAction([&] {
        sales::ImportesPartes importes(*m_dm.BravonettaGeneral);
        // Read once, so the whole sum uses the same rule.
        const bool g = agrupa();
        int hechos = 0;
        for (const sales::ParteOfrecido &p : m_partes)
            if (m_marcados.contains(p.numPart)) {
                m_totalSel += importes.Importe(p, g);
                Progreso->setValue(++hechos);
            }
    });
    PorIVAEdtChange();
}

void TFrmFacturaPartes::SelTotBtnClick()
{
    // The list is hidden while no works is loaded, and there is nothing to tick then.
    if (PartesaFacturarGrd->isHidden())
        return;
    HourglassGuard wait;
    RunDataAction([&] {
        data::Dataset &l = *m_lista;
        if (l.editing())
            l.post();
        data::ControlsGuard quietos(l);
        data::CursorGuard keep(l);
        // The rows are ticked without going through Marca, which would recalculate the invoice and
        // redraw the list for each report. The set is filled below and the total made in one pass
        // by resumaSeleccion.
        m_cargando = true;
        for (l.first(); !l.eof(); l.next())
            if (!l["Selected"].asBoolean()) {
                l.edit();
                l["Selected"].setAsBoolean(true);
                l.post();
            }
    });
    m_cargando = false;
    m_marcados.clear();
    for (const sales::ParteOfrecido &p : m_partes)
        m_marcados.insert(p.numPart);
    FacturarBtn->setEnabled(!m_marcados.isEmpty());
    resumaSeleccion();
    PartesaFacturarGrd->viewport()->update();
}

void TFrmFacturaPartes::limpiaSeleccion()
{
    RunDataAction([&] {
        data::Dataset &l = *m_lista;
        // Inside the action the return leaves only the lambda: the marks and the total below are
        // cleared even if the list is not open.
        if (!l.active())
            return;
        if (l.editing())
            l.post();
        data::ControlsGuard quietos(l);
        data::CursorGuard keep(l);
        m_cargando = true;
        for (l.first(); !l.eof(); l.next())
            if (l["Selected"].asBoolean()) {
                l.edit();
                l["Selected"].setAsBoolean(false);
                l.post();
            }
    });
    m_cargando = false;
    // Cleared together with the rows. The set and the total are what is billed, while the boxes in
    // the grid only show them.
    m_marcados.clear();
    m_totalSel = {};
    // After a selection is dropped the window goes back to proforma, so a firm invoice has to be
    // chosen each time. setChecked does not announce itself, hence the call that proposes the
    // proforma number.
    if (FirmeRb->isChecked()) {
        ProformaRb->setChecked(true);
        TipoFactClick();
    }
    PorIVAEdtChange();
    if (PartesaFacturarGrd)
        PartesaFacturarGrd->viewport()->update();
}

// --- Invoice totals and data ----------------------------------------------------------------------

void TFrmFacturaPartes::colorIva()
{
    // No colour while the rate is being typed: "2" on the way to "21" would already look unusual.
    // The event filter calls again once the focus has left.
    if (PorIVAEdt->hasFocus())
        return;
    const double iva = PorIVAEdt->Value();
    double general = 0, reducido = 0;
    RunDataAction([&] {
        general = sales::ConfigNumero(m_dm, QStringLiteral("IVAGENERAL"));
        reducido = sales::ConfigNumero(m_dm, QStringLiteral("IVAREDUCID"));
    });
    // The rate typed is kept; only its look warns of an unusual one.
    QPalette p = PorIVAEdt->palette();
    // With 21 and 10 as the configured rates, 18 turns the box reddish, and 21 or 10 give it back
    // the application's normal colour.
    p.setColor(QPalette::Base, iva != general && iva != reducido ? QColor(255, 128, 128) : QApplication::palette().color(QPalette::Base));
    PorIVAEdt->setPalette(p);
}

void TFrmFacturaPartes::PorIVAEdtChange()
{
    // Signals from the boxes can arrive while the group is still being built; TotalFacturaLbl is
    // the last label made there, so once it is set all the others exist.
    if (m_cargando || !TotalFacturaLbl)
        return;
    colorIva();
    // The rounding is kept in the member and not only in the label: 1234.5678 becomes 1234.57, and
    // that same figure is shown, goes into the calculation and is sent as `bruto` by facturar.
    m_totalSel = data::Currency::fromDouble(data::RoundDec(m_totalSel.toDouble(), 2));
    sales::Porcentajes p;
    p.dto = PorDtoEdt->Value();
    p.benInd = PorBenIndEdt->isVisibleTo(this) ? PorBenIndEdt->Value() : 0;
    p.iva = PorIVAEdt->Value();
    p.ret = PorRetEdt->Value();
    p.irpf = PorIrpfEdt->isVisibleTo(this) ? PorIrpfEdt->Value() : 0;
    m_totales = sales::CalculaTotalesFactura(m_totalSel, {}, p, m_retIva);
    if (m_retIva)
        m_totales.iva = data::Currency::fromDouble(data::RoundDec(m_totales.iva.toDouble(), 2));
    TotalSelLbl->setText(texto(m_totalSel));
    TotDtoLbl->setText(texto(m_totales.descuento));
    TotBenIndLbl->setText(texto(m_totales.benInd));
    // The selection less the special discount, before the other percentages: 1000.00 with a
    // discount of 50.00 shows 950.00.
    SumanLbl->setText(texto(m_totalSel - m_totales.descuento));
    TotRetLbl->setText(texto(m_totales.retencion));
    BaseLbl->setText(texto(m_totales.base));
    TotIvaLbl->setText(texto(m_totales.iva));
    TotIrpfLbl->setText(texto(m_totales.irpf));
    TotalFacturaLbl->setText(texto(m_totales.total));
}

void TFrmFacturaPartes::TipoFactClick()
{
    // Proposes number and series for the company and kind on screen: "P" for a proforma, "A" for a
    // firm invoice. This only fills the two boxes; the user may change them, and facturar sends
    // what they hold.
    const QString tipo = ProformaRb->isChecked() ? QStringLiteral("P") : QStringLiteral("A");
    RunDataAction([&] {
        const sales::ClaveFactura c =
            sales::NumeroPropuesto(m_dm, EmpresaCombo->currentData().toString(), tipo, QDate::currentDate());
        NumFraEdt->setText(c.numero);
        SerieEdt->setText(c.serie);
    });
}

void TFrmFacturaPartes::EmpresaComboChange()
{
    // A company that is not found counts as not grouping, which leaves the box unticked and free
    // to use.
    bool factag = false;
    RunDataAction([&] {
        data::Table emp(*m_dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresaFacturaPartes"));
        emp.open();
        if (emp.locate(QStringLiteral("NUMERO"), {EmpresaCombo->currentData().toString()}))
            factag = emp["FACTAG"].asBoolean();
    });
    // A company that bills labour by groups always does.
    AgrupaGrp->setChecked(factag);
    // More than looks: facturar reads a ticked and disabled box as the company's own rule and sets
    // lineasAgrupadas from it. Disabling the box for another reason would change the invoice.
    AgrupaGrp->setEnabled(!factag);
}

void TFrmFacturaPartes::buscaCliente()
{
    const QVariant v = sales::BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux,
                                          {GridColumn(QStringLiteral("CODI"), 6), GridColumn(QStringLiteral("NOM"), 50)},
                                          QStringLiteral("CODI"), QStringLiteral("NOM"));
    // Setting the text emits textChanged, so CodClienteEdtChange brings the client's payment
    // method without a further call. A cancelled search changes nothing.
    if (v.isValid())
        CodClienteEdt->setText(v.toString().trimmed());
}

void TFrmFacturaPartes::CodClienteEdtChange()
{
    // The name beside the code is the row's own look-up; a known client brings its payment method.
    const QString codigo = CodClienteEdt->text().trimmed();
    NomClienteLbl->setVisible(!codigo.isEmpty());
    const QString pago = codigo.isEmpty() ? QString() : widgets::NameIn(m_dm.ClientesAux, QStringLiteral("CODI"), QStringLiteral("FPAGO"))(codigo);
    // A client that is unknown, has no payment method, or has one missing from the list leaves the
    // present choice as it is.
    const int i = pago.isEmpty() ? -1 : FormaPagoCombo->findData(pago);
    if (i >= 0)
        FormaPagoCombo->setCurrentIndex(i);
}

// --- Issue and closing ----------------------------------------------------------------------------

// The ticked reports, the tick being typed taken first; none is told.
QList<int> TFrmFacturaPartes::marcadosAFacturar()
{
    if (m_lista->editing())
        RunDataAction([&] { m_lista->post(); });
    const QList<int> marcados = Marcados();
    if (marcados.isEmpty())
        data::prompt().error(QStringLiteral("No se ha seleccionado ningún parte de Trabajo"), data::caption::Error);
    return marcados;
}

void TFrmFacturaPartes::FacturarBtnClick()
{
    if (Cierre())
        bloquear();
    else
        facturar();
}

void TFrmFacturaPartes::facturar()
{
    // Checks in order: permission, ticked reports, date, and then the user's confirmation. Up to
    // there a return leaves the ticks in place; once the question has been asked, limpiaSeleccion
    // clears them whatever the answer.
    if (!widgets::Require(this, data::Operacion::Emitir))
        return;
    const QList<int> marcados = marcadosAFacturar();
    if (marcados.isEmpty())
        return;
    const QDate fecha = FechaFraEdt->date();
    if (!fecha.isValid() || fecha == kSinFecha) {
        data::prompt().error(QStringLiteral("La fecha de la factura NO puede estar en blanco"), data::caption::Error);
        FechaFraEdt->setFocus();
        return;
    }
    const bool proforma = ProformaRb->isChecked();
    const bool si = data::prompt().confirm(proforma ? QStringLiteral(" ¿ Desea Facturar los partes seleccionados en PROFORMA ?")
                                                     : QStringLiteral("¿ Desea facturar los partes seleccionados ?"),
                                           data::caption::Confirmacion);
    if (si) {
        // Brings m_totalSel up to date and rounds it before it is copied into the invoice below.
        PorIVAEdtChange();
        sales::FacturaDePartes f;
        f.proforma = proforma;
        f.numEmp = EmpresaCombo->currentData().toString();
        f.serie = SerieEdt->text().trimmed();
        f.numero = NumFraEdt->text().trimmed();
        f.fecha = fecha;
        f.obra = obra();
        f.numPre = presupuesto();
        const QString ref = RefEdt->text().trimmed();
        // The invoice's description is the first of these that applies: the reference typed, the
        // name of the chosen budget, or the name of the works. With "Reforma" typed as reference,
        // the budget's name is not used.
        f.denomPre = !ref.isEmpty() ? ref : !f.numPre.isEmpty() ? NumPresupCombo->currentText().trimmed() : m_datosObra.denom;
        f.cliente = CodClienteEdt->text().trimmed();
        f.formaPago = FormaPagoCombo->currentData().toString();
        // The box shows some text even when its entry has no code, so the description is sent only
        // along with a code.
        f.descFormaPago = f.formaPago.isEmpty() ? QString() : FormaPagoCombo->currentText();
        f.notas = NotasFacturaEdt->toPlainText();
        f.bruto = m_totalSel;
        f.p.dto = PorDtoEdt->Value();
        f.p.benInd = PorBenIndEdt->isVisibleTo(this) ? PorBenIndEdt->Value() : 0;
        f.p.iva = PorIVAEdt->Value();
        f.p.ret = PorRetEdt->Value();
        f.p.irpf = PorIrpfEdt->isVisibleTo(this) ? PorIrpfEdt->Value() : 0;
        f.retIva = m_retIva;
        f.agrupa = agrupa();
        f.lineasAgrupadas = !AgrupaGrp->isEnabled() && AgrupaGrp->isChecked();
        sales::PartesFacturados hecho;
        bool ok = false;
        {
            // The inner block ends the hourglass before the question about printing, or the user
            // would answer it under a wait cursor.
            HourglassGuard wait;
            ok = RunDataAction([&] { hecho = sales::FacturaPartes(m_dm, f, marcados); });
        }
        if (ok) {
            // The key comes back from the issue, and it is this one, not the boxes' former
            // contents, that is shown and printed.
            NumFraEdt->setText(hecho.clave.numero);
            SerieEdt->setText(hecho.clave.serie);
            // The reference belongs to the invoice just issued; left in place it would become the
            // description of the next one.
            RefEdt->clear();
            // Only a firm invoice is offered for printing; for a proforma the condition stops
            // before the question.
            if (!proforma && data::prompt().confirm(QStringLiteral("¿ Desea imprimir la factura ?"), data::caption::Confirmacion))
                sales::ImprimeFacturaDirecto(hecho.clave.numEmp, hecho.clave.serie, hecho.clave.numero, QStringLiteral("A"), f.obra,
                                             f.numPre, this, ImprimirDirectoChk->isChecked());
            cargaPartes();
        } else {
            // A refusal may come from reports changed or billed on another workstation: the
            // list shows them as they are now.
            cargaPartes();
        }
    }
    limpiaSeleccion();
}

void TFrmFacturaPartes::bloquear()
{
    if (!widgets::Require(this, data::Operacion::Bloquear))
        return;
    const QList<int> marcados = marcadosAFacturar();
    if (marcados.isEmpty())
        return;
    QDate fecha = QDate::currentDate();
    // The date is asked for only after a yes, starting from today. Refusing either question blocks
    // nothing, but the ticks are cleared all the same by the last line.
    if (data::prompt().confirm(QStringLiteral("¿ Desea marcar como Bloqueados los partes de trabajo \nseleccionados ?"),
                               data::caption::Confirmacion) &&
        InputDate(QStringLiteral("Fecha de Cierre"), QStringLiteral("Fecha : "), fecha)) {
        bool ok = false;
        {
            HourglassGuard wait;
            ok = RunDataAction([&] { sales::BloqueaPartes(m_dm, marcados, fecha); });
        }
        if (ok)
            cargaPartes();
    }
    limpiaSeleccion();
}

void TFrmFacturaPartes::RecalculaBtnClick()
{
    if (m_partes.isEmpty())
        return;
    // The number of the report is kept, since cargaPartes replaces the data that parteActual
    // points to. Zero stands for no current report.
    const int actual = parteActual() ? parteActual()->numPart : 0;
    HourglassGuard wait;
    Progreso->setMaximum(int(m_partes.size()));
    Progreso->setValue(0);
    // Neither button can be used again while the recalculation runs and moves the progress bar.
    SelTotBtn->setEnabled(false);
    RecalculaBtn->setEnabled(false);
    RunDataAction([&] { sales::RecalculaPartes(m_dm, m_partes, [this](int hechos) { Progreso->setValue(hechos); }); });
    SelTotBtn->setEnabled(true);
    RecalculaBtn->setEnabled(true);
    // The list shows the totals just written, on the report it stood on.
    const QSet<int> marcados = m_marcados;
    cargaPartes();
    // Ticking again reads each amount anew, so the total follows the recalculated reports. A
    // report no longer offered is passed over by Marca.
    for (int n : marcados)
        Marca(n, true);
    RunDataAction([&] { m_lista->locate(QStringLiteral("NUMPART"), {actual}); });
    filaCambiada();
}

// --- Other actions --------------------------------------------------------------------------------

void TFrmFacturaPartes::IrAlParte()
{
    // The report's windows are the work reports' (core::servicios().partes).
    const sales::ParteOfrecido *p = parteActual();
    const auto &abreParte = core::servicios().partes.abreParte;
    // The hook is empty unless the work reports' module has set it. The double click arrives here
    // without passing the menu, so it is tested again.
    if (!p || !abreParte)
        return;
    abreParte(p->nobra, p->numPre, p->tipo, p->fecha);
}

void TFrmFacturaPartes::imprimeParte(const QString &nombre, bool imprimir)
{
    const sales::ParteOfrecido *p = parteActual();
    const auto &imprime = core::servicios().partes.imprimeParte;
    // Does nothing without a current report or without a print hook. `imprimir` is passed on as it
    // comes.
    if (!p || !imprime)
        return;
    imprime(this, p->numPart, nombre, imprimir);
}

void TFrmFacturaPartes::ImprimirParteSeleccionado()
{
    const sales::ParteOfrecido *p = parteActual();
    const auto &imprime = core::servicios().partes.imprimeParte;
    if (!p || !imprime)
        return;
    // Copied before the dialog opens: events go on while it is shown, and a reload of the list
    // would leave `p` pointing at data that is gone.
    const int numPart = p->numPart;
    reports::FilaCatalogo fila;
    const int r = EligeInforme(this, 19, fila);
    // Zero means that no report document was chosen. Of the other results only ResultadoImprimir
    // asks for printing.
    if (r == 0)
        return;
    imprime(this, numPart, fila.nombre, r == TFrmSelectInformes::ResultadoImprimir);
}

bool TFrmFacturaPartes::ConFichaParte() const
{
    bool varios = false;
    const QString codigo = obra();
    RunDataAction([&] {
        data::Dataset &o = *m_dm.Obras;
        // m_dm.Obras is shared with other windows. A search would disturb a record being edited,
        // so in that case the answer is simply no.
        if (codigo.isEmpty() || !o.active() || o.editing())
            return;
        // Puts the shared table back on its record, so that asking does not move the works other
        // windows stand on.
        data::CursorGuard keep(o);
        if (o.locate(QStringLiteral("NUMP"), {codigo}))
            if (data::Field *v = o.findField(QStringLiteral("VARIOS")))
                varios = v->asBoolean();
    });
    return varios;
}

void TFrmFacturaPartes::VerDatosFichaParte()
{
    const sales::ParteOfrecido *p = parteActual();
    const auto &verFicha = core::servicios().partes.verFichaParte;
    // The same three conditions that enable the menu entry, tested again at the moment of use.
    if (!p || !verFicha || !ConFichaParte())
        return;
    verFicha(this, p->numPart);
}

void TFrmFacturaPartes::menuPartes(const QPoint &p)
{
    QMenu menu(this);
    // Each entry needs a current report and its hook in core::servicios(); the last one also needs
    // a works that ConFichaParte accepts. Entries that lack something are shown disabled.
    const bool hay = parteActual() != nullptr;
    menu.addAction(QStringLiteral("Ir al parte seleccionado..."), this, [this] { IrAlParte(); })->setEnabled(hay && core::servicios().partes.abreParte);
    menu.addAction(sales::IconoTema(QStringLiteral("document-print"), QStyle::SP_FileIcon), QStringLiteral("Imprimir Parte Seleccionado..."),
                   this, [this] { ImprimirParteSeleccionado(); })
        ->setEnabled(hay && core::servicios().partes.imprimeParte);
    menu.addAction(QStringLiteral("&Ver Datos de ficha de Parte de Obra..."), this, [this] { VerDatosFichaParte(); })
        ->setEnabled(hay && core::servicios().partes.verFichaParte && ConFichaParte());
    // The point arrives in the coordinates of the grid's viewport, below the column headings, so
    // the viewport has to translate it and not the grid.
    menu.exec(PartesaFacturarGrd->viewport()->mapToGlobal(p));
}

// --- Events -----------------------------------------------------------------------------------------

void TFrmFacturaPartes::Activada()
{
    // Called when the window comes to the front. It calculates again and compares the VAT rate
    // with the configuration as it is now, which may have changed meanwhile.
    if (FichaObraBtn->isEnabled())
        PorIVAEdtChange();
}

void TFrmFacturaPartes::closeEvent(QCloseEvent *e)
{
    TMdiChild::closeEvent(e);
    // The base class decides first whether the window closes. The kind of invoice is remembered
    // only if it does, and the constructor reads it the next time.
    if (e->isAccepted()) {
        QSettings st;
        st.setValue(QStringLiteral("Facturacion/TipoFactura"), FirmeRb->isChecked() ? 1 : 0);
    }
}

bool TFrmFacturaPartes::eventFilter(QObject *o, QEvent *e)
{
    if (o == BuscaObras && e->type() == QEvent::FocusOut) {
        // Opening a popup menu or switching to another application also takes the focus, but the
        // user has not left the box then, and no search should appear.
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
            dejaCodigoObra();
    }
    if (o == CalculosGrp && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        for (QToolButton *b : {PlegaBtn, DesplegaBtn})
            b->move(CalculosGrp->width() - b->width() - 6, 0);
    if (o == PorIVAEdt && e->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(this, [this] { colorIva(); }, Qt::QueuedConnection);
    return TMdiChild::eventFilter(o, e);
}

TFrmFacturaPartes *MuestraFacturaPartes(QMdiArea *area, TDMGeneral &dm, int modo)
{
    HourglassGuard wait;
    // Has to be asked before ShowMdiChild, which fills the pointer.
    const bool nueva = !FrmFacturaPartes;
    TFrmFacturaPartes *w = ShowMdiChild(area, FrmFacturaPartes, dm);
    if (nueva)
        QObject::connect(area, &QMdiArea::subWindowActivated, w, [w](QMdiSubWindow *sub) {
            if (sub && sub->widget() == w)
                w->Activada();
        });
    // A window that is not maximized is stretched over the whole visible area.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()); sub && !sub->isMaximized())
        sub->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
    // The mode goes first, so that a works loaded below already gets the reports of that mode. A
    // window that already shows a works reloads its list here.
    w->PonModo(modo);
    // The works in use elsewhere is taken only when the box is empty, so bringing the window
    // forward does not replace what the user was billing. setText alone loads nothing, hence the
    // call to BuscaObrasExit.
    if (!dm.ObraActual.trimmed().isEmpty() && w->BuscaObras->text().remove(QLatin1Char('/')).trimmed().isEmpty()) {
        w->BuscaObras->setText(dm.ObraActual.trimmed());
        w->BuscaObrasExit();
    }
    return w;
}
