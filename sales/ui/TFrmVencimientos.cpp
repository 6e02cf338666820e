/*
 * Shows the due dates of suppliers or clients in a grid, with narrowing by bank, paid state,
 * period, single date and account, plus search, printing and export. The grid, the toolbar and the
 * filters all work on the data module's shared VencimientosAux dataset, so its range, filter and
 * cursor are this window's state while it is open, and the destructor gives them back. TipoCuenta
 * has to be set before Activa, which loads the banks and applies range and filter. The filters
 * chosen are also kept in members, because the printed listing reads its own rows and must be
 * narrowed in the same way.
 */
#include "sales/ui/TFrmVencimientos.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/AccountReportRows.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/DueDateControl.h"
#include "sales/ui/SalesExport.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmEntradaApuntes.h"
#include "sales/ui/TFrmParametrosExtracto.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TFrmVencimientos> FrmVencimientos;

namespace {

// Must stay the first entry of the bank list: index 0 is what the rest of the code reads as no
// bank chosen.
const QString kTodos = QStringLiteral("<Todos>");

GridColumn col(const char *field, int width, const char *title)
{
    GridColumn c(QLatin1String(field), width);
    c.title = QString::fromUtf8(title);
    return c;
}

} // namespace

// Only builds and connects the widgets. The grid has no data source and the print menu no entries
// until Activa runs.
TFrmVencimientos::TFrmVencimientos(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmVencimientos"));
    setWindowTitle(QStringLiteral("Vencimientos"));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    NomBancCombo = new QComboBox(bar);
    NomBancCombo->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('n')) * 30);
    NomBancCombo->addItem(kTodos);
    bar->addWidget(sales::Etiqueta(QStringLiteral("&Banco "), NomBancCombo, bar));
    bar->addWidget(NomBancCombo);
    bar->addSeparator();
    PendientesChk = new QCheckBox(QStringLiteral("Mostrar sólo Pendientes"), bar);
    PendientesChk->setChecked(true);
    bar->addWidget(PendientesChk);
    bar->addSeparator();
    data::Dataset *v = dm.VencimientosAux;
    // Makes one toolbar button and wraps its action in RunDataAction, so each button handles data
    // errors in the same way. The action is copied into the connection, since the helper's
    // parameters are gone by the time of the click.
    auto nav = [&](const char *icon, QStyle::StandardPixmap fb, const char *hint, std::function<void()> go) {
        auto *b = new QToolButton(bar);
        b->setIcon(sales::IconoTema(QLatin1String(icon), fb));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [go] { RunDataAction(go); });
        return b;
    };
    nav("go-first", QStyle::SP_MediaSkipBackward, "Primero", [v] { v->first(); });
    nav("go-previous", QStyle::SP_MediaSeekBackward, "Anterior", [v] { v->prior(); });
    nav("go-next", QStyle::SP_MediaSeekForward, "Siguiente", [v] { v->next(); });
    nav("go-last", QStyle::SP_MediaSkipForward, "Último", [v] { v->last(); });
    nav("view-refresh", QStyle::SP_BrowserReload, "Refrescar", [v] { v->refresh(); });
    bar->addSeparator();
    nav("x-office-spreadsheet", QStyle::SP_DriveFDIcon, "Exportación de los datos a Excel", [this] { Exportar(); });
    lay->addWidget(bar);

    VencimientosGrd = new DBGrid(this);
    VencimientosGrd->setObjectName(QStringLiteral("VencimientosGrd"));
    GridColumn pagat = col("PAGAT", 4, "PAG");
    pagat.checkBox = true;
    QList<GridColumn> cols{col("DATAVTO", 12, "FEC. VTO."), col("DESCRIP", 45, "DESCRIPCION"), col("NOMPROVEEDOR", 40, "NOMBRE"),
                           col("IMPORT", 14, "IMPORTE"),    pagat,                             col("NOMBANC", 30, "BANCO")};
    // The paid tick is the only cell that can be edited in the grid; the rest is changed through
    // the entry itself.
    for (GridColumn &c : cols)
        c.readOnly = c.fieldName != QLatin1String("PAGAT");
    // The design columns go in first, and the user's saved layout is then read over them.
    VencimientosGrd->SetDesignColumns(cols);
    VencimientosGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("VencimientosProveedores"));
    VencimientosGrd->LoadFromIniFile();
    VencimientosGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(VencimientosGrd, 1);

    auto *bottom = new QHBoxLayout;
    auto mk = [this](const QString &text, const QString &icon, QStyle::StandardPixmap fb) {
        return new QPushButton(sales::IconoTema(icon, fb), text, this);
    };
    BitBtn1 = mk(QStringLiteral("&Buscar"), QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView);
    FiltroBtn = mk(QStringLiteral("&Filtrar"), QStringLiteral("view-filter"), QStyle::SP_FileDialogListView);
    CancelFiltroBtn = mk(QString(), QStringLiteral("edit-clear"), QStyle::SP_DialogResetButton);
    CancelFiltroBtn->setToolTip(QStringLiteral("Cancelar Filtros"));
    BitBtn2 = mk(QStringLiteral("&Imprimir"), QStringLiteral("document-print"), QStyle::SP_DialogSaveButton);
    CerrarBtn = mk(QStringLiteral("&Cerrar..."), QStringLiteral("window-close"), QStyle::SP_DialogCloseButton);
    for (QPushButton *b : {BitBtn1, FiltroBtn, CancelFiltroBtn, BitBtn2})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(CerrarBtn);
    lay->addLayout(bottom);

    ImprimirMenu = new QMenu(this);

    // activated and clicked are sent for the user's actions only. Activa can therefore refill the
    // bank list without running BancoCambiado for each change.
    connect(NomBancCombo, &QComboBox::activated, this, &TFrmVencimientos::BancoCambiado);
    connect(PendientesChk, &QCheckBox::clicked, this, &TFrmVencimientos::PendientesClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmVencimientos::Buscar);
    connect(FiltroBtn, &QPushButton::clicked, this, [this] { Filtrar(); });
    connect(CancelFiltroBtn, &QPushButton::clicked, this, &TFrmVencimientos::CancelarFiltros);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Imprimir(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { sales::CierraVentana(this); });
    // A double click on the tick column is left to the check box; on the other columns it opens
    // the entry.
    connect(VencimientosGrd, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (VencimientosGrd->Columns().value(i.column()).fieldName != QLatin1String("PAGAT"))
            AbreApunte();
    });
    connect(VencimientosGrd, &QWidget::customContextMenuRequested, this, &TFrmVencimientos::menu);
    SearchHandler = [this] { Buscar(); };
    AddEditDataset(v);
}

// The dataset belongs to the data module and not to this window, so the filter, the range and the
// order set here are taken off for its next user. It is skipped when the dataset is absent or
// closed.
TFrmVencimientos::~TFrmVencimientos()
{
    if (m_dm.VencimientosAux && m_dm.VencimientosAux->active())
        RunDataAction([&] {
            m_dm.VencimientosAux->checkBrowseMode();
            m_dm.VencimientosAux->setFiltered(false);
            m_dm.VencimientosAux->cancelRange();
            m_dm.VencimientosAux->setIndexFieldNames(QStringLiteral("APUNT"));
        });
}

// Any type other than "P" is titled as clients, in line with MuestraVencimientos, which stores
// just "P" or "C".
QString TFrmVencimientos::Titulo() const
{
    return TipoCuenta == QLatin1String("P") ? QStringLiteral("Control de Vencimientos [Proveedores]")
                                            : QStringLiteral("Control de Vencimientos [Clientes]");
}

// Gives the code kept as the item's data, not the name on screen. It is empty for the first entry
// and also when nothing is selected.
QString TFrmVencimientos::bancoElegido() const
{
    if (NomBancCombo->currentIndex() <= 0)
        return {};
    return NomBancCombo->currentData().toString();
}

// Puts the window in its starting state for the current TipoCuenta. It runs on each call of
// MuestraVencimientos, also for a window already open, as the type may have changed between
// suppliers and clients.
void TFrmVencimientos::Activa()
{
    setWindowTitle(Titulo());
    NomBancCombo->clear();
    NomBancCombo->addItem(kTodos);
    RunDataAction([&] {
        data::Table bancos(*m_dm.BravonettaGeneral, QStringLiteral("Bancos.dbf"), QStringLiteral("BancosVencimientos"));
        bancos.open();
        // Sorts the list by bank name.
        bancos.setIndexFieldNames(QStringLiteral("NOMBANC"));
        for (bancos.first(); !bancos.eof(); bancos.next())
            NomBancCombo->addItem(bancos["NOMBANC"].asString().trimmed(), bancos["BANC"].asString());
    });
    NomBancCombo->setCurrentIndex(0);
    m_fechas.clear();
    m_cuentas.clear();
    RunDataAction([&] {
        data::Dataset &v = *m_dm.VencimientosAux;
        // True asks for all the banks, to match the first entry selected above; the paid filter
        // then works inside that range.
        sales::AplicaBancoVencimientos(v, TipoCuenta, true, QString());
        sales::AplicaFiltroVencimientos(v, sales::FiltroPendientes(PendientesChk->isChecked()));
    });
    VencimientosGrd->SetDataSource(m_dm.VencimientosAux);
    SetDataSource(m_dm.VencimientosAux);
    // The print drop-down: the catalogue's due-date listings.
    ImprimirMenu->clear();
    // The menu is filled again each time, so it follows the catalogue's current listings. The name
    // is copied for the action because the loop's row is gone when the user clicks.
    for (const reports::FilaCatalogo &f : reports::FilasCatalogo(17)) {
        const QString nombre = f.nombre;
        ImprimirMenu->addAction(sales::IconoTema(QStringLiteral("document-print"), QStyle::SP_DialogSaveButton), nombre, this,
                                [this, nombre] { Imprimir(nombre); });
    }
    SetPrintMenu(ImprimirMenu);
}

// Changes the bank range only. The dates and accounts remembered for printing are not touched.
void TFrmVencimientos::BancoCambiado()
{
    RunDataAction([&] {
        sales::AplicaBancoVencimientos(*m_dm.VencimientosAux, TipoCuenta, NomBancCombo->currentIndex() <= 0, bancoElegido());
    });
}

void TFrmVencimientos::PendientesClick()
{
    // Switching the pending box drops every other filter.
    m_fechas.clear();
    m_cuentas.clear();
    // Invalid dates mean no period, which is what the test in Imprimir checks. Left set, they
    // would go on narrowing the printed listing after the grid had dropped them.
    FiltroDesde = FiltroHasta = QDate();
    RunDataAction([&] {
        sales::AplicaFiltroVencimientos(*m_dm.VencimientosAux, sales::FiltroPendientes(PendientesChk->isChecked()));
    });
    setWindowTitle(Titulo());
}

// Narrows the list to a period. Both dates must be valid to be used as given; with one or none,
// the dialog asks for the two.
void TFrmVencimientos::Filtrar(const QDate &desde, const QDate &hasta)
{
    data::Dataset &v = *m_dm.VencimientosAux;
    QDate d1 = desde, d2 = hasta;
    if (!d1.isValid() || !d2.isValid()) {
        QDate primera;
        RunDataAction([&] {
            // Puts the cursor back after the jump to the first row, whose due date is proposed as
            // the start of the period.
            data::CursorGuard keep(v);
            v.first();
            primera = v.isEmpty() ? QDate::currentDate() : v.fieldByName(QStringLiteral("DATAVTO")).asDate();
        });
        TFrmParametrosExtracto param(this);
        param.setWindowTitle(QStringLiteral("Filtro sobre Vencimientos"));
        param.FecIniEdt->setDate(primera.isValid() ? primera : QDate::currentDate());
        param.FecFinEdt->setDate(QDate::currentDate());
        // Leaving the dialog returns before any member or filter has been changed.
        if (param.exec() != QDialog::Accepted)
            return;
        d1 = param.Desde;
        d2 = param.Hasta;
    }
    FiltroDesde = d1;
    FiltroHasta = d2;
    // The period's filter is built from scratch and replaces the earlier one, so the dates and
    // accounts picked from rows go too.
    m_fechas.clear();
    m_cuentas.clear();
    RunDataAction([&] {
        sales::AplicaFiltroVencimientos(v, sales::FiltroFechasVencimientos(d1, d2, PendientesChk->isChecked()));
    });
    // The title shows the period, for example "Control de Vencimientos [Clientes] - [01/03/2024 |
    // 31/03/2024]". It starts from Titulo() so that an earlier period is not left in it.
    setWindowTitle(Titulo() + QStringLiteral(" - [") + d1.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" | ") +
                   d2.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("]"));
}

// Narrows the list further to the current row's due date. The condition is combined with the
// filter already in force, or starts from an empty one if the dataset is not filtered.
void TFrmVencimientos::FiltroFecha()
{
    data::Dataset &v = *m_dm.VencimientosAux;
    if (v.isEmpty())
        return;
    const QDate d = v.fieldByName(QStringLiteral("DATAVTO")).asDate();
    // Remembered for Imprimir, which cannot take the condition from the dataset's filter text.
    m_fechas << d;
    RunDataAction([&] {
        sales::AplicaFiltroVencimientos(v, sales::FiltroConFecha(v.filtered() ? v.filter() : QString(), d));
    });
}

void TFrmVencimientos::FiltroCuenta()
{
    data::Dataset &v = *m_dm.VencimientosAux;
    if (v.isEmpty())
        return;
    // The code is read before the filter is applied, because filtering may move the cursor to
    // another row.
    const QString codi = v["CODIPRO"].asString();
    m_cuentas << codi;
    RunDataAction([&] {
        sales::AplicaFiltroVencimientos(v, sales::FiltroConCuenta(v.filtered() ? v.filter() : QString(), codi));
    });
}

// Removes the period and the picked dates and accounts. The bank chosen and the pending box are
// settings of their own and stay as they are.
void TFrmVencimientos::CancelarFiltros()
{
    m_fechas.clear();
    m_cuentas.clear();
    FiltroDesde = FiltroHasta = QDate();
    RunDataAction([&] {
        data::Dataset &v = *m_dm.VencimientosAux;
        const bool on = v.filtered();
        // With the box ticked, its condition becomes the whole filter; otherwise the filter text
        // is left empty.
        v.setFilter(PendientesChk->isChecked() ? QStringLiteral("PAGAT = False") : QString());
        v.setFiltered(on && !v.filter().isEmpty());
        v.first();
    });
    setWindowTitle(Titulo());
}

// Finds the next row whose name contains the text, ignoring case, and wraps round at the end.
// Standing on row 3 with matches in rows 2 and 5, the first search goes to 5 and the next one to
// 2.
void TFrmVencimientos::Buscar()
{
    bool ok = false;
    const QString texto = QInputDialog::getText(this, QStringLiteral("Localización de Datos"), QStringLiteral("NOMBRE"),
                                                QLineEdit::Normal, QString(), &ok)
                              .trimmed();
    if (!ok || texto.isEmpty())
        return;
    data::Dataset &v = *m_dm.VencimientosAux;
    RunDataAction([&] {
        // Taken before first() moves the cursor: it marks where the search starts and where to
        // return if nothing matches.
        const data::Bookmark desde = v.bookmark();
        // From the row after the current one, then from the top: the next match each time.
        bool pasado = false, hallado = false;
        for (v.first(); !v.eof(); v.next()) {
            // Skips the rows up to and including the current one; without this, repeating a search
            // would stop at the same row.
            if (!pasado) {
                pasado = v.bookmark() == desde;
                continue;
            }
            if (v["NOMPROVEEDOR"].asString().contains(texto, Qt::CaseInsensitive)) {
                hallado = true;
                break;
            }
        }
        // The second pass covers the whole list, the starting row included, so a single match
        // under the cursor is found again.
        if (!hallado)
            for (v.first(); !v.eof(); v.next())
                if (v["NOMPROVEEDOR"].asString().contains(texto, Qt::CaseInsensitive)) {
                    hallado = true;
                    break;
                }
        // Nothing found: the cursor would otherwise be left at the end of the list.
        if (!hallado && v.bookmarkValid(desde))
            v.gotoBookmark(desde);
    });
}

// Opens the account entry behind the current due date. The entry's number and account are read
// from the list and then located in Saldos, whose current record the dialog works from.
void TFrmVencimientos::AbreApunte()
{
    data::Dataset &v = *m_dm.VencimientosAux;
    if (v.isEmpty())
        return;
    const int apunte = v.fieldByName(QStringLiteral("APUNT")).asInteger();
    const QString codi = v["CODIPRO"].asString();
    data::Dataset &s = *m_dm.Saldos;
    // The entries' order and range come back after the dialog.
    data::CursorGuard keep(s);
    bool hay = false;
    {
        HourglassGuard wait;
        // Gives up when the data action fails or when the entry is not found. The guard above
        // restores Saldos on this way out as well.
        if (!RunDataAction([&] { hay = sales::LocalizaApunteVencimiento(m_dm, apunte, codi); }) || !hay)
            return;
    }
    TFrmEntradaApuntes dlg(m_dm, this);
    // Type and account come from the entry that was located, not from the list's own TipoCuenta.
    dlg.TipoCuenta = s["TIPCUEN"].asString();
    dlg.Cuenta = s["CODI"].asString();
    dlg.SaldoLbl->hide();
    dlg.exec();
}

// Prints or previews a due-date listing. With a name it uses that listing and goes to the preview;
// without one it opens the chooser, whose result also decides between printer and preview.
void TFrmVencimientos::Imprimir(const QString &nombre, const QDate &desde, const QDate &hasta)
{
    data::Dataset &v = *m_dm.VencimientosAux;
    QDate d1 = desde, d2 = hasta;
    if (!d1.isValid() || !d2.isValid()) {
        RunDataAction([&] {
            // The first and last rows' dates are proposed as the period, or today for an empty
            // list. The guard brings the cursor back afterwards.
            data::CursorGuard keep(v);
            v.first();
            d1 = v.isEmpty() ? QDate::currentDate() : v.fieldByName(QStringLiteral("DATAVTO")).asDate();
            v.last();
            d2 = v.isEmpty() ? QDate::currentDate() : v.fieldByName(QStringLiteral("DATAVTO")).asDate();
        });
        TFrmParametrosExtracto param(this);
        param.FecIniEdt->setDate(d1);
        param.FecFinEdt->setDate(d2);
        if (param.exec() != QDialog::Accepted)
            return;
        d1 = param.Desde;
        d2 = param.Hasta;
    }
    reports::FilaCatalogo fila;
    int r = TFrmSelectInformes::ResultadoPrevia;
    if (nombre.isEmpty()) {
        r = EligeInforme(this, 17, fila);
        if (r == 0)
            return;
    } else {
        // An ampersand marks a menu shortcut and is removed for the search: "&Listado" is looked
        // up as "Listado".
        QString sinAmp = nombre;
        sinAmp.remove(QLatin1Char('&'));
        const std::optional<reports::FilaCatalogo> f = reports::BuscaInforme(sinAmp, 17);
        if (!f) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("No Existe el Informe : ") + sinAmp + QStringLiteral("\r\n"));
            return;
        }
        fila = *f;
    }
    reports::OpcionesVencimientos op;
    op.tipCuen = TipoCuenta;
    op.desde = d1;
    op.hasta = d2;
    op.soloPendientes = PendientesChk->isChecked();
    const QString banco = bancoElegido();
    // One bank is a range with the same code at both ends. For all banks the range runs from the
    // empty code up to "ZZZZ".
    op.desdeBanco = banco;
    op.hastaBanco = NomBancCombo->currentIndex() <= 0 ? QStringLiteral("ZZZZ") : banco;
    // The list's own narrowing: its date filter and the rows' dates and accounts picked.
    const QDate fd = FiltroDesde, fh = FiltroHasta;
    const QList<QDate> fechas = m_fechas;
    const QStringList cuentas = m_cuentas;
    // Decides row by row what the listing takes. It holds copies, so it does not depend on the
    // window's members once built. The period includes both ends: with 01/03 to 31/03, 31/03
    // passes and 01/04 does not. A row must also equal each date and account picked, and empty
    // lists exclude nothing.
    op.acepta = [fd, fh, fechas, cuentas](const QString &codigo, const QDate &d) {
        if (fd.isValid() && (d < fd || d > fh))
            return false;
        for (const QDate &f : fechas)
            if (d != f)
                return false;
        for (const QString &c : cuentas)
            if (codigo != c)
                return false;
        return true;
    };
    // The callback uses op and the dates by reference, so it has to run before this method
    // returns.
    reports::EjecutaInformeListado(
        fila, r == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia,
        this, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
            inf.FechaDesde = d1;
            inf.FechaHasta = d2;
            reports::InformePresupuesto rows = reports::PreparaInformeVencimientos(*g.BravonettaGeneral, op);
            reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
            // The company's table is added while rows is still whole; the next line moves the set
            // away.
            rows.tablas[emp.name()] = std::move(emp);
            inf.Informe = std::move(rows);
            return true;
        });
}

void TFrmVencimientos::Exportar(const QString &carpeta)
{
    data::Dataset &v = *m_dm.VencimientosAux;
    // The grid and the export share one cursor, so the current row is restored when the export
    // ends.
    data::CursorGuard keep(v);
    sales::ExportaRejilla(VencimientosGrd, v, TipoCuenta == QLatin1String("P") ? QStringLiteral("Vencimientos de Proveedores")
                                                                               : QStringLiteral("Vencimientos de Clientes"),
                          carpeta, this);
}

void TFrmVencimientos::menu(const QPoint &p)
{
    QMenu m(this);
    m.addAction(QStringLiteral("&Buscar..."), this, [this] { Buscar(); });
    QMenu *filtro = m.addMenu(QStringLiteral("Activa Filtro por"));
    filtro->addAction(QStringLiteral("Fecha..."), this, [this] { FiltroFecha(); });
    filtro->addAction(QStringLiteral("Proveedor..."), this, [this] { FiltroCuenta(); });
    m.addAction(QStringLiteral("Cancelar Filtros"), this, [this] { CancelarFiltros(); });
    m.addSeparator();
    // The chosen columns are saved at once, under the name given in the constructor, and are read
    // back when the window is next created.
    m.addAction(QStringLiteral("Elegir columnas Visibles..."), this, [this] {
        ElegirColumnasVisibles(VencimientosGrd);
        VencimientosGrd->SaveToIniFile();
    });
    // The point of this signal is relative to the grid's viewport, not to its frame and headers,
    // so it is converted from there.
    m.exec(VencimientosGrd->viewport()->mapToGlobal(p));
}

void TFrmVencimientos::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3) {
        Buscar();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Pending edits can veto the closing. The key counts as handled in both cases and does not
        // reach the base class.
        if (ConfirmPendingEdits())
            sales::CierraVentana(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

// Shows the single window, set to suppliers for "P" and to clients for any other type.
bool MuestraVencimientos(QMdiArea *area, TDMGeneral &dm, const QString &tipoCuenta)
{
    TFrmVencimientos *w = ShowMdiChild(area, FrmVencimientos, dm);
    w->TipoCuenta = tipoCuenta == QLatin1String("P") ? QStringLiteral("P") : QStringLiteral("C");
    // Has to follow the assignment above, since title, range and listing options all depend on the
    // type.
    w->Activa();
    return true;
}
