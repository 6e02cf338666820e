/*
 * Lists the reports of one works and the labour lines of the current report, and writes a cost
 * chapter onto one line or the whole report. PonObra opens the cost table and ranges the report
 * view; a scroll there runs cambioParte, which ranges and totals the labour view, and cambioLinea
 * then refreshes labels and buttons. Both imputation buttons get their chapter from eligeCapitulo,
 * which runs the selection dialog and synchronises the cost table before a line is written. The
 * report view belongs to the general module, so suelta takes handler and range off it on close.
 */
#include "costs/ui/TFrmImputaCostePersonal.h"

#include "core/PimbrelError.h"
#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "costs/EstructuraCostes.h"
#include "costs/Imputacion.h"
#include "costs/ui/ObraCostes.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "data/Currency.h"
#include "data/Prompt.h"
#include "data/FormatFloat.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "works/ui/EligeObra.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Goes back to null by itself when the window is destroyed, which is how
// MuestraImputaCostePersonal tells a new window from one already open.
QPointer<TFrmImputaCostePersonal> FrmImputaCostePersonal;

namespace {

QString importe(const data::Currency &c)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), c.toDouble());
}

} // namespace

TFrmImputaCostePersonal::TFrmImputaCostePersonal(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmImputaCostePersonal"));
    setWindowTitle(QStringLiteral("Imputación de costes de Personal a Obra"));
    auto *main = new QVBoxLayout(this);

    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Obra"), this));
    ObraEdt = new QLineEdit(this);
    ObraEdt->setReadOnly(true);
    ObraEdt->setMaximumWidth(fontMetrics().averageCharWidth() * 12);
    BuscaObraBtn = works::BotonBuscaObras(this);
    NombreObraLbl = new QLabel(this);
    cabecera->addWidget(ObraEdt);
    cabecera->addWidget(BuscaObraBtn);
    cabecera->addWidget(NombreObraLbl, 1);
    main->addLayout(cabecera);

    auto *split = new QSplitter(Qt::Horizontal, this);
    PartesGrid = new DBGrid(split);
    PartesGrid->SetReadOnly(true);
    PartesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PartesGrid->SetDataSource(dm.PartesAux);
    QList<GridColumn> partes{ReadOnlyColumn("DATA", 12, "FECHA"), ReadOnlyColumn("NUMPART", 11, "Num. PART."), ReadOnlyColumn("NOBRA", 10, "OBRA")};
    // The column is added only when the view carries the field; TOTLINCOST below gets the same
    // test, and again wherever it is read.
    if (dm.PartesAux->findField(QStringLiteral("DENOMINACION")))
        partes << ReadOnlyColumn("DENOMINACION", 30, "DENOMINACION");
    PartesGrid->SetColumns(partes);

    auto *derecha = new QWidget(split);
    auto *der = new QVBoxLayout(derecha);
    der->setContentsMargins(0, 0, 0, 0);
    TrabajoMemo = new DBMemo(derecha);
    TrabajoMemo->setReadOnly(true);
    TrabajoMemo->SetDataSource(dm.PartesAux);
    TrabajoMemo->SetDataField(QStringLiteral("DESCTREB"));
    TrabajoMemo->setMaximumHeight(fontMetrics().height() * 5);
    der->addWidget(TrabajoMemo);
    PersonalGrid = new DBGrid(derecha);
    PersonalGrid->SetReadOnly(true);
    PersonalGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PersonalGrid->SetDataSource(dm.PartesPersonalAux);
    QList<GridColumn> lineas{ReadOnlyColumn("CODI", 7, "CODIGO"),
                             ReadOnlyColumn("NOMBRE", 22, "NOMBRE"),
                             ReadOnlyColumn("CANTHN", 8, "HORAS"),
                             ReadOnlyColumn("CANTHE", 8, "H. EXTRA"),
                             ReadOnlyColumn("PREUCOSTHE", 12, "P.COSTE H.E."),
                             ReadOnlyColumn("PREUCOSTHN", 12, "P.COSTE H.N.")};
    if (dm.PartesPersonalAux->findField(QStringLiteral("TOTLINCOST")))
        lineas << ReadOnlyColumn("TOTLINCOST", 12, "TOTAL COSTE");
    PersonalGrid->SetColumns(lineas);
    der->addWidget(PersonalGrid, 1);
    split->addWidget(PartesGrid);
    split->addWidget(derecha);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    main->addWidget(split, 1);

    auto *pie = new QGridLayout;
    LineaBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowRight)),
                               QStringLiteral("Imputar Línea..."), this);
    LineaBtn->setToolTip(QStringLiteral("Imputar la línea actual a un capítulo de coste"));
    ParteBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("go-last"), style()->standardIcon(QStyle::SP_MediaSkipForward)),
                               QStringLiteral("Imputar Parte..."), this);
    ParteBtn->setToolTip(QStringLiteral("Imputar todas las líneas del parte a un capítulo de coste"));
    TotalLineaLbl = new QLabel(this);
    TotalParteLbl = new QLabel(this);
    for (QLabel *l : {TotalLineaLbl, TotalParteLbl}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(fontMetrics().averageCharWidth() * 16);
    }
    CapituloLbl = new QLabel(this);
    CapituloLbl->setFrameShape(QFrame::StyledPanel);
    pie->addWidget(new QLabel(QStringLiteral("Total Coste Linea"), this), 0, 0);
    pie->addWidget(TotalLineaLbl, 0, 1);
    pie->addWidget(LineaBtn, 0, 2);
    pie->addWidget(new QLabel(QStringLiteral("Total Coste Parte"), this), 1, 0);
    pie->addWidget(TotalParteLbl, 1, 1);
    pie->addWidget(ParteBtn, 1, 2);
    pie->addWidget(new QLabel(QStringLiteral("Capítulo de coste"), this), 0, 3);
    pie->addWidget(CapituloLbl, 1, 3);
    pie->setColumnStretch(3, 1);
    main->addLayout(pie);

    connect(BuscaObraBtn, &QToolButton::clicked, this, [this] { CambiaObra(); });
    connect(LineaBtn, &QPushButton::clicked, this, [this] { ImputaLinea(); });
    connect(ParteBtn, &QPushButton::clicked, this, [this] { ImputaParte(); });
    connect(PartesGrid, &QAbstractItemView::doubleClicked, this, [this] { AbreParteActual(); });
    // Moves and edits in the labour view both arrive here, so the line's cost, chapter and buttons
    // follow the cursor. With this window as context the connection ends when it is destroyed.
    connect(dm.PartesPersonalAux, &data::Dataset::changed, this, [this](data::Dataset::Change) { cambioLinea(); });
}

TFrmImputaCostePersonal::~TFrmImputaCostePersonal()
{
    suelta();
}

// Runs from closeEvent and again from the destructor; the zeroed m_scrollId turns the second call
// into a no-op. The handler goes before the range, so that lifting the range cannot call back into
// a window that is closing. m_partesAux is a QPointer, so a view already destroyed is skipped.
void TFrmImputaCostePersonal::suelta()
{
    if (m_scrollId && m_partesAux) {
        m_partesAux->afterScroll.remove(m_scrollId);
        if (m_partesAux->active())
            m_partesAux->cancelRange();
    }
    m_scrollId = 0;
}

// The new connection and table are held in locals until the table is open and ordered. A folder
// that cannot be found or a table that will not open therefore leaves the previous table, code and
// labels in place.
bool TFrmImputaCostePersonal::PonObra(const QString &obra)
{
    const QString code = obra.trimmed();
    QString nombre;
    return RunDataAction([&] {
        const QString carpeta = costs::CarpetaObraCostes(m_dm, code, &nombre);
        auto conn = std::make_unique<data::Connection>(carpeta, m_dm.BravonettaGeneral->tipoConn());
        auto cap = std::make_unique<data::Table>(*conn, QStringLiteral("CAPCOST.DBF"), QStringLiteral("CapCostes"));
        cap->open();
        cap->setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP"));
        cap->first();
        // The table is replaced before the connection: this assignment destroys the old table
        // while the connection it was opened on still exists.
        m_capCostes = std::move(cap);
        m_conn = std::move(conn);
        CapCostes = m_capCostes.get();
        m_obra = code;
        m_dm.Obras->setIndexFieldNames(QStringLiteral("NUMP"));
        m_dm.Obras->locate(QStringLiteral("NUMP"), {code});
        ObraEdt->setText(code);
        NombreObraLbl->setText(nombre);

        data::Table &partes = *m_dm.PartesAux;
        partes.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
        // One value for an order of two fields ranges on NOBRA alone, so the reports of every date
        // stay in view, sorted by DATA.
        partes.setRange({code});
        m_partesAux = &partes;
        // The handler is added once and kept when the works changes. A second one would run
        // cambioParte twice per scroll, and the first id, needed by suelta to remove it, would be
        // lost.
        if (!m_scrollId)
            m_scrollId = partes.afterScroll.add([this](data::Dataset &) { cambioParte(); });
        partes.first();
        // Called directly so that the labour side is also brought up to date for a works without
        // reports, whatever first() does on an empty range.
        cambioParte();
    });
}

// Follows the current report: ranges the labour lines on its number and adds up their cost.
// Without a report the range is set on -1, so the lines of the previous one do not stay on show.
// Lines of 120.50 and 80.25 give a report total of 200.75.
void TFrmImputaCostePersonal::cambioParte()
{
    data::Table &lineas = *m_dm.PartesPersonalAux;
    const int numPart = m_dm.PartesAux->isEmpty() ? -1 : (*m_dm.PartesAux)["NUMPART"].asInteger();
    lineas.setIndexFieldNames(QStringLiteral("NUMPART"));
    lineas.setRange({numPart});
    data::Currency total;
    {
        // Keeps the grid still while the loop walks the lines; the block ends before the labels
        // are written, so the controls are live again by then.
        data::ControlsGuard quiet(lineas);
        for (lineas.first(); !lineas.eof(); lineas.next())
            if (data::Field *f = lineas.findField(QStringLiteral("TOTLINCOST")))
                total = total + f->asCurrency();
        // The loop leaves the cursor at eof, where cambioLinea would take it that there is no line
        // and disable both buttons.
        lineas.first();
    }
    TotalParteLbl->setText(importe(total));
    cambioLinea();
}

// Can be called with the view closed, empty or past its last line; then the cost reads zero, the
// chapter is blank and both buttons are off. The description comes from the window's own cost
// table, and a line with an empty CAPCOST shows none even if the lookup finds a row.
void TFrmImputaCostePersonal::cambioLinea()
{
    data::Table &l = *m_dm.PartesPersonalAux;
    const bool hay = l.active() && !l.isEmpty() && !l.eof();
    data::Field *tot = l.findField(QStringLiteral("TOTLINCOST"));
    TotalLineaLbl->setText(hay && tot ? importe(tot->asCurrency()) : importe({}));
    QString desc;
    if (hay && CapCostes) {
        const QVariant v = CapCostes->lookup(QStringLiteral("NOBRA;NUMPRE;CAP"),
                                             {m_obra, l["NUMPRE"].asString(), l["CAPCOST"].asString()},
                                             QStringLiteral("DENOMPRE"));
        if (v.isValid() && !l["CAPCOST"].asString().isEmpty())
            desc = QStringLiteral(" ") + v.toString().trimmed();
    }
    CapituloLbl->setText(desc);
    LineaBtn->setEnabled(hay);
    ParteBtn->setEnabled(hay);
}

// Runs the dialog on the window's works, in its default mode, which shows the budget tree. The
// output strings count only when it returns true: they may already be filled when the
// synchronisation fails.
bool TFrmImputaCostePersonal::eligeCapitulo(QString &numpre, QString &cap)
{
    TFrmImputaCostes dlg(m_dm, this);
    dlg.MuestraPanelObra(false);
    data::Table &l = *m_dm.PartesPersonalAux;
    // Given before PonObra, which draws the selection panel once the tables that hold the
    // descriptions are open.
    if (!l.isEmpty())
        dlg.MuestraImputacion({m_obra, l["NUMPRE"].asString(), l["CAPCOST"].asString()});
    if (!dlg.PonObra(m_obra))
        return false;
    if (AntesDeElegir)
        AntesDeElegir(dlg);   // answers the dialog instead of the user
    else
        dlg.exec();
    // A dialog that nobody accepted reports Rejected, so a hook that does nothing counts as a
    // cancel.
    if (dlg.result() != QDialog::Accepted)
        return false;
    // The chapter the user chose, as the dialog names it: the cost table may not hold a row of a
    // budget chapter yet (the budget tree does not copy it), and its current row would then be
    // some other chapter's.
    numpre = dlg.PresupElegido;
    cap = dlg.CapElegido;
    if (numpre.isEmpty() || cap.isEmpty()) {
        data::prompt().error(QStringLiteral("Elija un capítulo de coste de la obra."));
        return false;
    }
    // The budget chosen is brought into the cost structure when it is not there yet, so that
    // the imputed chapter has its cost row (and the chapter box its description).
    if (!RunDataAction([&] { costs::SincronizaCostes(*dlg.CapCostes, *dlg.Presupuesto, m_obra, numpre); }))
        return false;
    // The dialog wrote through its own table and connection; this one has to read again to see the
    // new rows.
    if (CapCostes)
        CapCostes->refresh();
    return true;
}

void TFrmImputaCostePersonal::ImputaLinea()
{
    QString numpre, cap;
    if (!eligeCapitulo(numpre, cap))
        return;
    data::Table &l = *m_dm.PartesPersonalAux;
    RunDataAction([&] { costs::ImputaLineaPersonal(l, numpre, cap); });
    cambioLinea();
}

void TFrmImputaCostePersonal::ImputaParte()
{
    QString numpre, cap;
    if (!eligeCapitulo(numpre, cap))
        return;
    HourglassGuard hourglass;
    // The labour view is still ranged on the current report, which is what limits the imputation
    // to its lines. The range must not be lifted before this call.
    RunDataAction([&] { costs::ImputaLineasParte(*m_dm.PartesPersonalAux, numpre, cap); });
    cambioLinea();
}

void TFrmImputaCostePersonal::CambiaObra()
{
    const QString code = costs::BuscaObraCostes(this, m_dm);
    if (!code.isEmpty())
        PonObra(code);
}

// The report is identified by works, budget, type and date, not by its number. A report without
// labour lines opens nothing.
void TFrmImputaCostePersonal::AbreParteActual()
{
    data::Table &l = *m_dm.PartesPersonalAux;
    // The work-report window; a program without it opens nothing.
    const auto &abreParte = core::servicios().partes.abreParte;
    if (!abreParte || l.isEmpty())
        return;
    const data::Table &p = *m_dm.PartesAux;
    abreParte(p["NOBRA"].asString(), p["NUMPRE"].asString(), p["TIPO"].asString(), p["DATA"].asDate());
}

void TFrmImputaCostePersonal::closeEvent(QCloseEvent *e)
{
    TMdiChild::closeEvent(e);
    // The base class may refuse the close; the window then stays open and still needs its range
    // and handler.
    if (e->isAccepted())
        suelta();
}

TFrmImputaCostePersonal *MuestraImputaCostePersonal(QMdiArea *area, TDMGeneral &dm)
{
    const QString obra = costs::ObraParaCostes(area, dm);
    if (obra.isEmpty())
        return nullptr;
    // Read before ShowMdiChild, which fills the pointer. When the works cannot be shown, a window
    // just created is closed again, while one that was already open stays on its previous works
    // and is returned.
    const bool nueva = !FrmImputaCostePersonal;
    TFrmImputaCostePersonal *w = ShowMdiChild(area, FrmImputaCostePersonal, dm);
    if (!w->PonObra(obra) && nueva) {
        w->close();
        return nullptr;
    }
    return w;
}
