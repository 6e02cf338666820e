/*
 * Shows the receipts of one invoice in an editable grid under a read-only header, and keeps their
 * sum compared with the invoice total. MuestraVencimientosFactura gets the window and calls Carga,
 * which reads the invoice, narrows the receipts table to it and fills the header. From then on
 * each post or delete in that table runs CompruebaRecibos, which refreshes m_estado, the warning
 * and the print button. Recalculation and printing work on the same table and on the m_factura
 * that Carga stored, so Carga has to run before either.
 */
#include "sales/ui/TFrmVencimientosFactura.h"

#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "core/ui/TFrmMain.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/DirectInvoice.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "works/ui/WorksNavigation.h"
#include "widgets/WindowAccess.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// QPointer goes back to null by itself when the window is destroyed, so a closed window leaves no
// dangling pointer for the next ShowMdiChild call.
QPointer<TFrmVencimientosFactura> FrmVencimientosFactura;

namespace {

// The width is measured in zeros of the widget's own font plus 16 pixels of margin: chars = 10
// gives room for "0000000000", enough for a dd/MM/yyyy date. The tooltip background colour sets
// these boxes apart from editable ones.
QLineEdit *soloLectura(QWidget *parent, int chars)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 16);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    e->setPalette(p);
    return e;
}

} // namespace

TFrmVencimientosFactura::TFrmVencimientosFactura(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Vencimientos de Factura "));
    setObjectName(QStringLiteral("FrmVencimientosFactura"));

    // The window owns this table object, apart from the datasets of the general module, and the
    // handlers, the grid and the range set in Carga all hang on it. It is opened before the field
    // settings below, which look its fields up by name.
    m_recibos = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Vencimientos.dbf"),
                                              QStringLiteral("VencimientosFactura"));
    data::Table &r = *m_recibos;
    RunDataAction([&] {
        r.open();
        // The first three fields are the invoice key that Carga passes to setRange; DATAVTO comes
        // last so that the receipts of one invoice are listed by due date.
        r.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
    });
    r.fieldByName(QStringLiteral("DATAVTO")).setDisplayLabel(QStringLiteral("VENCIMIENTO"));
    r.fieldByName(QStringLiteral("DESCRIP")).setDisplayLabel(QStringLiteral("DESC."));
    r.fieldByName(QStringLiteral("IMPORT")).setDisplayLabel(QStringLiteral("IMPORTE"));
    r.fieldByName(QStringLiteral("IMPORT")).setCurrency(true);
    r.fieldByName(QStringLiteral("IMPORT")).setDisplayFormat(data::kMoneyFormat);
    // The handler captures this and reads m_factura when a record is added, so a new receipt
    // follows the invoice of the latest Carga, not the still empty value present while the
    // constructor runs.
    r.onNewRecord += [this](data::Dataset &ds) { sales::ReciboNuevo(ds, m_factura); };
    // Permission is checked first, so a user without it is not asked to confirm. Either refusal
    // ends in data::Abort(), which stops the deletion before the record is removed.
    r.beforeDelete += [this](data::Dataset &) {
        if (!widgets::Require(this, data::Operacion::Borrar))
            data::Abort();
        if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el vencimiento de la lista de vencimientos de la factura ?"),
                                    data::caption::Confirmacion))
            data::Abort();
    };
    r.afterPost += [this](data::Dataset &) { CompruebaRecibos(); };
    r.afterDelete += [this](data::Dataset &) { CompruebaRecibos(); };

    auto *lay = new QVBoxLayout(this);
    auto *cab = new QGroupBox(QStringLiteral(" Datos de Factura "), this);
    auto *g = new QGridLayout(cab);
    EmpresaCombo = soloLectura(cab, 40);
    FechaFraEdt = soloLectura(cab, 10);
    NumFraEdt = soloLectura(cab, 6);
    SerieEdt = soloLectura(cab, 4);
    CodClienteEdt = soloLectura(cab, 5);
    NomClienteLbl = new QLabel(cab);
    BuscaObras = soloLectura(cab, 8);
    NombreObra = new QLabel(cab);
    RefEdt = soloLectura(cab, 50);
    TotalFacturaLbl = soloLectura(cab, 14);
    TotalFacturaLbl->setAlignment(Qt::AlignRight);
    FichaClienteBtn = new QToolButton(cab);
    FichaClienteBtn->setIcon(sales::IconoTema(QStringLiteral("contact-new"), QStyle::SP_FileDialogDetailedView));
    FichaClienteBtn->setToolTip(QStringLiteral("Ficha del Cliente"));
    FichaObraBtn = new QToolButton(cab);
    FichaObraBtn->setIcon(sales::IconoTema(QStringLiteral("folder-open"), QStyle::SP_DirOpenIcon));
    FichaObraBtn->setToolTip(QStringLiteral("Ficha de la Obra"));

    // Each grid row ends with the widget that does row++. The total box leaves row unchanged, so
    // the warning label lands beside it, in column 2 of the same row.
    int row = 0;
    g->addWidget(sales::Etiqueta(QStringLiteral("Empresa "), EmpresaCombo, cab), row, 0);
    g->addWidget(EmpresaCombo, row++, 1, 1, 3, Qt::AlignLeft);
    auto *num = new QHBoxLayout;
    num->addWidget(FechaFraEdt);
    num->addSpacing(12);
    num->addWidget(sales::Etiqueta(QStringLiteral("Número "), NumFraEdt, cab));
    num->addWidget(NumFraEdt);
    num->addWidget(new QLabel(QStringLiteral("/"), cab));
    num->addWidget(SerieEdt);
    num->addStretch();
    g->addWidget(sales::Etiqueta(QStringLiteral("Fecha "), FechaFraEdt, cab), row, 0);
    g->addLayout(num, row++, 1, 1, 3);
    auto *cli = new QHBoxLayout;
    cli->addWidget(CodClienteEdt);
    cli->addWidget(FichaClienteBtn);
    cli->addWidget(NomClienteLbl, 1);
    g->addWidget(sales::Etiqueta(QStringLiteral("Cliente "), CodClienteEdt, cab), row, 0);
    g->addLayout(cli, row++, 1, 1, 3);
    auto *obra = new QHBoxLayout;
    obra->addWidget(BuscaObras);
    obra->addWidget(FichaObraBtn);
    obra->addWidget(NombreObra, 1);
    g->addWidget(sales::Etiqueta(QStringLiteral("&Obra : "), BuscaObras, cab), row, 0);
    g->addLayout(obra, row++, 1, 1, 3);
    g->addWidget(sales::Etiqueta(QStringLiteral("Ref. "), RefEdt, cab), row, 0);
    g->addWidget(RefEdt, row++, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Total Factura "), TotalFacturaLbl, cab), row, 0);
    g->addWidget(TotalFacturaLbl, row, 1, Qt::AlignLeft);
    AvisoLbl = new QLabel(QStringLiteral("El Importe de los recibos NO COINCIDE con la factura"), cab);
    AvisoLbl->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    AvisoLbl->hide();
    g->addWidget(AvisoLbl, row++, 2, 1, 2);
    g->setColumnStretch(3, 1);
    lay->addWidget(cab);

    RecibosGrd = new DBGrid(this);
    RecibosGrd->SetDataSource(&r);
    // The footer sum lets the user compare the receipts with the invoice total in the header at
    // sight.
    GridColumn imp(QStringLiteral("IMPORT"), 16);
    imp.footerSum = true;
    RecibosGrd->SetDesignColumns({GridColumn(QStringLiteral("DATAVTO"), 14), GridColumn(QStringLiteral("DESCRIP"), 50), imp});
    RecibosGrd->SetShowFooter(true);
    lay->addWidget(RecibosGrd, 1);

    Reajustar = new QPushButton(sales::IconoTema(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload),
                                QStringLiteral("Recalculo"), this);
    Reajustar->setToolTip(QStringLiteral("Permite recalcular el importe de los recibos en función del número de recibos"));
    ImprimirBtn = new QPushButton(sales::IconoTema(QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView),
                                  QStringLiteral("Imprimir"), this);
    CerrarBtn = new QPushButton(sales::IconoTema(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                QStringLiteral("&Cerrar"), this);
    auto *bot = new QHBoxLayout;
    bot->addStretch();
    bot->addWidget(Reajustar);
    bot->addWidget(ImprimirBtn);
    bot->addWidget(CerrarBtn);
    lay->addLayout(bot);

    connect(Reajustar, &QPushButton::clicked, this, [this] { ReajustarClick(); });
    widgets::GuardButton(Reajustar, data::Operacion::Modificar);
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] { ImprimirBtnClick(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { sales::CierraVentana(this); });
    // The shared Clientes dataset is moved to this client before the action is triggered. Nothing
    // happens when the code box is empty or the top-level window is not a TFrmMain with its
    // actions set.
    connect(FichaClienteBtn, &QToolButton::clicked, this, [this] {
        auto *main = qobject_cast<TFrmMain *>(window());
        const QString codigo = CodClienteEdt->text().trimmed();
        if (codigo.isEmpty() || !main || !main->Acciones)
            return;
        RunDataAction([&] { m_dm.Clientes->locate(QStringLiteral("CODI"), {codigo}); });
        main->Acciones->Trigger(QStringLiteral("Clientes"));
    });
    // An empty folder has two cases: a work that exists gives the error message, while one that
    // does not exist ends silently.
    connect(FichaObraBtn, &QToolButton::clicked, this, [this] {
        sales::DatosObraFactura o;
        RunDataAction([&] { o = sales::LeeDatosObraFactura(m_dm, m_nobra); });
        if (o.carpeta.isEmpty()) {
            if (o.existe)
                data::prompt().error(QStringLiteral("Error en la creación de la obra. El directorio ") + m_nobra +
                                         QStringLiteral(" no existe"),
                                     data::caption::ErrorDatos);
            return;
        }
        // Only the part after the last slash is passed on: a folder "a/b/123" gives "123".
        works::AbreObraEnCarpeta(o.carpeta.section(QLatin1Char('/'), -1));
    });
    SetDataSource(&r);
    AddEditDataset(&r);
}

TFrmVencimientosFactura::~TFrmVencimientosFactura()
{
    // The grid must go before the table it shows. Members such as m_recibos are destroyed right
    // after this body, whereas child widgets are deleted later, in the QWidget destructor, so the
    // grid would outlive its data source.
    delete RecibosGrd;
    RecibosGrd = nullptr;
}

// The key is used as given for every search and range and trimmed only for display. The same
// window can be loaded again with another invoice.
void TFrmVencimientosFactura::Carga(const QString &numEmp, const QString &serie, const QString &numero)
{
    RunDataAction([&] {
        m_factura = sales::LeeFacturaRecibos(m_dm, numEmp, serie, numero);
        // The general module stands on the invoice whose receipts are shown, for the windows
        // and reports that read the current invoice from it.
        data::Dataset &fac = *m_dm.Facturas;
        if (fac.active()) {
            // Any edit in progress is ended before the index changes and the cursor moves. A
            // dataset that is not open is left alone.
            fac.checkBrowseMode();
            fac.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
            fac.findKey({numEmp, serie, numero});
        }
        data::Table &r = *m_recibos;
        r.checkBrowseMode();
        // Three values on a four-field index: every due date of the invoice falls within the
        // range.
        r.setRange({numEmp, serie, numero});
        r.first();
        data::Dataset &aux = *m_dm.FacturasAux;
        // The guard is taken before the filter, range and index of this shared dataset are
        // touched. Filter and range are then dropped because either could hide the invoice from
        // findKey.
        data::CursorGuard keep(aux);
        aux.setFiltered(false);
        aux.cancelRange();
        aux.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
        if (aux.findKey({numEmp, serie, numero})) {
            FechaFraEdt->setText(aux["DATAFAC"].asDate().toString(QStringLiteral("dd/MM/yyyy")));
            CodClienteEdt->setText(aux["CLIENFAC"].asString().trimmed());
            NomClienteLbl->setText(aux["NOMFACT"].asString().trimmed());
            m_nobra = aux["NOBRA"].asString().trimmed();
            m_numPre = aux["NUMPRE"].asString().trimmed();
            m_tipFact = aux["TIPFACT"].asString().trimmed();
            BuscaObras->setText(m_nobra);
            RefEdt->setText(aux["DENOMPRE"].asString().trimmed());
            NombreObra->setText(sales::LeeDatosObraFactura(m_dm, m_nobra).denom);
        }
        // Starts empty, so a company number with no row in the table clears the box instead of
        // leaving the previous name. The inner block limits the table's life to this lookup.
        QString razon;
        {
            data::Table emp(*m_dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresaRecibos"));
            emp.open();
            if (emp.locate(QStringLiteral("NUMERO"), {numEmp}))
                razon = emp["RAZONSOC"].asString().trimmed();
        }
        EmpresaCombo->setText(razon);
    });
    NumFraEdt->setText(numero.trimmed());
    SerieEdt->setText(serie.trimmed());
    TotalFacturaLbl->setText(m_factura.total.toString());
    // Setting a range fires neither afterPost nor afterDelete, so the first check of a newly
    // loaded invoice has to be asked for here.
    CompruebaRecibos();
}

// When the general module has no users object there is no permission to consult and printing is
// allowed.
bool TFrmVencimientosFactura::puedeImprimir()
{
    return !m_dm.Usuarios || core::PuedeImprimir(*m_dm.Usuarios);
}

// The warning depends on the sums alone, while printing also needs at least one receipt and the
// user's permission. For a total of 300.00 with receipts of 150.00 and 140.00 the warning shows
// and the button is disabled; with the second at 150.00 the warning goes and the button follows
// the permission.
void TFrmVencimientosFactura::CompruebaRecibos()
{
    RunDataAction([&] { m_estado = sales::CompruebaRecibos(*m_recibos, m_factura.total); });
    AvisoLbl->setVisible(!m_estado.coincide);
    ImprimirBtn->setEnabled(m_estado.coincide && m_estado.recibos > 0 && puedeImprimir());
}

// The permission is asked again here, besides the guard on the button, because the method is
// public and can be called without a click.
void TFrmVencimientosFactura::ReajustarClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea recalcular los importes de los recibos en base al número de efectos ?"),
                                data::caption::Confirmacion))
        return;
    RunDataAction([&] { sales::RecalculaRecibos(*m_recibos, m_factura); });
    CompruebaRecibos();
}

void TFrmVencimientosFactura::ImprimirBtnClick()
{
    // The check is repeated so that the button's state reflects the receipts as they are now; that
    // state then serves as the condition for printing, also when the method is called directly.
    CompruebaRecibos();
    if (!ImprimirBtn->isEnabled())
        return;
    reports::FilaCatalogo fila;
    // A result of 0 means no report was chosen. ResultadoImprimir prints, and any other value
    // opens the preview.
    const int r = EligeInforme(this, 24, fila, m_factura.numEmp.trimmed());
    if (r == 0)
        return;
    const reports::ClaveFactura clave{m_factura.numEmp.trimmed(), m_factura.serie.trimmed(), m_factura.numero.trimmed(),
                                      m_tipFact, m_nobra, m_numPre};
    // Stays false when the report is aborted, since the exception skips the assignment; the
    // receipts are then not marked. A preview that returns true marks them just as a print does.
    bool mostrado = false;
    try {
        mostrado = reports::EjecutaInformeFactura(fila, clave,
                                                  r == TFrmSelectInformes::ResultadoImprimir ? reports::AccionInforme::Imprimir
                                                                                             : reports::AccionInforme::VistaPrevia,
                                                  this);
    } catch (const data::AbortError &) {
    }
    // Only receipts a report ran for count as printed.
    if (mostrado)
        RunDataAction([&] { sales::MarcaRecibosImpresos(*m_recibos); });
}

// Escape closes the window only while no receipt is being edited; during an edit the key goes on
// to the base class, so the window does not close over unsaved input.
void TFrmVencimientosFactura::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && !m_recibos->editing()) {
        sales::CierraVentana(this);
        return;
    }
    TMdiChild::keyPressEvent(e);
}

bool MuestraVencimientosFactura(QMdiArea *area, TDMGeneral &dm, const QString &numEmp, const QString &serie,
                                const QString &numero)
{
    HourglassGuard wait;
    TFrmVencimientosFactura *w = ShowMdiChild(area, FrmVencimientosFactura, dm);
    // Painting is held back while Carga fills the window, so a reused one does not show a mix of
    // the old and the new invoice. It must be switched on again afterwards or the window would
    // stay unpainted.
    w->setUpdatesEnabled(false);
    w->Carga(numEmp, serie, numero);
    w->setUpdatesEnabled(true);
    return true;
}
