#include "sales/ui/TFrmClientes.h"
#include "core/ui/BarraEstadoDatos.h"

#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "widgets/ActionRegistry.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/ClientPrices.h"
#include "sales/ClientRules.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ReferenceRules.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmCategorias.h"
#include "sales/ui/TFrmModCabFra.h"
#include "sales/ui/TFrmPreciosCliente.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBMemo.h"
#include "widgets/HourglassGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolTip>
#include <QToolBar>
#include <QVBoxLayout>

QPointer<TFrmClientes> FrmClientes;

std::function<bool(const QUrl &)> TFrmClientes::AbrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

using sales::CampoEdit;
using sales::Etiqueta;

namespace {

QPushButton *botonIcono(const QString &icon, int fallback, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(sales::IconoTema(icon, fallback), QString(), parent);
    b->setToolTip(hint);
    return b;
}

QString importe(double v)
{
    return data::Currency::fromDouble(v).toString();
}

} // namespace

TFrmClientes::TFrmClientes(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Clientes"));
    setObjectName(QStringLiteral("FrmClientes"));
    data::Dataset *c = dm.Clientes;

    // Top strip.
    CodigoEdt = CampoEdit(c, QStringLiteral("CODI"), 6, this);
    BuscaBtn = botonIcono(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar Clientes"), this);
    NombreEdt = CampoEdit(c, QStringLiteral("NOM"), 60, this);
    auto *top = new QHBoxLayout;
    top->addWidget(Etiqueta(QStringLiteral("Código :"), CodigoEdt, this));
    top->addWidget(CodigoEdt);
    top->addWidget(BuscaBtn);
    top->addSpacing(12);
    top->addWidget(Etiqueta(QStringLiteral("Nombre "), NombreEdt, this));
    top->addWidget(NombreEdt);
    top->addStretch();

    Paginas = new QTabWidget(this);
    Paginas->addTab(paginaDatos(), QStringLiteral("    &Datos      "));
    Paginas->addTab(paginaContabilidad(), QStringLiteral("Contabilidad"));
    Paginas->addTab(paginaObras(), QStringLiteral("Obras"));
    Paginas->addTab(paginaNotas(), QStringLiteral("    &Notas"));

    // Tool bar.
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *anticipos = ToolBar->addAction(sales::IconoTema(QStringLiteral("view-financial-list"), QStyle::SP_FileDialogListView),
                                            QStringLiteral("Anticipos"));
    anticipos->setToolTip(QStringLiteral("Acceso a los precios del Cliente"));
    connect(anticipos, &QAction::triggered, this, [this] { PreciosClick(); });
    ToolBar->addSeparator();
    ToolBar->addWidget(new QLabel(QStringLiteral(" Criterio de Ordenación "), ToolBar));
    OrdenCombo = new QComboBox(ToolBar);
    const QStringList tags{QStringLiteral("CODIGO"), QStringLiteral("NOM"), QStringLiteral("CONTACTO"), QStringLiteral("TEL1"),
                           QStringLiteral("CP"), QStringLiteral("CATEGORIAS"), QStringLiteral("CIF"), QStringLiteral("CTACBLE")};
    OrdenCombo->addItems(tags);
    ToolBar->addWidget(OrdenCombo);
    ToolBar->addSeparator();
    QAction *segundo = ToolBar->addAction(sales::IconoTema(QStringLiteral("contact-new"), QStyle::SP_FileDialogNewFolder),
                                          QStringLiteral("Segundo titular"));
    segundo->setToolTip(QStringLiteral("Permite añadir los datos de otra persona como cliente asociado"));
    connect(segundo, &QAction::triggered, this, [this] { SegundoTitularClick(); });
    QAction *proveedor = ToolBar->addAction(sales::IconoTema(QStringLiteral("system-users"), QStyle::SP_FileDialogNewFolder),
                                            QStringLiteral("Crear Proveedor"));
    proveedor->setToolTip(QStringLiteral("Crear un proveedor a partir de los datos del Cliente Activo..."));
    connect(proveedor, &QAction::triggered, this, [this] { CrearProveedorClick(); });
    ToolBar->addSeparator();
    QAction *cerrar = ToolBar->addAction(sales::IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                         QStringLiteral("Cerrar"));
    cerrar->setToolTip(QStringLiteral("Cerrar la ventana Activa"));
    connect(cerrar, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(OrdenCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_orden = i;
        const QString tag = i == 0 ? QStringLiteral("CODI") : OrdenCombo->itemText(i);
        RunDataAction([&] {
            m_dm.Clientes->checkBrowseMode();
            m_dm.Clientes->setIndexName(tag);
        });
    });

    BarraEstado = new BarraEstadoDatos(c, this);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Paginas, 1);
    lay->addWidget(ToolBar);
    lay->addWidget(BarraEstado);

    connect(BuscaBtn, &QPushButton::clicked, this, [this] { BuscaBtnClick(); });
    connect(CodigoEdt, &QLineEdit::editingFinished, this, [this] { CodigoEdtExit(); });
    connect(c, &data::Dataset::changed, this, [this](data::Dataset::Change ch) {
        if (ch == data::Dataset::Change::State)
            return;
        const QString code = m_dm.Clientes->active() ? m_dm.Clientes->fieldByName(QStringLiteral("CODI")).asString() : QString();
        if (code != m_codigoMostrado)
            CodigoEdtChange();
    });

    // The table rules ask the card while it exists.
    sales::ClientCardHooks &hooks = sales::clientCardHooks();
    hooks.fichaAbierta = [this] { return Tag == 0; };
    hooks.focoNombre = [this] { NombreEdt->setFocus(); };
    hooks.focoTituloDireccion = [this] { TituloEdt->setFocus(); };

    SetDataSource(c);
    AddEditDataset(c);
    AddEditDataset(dm.Direcciones);
    SearchHandler = [this] { BuscaBtnClick(); };
    // An empty table starts on a new row; it gets its code when the code box is left.
    if (c->isEmpty())
        RunDataAction([c] { c->append(); });
    CodigoEdtChange();
}

TFrmClientes::~TFrmClientes()
{
    sales::clientCardHooks() = {};
    // The works grid reads the card's own works view: it goes first.
    delete ObrasGrd;
    ObrasGrd = nullptr;
    // The shared datasets are given back unrestricted.
    try {
        if (m_dm.Saldos->active())
            m_dm.Saldos->cancelRange();
        if (m_dm.Direcciones->active())
            m_dm.Direcciones->cancelRange();
        if (m_obras)
            m_obras->close();
    } catch (...) {
    }
}

QWidget *TFrmClientes::paginaDatos()
{
    data::Dataset *c = m_dm.Clientes;
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    int r = 0;
    auto fila = [&](const QString &caption, DBEdit *e, int col = 0) {
        g->addWidget(Etiqueta(caption, e, w), r, col);
        g->addWidget(e, r, col + 1);
    };
    fila(QStringLiteral("Nom. Comercial"), CampoEdit(c, QStringLiteral("NOMCOM"), 50, w));
    ++r;
    fila(QStringLiteral("Pers. Contacto"), CampoEdit(c, QStringLiteral("CONTACTO"), 40, w));
    ++r;
    CifEdt = CampoEdit(c, QStringLiteral("CIF"), 14, w);
    CheckCifBtn = botonIcono(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton, QStringLiteral("Comprobación del CIF"), w);
    auto *cifRow = new QHBoxLayout;
    cifRow->addWidget(CifEdt);
    cifRow->addWidget(CheckCifBtn);
    cifRow->addStretch();
    g->addWidget(Etiqueta(QStringLiteral("C.I.F. "), CifEdt, w), r, 0);
    g->addLayout(cifRow, r++, 1);
    fila(QStringLiteral("Direccion  "), CampoEdit(c, QStringLiteral("DIRECCIO"), 45, w));
    ++r;
    CpEdt = CampoEdit(c, QStringLiteral("CP"), 6, w);
    PoblacionEdt = CampoEdit(c, QStringLiteral("POBLACIO"), 35, w);
    auto *cpRow = new QHBoxLayout;
    cpRow->addWidget(CpEdt);
    cpRow->addWidget(Etiqueta(QStringLiteral("Población "), PoblacionEdt, w));
    cpRow->addWidget(PoblacionEdt);
    cpRow->addStretch();
    g->addWidget(Etiqueta(QStringLiteral("C.P."), CpEdt, w), r, 0);
    g->addLayout(cpRow, r++, 1);
    fila(QStringLiteral("Província "), CampoEdit(c, QStringLiteral("PROVINCIA"), 30, w));
    ++r;
    auto *tels = new QGridLayout;
    int tc = 0;
    for (auto [cap, field] : {std::pair{"Teléfono 1", "TEL1"}, std::pair{"Teléfono 2", "TEL2"}, std::pair{"Móvil 1", "MOVIL1"},
                              std::pair{"Móvil 2", "MOVIL2"}, std::pair{"FAX ", "FAX"}}) {
        DBEdit *e = CampoEdit(c, QLatin1String(field), 14, w);
        tels->addWidget(Etiqueta(QString::fromUtf8(cap), e, w), tc / 3, (tc % 3) * 2);
        tels->addWidget(e, tc / 3, (tc % 3) * 2 + 1);
        ++tc;
    }
    tels->setColumnStretch(6, 1);
    g->addLayout(tels, r++, 0, 1, 2);
    EmailEdt = CampoEdit(c, QStringLiteral("EMAIL"), 40, w);
    EmailBtn = botonIcono(QStringLiteral("mail-send"), QStyle::SP_ArrowRight, QStringLiteral("Enviar un correo"), w);
    UrlEdt = CampoEdit(c, QStringLiteral("URL"), 40, w);
    WebBtn = botonIcono(QStringLiteral("internet-web-browser"), QStyle::SP_DriveNetIcon, QStringLiteral("Abrir la página web"), w);
    auto *mailRow = new QHBoxLayout;
    mailRow->addWidget(EmailEdt);
    mailRow->addWidget(EmailBtn);
    mailRow->addStretch();
    g->addWidget(Etiqueta(QStringLiteral("E-Mail "), EmailEdt, w), r, 0);
    g->addLayout(mailRow, r++, 1);
    auto *webRow = new QHBoxLayout;
    webRow->addWidget(UrlEdt);
    webRow->addWidget(WebBtn);
    webRow->addStretch();
    g->addWidget(Etiqueta(QStringLiteral("Web"), UrlEdt, w), r, 0);
    g->addLayout(webRow, r++, 1);

    EtiquetaMemo = MemoEtiqueta(c, w, [this] { GenerarEtiqueta1Click(); }, [this] { BorrarEtiqueta1Click(); });
    auto *etq = new QGroupBox(QStringLiteral("Etiqueta"), w);
    auto *el = new QVBoxLayout(etq);
    el->addWidget(EtiquetaMemo);
    g->addWidget(etq, 0, 2, r, 1);

    // Further addresses.
    data::Dataset *d = m_dm.Direcciones;
    auto *dirs = new QGroupBox(QStringLiteral("    Direcciones Alternativas "), w);
    auto *dl = new QHBoxLayout(dirs);
    DireccionesGrd = new DBGrid(dirs);
    DireccionesGrd->SetDataSource(d);
    GridColumn titulo(QStringLiteral("TITULO"), 25);
    titulo.title = QStringLiteral("DIRECCION");
    DireccionesGrd->SetDesignColumns({titulo});
    DireccionesGrd->SetReadOnly(true);
    DireccionesGrd->setMaximumWidth(260);
    DireccionesGrd->setMinimumHeight(60);
    dl->addWidget(DireccionesGrd);
    auto *datosDir = new QGroupBox(QStringLiteral(" Datos de Dirección "), dirs);
    auto *dg = new QGridLayout(datosDir);
    int dr = 0;
    TituloEdt = CampoEdit(d, QStringLiteral("TITULO"), 25, datosDir);
    dg->addWidget(Etiqueta(QStringLiteral("Título"), TituloEdt, datosDir), dr, 0);
    dg->addWidget(TituloEdt, dr++, 1, 1, 3);
    DBEdit *dirEdt = CampoEdit(d, QStringLiteral("DIRECCIO"), 45, datosDir);
    dg->addWidget(Etiqueta(QStringLiteral("Dirección"), dirEdt, datosDir), dr, 0);
    dg->addWidget(dirEdt, dr++, 1, 1, 3);
    DirCpEdt = CampoEdit(d, QStringLiteral("CP"), 6, datosDir);
    DirPoblacionEdt = CampoEdit(d, QStringLiteral("POBLACIO"), 30, datosDir);
    dg->addWidget(Etiqueta(QStringLiteral("C.P."), DirCpEdt, datosDir), dr, 0);
    dg->addWidget(DirCpEdt, dr, 1);
    dg->addWidget(Etiqueta(QStringLiteral("Población"), DirPoblacionEdt, datosDir), dr, 2);
    dg->addWidget(DirPoblacionEdt, dr++, 3);
    DBEdit *provEdt = CampoEdit(d, QStringLiteral("PROVINCIA"), 25, datosDir);
    DBEdit *contEdt = CampoEdit(d, QStringLiteral("CONTACTO"), 30, datosDir);
    dg->addWidget(Etiqueta(QStringLiteral("Provincia"), provEdt, datosDir), dr, 0);
    dg->addWidget(provEdt, dr, 1);
    dg->addWidget(Etiqueta(QStringLiteral("Pers.Cont."), contEdt, datosDir), dr, 2);
    dg->addWidget(contEdt, dr++, 3);
    DBEdit *t1 = CampoEdit(d, QStringLiteral("TEL1"), 14, datosDir);
    DBEdit *t2 = CampoEdit(d, QStringLiteral("TEL2"), 14, datosDir);
    dg->addWidget(Etiqueta(QStringLiteral("Tel. 1"), t1, datosDir), dr, 0);
    dg->addWidget(t1, dr, 1);
    dg->addWidget(Etiqueta(QStringLiteral("Tel. 2"), t2, datosDir), dr, 2);
    dg->addWidget(t2, dr++, 3);
    DirEmailEdt = CampoEdit(d, QStringLiteral("EMAIL"), 40, datosDir);
    DirEmailBtn = botonIcono(QStringLiteral("mail-send"), QStyle::SP_ArrowRight, QStringLiteral("Enviar un correo"), datosDir);
    auto *dmail = new QHBoxLayout;
    dmail->addWidget(DirEmailEdt);
    dmail->addWidget(DirEmailBtn);
    dmail->addStretch();
    dg->addWidget(Etiqueta(QStringLiteral("E-Mail "), DirEmailEdt, datosDir), dr, 0);
    dg->addLayout(dmail, dr++, 1, 1, 3);
    dg->setColumnStretch(4, 1);
    dl->addWidget(datosDir, 1);
    g->addWidget(dirs, r++, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(r - 1, 1);

    connect(CheckCifBtn, &QPushButton::clicked, this, [this] { CheckCifClick(); });
    connect(EmailBtn, &QPushButton::clicked, this, [this] { AbreCorreo(EmailEdt); });
    connect(DirEmailBtn, &QPushButton::clicked, this, [this] { AbreCorreo(DirEmailEdt); });
    connect(WebBtn, &QPushButton::clicked, this, [this] { AbreWeb(); });
    auto enable = [this] {
        CheckCifBtn->setEnabled(!CifEdt->text().trimmed().isEmpty());
        EmailBtn->setEnabled(!EmailEdt->text().trimmed().isEmpty());
        WebBtn->setEnabled(!UrlEdt->text().trimmed().isEmpty());
        DirEmailBtn->setEnabled(!DirEmailEdt->text().trimmed().isEmpty());
    };
    for (QLineEdit *e : {static_cast<QLineEdit *>(CifEdt), static_cast<QLineEdit *>(EmailEdt),
                         static_cast<QLineEdit *>(UrlEdt), static_cast<QLineEdit *>(DirEmailEdt)})
        connect(e, &QLineEdit::textChanged, this, enable);
    enable();
    connect(CpEdt, &QLineEdit::textEdited, this, [this, c] { postcode(CpEdt, c); });
    connect(DirCpEdt, &QLineEdit::textEdited, this, [this, d] { postcode(DirCpEdt, d); });
    return w;
}

QWidget *TFrmClientes::paginaContabilidad()
{
    data::Dataset *c = m_dm.Clientes;
    auto *w = new QWidget(this);
    auto *lay = new QVBoxLayout(w);
    auto *row = new QHBoxLayout;
    auto *cont = new QGroupBox(QStringLiteral(" Datos Contables "), w);
    auto *cg = new QGridLayout(cont);
    CuentaContableEdt = CampoEdit(c, QStringLiteral("CTACBLE"), 12, cont);
    cg->addWidget(Etiqueta(QStringLiteral("Num.Cta.Cont."), CuentaContableEdt, cont), 0, 0);
    cg->addWidget(CuentaContableEdt, 0, 1);
    FormaPagoCombo = new DBLookupCombo(cont);
    FormaPagoCombo->SetDataSource(c);
    FormaPagoCombo->SetDataField(QStringLiteral("FPAGO"));
    FormaPagoCombo->SetLookup(m_dm.FormaPagoAux, QStringLiteral("CODIGO"), QStringLiteral("DESC"));
    FormaPagoCombo->setMinimumWidth(220);
    cg->addWidget(Etiqueta(QStringLiteral("Forma de Pago "), FormaPagoCombo, cont), 1, 0);
    cg->addWidget(FormaPagoCombo, 1, 1);
    DBEdit *dia = CampoEdit(c, QStringLiteral("DIAPAGO"), 3, cont);
    cg->addWidget(Etiqueta(QStringLiteral("Día"), dia, cont), 1, 2);
    cg->addWidget(dia, 1, 3);
    row->addWidget(cont);

    auto *iban = new QGroupBox(QStringLiteral(" Numero de Cuenta Cliente  (IBAN)"), w);
    auto *ig = new QGridLayout(iban);
    IBANPaisEdt = new DBComboBox(iban);
    IBANPaisEdt->SetItems(sales::PaisesIBAN());
    IBANPaisEdt->SetDataSource(c);
    IBANPaisEdt->SetDataField(QStringLiteral("IBANPAIS"));
    IBANDCEdt = CampoEdit(c, QStringLiteral("IBANDC"), 3, iban);
    BancoEdt = CampoEdit(c, QStringLiteral("BANC"), 5, iban);
    SucursalEdt = CampoEdit(c, QStringLiteral("SUCURSAL"), 5, iban);
    DcEdt = CampoEdit(c, QStringLiteral("DC"), 3, iban);
    CCCEdt = CampoEdit(c, QStringLiteral("NUMCC"), 11, iban);
    VerificaCCCBtn = botonIcono(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton,
                                QStringLiteral("Verificar la cuenta bancaria"), iban);
    ig->addWidget(new QLabel(QStringLiteral("Entidad"), iban), 0, 2);
    ig->addWidget(new QLabel(QStringLiteral("Sucursal"), iban), 0, 3);
    ig->addWidget(new QLabel(QStringLiteral("D.C."), iban), 0, 4);
    ig->addWidget(new QLabel(QStringLiteral("C.C.C."), iban), 0, 5);
    ig->addWidget(IBANPaisEdt, 1, 0);
    ig->addWidget(IBANDCEdt, 1, 1);
    ig->addWidget(BancoEdt, 1, 2);
    ig->addWidget(SucursalEdt, 1, 3);
    ig->addWidget(DcEdt, 1, 4);
    ig->addWidget(CCCEdt, 1, 5);
    ig->addWidget(VerificaCCCBtn, 1, 6);
    row->addWidget(iban);
    row->addStretch();
    lay->addLayout(row);
    auto *ivaRow = new QHBoxLayout;
    auto *iva = new DBEditNum(w);
    iva->SetDataSource(c);
    iva->SetDataField(QStringLiteral("IVADEF"));
    iva->SetDecimalPlaces(2);
    iva->setFixedWidth(80);
    ivaRow->addWidget(Etiqueta(QStringLiteral("Tipo de IVA / IGIC Por defecto para el cliente : "), iva, w));
    ivaRow->addWidget(iva);
    ivaRow->addStretch();
    lay->addLayout(ivaRow);

    auto *sub = new QTabWidget(w);
    // Statement of the year.
    auto *ext = new QWidget(sub);
    auto *el = new QVBoxLayout(ext);
    ExtractoGrd = new DBGrid(ext);
    ExtractoGrd->SetDataSource(m_dm.Saldos);
    GridColumn debe(QStringLiteral("DEBSAL"));
    debe.title = QStringLiteral("Importe Debe");
    debe.footerSum = true;
    GridColumn haber(QStringLiteral("HABSAL"));
    haber.title = QStringLiteral("Importe Haber");
    haber.footerSum = true;
    GridColumn pagat(QStringLiteral("PAGAT"), 3);
    pagat.checkBox = true;
    GridColumn fecha(QStringLiteral("DATAFAC"), 12);
    fecha.title = QStringLiteral("FECHA");
    GridColumn concepto(QStringLiteral("CONCEPTO"), 50);
    concepto.title = QStringLiteral("Descripción Asiento");
    ExtractoGrd->SetDesignColumns({GridColumn(QStringLiteral("POS"), 4), fecha, concepto, debe, haber, pagat});
    ExtractoGrd->SetReadOnly(true);
    ExtractoGrd->SetShowFooter(true);
    el->addWidget(ExtractoGrd, 1);
    auto *saldos = new QHBoxLayout;
    SaldoAnteriorEdt = new QLineEdit(ext);
    SaldoActualEdt = new QLineEdit(ext);
    for (QLineEdit *e : {SaldoAnteriorEdt, SaldoActualEdt}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(130);
    }
    saldos->addWidget(new QLabel(QStringLiteral("Saldo Anterior ...."), ext));
    saldos->addWidget(SaldoAnteriorEdt);
    saldos->addSpacing(20);
    saldos->addWidget(new QLabel(QStringLiteral("Saldo Actual ...."), ext));
    saldos->addWidget(SaldoActualEdt);
    saldos->addStretch();
    el->addLayout(saldos);
    sub->addTab(ext, QStringLiteral("Extracto"));
    // Invoices.
    FacturasGrd = new DBGrid(sub);
    FacturasGrd->SetDataSource(m_dm.FacturasCli);
    QList<GridColumn> cols;
    for (auto [f, t, sum] : {std::tuple{"NUMFAC", "NUM.", false}, std::tuple{"SERIE", "SERIE", false},
                             std::tuple{"DATAFAC", "FECHA", false}, std::tuple{"DENOM", "OBRA", false},
                             std::tuple{"BASIMP", "BASE IMP.", true}, std::tuple{"PORBENIND", "% B.I.", false},
                             std::tuple{"TOTBEN", "B.I.", true}, std::tuple{"PORRET", "% RET.", false},
                             std::tuple{"TOTRET", "RETENCION", true}, std::tuple{"PORIVA", "% IVA", false},
                             std::tuple{"TOTIVA", "IVA", true}, std::tuple{"TOTFACTURA", "TOTAL", true},
                             std::tuple{"FORMAPAGO", "F.P.", false}, std::tuple{"NUMPRE", "PTO.", false},
                             std::tuple{"DENOMPRE", "DESCRIPCION", false}, std::tuple{"SUPLIDOS", "SUPLIDOS", false},
                             std::tuple{"IMPACTA", "A CUENTA", false}}) {
        const QString name = QLatin1String(f);
        GridColumn col(name, name == QLatin1String("DENOM") || name == QLatin1String("DENOMPRE") ? 30 : 0);
        col.title = QString::fromUtf8(t);
        col.footerSum = sum;
        cols << col;
    }
    FacturasGrd->SetDesignColumns(cols);
    FacturasGrd->SetIniAttributes(QStringLiteral("FacturasClientes"), QStringLiteral("FacturasClientes"));
    FacturasGrd->SetReadOnly(true);
    FacturasGrd->SetShowFooter(true);
    sub->addTab(FacturasGrd, QStringLiteral("Facturas"));
    FacturasGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FacturasGrd, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (m_dm.FacturasCli->isEmpty())
            return;
        QMenu menu(this);
        QAction *cambiar = menu.addAction(QStringLiteral("&Cambiar Datos de la Factura..."), this, [this] { CambiarDatosFactura(); });
        // An issued invoice is locked: its header is not changed.
        cambiar->setEnabled(!m_dm.FacturasCli->fieldByName(QStringLiteral("LCK")).asBoolean());
        menu.exec(FacturasGrd->viewport()->mapToGlobal(p));
    });
    connect(FacturasGrd, &QAbstractItemView::doubleClicked, this, [this] { ImprimeFacturaActual(); });
    lay->addWidget(sub, 1);

    connect(VerificaCCCBtn, &QPushButton::clicked, this, [this] { VerificaCCCClick(); });
    auto enableCheck = [this] {
        VerificaCCCBtn->setEnabled(!BancoEdt->text().trimmed().isEmpty() && !SucursalEdt->text().trimmed().isEmpty()
                                   && !CCCEdt->text().trimmed().isEmpty());
    };
    for (DBEdit *e : {BancoEdt, SucursalEdt, CCCEdt})
        connect(e, &QLineEdit::textChanged, this, enableCheck);
    enableCheck();
    connect(IBANDCEdt, &QLineEdit::textChanged, this, [this] {
        data::Dataset &cl = *m_dm.Clientes;
        if (cl.editing() && IBANDCEdt->text().trimmed().isEmpty())
            RunDataAction([&] { sales::CompletaIbanDC(cl, sales::kCuentaCliente); });
    });
    connect(CuentaContableEdt, &QLineEdit::editingFinished, this, [this] {
        const QString t = CuentaContableEdt->text().trimmed();
        data::Dataset &cl = *m_dm.Clientes;
        if (!cl.editing() || t.isEmpty())
            return;
        RunDataAction([&] { cl.fieldByName(QStringLiteral("CTACBLE")).setAsString(core::ExpandDotCode(t, 8)); });
    });
    return w;
}

QWidget *TFrmClientes::paginaObras()
{
    m_obras = std::make_unique<data::Table>(*m_dm.BravonettaGeneral, QStringLiteral("Obras.DBF"), QStringLiteral("ObrasCliente"));
    m_obras->setIndexFieldNames(QStringLiteral("CODCLI;NUMP"));
    m_obras->open();
    ObrasGrd = new DBGrid(this);
    ObrasGrd->SetDataSource(m_obras.get());
    ObrasGrd->SetDesignColumns({GridColumn(QStringLiteral("NUMP"), 10), GridColumn(QStringLiteral("DATAP"), 10),
                                GridColumn(QStringLiteral("DENOM"), 60)});
    ObrasGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("ObrasCliente"));
    ObrasGrd->SetReadOnly(true);
    return ObrasGrd;
}

QWidget *TFrmClientes::paginaNotas()
{
    auto *memo = new DBMemo(this);
    memo->SetDataSource(m_dm.Clientes);
    memo->SetDataField(QStringLiteral("OBSERVAC"));
    return memo;
}

void TFrmClientes::CodigoEdtChange()
{
    HourglassGuard wait;
    data::Dataset &c = *m_dm.Clientes;
    const QString code = c.active() && !c.isEmpty() ? c.fieldByName(QStringLiteral("CODI")).asString() : QString();
    m_codigoMostrado = code;
    const int year = QDate::currentDate().year();
    data::Dataset &s = *m_dm.Saldos;
    RunDataAction([&] {
        s.setFiltered(false);
        s.setIndexFieldNames(QStringLiteral("TIPCUEN;CODI;DATAFAC"));
        // Balance of the years before this one.
        s.setRange({QStringLiteral("C"), code, QDate(1980, 1, 1)}, {QStringLiteral("C"), code, QDate(year - 1, 12, 31)});
        data::Currency anterior;
        for (s.first(); !s.eof(); s.next())
            anterior += s.fieldByName(QStringLiteral("DEBSAL")).asCurrency() - s.fieldByName(QStringLiteral("HABSAL")).asCurrency();
        // This year's entries stay shown in the statement.
        s.setRange({QStringLiteral("C"), code, QDate(year, 1, 1)}, {QStringLiteral("C"), code, QDate(year, 12, 31)});
        data::Currency debe, haber;
        for (s.first(); !s.eof(); s.next()) {
            debe += s.fieldByName(QStringLiteral("DEBSAL")).asCurrency();
            haber += s.fieldByName(QStringLiteral("HABSAL")).asCurrency();
        }
        s.last();
        m_saldoAnterior = anterior.toDouble();
        m_saldoActual = (debe - haber + anterior).toDouble();
        // The client's addresses.
        data::Dataset &d = *m_dm.Direcciones;
        d.setIndexFieldNames(QStringLiteral("CODI;TIPO"));
        d.setRange({code, QStringLiteral("C")});
        if (m_obras) {
            m_obras->setRange({code});
            m_obras->first();
        }
    });
    SaldoAnteriorEdt->setText(importe(m_saldoAnterior));
    SaldoActualEdt->setText(importe(m_saldoActual));
    BarraEstado->Actualiza();
}

void TFrmClientes::CodigoEdtExit()
{
    data::Dataset &c = *m_dm.Clientes;
    if (!CodigoEdt->text().trimmed().isEmpty())
        return;
    RunDataAction([&] { sales::ClientesCODISetText(m_dm, c.fieldByName(QStringLiteral("CODI")), QString()); });
}

void TFrmClientes::BuscaBtnClick()
{
    if (m_dm.ClientesAux->isEmpty()) {
        QApplication::beep();
        data::prompt().inform(QStringLiteral("No hay ningún Cliente en la Tabla de Clientes."));
        return;
    }
    GridColumn nom(QStringLiteral("NOM"), 45);
    nom.title = QStringLiteral("NOMBRE");
    GridColumn cod(QStringLiteral("CODI"), 5);
    cod.title = QStringLiteral("CODIGO");
    GridColumn cta(QStringLiteral("CTACBLE"), 8);
    cta.title = QStringLiteral("CTA.CBLE");
    const QVariant code = sales::BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux, {nom, cod, cta},
                                             QStringLiteral("CODI"), QStringLiteral("NOM"));
    if (!code.isValid())
        return;
    data::Dataset &c = *m_dm.Clientes;
    bool found = false;
    RunDataAction([&] {
        if (!core::ConfirmSaveChanges(c))
            return;
        found = c.locate(QStringLiteral("CODI"), {code});
    });
    if (found) {
        NombreEdt->setFocus();
    } else {
        QApplication::beep();
        data::prompt().error(QStringLiteral("Error de Base de Datos [Clientes]\r\nDato no encontrado."));
        CodigoEdt->setFocus();
    }
}

void TFrmClientes::NuevoCliente()
{
    data::Dataset &c = *m_dm.Clientes;
    RunDataAction([&] {
        // A pending edit is offered for saving, never dropped silently.
        if (!core::ConfirmSaveChanges(c))
            return;
        const QString code = sales::SiguienteCodigoCliente(*m_dm.ClientesAux);
        c.append();
        c.fieldByName(QStringLiteral("CODI")).setText(code);
    });
    NombreEdt->setFocus();
}

void TFrmClientes::CheckCifClick()
{
    RunDataAction([&] { core::CorrigeNIF(*m_dm.Clientes, QStringLiteral("CIF"), CifEdt->text()); });
}

void TFrmClientes::VerificaCCCClick()
{
    for (DBEdit *e : {BancoEdt, SucursalEdt, DcEdt, CCCEdt, IBANDCEdt})
        if (e->Link()->Pending() && !e->Link()->Commit())
            return;
    RunDataAction([&] { sales::VerificaCuenta(*m_dm.Clientes, sales::kCuentaCliente); });
}

void TFrmClientes::GenerarEtiqueta1Click()
{
    data::Dataset &c = *m_dm.Clientes;
    RunDataAction([&] {
        if (!c.fieldByName(QStringLiteral("ETIQUETA")).asString().trimmed().isEmpty())
            return;
        if (!c.editing())
            c.edit();
        c.fieldByName(QStringLiteral("ETIQUETA")).setAsString(sales::EtiquetaCliente(c));
        c.post();
    });
}

void TFrmClientes::BorrarEtiqueta1Click()
{
    data::Dataset &c = *m_dm.Clientes;
    RunDataAction([&] {
        if (!c.editing())
            c.edit();
        c.fieldByName(QStringLiteral("ETIQUETA")).setAsString(QString());
        c.post();
    });
}

void TFrmClientes::AbreCorreo(DBEdit *edit)
{
    const QString link = sales::EnlaceCorreo(edit->text());
    if (link.isEmpty() || !AbrirUrl || !AbrirUrl(QUrl(link)))
        QApplication::beep();
}

void TFrmClientes::AbreWeb()
{
    const QString link = sales::EnlaceWeb(UrlEdt->text());
    if (link.isEmpty() || !AbrirUrl || !AbrirUrl(QUrl(link)))
        QApplication::beep();
}

void TFrmClientes::postcode(DBEdit *cp, data::Dataset *ds)
{
    const QString text = cp->text().trimmed();
    if (!ds->editing() || text.size() != 5)
        return;
    const QVariant town = m_dm.CodPos->lookup(QStringLiteral("CODIGO"), {text}, QStringLiteral("NOMBRE"));
    if (town.isNull() || !town.isValid())
        return;
    RunDataAction([&] { ds->fieldByName(QStringLiteral("POBLACIO")).setAsString(town.toString().trimmed()); });
}

void TFrmClientes::SegundoTitularClick()
{
    data::Dataset *c = m_dm.Clientes;
    if (c->isEmpty())
        return;
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Añadir Datos de Clientes a Cliente"));
    auto *g = new QGridLayout(&dlg);
    auto *cod = new QLineEdit(c->fieldByName(QStringLiteral("CODI")).asString(), &dlg);
    auto *nom = new QLineEdit(c->fieldByName(QStringLiteral("NOM")).asString(), &dlg);
    for (QLineEdit *e : {cod, nom}) {
        e->setReadOnly(true);
        e->setPalette(QToolTip::palette());
    }
    cod->setFixedWidth(70);
    nom->setMinimumWidth(360);
    g->addWidget(cod, 0, 0);
    g->addWidget(nom, 0, 1, 1, 2);
    DBEdit *nom2 = CampoEdit(c, QStringLiteral("NOM2"), 50, &dlg);
    DBEdit *nif2 = CampoEdit(c, QStringLiteral("NIF2"), 14, &dlg);
    auto *check = botonIcono(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton, QStringLiteral("Comprobación del CIF"), &dlg);
    g->addWidget(Etiqueta(QStringLiteral("Nombre "), nom2, &dlg), 1, 0);
    g->addWidget(nom2, 1, 1, 1, 2);
    g->addWidget(Etiqueta(QStringLiteral("DNIC/CIF"), nif2, &dlg), 2, 0);
    g->addWidget(nif2, 2, 1);
    g->addWidget(check, 2, 2, Qt::AlignLeft);
    // The check makes sense once there is an id to check.
    check->setEnabled(!nif2->text().trimmed().isEmpty());
    connect(nif2, &QLineEdit::textChanged, &dlg, [check, nif2] { check->setEnabled(!nif2->text().trimmed().isEmpty()); });
    connect(check, &QPushButton::clicked, &dlg, [c, nif2] {
        RunDataAction([&] { core::CorrigeNIF(*c, QStringLiteral("NIF2"), nif2->text()); });
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, &dlg, [&dlg, c] {
        if (RunDataAction([c] {
                if (c->editing())
                    c->post();
            }))
            dlg.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    g->addWidget(buttons, 3, 0, 1, 3);
    dlg.exec();
}

void TFrmClientes::ImprimeFacturaActual()
{
    data::Table &f = *m_dm.FacturasCli;
    if (!f.active() || f.isEmpty())
        return;
    auto s = [&](const char *campo) { return f.fieldByName(QLatin1String(campo)).asString().trimmed(); };
    sales::ImprimeFactura(s("NUMEMP"), s("SERIE"), s("NUMFAC"), s("TIPFACT"), s("NOBRA"), s("NUMPRE"), this);
}

void TFrmClientes::CambiarDatosFactura()
{
    data::Dataset &fc = *m_dm.FacturasCli;
    data::Dataset &f = *m_dm.Facturas;
    const QVariantList key{fc.fieldByName(QStringLiteral("NUMEMP")).asString(), fc.fieldByName(QStringLiteral("SERIE")).asString(),
                           fc.fieldByName(QStringLiteral("NUMFAC")).asString()};
    if (!RunDataAction([&] {
            f.checkBrowseMode();
            if (!f.locate(QStringLiteral("NUMEMP;SERIE;NUMFAC"), key)) {
                data::prompt().error(QStringLiteral("La factura No Existe."));
                data::Abort();
            }
        }))
        return;
    CambiaDatosFactura(m_dm, this);
    RunDataAction([&] { fc.refresh(); });
    CodigoEdtChange();
}

void TFrmClientes::keyPressEvent(QKeyEvent *e)
{
    data::Dataset &c = *m_dm.Clientes;
    if (e->key() == Qt::Key_F2) {
        NuevoCliente();
        return;
    }
    if (e->key() == Qt::Key_F3 || (e->key() == Qt::Key_B && e->modifiers() & Qt::ControlModifier)) {
        BuscaBtnClick();
        return;
    }
    if ((e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) && qobject_cast<QLineEdit *>(focusWidget())) {
        RunDataAction([&] {
            c.checkBrowseMode();
            e->key() == Qt::Key_PageUp ? c.prior() : c.next();
        });
        return;
    }
    if (e->key() == Qt::Key_Escape && !c.editing() && !m_dm.Direcciones->editing()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

QMdiArea *TFrmClientes::areaMdi() const
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    return sub ? sub->mdiArea() : nullptr;
}

void TFrmClientes::PreciosClick()
{
    data::Dataset &c = *m_dm.Clientes;
    if (c.editing() && !ConfirmPendingEdits())
        return;
    if (c.isEmpty())
        return;
    if (QMdiArea *area = areaMdi())
        MuestraPreciosCliente(area, m_dm);
}

void TFrmClientes::CrearProveedorClick()
{
    data::Dataset &c = *m_dm.Clientes;
    if (c.editing() && !ConfirmPendingEdits())
        return;
    if (c.isEmpty())
        return;
    if (c.fieldByName(QStringLiteral("CIF")).asString().trimmed().isEmpty()) {
        sales::PuedeCrearProveedor(m_dm);   // says why not
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea crear un nuevo Proveedor con los datos del Cliente ?")))
        return;
    bool puede = false;
    RunDataAction([&] { puede = sales::PuedeCrearProveedor(m_dm); });
    if (!puede)
        return;
    MuestraCategorias(areaMdi(), m_dm, false, true);
    QString codigo;
    RunDataAction([&] {
        codigo = sales::CreaProveedorDeCliente(m_dm, m_dm.Categorias->isEmpty()
                                                         ? QString()
                                                         : m_dm.Categorias->fieldByName(QStringLiteral("CATEG")).asString());
    });
    if (codigo.isEmpty())
        return;
    if (!data::prompt().confirm(QStringLiteral("El Proveedor se ha creado correctamente.\r\n¿ Desea abrir la ficha para completar datos ?")))
        return;
    // The supplier card is the main window's: its command shows it on the supplier the
    // register stands on, created when absent.
    RunDataAction([&] { m_dm.Proveedores->locate(QStringLiteral("CODI"), {codigo}); });
    auto *main = qobject_cast<TFrmMain *>(window());
    QAction *cmd = main && main->Acciones ? main->Acciones->Find(QStringLiteral("Proveedores")) : nullptr;
    if (cmd && cmd->isEnabled())
        main->Acciones->Trigger(QStringLiteral("Proveedores"));
    else
        data::prompt().inform(QStringLiteral("La ficha de proveedores no está disponible."));
}
