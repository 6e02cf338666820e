/*
 * Presents the invoices of the shared Facturas dataset as a register window and starts the work
 * done on the current one. Tab, year and company form a selection; AplicaPestana applies it to the
 * dataset, sums the totals, fills the footer and decides which lower panes show. The datasets
 * belong to TDMGeneral, so the commands act on whatever row their cursor is on. Until the first
 * showEvent, m_cargando holds AplicaPestana back, so the selection is applied once the window is
 * complete. Modificar and VencimientosFactura keep a bookmark, and reactivating the register
 * reapplies the selection and returns to it.
 */
#include "sales/ui/TFrmControlFacturas.h"

#include "widgets/WindowAccess.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/PimbrelData.h"
#include "core/ui/TFrmMain.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/InvoiceReportData.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/DueDateControl.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ui/SalesExport.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmBuscaFacturas.h"
#include "sales/ui/TFrmExtracto.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmModCabFra.h"
#include "sales/ui/TFrmParamRelFacturas.h"
#include "sales/ui/TFrmVencimientosFactura.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// A QPointer turns null by itself when the window is destroyed, so MuestraControlFacturas can read
// null as "no register open".
QPointer<TFrmControlFacturas> FrmControlFacturas;

namespace {

// The bar owns the button. The action returned by addWidget is dropped, so these buttons can be
// enabled or disabled later, but hiding one would need that action, as is done for the year box.
QToolButton *boton(QToolBar *bar, const QString &icono, QStyle::StandardPixmap fallback, const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setIcon(sales::IconoTema(icono, fallback));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// The field name is plain Latin-1, while the title is decoded as UTF-8 so that accented literals
// come out right.
GridColumn col(const char *field, int width, const char *title)
{
    GridColumn c(QLatin1String(field), width);
    c.title = QString::fromUtf8(title);
    return c;
}

// For example 0xFF8000 gives red 0, green 128 and blue 255. Bits above the lowest 24 are masked
// away.
QColor colorEmpresa(int bgr)
{
    // Colours are stored as the settings keep them: blue in the high byte.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// The order matters here: widgets first, then the stored settings, then the connections, so
// restoring the settings runs no handler. The data sources are attached at the end, and the rows
// are not selected until showEvent calls AplicaPestana.
TFrmControlFacturas::TFrmControlFacturas(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmControlFacturas"));
    setWindowTitle(QStringLiteral("Control de Facturas"));
    // The register is guarded by its own entry, whichever window opened it.
    SetDerecho(QStringLiteral("ControldeFacturas"));
    HourglassGuard wait;
    auto *lay = new QVBoxLayout(this);

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    data::Dataset *f = dm.Facturas;
    // The slot keeps its own copy of `go`, and each `go` copies the pointer f, because the clicks
    // come long after this constructor has returned. The by-reference captures of nav itself are
    // used only while the constructor runs.
    auto nav = [&](const char *icon, QStyle::StandardPixmap fb, const char *hint, std::function<void()> go) {
        QToolButton *b = boton(bar, QLatin1String(icon), fb, QString::fromUtf8(hint));
        connect(b, &QToolButton::clicked, this, [go] { RunDataAction(go); });
    };
    nav("go-first", QStyle::SP_MediaSkipBackward, "Primero", [f] { f->first(); });
    nav("go-previous", QStyle::SP_MediaSeekBackward, "Anterior", [f] { f->prior(); });
    nav("go-next", QStyle::SP_MediaSeekForward, "Siguiente", [f] { f->next(); });
    nav("go-last", QStyle::SP_MediaSkipForward, "Último", [f] { f->last(); });
    nav("view-refresh", QStyle::SP_BrowserReload, "Refrescar", [f] { f->refresh(); });
    bar->addSeparator();
    BorrarFactBtn = boton(bar, QStringLiteral("edit-delete"), QStyle::SP_TrashIcon, QStringLiteral("Eliminar Factura"));
    VerDetalle = boton(bar, QStringLiteral("view-list-details"), QStyle::SP_FileDialogDetailedView,
                       QStringLiteral("Ver Detalle de la Factura"));
    // The checked state is the only record of whether the pane is wanted: panes() reads it, and
    // the destructor stores it.
    VerDetalle->setCheckable(true);
    VencBtn = boton(bar, QStringLiteral("appointment-new"), QStyle::SP_FileDialogInfoView,
                    QStringLiteral("Ver Vencimientos de la Factura"));
    VencBtn->setCheckable(true);
    ExportXLS = boton(bar, QStringLiteral("x-office-spreadsheet"), QStyle::SP_DriveFDIcon, QStringLiteral("Exportar la lista a Excel"));
    NuevaFacturaBtn = boton(bar, QStringLiteral("document-new"), QStyle::SP_FileIcon,
                            QStringLiteral("Crear una nueva Factura en función del tipo Seleccionado..."));
    bar->addSeparator();
    AnyEdt = new QSpinBox(bar);
    AnyEdt->setRange(1990, 2050);
    AnyEdt->setGroupSeparatorShown(false);
    AnyEdt->setValue(QDate::currentDate().year());
    m_ejercicio << bar->addWidget(new QLabel(QStringLiteral(" Ejercicio "), bar));
    m_ejercicio << bar->addWidget(AnyEdt);
    bar->addWidget(new QLabel(QStringLiteral("  Empresa "), bar));
    EmpresaCombo = new QComboBox(bar);
    EmpresaCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(EmpresaCombo);
    TodasChk = new QCheckBox(QStringLiteral("&Todas"), bar);
    bar->addWidget(TodasChk);
    lay->addWidget(bar);

    // Each item shows the company's name but carries NUMERO as its data, and that number is what
    // Seleccion hands on as the company.
    RunDataAction([&] {
        data::Table cfg(*dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasRegistro"));
        cfg.open();
        for (cfg.first(); !cfg.eof(); cfg.next())
            EmpresaCombo->addItem(cfg["RAZONSOC"].asString().trimmed(), cfg["NUMERO"].asString());
    });
    // With no companies the index is -1; currentData() is then invalid and Seleccion returns an
    // empty company.
    EmpresaCombo->setCurrentIndex(EmpresaCombo->count() > 0 ? 0 : -1);

    // The order of the tabs must match the sales::Pestana... constants, because the current index
    // is compared with them directly and is also what the settings store.
    TabSet = new QTabBar(this);
    for (const char *t : {"Administración", "Certificaciones", "Directas", "Rectificativas", "Proformas", "TODAS",
                          "Posición Global"})
        TabSet->addTab(QString::fromUtf8(t));
    TabSet->setShape(QTabBar::RoundedNorth);
    lay->addWidget(TabSet);

    FacturasGrd = new DBGrid(this);
    FacturasGrd->setObjectName(QStringLiteral("FacturasGrd"));
    // This column shows a picture instead of text; CellColors below chooses it from the LCK field.
    GridColumn lock(QStringLiteral("LCKIM"), 3);
    lock.title = QStringLiteral(" ");
    GridColumn exenta = col("EXENTAIVA", 5, "EXENTAIVA");
    exenta.checkBox = true;
    QList<GridColumn> cols{lock,
                           col("NUMFAC", 9, "NUM.FAC."),
                           col("SERIE", 6, "SERIE"),
                           col("DATAFAC", 12, "FECHA"),
                           col("NOBRA", 9, "OBRA"),
                           col("DENOM", 34, "DENOMINACION"),
                           col("BASIMP", 13, "IMPORTE"),
                           col("PORBENIND", 6, "%B.I."),
                           col("TOTBEN", 12, "TOT.BEN."),
                           col("PORIVA", 6, "%IVA"),
                           col("TOTIVA", 12, "TOT.IVA"),
                           col("PORRET", 6, "%RET"),
                           col("TOTRET", 12, "TOT.RET."),
                           col("TOTFACTURA", 15, "TOTAL"),
                           col("DESCFP", 30, "FORMA PAGO"),
                           col("NOMFACT", 50, "CLIENTE"),
                           col("IMPDTO", 10, "IMP.DTO."),
                           col("DENOMPRE", 40, "PRESUPUESTO"),
                           col("SUPLIDOS", 10, "SUPLIDOS"),
                           col("MONEDA", 6, "MONEDA"),
                           col("VALOR", 10, "VALOR"),
                           col("TOTAPAGAR", 13, "IMP. A PAGAR"),
                           exenta};
    // Without the industrial-profit box the columns of it are left out.
    bool usarBi = true;
    // The columns stay when the configuration is closed, empty or lacks USARBI; only a USARBI that
    // reads false removes them.
    RunDataAction([&] {
        data::Dataset *c = dm.Configuracion;
        if (c && c->active() && !c->isEmpty() && c->findField(QStringLiteral("USARBI")))
            usarBi = c->fieldByName(QStringLiteral("USARBI")).asBoolean();
    });
    if (!usarBi)
        cols.erase(std::remove_if(cols.begin(), cols.end(),
                                  [](const GridColumn &c) {
                                      return c.fieldName == QLatin1String("TOTBEN") || c.fieldName == QLatin1String("PORBENIND");
                                  }),
                   cols.end());
    FacturasGrd->SetDesignColumns(cols);
    FacturasGrd->SetShowFooter(true);
    FacturasGrd->SetReadOnly(true);
    FacturasGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("ControlFacturas"));
    FacturasGrd->LoadFromIniFile();
    FacturasGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    FacturasGrd->installEventFilter(this);
    // The rules run from top to bottom and a later one overwrites an earlier one, so their order
    // is their priority. A TOTIVA cell of an exempt invoice first gets the red background with
    // white text, but if P is true it ends up green with black text.
    FacturasGrd->Model()->CellColors = [this](data::Field &field, GridCellStyle &style) {
        data::Dataset &ds = field.dataSet();
        const QString name = field.fieldName();
        if (name == QLatin1String("LCKIM")) {
            // A padlock on the locked invoices, nothing on the others.
            static const QIcon nada = [] {
                // Built once, on the first cell that needs it, and then shared. A QPixmap needs
                // the running application, which is there by the time a cell is painted.
                QPixmap pm(16, 16);
                pm.fill(Qt::transparent);
                return QIcon(pm);
            }();
            style.picture = ds.fieldByName(QStringLiteral("LCK")).asBoolean()
                                ? sales::IconoTema(QStringLiteral("lock"), QStyle::SP_DialogNoButton)
                                : nada;
            style.pictureOnly = true;
        }
        if (field.isCalculated())
            style.background = QColor(255, 255, 225);
        // The two tax columns alone turn red, so an exempt invoice stands out without colouring
        // its whole row.
        if ((name == QLatin1String("PORIVA") || name == QLatin1String("TOTIVA")) &&
            ds.fieldByName(QStringLiteral("EXENTAIVA")).asBoolean()) {
            style.background = QColor(255, 128, 128);
            style.foreground = Qt::white;
        }
        // Company colours matter when several companies are listed together, so they depend on the
        // box being ticked.
        if (TodasChk->isChecked()) {
            const int color = ds.fieldByName(QStringLiteral("COLOR")).asInteger();
            // Zero means no colour was chosen. Passed through colorEmpresa it would give black,
            // hence the explicit white.
            style.background = color != 0 ? colorEmpresa(color) : QColor(Qt::white);
        }
        if (ds.fieldByName(QStringLiteral("P")).asBoolean()) {
            style.background = QColor(0xC0, 0xDC, 0xC0);
            style.foreground = Qt::black;
        }
    };

    DetalleFacGrd = new DBGrid(this);
    DetalleFacGrd->setObjectName(QStringLiteral("DetalleFacGrd"));
    DetalleFacGrd->SetDesignColumns({col("DATA", 11, "FECHA"), col("NUMPART", 10, "NUM.PARTE"), col("TOTPARTE", 14, "TOTAL PARTE"),
                                     col("DESCTREB", 60, "TRABAJO REALIZADO")});
    DetalleFacGrd->SetReadOnly(true);
    VencimientosGrd = new DBGrid(this);
    VencimientosGrd->setObjectName(QStringLiteral("VencimientosGrd"));
    GridColumn pagat = col("PAGAT", 3, "P"), imp = col("IMP", 4, "IMP");
    pagat.checkBox = imp.checkBox = true;
    VencimientosGrd->SetDesignColumns({col("NUMVTO", 4, "NUM"), col("DATAVTO", 11, "FECHA VTO"), col("DESCRIP", 40, "DESCRIPCION"),
                                       col("IMPORT", 13, "IMPORTE"), pagat, imp});
    VencimientosGrd->SetReadOnly(true);
    VencimientosGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows whose IMP is true are tinted except in the NUMVTO column, and only while this grid
    // lacks the focus. The focus is read each time a cell is styled, so the tint depends on the
    // moment of painting.
    VencimientosGrd->Model()->CellColors = [this](data::Field &field, GridCellStyle &style) {
        if (field.fieldName() != QLatin1String("NUMVTO") && field.dataSet().fieldByName(QStringLiteral("IMP")).asBoolean() &&
            !VencimientosGrd->hasFocus())
            style.background = QColor(0xC0, 0xDC, 0xC0);
    };
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->addWidget(FacturasGrd);
    // This local hides the method panes() for the rest of the constructor. Both grids in it start
    // hidden, and it is the method that shows them later, according to the two buttons.
    auto *panes = new QSplitter(Qt::Horizontal, Splitter);
    panes->addWidget(DetalleFacGrd);
    panes->addWidget(VencimientosGrd);
    Splitter->addWidget(panes);
    // Spare height is shared three parts to the invoices and one part to the lower panes.
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);
    DetalleFacGrd->hide();
    VencimientosGrd->hide();
    lay->addWidget(Splitter, 1);

    auto *bottom = new QHBoxLayout;
    auto mk = [this](const QString &text, const QString &icon, QStyle::StandardPixmap fb) {
        auto *b = new QPushButton(sales::IconoTema(icon, fb), text, this);
        return b;
    };
    BuscarBtn = mk(QStringLiteral("&Buscar"), QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView);
    BitBtn3 = mk(QStringLiteral("&Filtrar"), QStringLiteral("view-filter"), QStyle::SP_FileDialogListView);
    ImprimirBtn = mk(QStringLiteral("&Imprimir"), QStringLiteral("document-print"), QStyle::SP_DialogSaveButton);
    IncProfChk = new QCheckBox(QStringLiteral("Incluir Facturas Proforma"), this);
    // Hidden until AplicaPestana finds the TODAS tab selected.
    IncProfChk->hide();
    CerrarBtn = mk(QStringLiteral("&Cerrar"), QStringLiteral("window-close"), QStyle::SP_DialogCloseButton);
    bottom->addWidget(BuscarBtn);
    bottom->addWidget(BitBtn3);
    bottom->addWidget(ImprimirBtn);
    bottom->addSpacing(16);
    bottom->addWidget(IncProfChk);
    bottom->addStretch();
    bottom->addWidget(CerrarBtn);
    lay->addLayout(bottom);

    // What the window kept from the last time.
    QSettings st;
    st.beginGroup(QStringLiteral("ControlFacturas"));
    // qBound keeps a stored index within the existing tabs: with seven tabs a stored 9 becomes 6
    // and a stored -1 becomes 0.
    TabSet->setCurrentIndex(qBound(0, st.value(QStringLiteral("TabIndex"), 0).toInt(), TabSet->count() - 1));
    // The current year, set above, is the default when nothing is stored, and the spin box clamps
    // a stored value to 1990-2050.
    AnyEdt->setValue(st.value(QStringLiteral("Anyo"), AnyEdt->value()).toInt());
    VencBtn->setChecked(st.value(QStringLiteral("VencBtn"), false).toBool());
    VerDetalle->setChecked(st.value(QStringLiteral("VerDetalle"), false).toBool());
    st.endGroup();

    connect(TabSet, &QTabBar::currentChanged, this, [this] { AplicaPestana(); });
    // Only a text of more than three characters, once the thousands dots are removed, applies the
    // selection: "2.024" becomes "2024" and passes, while "202" does not.
    connect(AnyEdt, &QSpinBox::valueChanged, this, [this] {
        if (AnyEdt->text().remove(QLatin1Char('.')).size() > 3)
            AplicaPestana();
    });
    // `activated` fires for the user's choice and not for changes made by code, so filling the
    // combo or setting its index does not reload the list.
    connect(EmpresaCombo, &QComboBox::activated, this, [this] { AplicaPestana(); });
    connect(TodasChk, &QCheckBox::toggled, this, [this](bool on) {
        // This has to come before AplicaPestana, because Seleccion takes a disabled combo to mean
        // that all companies are wanted.
        EmpresaCombo->setEnabled(!on);
        AplicaPestana();
    });
    // Changes the filter alone and leaves the rest of the selection in place. An empty filter text
    // switches filtering off. The box is read again by Seleccion, so a later AplicaPestana
    // receives the same choice.
    connect(IncProfChk, &QCheckBox::clicked, this, [this](bool on) {
        RunDataAction([&] {
            const QString filtro = sales::FiltroProformas(on);
            m_dm.Facturas->setFilter(filtro);
            m_dm.Facturas->setFiltered(!filtro.isEmpty());
            m_dm.Facturas->refresh();
        });
    });
    connect(BorrarFactBtn, &QToolButton::clicked, this, &TFrmControlFacturas::Borrar);
    // What the right refuses stays disabled.
    widgets::GuardButton(BorrarFactBtn, data::Operacion::Borrar);
    widgets::GuardButton(NuevaFacturaBtn, data::Operacion::Anadir);
    connect(VerDetalle, &QToolButton::clicked, this, &TFrmControlFacturas::VerDetalleClick);
    connect(VencBtn, &QToolButton::clicked, this, &TFrmControlFacturas::VencBtnClick);
    // Called through a lambda so that Exportar gets its default empty folder and the button's
    // checked argument is dropped.
    connect(ExportXLS, &QToolButton::clicked, this, [this] { Exportar(); });
    connect(NuevaFacturaBtn, &QToolButton::clicked, this, &TFrmControlFacturas::NuevaFactura);
    connect(BuscarBtn, &QPushButton::clicked, this, &TFrmControlFacturas::Buscar);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmControlFacturas::Filtrar);
    connect(ImprimirBtn, &QPushButton::clicked, this, &TFrmControlFacturas::Relacion);
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { sales::CierraVentana(this); });
    connect(FacturasGrd, &QAbstractItemView::doubleClicked, this, [this] { Modificar(); });
    connect(DetalleFacGrd, &QAbstractItemView::doubleClicked, this, [this] { AbreParteFacturado(); });
    connect(FacturasGrd, &QWidget::customContextMenuRequested, this, &TFrmControlFacturas::menuFacturas);
    connect(VencimientosGrd, &QWidget::customContextMenuRequested, this, &TFrmControlFacturas::menuVencimientos);

    FacturasGrd->SetDataSource(dm.Facturas);
    DetalleFacGrd->SetDataSource(dm.PartesdeFactura);
    VencimientosGrd->SetDataSource(dm.VencimientosFactura);
    SetDataSource(dm.Facturas);
    // The base window's delete and search handlers lead to the same methods as the buttons, so the
    // permission check and the new totals in Borrar apply there too.
    DeleteHandler = [this] { Borrar(); };
    SearchHandler = [this] { Buscar(); };
}

// The child widgets still exist while this body runs, since QWidget deletes them afterwards, so
// their state can be read here. The company and the two check boxes are not stored.
TFrmControlFacturas::~TFrmControlFacturas()
{
    QSettings st;
    st.beginGroup(QStringLiteral("ControlFacturas"));
    st.setValue(QStringLiteral("TabIndex"), TabSet->currentIndex());
    st.setValue(QStringLiteral("Anyo"), AnyEdt->value());
    st.setValue(QStringLiteral("VencBtn"), VencBtn->isChecked());
    st.setValue(QStringLiteral("VerDetalle"), VerDetalle->isChecked());
    st.endGroup();
    // The invoices go back without range or filter.
    if (m_dm.Facturas && m_dm.Facturas->active())
        RunDataAction([&] {
            // The dataset is shared through TDMGeneral and outlives this window, so a filter left
            // on would narrow it for whoever uses it next.
            m_dm.Facturas->setFiltered(false);
            m_dm.Facturas->cancelRange();
        });
}

// Null when the top-level window is not TFrmMain. The methods that open other windows test for
// this and do nothing.
QMdiArea *TFrmControlFacturas::area() const
{
    auto *main = qobject_cast<TFrmMain *>(window());
    return main ? main->MdiArea : nullptr;
}

// The work is done on the first show only. The activation signal is connected inside the same
// branch, so hiding and showing the window again does not connect it twice.
void TFrmControlFacturas::showEvent(QShowEvent *e)
{
    TMdiChild::showEvent(e);
    if (m_cargando) {
        // Cleared before the call, since AplicaPestana returns at once while it is set.
        m_cargando = false;
        AplicaPestana();
        // Each time the register becomes the active window again, what the invoice and due-date
        // windows changed shows, on the invoice last opened from here.
        if (QMdiArea *a = area())
            connect(a, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
                // The signal comes for whichever sub-window is activated, and with null when none
                // is. parentWidget() is the sub-window that holds this register, so other windows'
                // activations are ignored.
                if (!sub || sub != parentWidget() || m_cargando)
                    return;
                // AplicaPestana leaves the cursor on the last row, so the bookmark has to be
                // restored after it, and the due dates refreshed after that, when the cursor is
                // back on the remembered invoice.
                AplicaPestana();
                if (m_hayRecordada)
                    RunDataAction([&] {
                        // The remembered row may no longer be there once the selection has been
                        // applied again; the cursor then stays on the last row.
                        if (m_dm.Facturas->bookmarkValid(m_recordada))
                            m_dm.Facturas->gotoBookmark(m_recordada);
                    });
                if (VencBtn->isChecked())
                    VencBtnClick();
            });
    }
}

// Takes the state of the controls at this moment. AplicaPestana selects rows with it, and Relacion
// and Filtrar use it to fill their parameter dialogs.
sales::SeleccionRegistro TFrmControlFacturas::Seleccion() const
{
    sales::SeleccionRegistro s;
    s.pestana = TabSet->currentIndex();
    // Any thousands dot is removed before converting, so "2.024" gives 2024; a text that is not a
    // number gives 0.
    s.anyo = AnyEdt->text().remove(QLatin1Char('.')).toInt();
    s.empresa = EmpresaCombo->currentData().toString();
    s.todas = !EmpresaCombo->isEnabled();
    s.incluirProformas = IncProfChk->isChecked();
    return s;
}

// The one route by which the controls reach the dataset. Calls made before the first show are
// ignored, and showEvent then makes the first effective one.
void TFrmControlFacturas::AplicaPestana()
{
    if (m_cargando)
        return;
    HourglassGuard wait;
    const int tab = TabSet->currentIndex();
    // The year does not apply to the global position, so its caption and box disappear on that
    // tab.
    for (QAction *a : m_ejercicio)
        a->setVisible(tab != sales::PestanaPosicionGlobal);
    IncProfChk->setVisible(tab == sales::PestanaTodas);
    RunDataAction([&] {
        data::Dataset &f = *m_dm.Facturas;
        // The totals cover the rows left by the selection, so they must be summed after it. last()
        // then puts the cursor on the final row, which means callers that want another row must
        // move there afterwards.
        sales::AplicaSeleccionRegistro(f, Seleccion());
        Totales = sales::SumaTotalesRegistro(f);
        f.last();
    });
    pie();
    // Has to precede panes(), which looks at whether this button is enabled.
    VerDetalle->setEnabled(tab == sales::PestanaAdministracion);
    NuevaFacturaBtn->setEnabled(tab == sales::PestanaAdministracion || tab == sales::PestanaDirectas ||
                                tab == sales::PestanaRectificativas);
    panes();
}

// Only copies Totales into the grid's footer, so whoever changes the rows must sum again first, as
// AplicaPestana and Borrar do.
void TFrmControlFacturas::pie()
{
    DatasetModel *m = FacturasGrd->Model();
    m->SetFooterValue(QStringLiteral("BASIMP"), Totales.basImp.toString());
    m->SetFooterValue(QStringLiteral("TOTBEN"), Totales.totBen.toString());
    m->SetFooterValue(QStringLiteral("TOTRET"), Totales.totRet.toString());
    m->SetFooterValue(QStringLiteral("TOTIVA"), Totales.totIva.toString());
    m->SetFooterValue(QStringLiteral("TOTFACTURA"), Totales.totFactura.toString());
}

// The detail button keeps its check when another tab disables it. The pane therefore hides outside
// Administración and comes back by itself on return to that tab.
void TFrmControlFacturas::panes()
{
    const bool detalle = VerDetalle->isChecked() && VerDetalle->isEnabled();
    DetalleFacGrd->setVisible(detalle);
    VencimientosGrd->setVisible(VencBtn->isChecked());
}

void TFrmControlFacturas::AbreParteFacturado()
{
    data::Dataset &p = *m_dm.PartesdeFactura;
    // The service may not be set; in that case, or with no detail row, the double click does
    // nothing.
    const auto &abreParte = core::servicios().partes.abreParte;
    if (!abreParte || !p.active() || p.isEmpty())
        return;
    abreParte(p[QStringLiteral("NOBRA")].asString(), p[QStringLiteral("NUMPRE")].asString(), p[QStringLiteral("TIPO")].asString(),
              p[QStringLiteral("DATA")].asDate());
}

// panes() runs even with no invoices, so the pane follows the button in every case.
void TFrmControlFacturas::VerDetalleClick()
{
    if (!m_dm.Facturas->isEmpty())
        RunDataAction([&] { m_dm.PartesdeFactura->refresh(); });
    panes();
}

// Serves both the button's click and the return to the register in showEvent, where it reloads due
// dates that another window may have changed.
void TFrmControlFacturas::VencBtnClick()
{
    if (!m_dm.Facturas->isEmpty())
        RunDataAction([&] {
            m_dm.VencimientosFactura->refresh();
            m_dm.VencimientosFactura->first();
        });
    panes();
}

void TFrmControlFacturas::Borrar()
{
    if (m_dm.Facturas->isEmpty() || !ExigePermiso(data::Operacion::Borrar))
        return;
    // Stays false unless BorraFacturaRegistro reports a deletion, and then the totals and footer
    // are left as they were.
    bool borrada = false;
    {
        data::ControlsGuard controls(*m_dm.Facturas);
        RunDataAction([&] {
            // Forgotten before deleting, because the bookmark may point to the very row that is
            // about to go.
            m_hayRecordada = false;
            borrada = sales::BorraFacturaRegistro(m_dm);
        });
    }
    if (borrada) {
        RunDataAction([&] { Totales = sales::SumaTotalesRegistro(*m_dm.Facturas); });
        pie();
    }
}

// Locking and unlocking need different permissions, so the present value of LCK decides which one
// is asked for: a locked invoice asks for Desbloquear, an open one for Bloquear.
void TFrmControlFacturas::Bloqueo()
{
    if (m_dm.Facturas->isEmpty())
        return;
    const bool bloqueada = m_dm.Facturas->fieldByName(QStringLiteral("LCK")).asBoolean();
    if (!ExigePermiso(bloqueada ? data::Operacion::Desbloquear : data::Operacion::Bloquear))
        return;
    RunDataAction([&] { sales::CambiaBloqueoFactura(*m_dm.Facturas); });
}

void TFrmControlFacturas::Modificar()
{
    if (m_dm.Facturas->isEmpty() || !area() || !ExigePermiso(data::Operacion::Modificar))
        return;
    // Remembered before the other window opens, so that the return to the register finds this
    // invoice. The separate flag is needed because a bookmark value alone does not say whether one
    // was taken.
    m_recordada = m_dm.Facturas->bookmark();
    m_hayRecordada = true;
    AbreFactura(area(), m_dm, TabSet->currentIndex() == sales::PestanaDirectas);
}

void TFrmControlFacturas::CambiarDatos()
{
    if (m_dm.Facturas->isEmpty() || !ExigePermiso(data::Operacion::Modificar))
        return;
    // Changed data can alter which rows belong to the selection and what they add up to, so all of
    // it is applied again; a false result leaves the list and its cursor alone.
    if (CambiaDatosFactura(m_dm, this))
        AplicaPestana();
}

// The current tab decides the kind of invoice. TODAS, Certificaciones and the global position fall
// to the default and create nothing.
void TFrmControlFacturas::NuevaFactura()
{
    if (!area() || !ExigePermiso(data::Operacion::Anadir))
        return;
    switch (TabSet->currentIndex()) {
    case sales::PestanaAdministracion:
        // Invoices of work reports are made from the reports, as the main menu's entry does.
        if (auto *main = qobject_cast<TFrmMain *>(window()); main && main->Acciones)
            main->Acciones->Trigger(QStringLiteral("FactPorAdministracion"));
        break;
    case sales::PestanaDirectas:
        // Direct, corrective and proforma invoices share one window, and the last two arguments
        // tell them apart: false and 1 here, true and 1 for corrective ones, false and 0 for
        // proformas.
        MuestraFacturaDirecta(area(), m_dm, false, 1);
        break;
    case sales::PestanaRectificativas:
        MuestraFacturaDirecta(area(), m_dm, true, 1);
        break;
    case sales::PestanaProformas:
        MuestraFacturaDirecta(area(), m_dm, false, 0);
        break;
    default:
        break;
    }
}

void TFrmControlFacturas::ImprimirFactura()
{
    data::Dataset &f = *m_dm.Facturas;
    if (f.isEmpty())
        return;
    // The invoice is passed by its key fields rather than as the dataset.
    sales::ImprimeFactura(f["NUMEMP"].asString(), f["SERIE"].asString(), f["NUMFAC"].asString(), f["TIPFACT"].asString(),
                          f["NOBRA"].asString(), f["NUMPRE"].asString(), this);
}

// Two dialogs come first, one for the parameters and one for the report; cancelling either ends
// the method before a table is opened. The list is then built from its own table and not from the
// register's dataset.
void TFrmControlFacturas::Relacion()
{
    if (m_dm.Facturas->isEmpty()) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("El Fichero de facturas está vacío"), data::caption::Error);
        return;
    }
    TFrmParamRelFacturas param(m_dm, this);
    param.Rellena(Seleccion());
    if (param.exec() != QDialog::Accepted)
        return;
    const sales::ParametrosRelacion p = param.Parametros();
    // Proformas only when the register includes them or the kind asked is theirs.
    const bool sinProformas = !IncProfChk->isChecked();
    reports::FilaCatalogo fila;
    // Zero means no report was chosen. ResultadoImprimir prints, and any other result opens the
    // preview.
    const int r = EligeInforme(this, 23, fila);
    if (r == 0)
        return;
    QString titulo;
    static const char *const kTitulos[] = {"", "Facturas Tipo Administración\r\n", "Facturas Tipo Certificación\r\n",
                                           "Facturas Tipo Directas\r\n", "Facturas Tipo Rectificativas\r\n",
                                           "Facturas Tipo Proforma\r\n"};
    // The check protects the array index. Kind 3 from January to December 2024 gives "Facturas
    // Tipo Directas", a line break and "Desde Fecha : 01/01/2024 Hasta Fecha : 31/12/2024"; kind
    // 0, or one out of range, leaves just the line of dates.
    if (p.tipo >= 0 && p.tipo <= 5)
        titulo = QString::fromUtf8(kTitulos[p.tipo]);
    titulo += QStringLiteral("Desde Fecha : ") + p.desde.toString(QStringLiteral("dd/MM/yyyy")) +
              QStringLiteral(" Hasta Fecha : ") + p.hasta.toString(QStringLiteral("dd/MM/yyyy"));
    reports::EjecutaInformeListado(
        fila, r == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia,
        this, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
            // A separate table with its own index, range and filter, so the rows and cursor on
            // screen do not move while the report is prepared.
            data::Table fac(*g.BravonettaGeneral, QStringLiteral("Facturas.dbf"), QStringLiteral("RelacionFacturas"));
            fac.open();
            // The index goes first because a range is set on the fields of the current index; the
            // company is the single value given for it.
            fac.setIndexFieldNames(sales::OrdenRelacion(p.orden));
            fac.setRange({p.empresa});
            fac.setFilter(sales::FiltroRelacion(p, sinProformas));
            fac.setFiltered(true);
            reports::InformePresupuesto rows = reports::PreparaRelacionFacturas(fac, p.orden, titulo, g.DecPrecio);
            // locate moves the cursor of the shared configuration to the company of the report, so
            // the guard is placed before it. TablaEmpresa comes after, once that company is
            // current.
            data::CursorGuard keepCompany(*g.Configuracion);
            g.Configuracion->locate(QStringLiteral("NUMERO"), {p.empresa});
            reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
            rows.tablas[emp.name()] = std::move(emp);
            inf.Informe = std::move(rows);
            return true;
        });
}

// Uses the same dialog as Relacion, but the answer is applied to the register's own dataset, so
// the list on screen changes.
void TFrmControlFacturas::Filtrar()
{
    TFrmParamRelFacturas param(m_dm, this);
    param.Rellena(Seleccion());
    if (param.exec() != QDialog::Accepted)
        return;
    const sales::ParametrosRelacion p = param.Parametros();
    RunDataAction([&] { sales::AplicaFiltroRegistro(*m_dm.Facturas, p); });
}

void TFrmControlFacturas::Buscar()
{
    if (!MuestraBuscaFacturas(m_dm, QLatin1Char('F'), this))
        data::prompt().error(QStringLiteral("El número de Factura NO existe"), data::caption::Error);
}

void TFrmControlFacturas::VencimientosFactura()
{
    data::Dataset &f = *m_dm.Facturas;
    if (f.isEmpty() || !area())
        return;
    // As in Modificar, the invoice is remembered so that coming back lands on it.
    m_recordada = f.bookmark();
    m_hayRecordada = true;
    MuestraVencimientosFactura(area(), m_dm, f["NUMEMP"].asString(), f["SERIE"].asString(), f["NUMFAC"].asString());
}

// Takes no bookmark, so the return to the register goes to the invoice last remembered by
// Modificar or VencimientosFactura, or to the last row if there is none.
void TFrmControlFacturas::ExtractoCliente()
{
    data::Dataset &f = *m_dm.Facturas;
    if (f.isEmpty() || !area())
        return;
    MuestraExtractoCuentas(area(), m_dm, QStringLiteral("C"), f["CLIENFAC"].asString());
}

// The due date comes from one dataset and the invoice's key from the other. The callback fills
// that key from the current invoice, trimming the padding of the fields.
void TFrmControlFacturas::ImprimirRecibo()
{
    data::Dataset &v = *m_dm.VencimientosFactura;
    data::Dataset &f = *m_dm.Facturas;
    if (v.isEmpty() || f.isEmpty())
        return;
    // The invoice is the register's row the due dates belong to.
    sales::ImprimeRecibo(
        v,
        [&f](reports::ClaveFactura &clave) {
            clave.tipFact = f["TIPFACT"].asString().trimmed();
            clave.nobra = f["NOBRA"].asString().trimmed();
            clave.numPre = f["NUMPRE"].asString().trimmed();
        },
        this);
    // The row colours depend on IMP, so the grid is repainted in case printing the receipt has
    // changed it.
    VencimientosGrd->viewport()->update();
}

void TFrmControlFacturas::Exportar(const QString &carpeta)
{
    sales::ExportaRejilla(FacturasGrd, *m_dm.Facturas, QStringLiteral("Facturas"), carpeta, this);
}

// The menu is built anew for each request, so its texts and enabled entries reflect the current
// row, tab and permissions.
void TFrmControlFacturas::menuFacturas(const QPoint &p)
{
    data::Dataset &f = *m_dm.Facturas;
    const bool hay = !f.isEmpty();
    // LCK is read only when there is a row; an empty register counts as not locked.
    const bool bloqueada = hay && f.fieldByName(QStringLiteral("LCK")).asBoolean();
    const int tab = TabSet->currentIndex();
    QMenu menu(this);
    using data::Operacion;
    QAction *nueva = menu.addAction(QStringLiteral("&Nueva Factura..."), this, [this] { NuevaFactura(); });
    nueva->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    nueva->setEnabled(Permite(Operacion::Anadir) && (tab == sales::PestanaAdministracion || tab == sales::PestanaDirectas
                                                     || tab == sales::PestanaRectificativas || tab == sales::PestanaProformas));
    menu.addAction(QStringLiteral("Modificar Factura..."), this, [this] { Modificar(); })
        ->setEnabled(hay && tab == sales::PestanaDirectas && Permite(Operacion::Modificar));
    menu.addAction(QStringLiteral("&Eliminar Factura..."), this, [this] { Borrar(); })->setEnabled(hay && Permite(Operacion::Borrar));
    menu.addAction(QStringLiteral("&Imprimir..."), this, [this] { ImprimirFactura(); })->setEnabled(hay);
    // A locked invoice must be unlocked before its data can be changed from here.
    menu.addAction(QStringLiteral("&Cambiar Datos de la Factura..."), this, [this] { CambiarDatos(); })
        ->setEnabled(hay && !bloqueada && Permite(Operacion::Modificar));
    menu.addAction(QStringLiteral("Vencimientos de la Factura..."), this, [this] { VencimientosFactura(); })->setEnabled(hay);
    menu.addAction(sales::IconoTema(QStringLiteral("lock"), QStyle::SP_DialogNoButton),
                   bloqueada ? QStringLiteral("Desbloquear Factura...") : QStringLiteral("Bloquear Factura..."), this,
                   [this] { Bloqueo(); })
        ->setEnabled(hay && Permite(bloqueada ? Operacion::Desbloquear : Operacion::Bloquear));
    menu.addAction(QStringLiteral("Extracto del cliente..."), this, [this] { ExtractoCliente(); })->setEnabled(hay);
    menu.addSeparator();
    sales::AnadeComandosColumnas(menu, FacturasGrd, QStringLiteral("&Elegir Columnas Visibles.."));
    // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
    // the grid. exec() returns once the menu closes, which is why a local menu is enough.
    menu.exec(FacturasGrd->viewport()->mapToGlobal(p));
}

// Both entries depend on there being due dates; the methods they call also check the invoice
// itself.
void TFrmControlFacturas::menuVencimientos(const QPoint &p)
{
    const bool hay = !m_dm.VencimientosFactura->isEmpty();
    QMenu menu(this);
    menu.addAction(QStringLiteral("Ir a la Ventana de Vencimientos..."), this, [this] { VencimientosFactura(); })->setEnabled(hay);
    menu.addAction(QStringLiteral("Imprimir Recibo..."), this, [this] { ImprimirRecibo(); })->setEnabled(hay);
    menu.exec(VencimientosGrd->viewport()->mapToGlobal(p));
}

bool TFrmControlFacturas::eventFilter(QObject *o, QEvent *e)
{
    return TMdiChild::eventFilter(o, e);
}

// The keys handled here return without reaching the base class. The test for Control looks at that
// modifier alone, so Ctrl+Shift+F12 prints the list as well.
void TFrmControlFacturas::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        sales::CierraVentana(this);
        return;
    }
    if (e->key() == Qt::Key_F12 && (e->modifiers() & Qt::ControlModifier)) {
        Relacion();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        Buscar();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

void MuestraControlFacturas(QMdiArea *area, TDMGeneral &dm, const QString &tipo)
{
    // Must be read before ShowMdiChild, which works on this same pointer.
    const bool nueva = !FrmControlFacturas;
    TFrmControlFacturas *w = ShowMdiChild(area, FrmControlFacturas, dm);
    const int tab = sales::PestanaDeTipo(tipo);
    // A negative tab means the kind selects none, so the current one stays. If the register was
    // already open on the tab asked for, setCurrentIndex would emit no signal, so the selection is
    // applied explicitly; a new window gets it from showEvent.
    if (tab >= 0 && tab != w->TabSet->currentIndex())
        w->TabSet->setCurrentIndex(tab);   // applies the tab
    else if (!nueva)
        w->AplicaPestana();
}
