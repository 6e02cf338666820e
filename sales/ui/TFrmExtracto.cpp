/*
 * Shows the statement of one client or supplier account: its entries from a chosen year on, with
 * the balance brought forward, running balances and totals. EligeCuenta is the centre: it checks
 * the code, sums what came before the year, sets the range on the shared dm.Saldos and has
 * calculaSaldos fill dm.LineaSaldo through a second cursor. Adding, editing and deleting then
 * adjust the totals by difference, and pie shows them. Saves and deletions of entries also queue
 * reconstruye, which refills the running balances. An empty m_codigo means no account is chosen,
 * and most actions stop there. The free functions at the end print a statement and open the
 * window.
 */
#include "sales/ui/TFrmExtracto.h"

#include "core/PimbrelData.h"
#include "core/PimbrelFiles.h"
#include "core/PimbrelText.h"
#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "reports/AccountReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/AccountBalances.h"
#include "sales/AccountEntry.h"
#include "sales/InvoiceNumbering.h"
#include "sales/OpeningBalances.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmBuscaApuntes.h"
#include "sales/ui/TFrmBuscaFacturas.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmEntradaApuntes.h"
#include "sales/ui/TFrmEntradaVencimientos.h"
#include "sales/ui/TFrmParametrosExtracto.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/FieldWidth.h"
#include "widgets/HourglassGuard.h"
#include "widgets/IntroTab.h"
#include "widgets/LookupDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// A QPointer goes back to null when the window is destroyed, which is how MuestraExtractoCuentas
// tells a new window from one already open.
QPointer<TFrmExtracto> FrmExtracto;

namespace {

// The ranges in EligeCuenta give their key values in this same order: company, account type, code,
// date. Changing the order here means changing those keys too, and Imprime relies on the date
// coming last to read the first and last dates.
const QString kOrden = QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC");
// The pale blue of an inactive title bar: an entry number with notes behind it.
const QColor kColorConNotas(215, 228, 242);

QToolButton *boton(const QString &icono, QStyle::StandardPixmap fallback, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(sales::IconoTema(icono, fallback));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// The amount passes through Currency so that it is written like the other money in the window.
// Below zero it turns maroon; zero counts as positive and stays black.
void muestraImporte(QLabel *l, double v)
{
    l->setText(data::Currency::fromDouble(v).toString());
    l->setStyleSheet(v < 0 ? QStringLiteral("color: maroon; font-weight: bold;") : QStringLiteral("color: black; font-weight: bold;"));
}

double dbl(data::Currency c)
{
    return c.toDouble();
}

} // namespace

// Builds the window with no account and the grid without a data source; EligeCuenta connects the
// grid once there is something to show. The shared datasets in dm are used, not owned, so what is
// hooked or restricted here is released in the destructor.
TFrmExtracto::TFrmExtracto(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmExtracto"));
    setWindowTitle(QStringLiteral("Extracto de Cuentas"));

    auto *lay = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    CodiEdt = new QLineEdit(this);
    // Five digits, the same width to which EligeCuenta pads the code before looking it up.
    widgets::DigitCodeBox(CodiEdt, 5);
    BuscaCodiBtn = boton(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar Cuenta"), this);
    NomLbl = new QLabel(this);
    NomLbl->setStyleSheet(QStringLiteral("font-weight: bold;"));
    SaldoAntLbl = new QLabel(this);
    SaldoAntLbl->setObjectName(QStringLiteral("SaldoAntLbl"));
    AnyEdt = new QSpinBox(this);
    AnyEdt->setRange(2000, 2050);
    AnyEdt->setGroupSeparatorShown(false);
    // The statement lists from 1 January of the chosen year on, so starting on the year before
    // shows the last closed year and the current one; what came earlier is brought forward.
    AnyEdt->setValue(QDate::currentDate().year() - 1);
    EmpresaCombo = new QComboBox(this);
    EmpresaCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(sales::Etiqueta(QStringLiteral("Código"), CodiEdt, this), 0, 0);
    auto *codigo = new QHBoxLayout;
    codigo->addWidget(CodiEdt);
    codigo->addWidget(BuscaCodiBtn);
    codigo->addWidget(NomLbl, 1);
    top->addLayout(codigo, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("SALDO ANTERIOR..."), this), 0, 2);
    top->addWidget(SaldoAntLbl, 0, 3);
    top->addWidget(sales::Etiqueta(QStringLiteral("Ejercicio"), AnyEdt, this), 1, 0);
    auto *emp = new QHBoxLayout;
    emp->addWidget(AnyEdt);
    emp->addSpacing(16);
    emp->addWidget(sales::Etiqueta(QStringLiteral("Empresa "), EmpresaCombo, this));
    emp->addWidget(EmpresaCombo);
    emp->addStretch();
    top->addLayout(emp, 1, 1);
    top->setColumnStretch(1, 1);
    lay->addLayout(top);

    ExtractoGrd = new DBGrid(this);
    ExtractoGrd->setObjectName(QStringLiteral("ExtractoGrd"));
    GridColumn pagat(QStringLiteral("PAGAT"), 3);
    pagat.checkBox = true;
    // Wide enough for the amounts and for their upper-case titles.
    QList<GridColumn> cols{GridColumn(QStringLiteral("POS"), 4),         GridColumn(QStringLiteral("DATAFAC"), 12),
                           GridColumn(QStringLiteral("CONCEPTO"), 38),   GridColumn(QStringLiteral("DEBSAL"), 17),
                           GridColumn(QStringLiteral("HABSAL"), 17),     GridColumn(QStringLiteral("SUPLIDOS"), 11),
                           GridColumn(QStringLiteral("TOTALFACTURA"), 16), GridColumn(QStringLiteral("SALDO"), 18),
                           GridColumn(QStringLiteral("SALDOCONT"), 18),  pagat};
    cols[0].title = QStringLiteral("POS");
    // Entries change through the entry dialog, which checks their total; only the paid mark
    // is ticked in the grid.
    for (GridColumn &c : cols)
        c.readOnly = !c.checkBox;
    ExtractoGrd->SetDesignColumns(cols);
    ExtractoGrd->SetShowFooter(true);
    ExtractoGrd->SetIniAttributes(QStringLiteral("Software\\Bravonetta"), QStringLiteral("Extractos"));
    ExtractoGrd->LoadFromIniFile();
    ExtractoGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see the grid's keys and focus changes before the grid does.
    ExtractoGrd->installEventFilter(this);
    // Date cells of entries with due dates stand out, and so do the numbers of entries with
    // notes (the number column is shown on demand).
    ExtractoGrd->Model()->CellColors = [this](data::Field &field, GridCellStyle &style) {
        if (field.fieldName() == QLatin1String("NUMAP")) {
            // findField may give null when the dataset has no such field, so the pointer is tested
            // before the text is read; notes made only of blanks count as none.
            const data::Field *notas = field.dataSet().findField(QStringLiteral("NOTAS"));
            if (notas && !notas->asString().trimmed().isEmpty())
                style.background = kColorConNotas;
            return;
        }
        if (field.fieldName() != QLatin1String("DATAFAC"))
            return;
        const int numap = field.dataSet().fieldByName(QStringLiteral("NUMAP")).asInteger();
        data::Dataset *v = m_dm.VencimientosAux;
        // One due date with this entry number in APUNT is enough to colour the cell. The search
        // uses VencimientosAux, from which ordenaDatasets has removed range and filter, so it can
        // find the due dates of whatever entry is being painted and leaves the cursor of
        // Vencimientos out of it.
        if (numap != 0 && v && v->active() && !v->lookup(QStringLiteral("APUNT"), {numap}, QStringLiteral("APUNT")).isNull()) {
            style.background = QColor(Qt::darkGreen);
            style.foreground = Qt::white;
        }
    };
    lay->addWidget(ExtractoGrd, 1);

    auto *bottom = new QHBoxLayout;
    FiltroBtn = boton(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                      QStringLiteral("Búsqueda de Apuntes"), this);
    FichaBtn = boton(QStringLiteral("contact-new"), QStyle::SP_FileDialogDetailedView,
                     QStringLiteral("Ir a al ficha del contacto"), this);
    RecSaldoBtn = boton(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload, QStringLiteral("Recalcular Saldo Inicial"), this);
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    BuscaFacturaBtn = boton(QStringLiteral("system-search"), QStyle::SP_FileDialogContentsView,
                            QStringLiteral("Búsqueda por número de factura de Cliente"), bar);
    ImprimirBtn = boton(QStringLiteral("document-print"), QStyle::SP_DialogSaveButton, QStringLiteral("Imprimir Extracto"), bar);
    ImprimirMenu = new QMenu(this);
    ImprimirBtn->setMenu(ImprimirMenu);
    ImprimirBtn->setPopupMode(QToolButton::InstantPopup);
    ExportarBtn = boton(QStringLiteral("x-office-spreadsheet"), QStyle::SP_DriveFDIcon,
                        QStringLiteral("Exportar a Hoja de Cálculo"), bar);
    bar->addWidget(BuscaFacturaBtn);
    bar->addWidget(ImprimirBtn);
    bar->addWidget(ExportarBtn);
    TotalSaldoLbl = new QLabel(this);
    TotalSaldoLbl->setObjectName(QStringLiteral("TotalSaldoLbl"));
    TotalSaldoContlbl = new QLabel(this);
    TotalSaldoContlbl->setObjectName(QStringLiteral("TotalSaldoContlbl"));
    bottom->addWidget(FiltroBtn);
    bottom->addWidget(FichaBtn);
    bottom->addWidget(RecSaldoBtn);
    bottom->addWidget(bar);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("SALDO"), this));
    bottom->addWidget(TotalSaldoLbl);
    bottom->addSpacing(24);
    bottom->addWidget(new QLabel(QStringLiteral("SALDO CONTABLE"), this));
    bottom->addWidget(TotalSaldoContlbl);
    lay->addLayout(bottom);

    // The print menu: the catalogue's statement reports.
    for (const reports::FilaCatalogo &f : reports::FilasCatalogo(16)) {
        const QString nombre = f.nombre;
        QAction *a = ImprimirMenu->addAction(sales::IconoTema(QStringLiteral("document-print"), QStyle::SP_DialogSaveButton),
                                             nombre, this, [this, nombre] { Imprime(nombre, 0); });
        a->setToolTip(f.informe);
    }
    // With no report in the catalogue the button would open an empty menu, so it is disabled.
    ImprimirBtn->setEnabled(!ImprimirMenu->isEmpty());
    SetPrintMenu(ImprimirMenu);

    // The company list: the current company first.
    {
        // A table object of its own, so walking through the companies does not move
        // dm.Configuracion off the current one. The number is stored as item data, which empresa()
        // reads back.
        data::Table cfg(*dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasExtracto"));
        RunDataAction([&] {
            cfg.open();
            for (cfg.first(); !cfg.eof(); cfg.next())
                EmpresaCombo->addItem(cfg["NOMBRE"].asString().trimmed(), cfg["NUMERO"].asString());
        });
        const QString actual = dm.Configuracion && dm.Configuracion->active() && !dm.Configuracion->isEmpty()
                                   ? dm.Configuracion->fieldByName(QStringLiteral("NUMERO")).asString()
                                   : QString();
        // The list keeps the table's order and the current company is merely selected. When it is
        // not found the index is -1 and the combo stays on its first item.
        const int i = EmpresaCombo->findData(actual);
        if (i >= 0)
            EmpresaCombo->setCurrentIndex(i);
    }

    // A second cursor over the entries. The balances are worked out by walking it from end to end,
    // which on dm.Saldos would move the row the user stands on.
    m_recorrido = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Saldos.dbf"),
                                                QStringLiteral("SaldosExtracto"));
    RunDataAction([&] {
        m_recorrido->open();
        m_recorrido->setIndexFieldNames(kOrden);
    });

    connect(CodiEdt, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Enter and again when the box loses focus, and EligeCuenta
        // itself moves the focus. Comparing with the account already loaded stops the same
        // statement from being loaded twice.
        if (CodiEdt->text().trimmed() != m_codigo)
            EligeCuenta();
    });
    connect(BuscaCodiBtn, &QToolButton::clicked, this, &TFrmExtracto::BuscaCuenta);
    connect(AnyEdt, &QSpinBox::valueChanged, this, [this](int y) {
        // A year in the future is pulled back to the current one. setValue emits valueChanged
        // again, and that nested call loads the statement, so this one returns without loading it
        // a second time.
        if (y > QDate::currentDate().year()) {
            AnyEdt->setValue(QDate::currentDate().year());
            return;
        }
        if (!m_codigo.isEmpty())
            EligeCuenta();
    });
    // activated is emitted when the user picks an item, not when code sets the index, so choosing
    // the company during construction does not load anything.
    connect(EmpresaCombo, &QComboBox::activated, this, [this] {
        if (!m_codigo.isEmpty())
            EligeCuenta();
    });
    connect(ExtractoGrd, &QAbstractItemView::doubleClicked, this, [this] { EditaApunte(); });
    connect(ExtractoGrd, &QWidget::customContextMenuRequested, this, &TFrmExtracto::menuOpciones);
    connect(FiltroBtn, &QToolButton::clicked, this, &TFrmExtracto::BuscaApunte);
    connect(FichaBtn, &QToolButton::clicked, this, &TFrmExtracto::FichaContacto);
    connect(RecSaldoBtn, &QToolButton::clicked, this, &TFrmExtracto::RecalculaSaldoInicial);
    connect(ExportarBtn, &QToolButton::clicked, this, &TFrmExtracto::Exporta);
    connect(BuscaFacturaBtn, &QToolButton::clicked, this, [this] {
        if (!m_codigo.isEmpty() && !MuestraBuscaFacturas(m_dm, QLatin1Char('E'), this))
            data::prompt().error(QStringLiteral("El número de Factura NO existe para este Cliente"), data::caption::ErrorDatos);
    });

    SearchHandler = [this] { BuscaCuenta(); };
    auto *nuevo = new QMenu(this);
    nuevo->addAction(QStringLiteral("&Añadir Apunte..."), this, [this] { NuevoApunte(); });
    SetNewMenu(nuevo);
    DeleteHandler = [this] { BorraApunte(); };

    // Every save or deletion of an entry, from here or from another window, moves the balances.
    // The rebuild runs once the write is over: a new entry is saved holding the table's lock,
    // which the walk of the balances must not wait for.
    auto pendiente = [this](data::Dataset &) {
        // Several writes before the event loop runs again end in a single rebuild. The flag is
        // lowered before reconstruye starts, so a write made during the rebuild can queue another.
        if (m_rebuildPendiente)
            return;
        m_rebuildPendiente = true;
        // With this window as the timer's context, Qt drops the call if the window is destroyed
        // before it is due.
        QTimer::singleShot(0, this, [this] {
            m_rebuildPendiente = false;
            reconstruye();
        });
    };
    widgets::SigueIntroTab(this, dm.Configuracion);
    // The grid's hint is the notes of the entry it stands on.
    connect(dm.Saldos, &data::Dataset::changed, this, [this](data::Dataset::Change) {
        data::Dataset &s = *m_dm.Saldos;
        const data::Field *notas = s.active() ? s.findField(QStringLiteral("NOTAS")) : nullptr;
        ExtractoGrd->setToolTip(notas && !s.isEmpty() ? notas->asString().trimmed() : QString());
    });
    // The handles are kept because dm.Saldos outlives the window: the destructor needs them to
    // unhook these lambdas, which hold a pointer to it.
    m_hookPost = dm.Saldos->afterPost.add(pendiente);
    m_hookDelete = dm.Saldos->afterDelete.add(pendiente);
    ordenaDatasets();
    pie();
}

// The hooks go first, so that no later save or deletion calls into a destroyed window. Then the
// filter and range are lifted, since the other users of dm.Saldos would otherwise keep seeing one
// account. LineaSaldo is emptied because its running balances belong to the statement being
// closed.
TFrmExtracto::~TFrmExtracto()
{
    if (m_dm.Saldos) {
        m_dm.Saldos->afterPost.remove(m_hookPost);
        m_dm.Saldos->afterDelete.remove(m_hookDelete);
        RunDataAction([&] {
            m_dm.Saldos->setFiltered(false);
            m_dm.Saldos->cancelRange();
        });
    }
    if (m_dm.LineaSaldo && m_dm.LineaSaldo->active())
        RunDataAction([&] { m_dm.LineaSaldo->emptyTable(); });
}

QString TFrmExtracto::titulo() const
{
    return TipoCuenta == QLatin1String("P") ? QStringLiteral("Extracto de Cuentas [Proveedores]")
                                            : QStringLiteral("Extracto de Cuentas [Clientes]");
}

// The company number held as item data, not the name on display. With nothing selected it is an
// empty string, which then goes into the range keys.
QString TFrmExtracto::empresa() const
{
    return EmpresaCombo->currentData().toString();
}

// Puts the shared datasets in the order the statement needs. Other windows use the same objects
// and may have reordered them, so EligeCuenta calls this again for each account instead of relying
// on the constructor's call. On Saldos and SaldosAux the index is set only if it differs, which
// spares them a needless change of order.
void TFrmExtracto::ordenaDatasets()
{
    RunDataAction([&] {
        for (data::Dataset *v : {static_cast<data::Dataset *>(m_dm.Vencimientos), static_cast<data::Dataset *>(m_dm.VencimientosAux)})
            if (v && v->active())
                v->setIndexFieldNames(QStringLiteral("APUNT"));
        if (m_dm.VencimientosAux && m_dm.VencimientosAux->active()) {
            // A range or filter left on this table would hide due dates from the colouring of the
            // date cells.
            m_dm.VencimientosAux->cancelRange();
            m_dm.VencimientosAux->setFiltered(false);
        }
        if (m_dm.Saldos->indexFieldNames() != kOrden)
            m_dm.Saldos->setIndexFieldNames(kOrden);
        if (m_dm.SaldosAux->indexName() != QLatin1String("NUMAP"))
            m_dm.SaldosAux->setIndexName(QStringLiteral("NUMAP"));
    });
}

// Any type other than "P" is treated as "C". With an account given, the window is tied to it: the
// code box is disabled, and BuscaCuenta and the Esc key test that state to leave the account
// alone. Without one, the user types or looks up the code.
void TFrmExtracto::Abre(const QString &tipoCuenta, const QString &cuenta)
{
    TipoCuenta = tipoCuenta == QLatin1String("P") ? QStringLiteral("P") : QStringLiteral("C");
    BuscaFacturaBtn->setVisible(TipoCuenta == QLatin1String("C"));
    setWindowTitle(titulo());
    if (!cuenta.isEmpty()) {
        CodiEdt->setText(cuenta);
        CodiEdt->setEnabled(false);
        BuscaCodiBtn->hide();
        EligeCuenta();
    }
}

// Loads the account typed in the box. The steps depend on each other: the earlier sums give the
// opening balance, the range on Saldos is what calculaSaldos copies, and the totals must be
// complete before pie shows them. It serves equally for a new account, another year or another
// company, so nothing of the previous statement is carried over.
void TFrmExtracto::EligeCuenta()
{
    // Moving the focus or showing a message in here can raise editingFinished again, which would
    // enter a second time. reconstruye tests the same flag and keeps out while a load is running.
    if (m_dentro)
        return;
    m_dentro = true;
    // Lowers the flag on each way out, the early returns included; left raised, it would block any
    // further load.
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_dentro};
    QString codigo = CodiEdt->text().trimmed();
    if (codigo.isEmpty()) {
        QApplication::beep();
        CodiEdt->setFocus();
        return;
    }
    // The code is looked up and ranged in its padded form: "42" becomes "00042".
    codigo = core::PadZeros(codigo, 5);
    CodiEdt->setText(codigo);
    data::Dataset &cuentas = TipoCuenta == QLatin1String("P") ? static_cast<data::Dataset &>(*m_dm.ProveedoresAux)
                                                              : static_cast<data::Dataset &>(*m_dm.ClientesAux);
    const QVariant nombre = cuentas.lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("NOM"));
    // An unknown code does not end the load. It goes on with an empty code, so the range and
    // totals no longer belong to the previous account, and the empty m_codigo stops the actions
    // that need one.
    if (nombre.isNull()) {
        data::prompt().error(TipoCuenta == QLatin1String("P") ? QStringLiteral("El proveedor no existe")
                                                              : QStringLiteral("El Cliente ") + codigo + QStringLiteral(" no existe"),
                             data::caption::ErrorDatos);
        CodiEdt->clear();
        CodiEdt->setFocus();
        NomLbl->clear();
        codigo.clear();
    } else {
        NomLbl->setText(QStringLiteral(" ") + nombre.toString().trimmed());
    }
    m_codigo = codigo;
    const int anyo = AnyEdt->value();
    HourglassGuard hourglass;
    RunDataAction([&] {
        ordenaDatasets();
        // Sums the entries dated before 1 January of the chosen year; those from that day on are
        // left to the walk in calculaSaldos, so no entry counts twice.
        const sales::SumasCuenta previas =
            sales::SumasAnteriores(*m_dm.SaldosAux, empresa(), TipoCuenta, codigo, QDate(anyo, 1, 1));
        // The debit and credit totals start from the earlier sums, so the footer covers the
        // account's whole history and not just the rows listed.
        TotalDebe = dbl(previas.debe);
        TotalHaber = dbl(previas.haber);
        TotalRetencion = dbl(previas.retencion);
        SaldoAnterior = previas.saldo();
        // Both balances start from the same opening figure; they part as the walk meets entries
        // with a retention.
        Saldo = SaldoContable = dbl(SaldoAnterior);
        data::Dataset &s = *m_dm.Saldos;
        // Keeps the bound widgets from following the cursor while the range changes and the cursor
        // moves to the end.
        data::ControlsGuard controls(s);
        s.setIndexFieldNames(kOrden);
        // The first three keys are equal at both ends, which limits the range to one account of
        // one company. The upper date is a fixed far one, so a year chosen two years back lists
        // that year, the next and the current one together.
        s.setRange({empresa(), TipoCuenta, codigo, QDate(anyo, 1, 1)}, {empresa(), TipoCuenta, codigo, QDate(2099, 12, 31)});
        calculaSaldos();
        // The statement opens on its latest entry, since the order ends with the date.
        s.last();
    });
    // Connected after the running balances are filled. This also brings the grid back after Esc,
    // which takes its data source away.
    ExtractoGrd->SetDataSource(m_dm.Saldos);
    SetDataSource(m_dm.Saldos);
    pie();
    ExtractoGrd->setFocus();
}

// Walks the entries of the statement with the second cursor and fills LineaSaldo with the running
// balances. TotalDebe and TotalHaber are added to, so the caller must first set them to the
// earlier sums; calling this twice in a row would count the listed entries twice.
void TFrmExtracto::calculaSaldos()
{
    data::Table &r = *m_recorrido;
    data::Dataset &s = *m_dm.Saldos;
    r.setIndexFieldNames(kOrden);
    // The walk takes its limits from dm.Saldos, so the range must already be set there.
    r.setRange(s.rangeLow(), s.rangeHigh());
    r.setFilter(s.filter());
    r.setFiltered(s.filtered());
    // The window goes away with the walk, also when it fails.
    std::unique_ptr<data::Progress> barra = data::prompt().beginProgress(QStringLiteral("Cálculo de Saldos"), 0);
    const sales::RecorridoExtracto t = sales::LlenaLineaSaldo(*m_dm.LineaSaldo, r, SaldoAnterior, barra.get());
    TotalDebe += dbl(t.debe);
    TotalHaber += dbl(t.haber);
    // Assigned and not added: the walk began at SaldoAnterior, so its result already includes it.
    Saldo = dbl(t.saldo);
    SaldoContable = dbl(t.saldoContable);
}

// Refills the running balances after entries have changed, without touching the totals. TotalDebe,
// TotalHaber, Saldo and SaldoContable are left as they are, because NuevoApunte, EditaApunte and
// BorraApunte correct them by difference. Does nothing without an account or while EligeCuenta is
// loading, which fills the balances itself.
void TFrmExtracto::reconstruye()
{
    if (m_codigo.isEmpty() || m_dentro)
        return;
    RunDataAction([&] {
        data::Table &r = *m_recorrido;
        data::Dataset &s = *m_dm.Saldos;
        // This cursor was opened apart from dm.Saldos, so it is read again to take in rows written
        // through the other one.
        r.refresh();
        r.setIndexFieldNames(kOrden);
        r.setRange(s.rangeLow(), s.rangeHigh());
        r.setFilter(s.filter());
        r.setFiltered(s.filtered());
        const sales::RecorridoExtracto t = sales::LlenaLineaSaldo(*m_dm.LineaSaldo, r, SaldoAnterior);
        muestraImporte(TotalSaldoLbl, dbl(t.saldo));
        muestraImporte(TotalSaldoContlbl, dbl(t.saldoContable));
    });
    // An edited entry changes the running balance of those after it, though their own rows have
    // not changed, so the whole visible area is painted again.
    ExtractoGrd->viewport()->update();
}

// Writes the totals held in the members to the footer and labels. It computes nothing, so whoever
// changes a total must call it afterwards.
void TFrmExtracto::pie()
{
    DatasetModel *m = ExtractoGrd->Model();
    auto texto = [](double v) { return data::Currency::fromDouble(v).toString(); };
    m->SetFooterValue(QStringLiteral("DEBSAL"), texto(TotalDebe));
    m->SetFooterValue(QStringLiteral("HABSAL"), texto(TotalHaber));
    m->SetFooterValue(QStringLiteral("SALDO"), texto(Saldo));
    m->SetFooterValue(QStringLiteral("SALDOCONT"), texto(SaldoContable));
    muestraImporte(SaldoAntLbl, dbl(SaldoAnterior));
    muestraImporte(TotalSaldoLbl, Saldo);
    muestraImporte(TotalSaldoContlbl, SaldoContable);
}

void TFrmExtracto::BuscaCuenta()
{
    // A disabled box means the window was opened for one fixed account, which F3 and the search
    // button must not change.
    if (!CodiEdt->isEnabled())
        return;
    data::Dataset &cuentas = TipoCuenta == QLatin1String("P") ? static_cast<data::Dataset &>(*m_dm.ProveedoresAux)
                                                              : static_cast<data::Dataset &>(*m_dm.ClientesAux);
    GridColumn codi(QStringLiteral("CODI"), 5), nom(QStringLiteral("NOM"), 80);
    codi.title = QStringLiteral("CODIGO");
    nom.title = QStringLiteral("NOMBRE");
    const QVariant elegido = BuscaCodigo(this, QStringLiteral("Búsqueda de Cuentas"), cuentas, {codi, nom},
                                         QStringLiteral("CODI"), QStringLiteral("NOM"));
    // An invalid value means the search was closed without a choice; the current statement stays.
    if (!elegido.isValid())
        return;
    CodiEdt->setText(elegido.toString());
    EligeCuenta();
}

// Appends the entry to dm.Saldos before the dialog opens, since the dialog's fields are bound to
// that pending record. An accepted dialog has left it saved; otherwise the pending record is
// cancelled here, so a number taken for it is not used up.
void TFrmExtracto::NuevoApunte()
{
    if (m_codigo.isEmpty())
        return;
    data::Dataset &s = *m_dm.Saldos;
    bool ok = RunDataAction([&] {
        s.append();
        s["TIPCUEN"].setValue(TipoCuenta);
        // The number is taken again under the lock when the entry is saved.
        s["NUMAP"].setAsInteger(sales::SiguienteNumeroApunte(*m_dm.SaldosAux));
        // Company, type and code are the keys of the range on display; with them the new entry
        // belongs to this statement.
        s["NUMEMP"].setValue(empresa());
        s["CODI"].setValue(m_codigo);
        s["DATAFAC"].setValue(QDate::currentDate());
        s["DEBSAL"].setValue(0.0);
        s["HABSAL"].setValue(0.0);
    });
    if (!ok)
        return;
    TFrmEntradaApuntes dlg(m_dm, this);
    dlg.TipoCuenta = TipoCuenta;
    dlg.Cuenta = m_codigo;
    dlg.SaldoLbl->setText(TotalSaldoLbl->text());
    const int r = dlg.exec();
    // The focus goes back to the grid, where Enter edits an entry and must not act as Tab.
    widgets::AplicaIntroTab(false);
    if (r == QDialog::Accepted) {
        // The running balances take the new entry now, and its row is read again with its
        // position and balance, as the grid shows it.
        reconstruye();
        RunDataAction([&] { s.refresh(); });
        // Read from the saved entry, so the totals grow by what was stored. A debit of 121 with a
        // retention of 6 adds 121 to TotalDebe and Saldo, and 115 to SaldoContable.
        TotalDebe += s["DEBSAL"].asFloat();
        TotalHaber += s["HABSAL"].asFloat();
        Saldo += s["DEBSAL"].asFloat() - s["HABSAL"].asFloat();
        // The dialog may have cancelled the record itself, so it is cancelled here only if still
        // pending.
        SaldoContable += s["DEBSAL"].asFloat() - s["HABSAL"].asFloat() - s["IMPORTRET"].asFloat();
    } else if (s.editing()) {
        RunDataAction([&] { s.cancel(); });
    }
    pie();
}

// Opens the current entry in the entry dialog and corrects the totals by the difference between
// the old and the new amounts, which avoids summing the account again.
void TFrmExtracto::EditaApunte()
{
    data::Dataset &s = *m_dm.Saldos;
    if (m_codigo.isEmpty() || s.isEmpty())
        return;
    // Taken before the dialog opens: once the entry is saved, the old amounts can no longer be
    // read from it.
    const double debe = s["DEBSAL"].asFloat(), haber = s["HABSAL"].asFloat(), ret = s["IMPORTRET"].asFloat();
    TFrmEntradaApuntes dlg(m_dm, this);
    dlg.TipoCuenta = TipoCuenta;
    dlg.Cuenta = m_codigo;
    dlg.SaldoLbl->setText(data::Currency::fromDouble(Saldo).toString());
    // An entry with a debit other than zero is shown on the debit side. One with both amounts at
    // zero falls to the credit side.
    dlg.SetTipo(debe != 0 ? sales::LadoApunte::Debe : sales::LadoApunte::Haber);
    const int r = dlg.exec();
    widgets::AplicaIntroTab(false);
    if (r != QDialog::Accepted)
        return;
    RunDataAction([&] { s.refresh(); });
    const double nd = s["DEBSAL"].asFloat(), nh = s["HABSAL"].asFloat(), nr = s["IMPORTRET"].asFloat();
    // If a debit of 100 without retention becomes 150 with a retention of 10, TotalDebe and Saldo
    // rise by 50, and SaldoContable by 140 - 100 = 40.
    TotalDebe += nd - debe;
    TotalHaber += nh - haber;
    Saldo += (nd - nh) - (debe - haber);
    SaldoContable += (nd - nh - nr) - (debe - haber - ret);
    pie();
}

// Deletes the current entry after checking the permission and asking for confirmation. The amounts
// are read beforehand, because after the deletion the dataset stands on another row.
void TFrmExtracto::BorraApunte()
{
    if (!ExigePermiso(data::Operacion::Borrar))
        return;
    data::Dataset &s = *m_dm.Saldos;
    if (m_codigo.isEmpty() || s.isEmpty())
        return;
    const int numap = s["NUMAP"].asInteger();
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el apunte nº ") + QLocale(QLocale::Spanish).toString(numap) +
                                QStringLiteral(" ?")))
        return;
    const double debe = s["DEBSAL"].asFloat(), haber = s["HABSAL"].asFloat(), ret = s["IMPORTRET"].asFloat();
    const int antes = s.recordCount();
    {
        // The user has already answered above. The tag holds for this block and then returns to
        // its former value.
        data::TagGuard<data::Dataset> sinPregunta(s, 1);
        RunDataAction([&] { s.deleteRecord(); });
    }
    // The count shows whether the row really went; a deletion that failed or was refused must
    // leave the totals alone. Removing a credit of 80 with a retention of 5 raises Saldo by 80 and
    // SaldoContable by 85.
    if (s.recordCount() < antes) {
        TotalDebe -= debe;
        TotalHaber -= haber;
        Saldo -= debe - haber;
        SaldoContable -= debe - haber - ret;
    }
    pie();
}

void TFrmExtracto::BuscaApunte()
{
    if (m_codigo.isEmpty())
        return;
    TFrmBuscaApuntes dlg(m_dm, this);
    dlg.exec();
    // A negative number means no entry was picked. The test is on the entry and not on the result
    // of exec, so it does not matter how the dialog was closed.
    if (dlg.ApunteElegido < 0)
        return;
    RunDataAction([&] { m_dm.Saldos->locate(QStringLiteral("NUMAP"), {dlg.ApunteElegido}); });
}

// Opens the contact's own window and places it on this account. It needs the main window's MDI
// area, so when the statement is not inside a TFrmMain nothing happens.
void TFrmExtracto::FichaContacto()
{
    if (m_codigo.isEmpty())
        return;
    auto *main = qobject_cast<TFrmMain *>(window());
    QMdiArea *area = main ? main->MdiArea : nullptr;
    if (!area)
        return;
    RunDataAction([&] {
        if (TipoCuenta == QLatin1String("P")) {
            if (MuestraProveedores(area, m_dm))
                m_dm.Proveedores->locate(QStringLiteral("CODI"), {m_codigo});
        } else {
            ShowMdiChild(area, FrmClientes, m_dm);
            m_dm.Clientes->locate(QStringLiteral("CODI"), {m_codigo});
        }
    });
}

void TFrmExtracto::RecalculaSaldoInicial()
{
    if (m_codigo.isEmpty())
        return;
    // Works on the company, account and year on display. EligeCuenta then sums the opening balance
    // again, so the labels and running balances start from what is stored now.
    RunDataAction([&] { sales::GuardaSaldoInicial(m_dm, empresa(), TipoCuenta, m_codigo, AnyEdt->value(), true); });
    // The statement is shown again as when its account is chosen, whatever happened above.
    EligeCuenta();
}

void TFrmExtracto::VencimientosApunte()
{
    data::Dataset &s = *m_dm.Saldos;
    if (s.isEmpty())
        return;
    // The same rule as in EditaApunte: debit if DEBSAL is not zero, credit otherwise. The dialog
    // uses the side to choose which amount it shows.
    const sales::LadoApunte lado = s["DEBSAL"].asFloat() != 0 ? sales::LadoApunte::Debe : sales::LadoApunte::Haber;
    // Read again so that the dialog starts from the due dates as they now stand for the current
    // entry.
    RunDataAction([&] { m_dm.Vencimientos->refresh(); });
    TFrmEntradaVencimientos dlg(m_dm, lado, this);
    dlg.exec();
    // The colour of the date cell depends on whether the entry has due dates, which the dialog may
    // have changed without touching the entry.
    ExtractoGrd->viewport()->update();
}

// The memo is bound to NOTAS of the current entry, so typing puts dm.Saldos itself into edit.
// Accepting posts that change and any other way out cancels it; a dialog closed with nothing typed
// finds no edit pending and writes nothing.
void TFrmExtracto::InsertaNota()
{
    data::Dataset &s = *m_dm.Saldos;
    if (s.isEmpty())
        return;
    TFrmNotasDBGeneral notas(this);
    notas.setWindowTitle(QStringLiteral("Observaciones al apunte [") + QString::number(s["NUMAP"].asInteger()) +
                         QStringLiteral("]"));
    notas.DBMemo1->SetDataSource(&s);
    notas.DBMemo1->SetDataField(QStringLiteral("NOTAS"));
    const int r = notas.exec();
    // The memo is released before the post or cancel, so it does not follow the row while that
    // runs.
    notas.DBMemo1->SetDataSource(nullptr);
    RunDataAction([&] {
        if (r == QDialog::Accepted && s.editing())
            s.post();
        else if (s.editing())
            s.cancel();
    });
}

// Charges the current entry to a job, budget, chapter and subchapter. The chooser returns an empty
// value when nothing is chosen, and leaves its choice in the Coste members of the data module,
// from which it is copied and saved at once.
void TFrmExtracto::SeleccionaCoste()
{
    data::Dataset &s = *m_dm.Saldos;
    if (s.isEmpty())
        return;
    // Cost control's dialog; a program without it leaves the entry uncharged.
    const auto &selecciona = core::servicios().costes.seleccionaCosteObra;
    if (!selecciona || selecciona(m_dm, this, s["OBRA"].asString(), QStringLiteral("C"), false, true, QString()).isEmpty())
        return;
    RunDataAction([&] {
        s.edit();
        s["OBRA"].setValue(m_dm.CosteObra);
        s["NUMPRE"].setValue(m_dm.CostePresup);
        QString cap = m_dm.CosteCap;
        // A job and budget chosen without a chapter are stored under chapter "00". If the job or
        // the budget is missing, the chapter stays empty.
        if (!m_dm.CosteObra.isEmpty() && !m_dm.CostePresup.isEmpty() && cap.isEmpty())
            cap = QStringLiteral("00");
        s["CAP"].setValue(cap);
        s["SUBCAP"].setValue(m_dm.CosteSubcap);
        s.post();
        s.refresh();
    });
}

// Prints the invoice named by the current entry. The fields are copied into locals because the
// table used for the search closes with the lambda. An empty file and a missing invoice are told
// apart by the two flags, as each has its own message; if reading fails, neither is shown.
void TFrmExtracto::VerFactura()
{
    data::Dataset &s = *m_dm.Saldos;
    if (s.isEmpty())
        return;
    const QString numEmp = s["NUMEMP"].asString(), serie = s["SERIE"].asString(), numFac = s["NUMFACT"].asString();
    QString tipFact, nobra, numPre;
    bool vacio = false, hay = false;
    if (!RunDataAction([&] {
            // A cursor of its own: the invoice windows keep their order and row.
            data::Table f(*m_dm.BravonettaGeneral, QStringLiteral("Facturas.dbf"), QStringLiteral("FacturaApunte"));
            f.open();
            vacio = f.isEmpty();
            if (vacio)
                return;
            f.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
            // The key values must follow the order of the index set just above: company, series,
            // number.
            hay = f.findKey({numEmp, serie, numFac});
            if (hay) {
                tipFact = f["TIPFACT"].asString();
                nobra = f["NOBRA"].asString();
                numPre = f["NUMPRE"].asString();
            }
        }))
        return;
    if (vacio) {
        QApplication::beep();
        data::prompt().warn(QStringLiteral("El fichero de facturas está vacío"), data::caption::ErrorDatos);
        return;
    }
    if (!hay) {
        data::prompt().error(QStringLiteral("La Factura No Existe"), data::caption::ErrorDatos);
        return;
    }
    sales::ImprimeFactura(numEmp, serie, numFac, tipFact, nobra, numPre, this);
}

// Looks for the first entry whose field starts with the text, and leaves dm.Saldos on it. The walk
// begins at the first row, so repeating a search finds the same entry again. Returns false with
// the cursor back where it was if there is no match, and also for blank text or an unknown field.
// "fac" finds "Factura 12" but not "Su factura".
bool TFrmExtracto::LocalizaValor(const QString &campo, const QString &valor)
{
    data::Dataset &s = *m_dm.Saldos;
    const QString buscado = valor.trimmed();
    if (s.isEmpty() || buscado.isEmpty() || !s.findField(campo))
        return false;
    bool hallado = false;
    RunDataAction([&] {
        const data::Bookmark antes = s.bookmark();
        {
            // The inner block ends the guard once the cursor has reached its final place, so the
            // grid shows the result and not the walk.
            data::ControlsGuard controls(s);
            data::Field &f = s.fieldByName(campo);
            // As the value is shown, from its start, whatever the case.
            for (s.first(); !s.eof(); s.next())
                if (f.displayText().trimmed().startsWith(buscado, Qt::CaseInsensitive)) {
                    hallado = true;
                    break;
                }
            if (!hallado && antes)
                s.gotoBookmark(antes);
        }
    });
    return hallado;
}

void TFrmExtracto::BuscaValor()
{
    data::Dataset &s = *m_dm.Saldos;
    if (m_codigo.isEmpty() || s.isEmpty())
        return;
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Localización de valores.."));
    auto *lay = new QGridLayout(&dlg);
    auto *campos = new QComboBox(&dlg);
    for (const GridColumn &c : ExtractoGrd->Columns())
        if (data::Field *f = s.findField(c.fieldName))
            campos->addItem(c.title.isEmpty() ? f->displayLabel() : c.title, c.fieldName);
    auto *valor = new QLineEdit(&dlg);
    auto *buscar = new QPushButton(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView),
                                   QStringLiteral("&Buscar"), &dlg);
    buscar->setDefault(true);
    auto *cerrar = new QPushButton(QStringLiteral("&Cerrar"), &dlg);
    lay->addWidget(sales::Etiqueta(QStringLiteral("Campo"), campos, &dlg), 0, 0);
    lay->addWidget(campos, 0, 1);
    lay->addWidget(sales::Etiqueta(QStringLiteral("Valor"), valor, &dlg), 1, 0);
    lay->addWidget(valor, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(buscar);
    botones->addWidget(cerrar);
    lay->addLayout(botones, 2, 0, 1, 2);
    // Capturing by reference works because exec below blocks until the dialog closes, while the
    // locals still exist. Without a match the dialog stays open for another try.
    connect(buscar, &QPushButton::clicked, &dlg, [&] {
        if (LocalizaValor(campos->currentData().toString(), valor->text()))
            dlg.accept();
        else
            QApplication::beep();
    });
    connect(cerrar, &QPushButton::clicked, &dlg, &QDialog::reject);
    dlg.exec();
}

// Limits the statement to entries with the same OBRA as the current one, compared as the exact
// stored text. If the current entry has a blank OBRA, filtering is switched off instead.
void TFrmExtracto::FiltraPorObra()
{
    data::Dataset &s = *m_dm.Saldos;
    if (s.isEmpty())
        return;
    const QString obra = s["OBRA"].asString();
    RunDataAction([&] {
        // The job is captured by value, because the callback goes on being used after this
        // function has returned.
        s.setFilterCallback([obra](data::Dataset &ds) { return ds["OBRA"].asString() == obra; });
        s.setFiltered(!obra.trimmed().isEmpty());
        s.refresh();
    });
    if (!obra.trimmed().isEmpty())
        setWindowTitle(titulo() + QStringLiteral(" [") + obra + QStringLiteral("]"));
    reconstruye();
}

void TFrmExtracto::CancelaFiltros()
{
    RunDataAction([&] {
        m_dm.Saldos->setFiltered(false);
        m_dm.Saldos->refresh();
    });
    setWindowTitle(titulo());
    reconstruye();
}

// The menu is built again each time it is opened, so the enabled items match the current entry and
// the user's permissions. Without an account there is no menu.
void TFrmExtracto::menuOpciones(const QPoint &p)
{
    if (m_codigo.isEmpty())
        return;
    data::Dataset &s = *m_dm.Saldos;
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Buscar..."), this, [this] { BuscaValor(); });
    menu.addAction(QStringLiteral("&Añadir Apunte..."), this, [this] { NuevoApunte(); })
        ->setEnabled(Permite(data::Operacion::Anadir));
    menu.addAction(QStringLiteral("&Borrar Apunte..."), this, [this] { BorraApunte(); })
        ->setEnabled(Permite(data::Operacion::Borrar));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Elegir Columnas Visibles..."), this, [this] {
        ElegirColumnasVisibles(ExtractoGrd);
        ExtractoGrd->SaveToIniFile();
    });
    menu.addAction(QStringLiteral("Seleccionar Capítulo de Coste..."), this, [this] { SeleccionaCoste(); });
    QAction *venc = menu.addAction(QStringLiteral("Vencimientos..."), this, [this] { VencimientosApunte(); });
    // Due dates are offered for entries with an amount on the credit side.
    venc->setEnabled(!s.isEmpty() && s["HABSAL"].asFloat() != 0);
    // The invoice behind a client entry that names one.
    if (!s.isEmpty() && s["TIPCUEN"].asString() == QLatin1String("C") && !s["NUMFACT"].asString().trimmed().isEmpty() &&
        !s["SERIE"].asString().trimmed().isEmpty())
        menu.addAction(QStringLiteral("Ver Factura de Venta..."), this, [this] { VerFactura(); });
    menu.addAction(QStringLiteral("Insertar Nota..."), this, [this] { InsertaNota(); });
    QMenu *filtros = menu.addMenu(QStringLiteral("&Filtros"));
    filtros->addAction(QStringLiteral("Por &Obra..."), this, [this] { FiltraPorObra(); });
    filtros->addAction(QStringLiteral("Cancelar Filtros..."), this, [this] { CancelaFiltros(); });
    if (!ImprimirMenu->isEmpty()) {
        QMenu *imp = menu.addMenu(QStringLiteral("Imprimir"));
        // The actions are shared with the print button and still belong to ImprimirMenu;
        // destroying this local menu does not delete them.
        imp->addActions(ImprimirMenu->actions());
    }
    menu.exec(ExtractoGrd->viewport()->mapToGlobal(p));
}

// Prints the statement by one of the catalogue's reports. The entries are ordered by date within
// the account, so the first and last rows give the dates first offered. With no entries they run
// from 1 January of the chosen year to today. Mode 1 prints and any other value previews.
void TFrmExtracto::Imprime(const QString &nombre, int modo)
{
    if (m_codigo.isEmpty())
        return;
    data::Dataset &s = *m_dm.Saldos;
    QDate desde, hasta;
    RunDataAction([&] {
        // Puts the user back on the entry where they stood after the jump to both ends.
        data::CursorGuard keep(s);
        s.first();
        desde = s.isEmpty() ? QDate(AnyEdt->value(), 1, 1) : s["DATAFAC"].asDate();
        s.last();
        hasta = s.isEmpty() ? QDate::currentDate() : s["DATAFAC"].asDate();
    });
    ImprimeExtractoCuenta(this, m_dm, empresa(), TipoCuenta, m_codigo, NomLbl->text().trimmed(), nombre, modo, desde, hasta);
}

void TFrmExtracto::Exporta()
{
    if (m_codigo.isEmpty())
        return;
    HourglassGuard hourglass;
    data::Dataset &s = *m_dm.Saldos;
    RunDataAction([&] {
        // The export moves through dm.Saldos itself, so the current row is restored afterwards.
        data::CursorGuard keep(s);
        core::ExportToExcel(s, core::GetTempFolder() + QStringLiteral("Extracto ") + NomLbl->text().trimmed() + QStringLiteral(".xls"),
                      true, true);
    });
}

// Gives the grid its own keys: Enter edits, Insert adds and Ctrl+Delete deletes. Returning true
// keeps the key from the grid; Delete alone passes through, so an entry is not removed by one
// careless key. The focus events go on to the base class.
bool TFrmExtracto::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the grid edits the entry; elsewhere it follows the company setting.
    if (o == ExtractoGrd && e->type() == QEvent::FocusIn)
        widgets::AplicaIntroTab(false);
    else if (o == ExtractoGrd && e->type() == QEvent::FocusOut)
        widgets::AplicaIntroTab(widgets::IntroTabDeEmpresa(m_dm.Configuracion));
    if (o == ExtractoGrd && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            EditaApunte();
            return true;
        }
        if (k->key() == Qt::Key_Insert) {
            NuevoApunte();
            return true;
        }
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            BorraApunte();
            return true;
        }
    }
    return TMdiChild::eventFilter(o, e);
}

void TFrmExtracto::keyPressEvent(QKeyEvent *e)
{
    // Esc empties the statement when the user may choose the account and the box has text. On a
    // fixed account or an empty box the key goes on to the base class.
    if (e->key() == Qt::Key_Escape && CodiEdt->isEnabled() && !CodiEdt->text().trimmed().isEmpty()) {
        // Detaches the grid so that it stops showing the entries, while the range on dm.Saldos
        // stays until another account is loaded or the window closes.
        ExtractoGrd->SetDataSource(nullptr);
        CodiEdt->clear();
        NomLbl->clear();
        TotalSaldoLbl->clear();
        SaldoAntLbl->clear();
        m_codigo.clear();
        CodiEdt->setFocus();
        return;
    }
    // Tested before plain F3, whose test ignores the modifiers and would otherwise take Ctrl+F3 as
    // well.
    if (e->key() == Qt::Key_F3 && (e->modifiers() & Qt::ControlModifier)) {
        BuscaApunte();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        BuscaCuenta();
        return;
    }
    if (e->key() == Qt::Key_F12 && (e->modifiers() & Qt::ControlModifier)) {
        // The statement reports to choose from, previewed or printed as the chooser answers.
        if (m_codigo.isEmpty())
            return;
        reports::FilaCatalogo elegida;
        const int r = EligeInforme(this, 16, elegida);
        // Any other answer from the chooser ends without printing.
        if (r == TFrmSelectInformes::ResultadoPrevia || r == TFrmSelectInformes::ResultadoImprimir)
            Imprime(elegida.nombre, r == TFrmSelectInformes::ResultadoImprimir ? 1 : 0);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

void TFrmExtracto::closeEvent(QCloseEvent *e)
{
    TMdiChild::closeEvent(e);
}

// Builds the report rows for one account between two dates, both included. The sums are taken
// before the first day and again before the day after the last; their difference is what moved in
// the period.
reports::InformePresupuesto InformeExtractoCuenta(TDMGeneral &dm, const QString &numEmp, const QString &tipo,
                                                  const QString &codi, const QString &nombre, const QDate &desde,
                                                  const QDate &hasta)
{
    const sales::SumasCuenta antes = sales::SumasAnteriores(*dm.SaldosAux, numEmp, tipo, codi, desde);
    const sales::SumasCuenta alFinal = sales::SumasAnteriores(*dm.SaldosAux, numEmp, tipo, codi, hasta.addDays(1));
    reports::OpcionesSaldos op;
    op.tipCuen = tipo;
    op.desdeCodigo = op.hastaCodigo = codi;
    op.numEmp = numEmp;
    op.desde = desde;
    op.hasta = hasta;
    // The account was asked for by name, so it is printed even when its balance is zero.
    op.soloSaldoNoCero = false;
    reports::SaldoCuenta sc;
    sc.numEmp = numEmp;
    sc.tipCuen = tipo;
    sc.codi = codi;
    sc.nombre = nombre;
    sc.saldoAnt = dbl(antes.saldo());
    // The same opening figure for both balances, as EligeCuenta does on screen.
    sc.santCont = dbl(antes.saldo());
    // With an opening balance of 600, a debit sum going from 1000 to 1500 and a credit sum from
    // 400 to 650, the closing balance is 600 + 500 - 250 = 850.
    sc.saldo = dbl(antes.saldo() + (alFinal.debe - antes.debe) - (alFinal.haber - antes.haber));
    return reports::PreparaInformeSaldos(*dm.BravonettaGeneral, op, {sc});
}

// Asks for the dates, finds the report and launches it. Returns false if the user cancels the
// dates or the report is not in the catalogue, and true once it has been launched, whatever comes
// of it afterwards.
bool ImprimeExtractoCuenta(QWidget *parent, TDMGeneral &dm, const QString &numEmp, const QString &tipo, const QString &codi,
                           const QString &nombre, const QString &informe, int modo, const QDate &desde, const QDate &hasta)
{
    TFrmParametrosExtracto param(parent);
    param.FecIniEdt->setDate(desde);
    param.FecFinEdt->setDate(hasta);
    if (param.exec() != QDialog::Accepted)
        return false;
    // The dates accepted in the dialog take the place of the ones offered to it.
    const QDate d = param.Desde, h = param.Hasta;
    QString sinAmp = informe;
    // A name taken from a menu can carry the ampersand that marks its shortcut key, so it is
    // removed before the search.
    sinAmp.remove(QLatin1Char('&'));
    const std::optional<reports::FilaCatalogo> fila = reports::BuscaInforme(sinAmp, 16);
    if (!fila) {
        QApplication::beep();
        data::prompt().error(QStringLiteral("No Existe el Informe : ") + sinAmp + QStringLiteral("\r\n"));
        return false;
    }
    reports::EjecutaInformeListado(
        *fila, modo == 1 ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia, parent,
        [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
            // The paper shows the company and the balances the statement window shows.
            inf.FechaDesde = d;
            inf.FechaHasta = h;
            reports::InformePresupuesto rows = InformeExtractoCuenta(g, numEmp, tipo, codi, nombre, d, h);
            // The company data is read from the current row of Configuracion, so it moves to the
            // statement's company first, and the guard returns it to its place at the end.
            data::CursorGuard keepCompany(*g.Configuracion);
            g.Configuracion->locate(QStringLiteral("NUMERO"), {numEmp});
            reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
            rows.tablas[emp.name()] = std::move(emp);
            inf.Informe = std::move(rows);
            return true;
        });
    return true;
}

// Brings up the statement window, creating it if needed. An open window asked for again without an
// account and with the same type is left as it is, so the user keeps the statement they had on
// screen.
bool MuestraExtractoCuentas(QMdiArea *area, TDMGeneral &dm, const QString &tipoCuenta, const QString &cuenta)
{
    // Read before ShowMdiChild, which fills the pointer; afterwards a new window could not be told
    // from an old one.
    const bool nueva = !FrmExtracto;
    TFrmExtracto *w = ShowMdiChild(area, FrmExtracto, dm);
    if (nueva || !cuenta.isEmpty() || w->TipoCuenta != tipoCuenta)
        w->Abre(tipoCuenta, cuenta);
    return true;
}
