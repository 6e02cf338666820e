/*
 * Shows the daily work reports of one works with, for the selected report, its hours and cost by
 * category. CargaObra calculates the summary of the whole works into the in-memory Resumen, then
 * narrows Partes to that works. From there each scroll of Partes runs cambioParte, which narrows
 * Resumen to the report's date and adds up its total. MuestraHistorico is the way in: it obtains
 * the works, opens or reuses the single window and loads it.
 */
#include "costs/ui/TFrmHistorico.h"

#include "core/TDMGeneral.h"
#include "costs/HistoricoObra.h"
#include "costs/ui/ImprimeHistorico.h"
#include "costs/ui/ObraCostes.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

// A QPointer turns null when the window is destroyed, which is how MuestraHistorico tells a new
// window from one already open.
QPointer<TFrmHistorico> FrmHistorico;

TFrmHistorico::TFrmHistorico(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmHistorico"));
    setWindowTitle(QStringLiteral("Historico de Obra"));
    m_partes = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"),
                                             QStringLiteral("HistoricoPartes"));
    // Order and range before the open: the view opens on its tag, not on a pass over every
    // report of the firm.
    m_partes->setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    m_partes->setRange({QStringLiteral("\x01")});   // nothing shown until a works is loaded
    m_partes->open();
    Partes = m_partes.get();
    m_resumen = std::make_unique<data::MemTable>(QStringLiteral("ResumenCategoria"));
    // Has to come before the display formats below, which need the TOTCOST and CANT fields to
    // exist.
    costs::PreparaResumenHistorico(*m_resumen);
    Resumen = m_resumen.get();
    (*Resumen)["TOTCOST"].setDisplayFormat(QStringLiteral("###,###,##0.00"));
    (*Resumen)["CANT"].setDisplayFormat(QStringLiteral("###,##0.00"));

    auto *main = new QVBoxLayout(this);
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(new QLabel(QStringLiteral("Obra"), this));
    ObraEdt = new QLineEdit(this);
    ObraEdt->setReadOnly(true);
    ObraEdt->setMaximumWidth(fontMetrics().averageCharWidth() * 12);
    NombreObraLbl = new QLabel(this);
    cabecera->addWidget(ObraEdt);
    cabecera->addWidget(NombreObraLbl, 1);
    main->addLayout(cabecera);

    auto *split = new QSplitter(Qt::Horizontal, this);
    PartesGrid = new DBGrid(split);
    PartesGrid->SetReadOnly(true);
    PartesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PartesGrid->SetDataSource(Partes);
    PartesGrid->SetColumns({ReadOnlyColumn("DATA", 12, "FECHA"), ReadOnlyColumn("DESCTREB", 80, "TRABAJO REALIZADO")});
    PartesGrid->setWordWrap(true);
    // Three and a half text lines per row, so that a wrapped DESCTREB can be read: a font height
    // of 16 gives 16 * 7 / 2 = 56 pixels.
    PartesGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 7 / 2);

    auto *detalle = new QGroupBox(QStringLiteral("Detalle del Parte"), split);
    auto *det = new QVBoxLayout(detalle);
    DetalleGrid = new DBGrid(detalle);
    DetalleGrid->SetReadOnly(true);
    DetalleGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DetalleGrid->SetDataSource(Resumen);
    DetalleGrid->SetColumns({ReadOnlyColumn("CODCAT", 4, "COD"), ReadOnlyColumn("NOTA", 24, "CATEGORIA"), ReadOnlyColumn("CANT", 8, "HORAS"),
                             ReadOnlyColumn("TOTCOST", 14, "TOTAL COSTE")});
    det->addWidget(DetalleGrid, 1);
    auto *total = new QHBoxLayout;
    TotalParteLbl = new QLabel(detalle);
    TotalParteLbl->setFrameShape(QFrame::StyledPanel);
    TotalParteLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TotalParteLbl->setMinimumWidth(fontMetrics().averageCharWidth() * 16);
    total->addStretch(1);
    total->addWidget(new QLabel(QStringLiteral("Total Coste Parte"), detalle));
    total->addWidget(TotalParteLbl);
    det->addLayout(total);
    split->addWidget(PartesGrid);
    split->addWidget(detalle);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    main->addWidget(split, 1);

    auto *pie = new QHBoxLayout;
    ImprimirBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileIcon)),
                                  QStringLiteral("&Imprimir"), this);
    CerrarBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close"), style()->standardIcon(QStyle::SP_DialogCloseButton)),
                                QStringLiteral("&Cerrar..."), this);
    pie->addStretch(1);
    pie->addWidget(ImprimirBtn);
    pie->addWidget(CerrarBtn);
    main->addLayout(pie);

    // Hooked up last because cambioParte writes to TotalParteLbl, which must already exist.
    Partes->afterScroll += [this](data::Dataset &) { cambioParte(); };
    connect(ImprimirBtn, &QPushButton::clicked, this, [this] { Imprimir(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] {
        // In the MDI area the parent widget is the subwindow, so closing it takes the frame away
        // together with its content.
        if (auto *sub = parentWidget())
            sub->close();
        else
            close();
    });
}

TFrmHistorico::~TFrmHistorico() = default;

// Recalculates on every call. When the calculation fails, Resumen is emptied and the function
// returns before m_obra, the heading or the range of Partes change.
bool TFrmHistorico::CargaObra(const QString &obra)
{
    const QString code = obra.trimmed();
    bool hecho = false;
    {
        HourglassGuard hourglass;
        // The progress display belongs to the lambda, so it ends with the calculation, whether
        // that finishes or throws.
        hecho = RunDataAction([&] {
            auto progreso = data::prompt().beginProgress(QStringLiteral("Calculando histórico de obra..."), 0);
            costs::CalculaHistorico(m_dm, code, *Resumen, progreso.get());
        });
    }
    if (!hecho) {
        Resumen->emptyTable();
        return false;
    }
    m_obra = code;
    ObraEdt->setText(code);
    NombreObraLbl->setText(m_dm.ObrasAux->lookup(QStringLiteral("NUMP"), {code}, QStringLiteral("DENOM")).toString().trimmed());
    // Moves the Obras table shared through m_dm, so loading a history also changes the works that
    // other users of that table find current.
    m_dm.Obras->setIndexFieldNames(QStringLiteral("NUMP"));
    m_dm.Obras->locate(QStringLiteral("NUMP"), {code});
    Partes->setRange({code});
    Partes->first();
    // Called directly so that detail and total are refreshed even if the new range is empty and no
    // scroll is signalled.
    cambioParte();
    return true;
}

void TFrmHistorico::cambioParte()
{
    data::Currency total;
    if (Partes->isEmpty()) {
        // With no report to show, the detail is emptied by the same impossible key the constructor
        // uses, and the total stays at zero.
        Resumen->setRange({QStringLiteral("\x01")});
    } else {
        // The key is works plus date, so Resumen must be ordered by NOBRA and then DATA. Reports
        // of the same works and date would show the same detail.
        Resumen->setRange({(*Partes)["NOBRA"].asString(), (*Partes)["DATA"].value()});
        // Keeps the grid from following the cursor row by row while the total is added up. Two
        // categories costing 120.50 and 80.25 give 200.75.
        data::ControlsGuard quiet(*Resumen);
        for (Resumen->first(); !Resumen->eof(); Resumen->next())
            total = total + (*Resumen)["TOTCOST"].asCurrency();
        // The loop ends past the last row, so the cursor is put back on the first one for the
        // grid.
        Resumen->first();
    }
    TotalParteLbl->setText(data::FormatFloat(QStringLiteral("###,###,##0.00"), total.toDouble()));
}

void TFrmHistorico::Imprimir()
{
    // m_obra is set only by a successful load, so before one there is nothing to print. Resumen is
    // handed over with the range cambioParte last set on it.
    if (m_obra.isEmpty())
        return;
    costs::ImprimeHistorico(this, m_dm, m_obra, *Resumen);
}

TFrmHistorico *MuestraHistorico(QMdiArea *area, TDMGeneral &dm)
{
    const QString obra = costs::ObraParaCostes(area, dm);
    if (obra.isEmpty())
        return nullptr;
    // Must be noted before ShowMdiChild, which fills FrmHistorico.
    const bool nueva = !FrmHistorico;
    TFrmHistorico *w = ShowMdiChild(area, FrmHistorico, dm);
    // A failed load closes the window only if this call opened it; one that was already open stays
    // and is returned.
    if (!w->CargaObra(obra) && nueva) {
        if (auto *sub = w->parentWidget())
            sub->close();
        return nullptr;
    }
    return w;
}
