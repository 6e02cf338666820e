/*
 * Shows one company's invoice due dates for one year in a grid and starts the actions that depend
 * on the current row. The year box and the company combo both lead to Selecciona, which re-selects
 * the shared dataset VencimientosFacturaAux; the toolbar, grid, context menu and export work on
 * that same dataset and its cursor. Printing a receipt or viewing an invoice first looks up the
 * matching row of FacturasAux by company, series and number. The constructor fills the combo
 * before the first Selecciona, because the selection takes the company from it.
 */
#include "sales/ui/TFrmControlVencimientos.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Table.h"
#include "reports/InvoiceReportData.h"
#include "sales/DueDateControl.h"
#include "sales/ui/ImprimeFactura.h"
#include "sales/ui/SalesExport.h"
#include "sales/ui/SalesForms.h"
#include "sales/ui/TFrmVencimientosFactura.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Does not own the window: a QPointer turns null by itself when the window is destroyed, so
// MuestraControlVencimientos does not pass on a dangling pointer.
QPointer<TFrmControlVencimientos> FrmControlVencimientos;

namespace {

// The title is decoded as UTF-8 so that it may carry accents; the field name is taken as Latin-1
// and should stay plain ASCII.
GridColumn col(const char *field, int width, const char *title)
{
    GridColumn c(QLatin1String(field), width);
    c.title = QString::fromUtf8(title);
    return c;
}

} // namespace

TFrmControlVencimientos::TFrmControlVencimientos(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmControlVencimientos"));
    setWindowTitle(QStringLiteral("Control de Vencimientos"));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    data::Dataset *v = dm.VencimientosFacturaAux;
    // The connection keeps its own copy of go, so the slot stays valid after the constructor's
    // locals are gone. For the same reason the navigation lambdas capture v by value.
    auto nav = [&](const char *icon, QStyle::StandardPixmap fb, const char *hint, std::function<void()> go) {
        auto *b = new QToolButton(bar);
        b->setIcon(sales::IconoTema(QLatin1String(icon), fb));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [go] { RunDataAction(go); });
    };
    nav("go-first", QStyle::SP_MediaSkipBackward, "Primero", [v] { v->first(); });
    nav("go-previous", QStyle::SP_MediaSeekBackward, "Anterior", [v] { v->prior(); });
    nav("go-next", QStyle::SP_MediaSeekForward, "Siguiente", [v] { v->next(); });
    nav("go-last", QStyle::SP_MediaSkipForward, "Último", [v] { v->last(); });
    nav("view-refresh", QStyle::SP_BrowserReload, "Refrescar", [v] { v->refresh(); });
    bar->addSeparator();
    nav("x-office-spreadsheet", QStyle::SP_DriveFDIcon, "Exportar la lista a Excel", [this] { Exportar(); });
    bar->addSeparator();
    AnyEdt = new QSpinBox(bar);
    // The spin box clamps to this range, so a clock year of 2051 would show as 2050. No signal is
    // connected yet, so setting the year does not start a selection.
    AnyEdt->setRange(2000, 2050);
    AnyEdt->setGroupSeparatorShown(false);
    AnyEdt->setValue(QDate::currentDate().year());
    bar->addWidget(new QLabel(QStringLiteral(" Ejercicio "), bar));
    bar->addWidget(AnyEdt);
    EmpresaCombo = new QComboBox(bar);
    EmpresaCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(new QLabel(QStringLiteral("  Empresa "), bar));
    bar->addWidget(EmpresaCombo);
    lay->addWidget(bar);
    // Each company's name is what the user sees, while its NUMERO travels as the item's data,
    // which Selecciona reads back. With no company loaded, currentData is invalid and the
    // selection gets an empty string.
    RunDataAction([&] {
        data::Table cfg(*dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasVencimientos"));
        cfg.open();
        for (cfg.first(); !cfg.eof(); cfg.next())
            EmpresaCombo->addItem(cfg["RAZONSOC"].asString().trimmed(), cfg["NUMERO"].asString());
    });

    ControlVencimientosGrd = new DBGrid(this);
    ControlVencimientosGrd->setObjectName(QStringLiteral("ControlVencimientosGrd"));
    GridColumn pagat = col("PAGAT", 3, "P"), imp = col("IMP", 5, "IMP");
    pagat.checkBox = imp.checkBox = true;
    QList<GridColumn> cols{col("NOMCLIFAC", 30, "CLIENTE"), col("CIFFACT", 14, "CIF CLIENTE"), col("NUMEROFACT", 14, "NUM. FACT"),
                           col("DATAFRA", 12, "FECHA FRA."), col("DATAVTO", 12, "FECHA VTO."), col("DESCRIP", 40, "PAGO"),
                           col("IMPORT", 13, "IMPORTE"),   pagat,                            imp};
    // Only the two check-box columns, PAGAT and IMP, accept input in the grid; the invoice and
    // due-date columns are for reading.
    for (GridColumn &c : cols)
        c.readOnly = c.fieldName != QLatin1String("PAGAT") && c.fieldName != QLatin1String("IMP");
    ControlVencimientosGrd->SetDesignColumns(cols);
    ControlVencimientosGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("ControlVencimientos"));
    ControlVencimientosGrd->LoadFromIniFile();
    ControlVencimientosGrd->setContextMenuPolicy(Qt::CustomContextMenu);
    // Colours a row pale green when its IMP mark is set. The mark is read through the dataset of
    // the field being painted, so the result follows the row in hand rather than a stored state.
    ControlVencimientosGrd->Model()->CellColors = [](data::Field &field, GridCellStyle &style) {
        if (field.fieldName() != QLatin1String("NUMVTO") && field.dataSet().fieldByName(QStringLiteral("IMP")).asBoolean())
            style.background = QColor(0xC0, 0xDC, 0xC0);
    };
    lay->addWidget(ControlVencimientosGrd, 1);
    auto *bottom = new QHBoxLayout;
    CerrarBtn = new QPushButton(sales::IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                QStringLiteral("&Cerrar"), this);
    bottom->addStretch();
    bottom->addWidget(CerrarBtn);
    lay->addLayout(bottom);

    // Connected after both controls hold their first values, so filling them does not run the
    // query. The year reacts to a change from code as well, since valueChanged fires for both; the
    // combo's activated fires only on a user's choice.
    connect(AnyEdt, &QSpinBox::valueChanged, this, [this] { Selecciona(); });
    connect(EmpresaCombo, &QComboBox::activated, this, [this] { Selecciona(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { sales::CierraVentana(this); });
    connect(ControlVencimientosGrd, &QWidget::customContextMenuRequested, this, &TFrmControlVencimientos::menu);
    // The first selection is made before the grid is attached, so the grid starts on the chosen
    // year and company rather than on whatever the shared dataset held before.
    Selecciona();
    ControlVencimientosGrd->SetDataSource(v);
    SetDataSource(v);
    AddEditDataset(v);
}

TFrmControlVencimientos::~TFrmControlVencimientos() = default;

// Null when the top-level window is not the main form, for instance when this widget stands on its
// own; IrAVencimientos tests for that.
QMdiArea *TFrmControlVencimientos::area() const
{
    auto *main = qobject_cast<TFrmMain *>(window());
    return main ? main->MdiArea : nullptr;
}

// Desde and Hasta record the bounds of the year, for 2024 the days 1 January and 31 December 2024,
// while the selection itself is given the year number. checkBrowseMode comes first in the same
// action: if it throws, the selection is left as it was.
void TFrmControlVencimientos::Selecciona()
{
    const int anyo = AnyEdt->value();
    Desde = QDate(anyo, 1, 1);
    Hasta = QDate(anyo, 12, 31);
    RunDataAction([&] {
        m_dm.VencimientosFacturaAux->checkBrowseMode();
        sales::AplicaSeleccionControlVencimientos(*m_dm.VencimientosFacturaAux, EmpresaCombo->currentData().toString(), anyo);
    });
}

// Does nothing on an empty list, where there is no key to read, or without an MDI area to show the
// other window in.
void TFrmControlVencimientos::IrAVencimientos()
{
    data::Dataset &v = *m_dm.VencimientosFacturaAux;
    if (v.isEmpty() || !area())
        return;
    MuestraVencimientosFactura(area(), m_dm, v["NUMEMP"].asString(), v["SERIE"].asString(), v["NUMFACT"].asString());
}

void TFrmControlVencimientos::ImprimirRecibo()
{
    data::Dataset &v = *m_dm.VencimientosFacturaAux;
    if (v.isEmpty())
        return;
    // The due dates of every invoice are listed: the invoice is looked up by its key.
    sales::ImprimeRecibo(
        v,
        [this](reports::ClaveFactura &clave) {
            RunDataAction([&] {
                const QVariantList key{clave.numEmp, clave.serie, clave.numFac};
                data::Dataset &f = *m_dm.FacturasAux;
                const QString campos = QStringLiteral("NUMEMP;SERIE;NUMFAC");
                // An invoice that is not found gives null values, which turn into empty strings
                // here, so the key then goes on with only its company, series and number.
                clave.tipFact = f.lookup(campos, key, QStringLiteral("TIPFACT")).toString().trimmed();
                clave.nobra = f.lookup(campos, key, QStringLiteral("NOBRA")).toString().trimmed();
                clave.numPre = f.lookup(campos, key, QStringLiteral("NUMPRE")).toString().trimmed();
            });
        },
        this);
    // Repaints the visible cells, because the row colour depends on IMP and is worked out again at
    // each painting.
    ControlVencimientosGrd->viewport()->update();
}

// The invoice counts as found when its TIPFACT is not null; otherwise nothing opens. The inner
// block ends the hourglass before ImprimeFactura runs, so the wait cursor covers just the lookups.
void TFrmControlVencimientos::VerFactura()
{
    data::Dataset &v = *m_dm.VencimientosFacturaAux;
    if (v.isEmpty())
        return;
    QString tipo, nobra, numpre;
    bool hay = false;
    {
        HourglassGuard wait;
        RunDataAction([&] {
            const QVariantList key{v["NUMEMP"].asString(), v["SERIE"].asString(), v["NUMFACT"].asString()};
            data::Dataset &f = *m_dm.FacturasAux;
            const QString campos = QStringLiteral("NUMEMP;SERIE;NUMFAC");
            const QVariant t = f.lookup(campos, key, QStringLiteral("TIPFACT"));
            hay = !t.isNull();
            tipo = t.toString();
            nobra = f.lookup(campos, key, QStringLiteral("NOBRA")).toString();
            numpre = f.lookup(campos, key, QStringLiteral("NUMPRE")).toString();
        });
    }
    if (hay)
        sales::ImprimeFactura(v["NUMEMP"].asString(), v["SERIE"].asString(), v["NUMFACT"].asString(), tipo, nobra, numpre, this);
}

// The guard lives until the export returns, so the user's place in the list is kept while the rows
// are walked.
void TFrmControlVencimientos::Exportar(const QString &carpeta)
{
    data::Dataset &v = *m_dm.VencimientosFacturaAux;
    data::CursorGuard keep(v);
    sales::ExportaRejilla(ControlVencimientosGrd, v, QStringLiteral("Vencimientos"), carpeta, this);
}

// The menu is a local object, which works because exec blocks until it closes. Row actions are
// greyed on an empty list, and the point is mapped from the viewport, the coordinates in which a
// scroll area reports it.
void TFrmControlVencimientos::menu(const QPoint &p)
{
    const bool hay = !m_dm.VencimientosFacturaAux->isEmpty();
    QMenu m(this);
    m.addAction(QStringLiteral("Ir a la Ventana de Vencimientos..."), this, [this] { IrAVencimientos(); })->setEnabled(hay);
    m.addAction(QStringLiteral("Imprimir Recibo..."), this, [this] { ImprimirRecibo(); })->setEnabled(hay);
    m.addAction(QStringLiteral("&Ver Factura..."), this, [this] { VerFactura(); })->setEnabled(hay);
    m.addSeparator();
    sales::AnadeComandosColumnas(m, ControlVencimientosGrd, QStringLiteral("Elegir Columnas visibles..."));
    m.exec(ControlVencimientosGrd->viewport()->mapToGlobal(p));
}

void TFrmControlVencimientos::keyPressEvent(QKeyEvent *e)
{
    // Escape is consumed whether or not the window closes: if ConfirmPendingEdits answers false
    // the window stays open and the key goes no further.
    if (e->key() == Qt::Key_Escape) {
        if (ConfirmPendingEdits())
            sales::CierraVentana(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

void MuestraControlVencimientos(QMdiArea *area, TDMGeneral &dm)
{
    ShowMdiChild(area, FrmControlVencimientos, dm);
}
