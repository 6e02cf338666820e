// The subcontract page of the work-report window: one line per subcontractor ("industrial", a
// supplier) with the text of the work he did. The line rules (supplier code, defaults, totals,
// invoiced lock) are the general module's; the page chooses the supplier and saves.

#include "workreports/ui/ControlesParte.h"
#include "workreports/ui/TFrmPartes.h"

#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"
#include "widgets/GridColumns.h"
#include "widgets/GridMarks.h"
#include "widgets/LookupDialog.h"

#include <QAction>
#include <QGridLayout>
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace workreports;

namespace {

bool editando(data::Dataset &ds)
{
    return ds.state() == data::DatasetState::Edit || ds.state() == data::DatasetState::Insert;
}

// A percentage of the price: anything from nothing to the whole price; a value outside is taken
// as the nearer bound when the box is left.
void porcentaje(DBEditNum *e)
{
    QObject::connect(e, &TEditorNum::exited, e, [e] {
        if (!e->Link()->Commit())
            return;
        data::Field *f = e->Link()->Field();
        if (!f || !editando(f->dataSet()))
            return;
        const double v = f->asFloat();
        if (v < 0 || v > 100)
            RunDataAction([&] { f->setAsFloat(std::clamp(v, 0.0, 100.0)); });
    });
}

} // namespace

QWidget *TFrmPartes::creaPaginaIndustriales()
{
    data::Table *pi = m_dm.ParteIndustriales;
    auto *pagina = new QWidget(this);
    auto *detalle = new QFrame(pagina);
    detalle->setFrameShape(QFrame::StyledPanel);
    auto *dg = new QGridLayout(detalle);

    CodiProvEdt = CampoEdit(pi, QStringLiteral("CODPROV"), 6, detalle);
    BuscaProvIndBtn = new QToolButton(detalle);
    BuscaProvIndBtn->setIcon(IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    BuscaProvIndBtn->setToolTip(QStringLiteral("Búsqueda de Proveedor"));
    BuscaProvIndBtn->setFocusPolicy(Qt::NoFocus);
    NomProveedorDB = new DBText(detalle);
    NomProveedorDB->SetDataSource(pi);
    NomProveedorDB->SetDataField(QStringLiteral("NOMPROVEEDOR"));
    NomProveedorDB->setFrameShape(QFrame::StyledPanel);
    NomProveedorDB->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('X')) * 30);
    DescIndEdt = CampoEdit(pi, QStringLiteral("DESCIND"), 60, detalle);
    DescIndustBtn = new QToolButton(detalle);
    DescIndustBtn->setIcon(IconoTema(QStringLiteral("accessories-text-editor"), QStyle::SP_FileDialogDetailedView));
    DescIndustBtn->setToolTip(QStringLiteral("Comentarios a la linea del parte de obras"));
    DescIndustBtn->setFocusPolicy(Qt::NoFocus);
    SpeedButton2 = controles_parte::Boton(detalle, "accessories-calculator", QStyle::SP_FileDialogListView,
                                          QStringLiteral("Asignar como coste de Partida..."));
    CantInd = controles_parte::Importe(pi, "CANT", 2, QStringLiteral("###,##0.00"), 11, detalle);
    PCostInd = controles_parte::Importe(pi, "PCOST", 2, QStringLiteral(",0.00"), 11, detalle);
    DtoCosteIndustriales = controles_parte::Importe(pi, "DTO", 2, QStringLiteral("##0.00"), 11, detalle);
    PFactInd = controles_parte::Importe(pi, "PFACT", 2, QStringLiteral(",0.00"), 11, detalle);
    DtoVentaIndustruales = controles_parte::Importe(pi, "DTOVTA", 2, QStringLiteral("##0.00"), 11, detalle);
    DtoVentaIndustruales->setToolTip(QStringLiteral("Porcentage de Descuento a aplicar sobre el precio de venta"));
    porcentaje(DtoCosteIndustriales);
    porcentaje(DtoVentaIndustruales);
    GuardarIndBtn = new QPushButton(IconoTema(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton), QStringLiteral("&Guardar"), detalle);
    NuevoIndBtn = new QPushButton(IconoTema(QStringLiteral("list-add"), QStyle::SP_FileIcon), QStringLiteral("&Nuevo"), detalle);

    dg->addWidget(Etiqueta(QStringLiteral("Prov."), CodiProvEdt, detalle), 0, 0);
    auto *f0 = new QHBoxLayout;
    f0->addWidget(CodiProvEdt);
    f0->addWidget(BuscaProvIndBtn);
    f0->addWidget(new QLabel(QStringLiteral("Nombre "), detalle));
    f0->addWidget(NomProveedorDB);
    f0->addWidget(Etiqueta(QStringLiteral("Desc. "), DescIndEdt, detalle));
    f0->addWidget(DescIndEdt, 1);
    f0->addWidget(SpeedButton2);
    f0->addWidget(DescIndustBtn);
    dg->addLayout(f0, 0, 1);
    auto *f1 = new QHBoxLayout;
    for (auto [etiqueta, w] : std::initializer_list<std::pair<const char *, QWidget *>>{{"&Cant.", CantInd},
                                                                                      {"P.Coste", PCostInd},
                                                                                      {"% Dto.", DtoCosteIndustriales},
                                                                                      {"P.Fact.", PFactInd},
                                                                                      {"% Dto.", DtoVentaIndustruales}}) {
        QLabel *l = Etiqueta(QString::fromUtf8(etiqueta), w, detalle);
        if (w == DtoVentaIndustruales)
            l->setToolTip(QStringLiteral("Porcentaje de descuento sobre PRECIO DE VENTA"));
        f1->addWidget(l);
        f1->addWidget(w);
        f1->addSpacing(8);
    }
    f1->addStretch();
    f1->addWidget(GuardarIndBtn);
    f1->addWidget(NuevoIndBtn);
    dg->addLayout(f1, 1, 0, 1, 2);
    dg->setColumnStretch(1, 1);

    IndustrialesGrd = new DBGrid(pagina);
    IndustrialesGrd->SetDesignColumns(GridColumns({{"CODPROV", 7, "PROV"},
                                                   {"NOMPROVEEDOR", 30, "NOMBRE"},
                                                   {"DESCIND", 60, "DESCRIPCION"},
                                                   {"CANT", 10, "CANT"},
                                                   {"PCOST", 12, "COSTE"},
                                                   {"DTO", 10, "DTO"},
                                                   {"PFACT", 14, "FACTURACION"},
                                                   {"DTOVTA", 10, "DTOVTA"},
                                                   {"TOTCOST", 12, "TOT.COSTE"},
                                                   {"TOTFACT", 12, "TOT.FACT."},
                                                   {"PARTDESCCOST", 50, "COSTE PARTIDA"}}));
    IndustrialesGrd->SetReadOnly(true);
    IndustrialesGrd->SetMultiSelect(true);
    IndustrialesGrd->SetDataSource(pi);
    m_columnasUsuario.insert(IndustrialesGrd, {});
    IndustrialesGrd->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto separador = [this] {
        auto *sep = new QAction(IndustrialesGrd);
        sep->setSeparator(true);
        IndustrialesGrd->addAction(sep);
    };
    // The subcontractor's card is not reached from here.
    auto *fichaIndustrial = new QAction(QStringLiteral("Ir a la ficha del Industrial..."), IndustrialesGrd);
    fichaIndustrial->setEnabled(false);
    IndustrialesGrd->addAction(fichaIndustrial);
    separador();
    MenuItem4 = new QAction(QStringLiteral("Cambiar Industrial de Presupuesto..."), IndustrialesGrd);
    IndustrialesGrd->addAction(MenuItem4);
    connect(MenuItem4, &QAction::triggered, this, [this] { CambiaLineasPresupuesto(ClaseLinea::Industrial); });
    separador();
    AsignarcomocostedePartida3 = new QAction(QStringLiteral("Asignar como coste de Partida..."), IndustrialesGrd);
    IndustrialesGrd->addAction(AsignarcomocostedePartida3);
    connect(AsignarcomocostedePartida3, &QAction::triggered, this, [this] { CosteParteClick(ClaseLinea::Industrial); });
    separador();
    auto *columnas = new QAction(QStringLiteral("Elegir Columnas visibles..."), IndustrialesGrd);
    IndustrialesGrd->addAction(columnas);
    connect(columnas, &QAction::triggered, this, [this] { eligeColumnas(IndustrialesGrd); });
    IndustrialesGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        data::Dataset &p = *m_dm.Partes;
        if (p.active() && !p.isEmpty() && p.fieldByName(QStringLiteral("FACT")).asBoolean()) {
            s.background = palette().color(QPalette::ToolTipBase);
            return;
        }
        if (f.isCalculated()) {
            s.background = palette().color(QPalette::ToolTipBase);
            s.foreground = Qt::black;
        }
    };

    // A line's extended text: its mark at the end of the description, the grid's hint on its
    // row, opened by a double click.
    IndustrialesGrd->Model()->CellHint = [](data::Field &f) {
        return f.dataSet().fieldByName(QStringLiteral("TEXTLIN")).asString().trimmed();
    };
    grid_marks::EndOfCellPicture(IndustrialesGrd, QStringLiteral("DESCIND"), controles_parte::MarcaTextoLinea(),
                                 controles_parte::TieneTextoLinea);
    connect(IndustrialesGrd, &QAbstractItemView::doubleClicked, this, [this] {
        data::Dataset &l = *m_dm.ParteIndustriales;
        if (!l.isEmpty() && !l.fieldByName(QStringLiteral("TEXTLIN")).asString().trimmed().isEmpty())
            DescIndustBtnClick(3);
    });

    auto *trabajo = new QGroupBox(QStringLiteral("Trabajo Realizado por el Industrial "), pagina);
    auto *tl = new QVBoxLayout(trabajo);
    TrabajoIndustrial = new DBMemo(trabajo);
    TrabajoIndustrial->SetDataSource(m_dm.TrabajoInd);
    TrabajoIndustrial->SetDataField(QStringLiteral("TRABAJO"));
    TrabajoIndustrial->setFocusPolicy(Qt::ClickFocus);
    TrabajoIndustrial->setMaximumHeight(QFontMetrics(font()).height() * 4);
    tl->addWidget(TrabajoIndustrial);

    TotCostIndLbl = controles_parte::Total(pagina);
    TotFactIndLbl = controles_parte::Total(pagina);
    auto *v = new QVBoxLayout(pagina);
    v->addWidget(detalle);
    v->addWidget(IndustrialesGrd, 1);
    v->addWidget(trabajo);
    v->addWidget(piePagina(QStringLiteral("Total Coste M. Industriales"), TotCostIndLbl, QStringLiteral("Total Facturación Industriales"),
                           TotFactIndLbl, pagina));

    connect(BuscaProvIndBtn, &QToolButton::clicked, this, [this] { BuscaProveedorIndustrial(); });
    connect(DescIndustBtn, &QToolButton::clicked, this, [this] { DescIndustBtnClick(3); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { CosteParteClick(ClaseLinea::Industrial); });
    connect(GuardarIndBtn, &QPushButton::clicked, this, [this] { GuardarIndBtnClick(); });
    connect(NuevoIndBtn, &QPushButton::clicked, this, [this] { NuevoIndBtnClick(); });
    for (QWidget *w : std::initializer_list<QWidget *>{CodiProvEdt, IndustrialesGrd, CantInd, PCostInd, DtoCosteIndustriales,
                                                       PFactInd, DtoVentaIndustruales})
        w->installEventFilter(this);
    return pagina;
}

void TFrmPartes::BuscaProveedorIndustrial()
{
    data::Dataset &pi = *m_dm.ParteIndustriales;
    if (m_dm.Partes->editing() && !ComprometeCabecera())
        return;
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedor"), *m_dm.ProveedoresAux,
                                   GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 50, "NOMBRE"}}), QStringLiteral("CODI"),
                                   QStringLiteral("NOM"));
    if (!c.isValid())
        return;
    RunDataAction([&] {
        if (pi.isEmpty() && !editando(pi))
            pi.append();
        else if (!editando(pi))
            pi.edit();
        pi.fieldByName(QStringLiteral("CODPROV")).setText(c.toString());
    });
}

void TFrmPartes::NuevoIndBtnClick()
{
    if (!ComprometeCabecera())
        return;
    data::Dataset &pi = *m_dm.ParteIndustriales;
    RunDataAction([&] {
        if (editando(pi))
            pi.post();
        pi.append();
    });
    CodiProvEdt->setFocus();
}

void TFrmPartes::GuardarIndBtnClick()
{
    data::Dataset &pi = *m_dm.ParteIndustriales;
    data::Dataset &trabajo = *m_dm.TrabajoInd;
    const bool nueva = pi.state() == data::DatasetState::Insert;
    if (QWidget *w = focusWidget())
        w->clearFocus();
    if (ComprometeCabecera())
        RunDataAction([&] {
            if (editando(trabajo))
                trabajo.post();
            if (editando(pi))
                pi.post();
        });
    if (nueva)
        NuevoIndBtn->setFocus();
    else
        IndustrialesGrd->setFocus();
}
