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
#include "widgets/DocumentWindow.h"
#include "widgets/FormRows.h"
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

// True while `ds` holds a record open for typing, be it a stored one under change or a new one; in
// every other state it is false. The handlers below test it before each `post()` and before
// opening a line with `edit()` or `append()`, so an open record is never opened twice.
bool editando(data::Dataset &ds)
{
    return ds.state() == data::DatasetState::Edit || ds.state() == data::DatasetState::Insert;
}

// A percentage of the price: anything from nothing to the whole price; a value outside is taken
// as the nearer bound when the box is left.
void porcentaje(DBEditNum *e)
{
    // The box is both sender and context of the connection, so the handler goes when the box is
    // destroyed.
    QObject::connect(e, &TEditorNum::exited, e, [e] {
        // The range is checked on the field's value, not on the text in the box, so the typed text
        // has to reach the field first. When `Commit()` returns false there is no new value to
        // check and the bounds are left alone.
        if (!e->Link()->Commit())
            return;
        data::Field *f = e->Link()->Field();
        // Just passing through the box must not change a line: without a bound field, or with the
        // line not open for typing, nothing is written.
        if (!f || !editando(f->dataSet()))
            return;
        const double v = f->asFloat();
        // 120 becomes 100 and -5 becomes 0, while 0 and 100 themselves stay. A value inside the
        // range is not written back, so the field is set a second time only when it has to be
        // corrected.
        if (v < 0 || v > 100)
            RunDataAction([&] { f->setAsFloat(std::clamp(v, 0.0, 100.0)); });
    });
}

} // namespace

// Builds the page once and fills the window's members for it. `m_doc` must already exist, because
// it supplies the page, the detail panel and the row layout. Boxes and grid are bound to the same
// `ParteIndustriales` table, so the grid's current row is the line the boxes show and edit.
QWidget *TFrmPartes::creaPaginaIndustriales()
{
    data::Table *pi = m_dm.ParteIndustriales;
    const widgets::DocumentWindow::LinePage pag = m_doc->AddLinePage(QStringLiteral("Industriales"), pi);
    QWidget *pagina = pag.page;
    QFrame *detalle = pag.panel;
    widgets::FormRows &linea = *pag.rows;

    // The subcontractor is looked for when asked (the button, F3): leaving the box runs the
    // code's own rule only.
    CodiProvEdt = CampoEdit(pi, QStringLiteral("CODPROV"), 6, detalle);
    const widgets::CodeBox industrial = linea.AddCode({QStringLiteral("Prov."), 6,
                                                       {{}, QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Proveedor"),
                                                        [this] { BuscaProveedorIndustrial(); }},
                                                       CodiProvEdt, QStringLiteral("NOMPROVEEDOR"), {}, 40, QStringLiteral("Nombre ")});
    BuscaProvIndBtn = industrial.button;
    // The cast is not checked at run time: it relies on `AddCode` making the name widget a
    // `DBText`.
    NomProveedorDB = static_cast<DBText *>(industrial.name);
    DescIndEdt = CampoEdit(pi, QStringLiteral("DESCIND"), 60, detalle);
    linea.BesideWidget(QStringLiteral("Desc. "), DescIndEdt);
    DescIndustBtn = controles_parte::Boton(detalle, "accessories-text-editor", QStyle::SP_FileDialogDetailedView,
                                           QStringLiteral("Comentarios a la linea del parte de obras"));
    SpeedButton2 = controles_parte::Boton(detalle, "accessories-calculator", QStyle::SP_FileDialogListView,
                                          QStringLiteral("Asignar como coste de Partida..."));
    linea.BesideWidgets({SpeedButton2, DescIndustBtn});
    CantInd = controles_parte::Importe(pi, "CANT", 2, QStringLiteral("###,##0.00"), 11, detalle);
    PCostInd = controles_parte::Importe(pi, "PCOST", 2, QStringLiteral(",0.00"), 11, detalle);
    DtoCosteIndustriales = controles_parte::Importe(pi, "DTO", 2, QStringLiteral("##0.00"), 11, detalle);
    PFactInd = controles_parte::Importe(pi, "PFACT", 2, QStringLiteral(",0.00"), 11, detalle);
    // The line keeps its sale discount as a whole percentage: a percentage typed with decimals
    // is taken as typed and refused with a word when the box is left (the field checks it),
    // never cut down to its whole part.
    DtoVentaIndustruales = controles_parte::Importe(pi, "DTOVTA", 2, QStringLiteral("##0"), 11, detalle);
    DtoVentaIndustruales->setToolTip(QStringLiteral("Porcentage de Descuento a aplicar sobre el precio de venta"));
    // Only the two discounts are held between 0 and 100; the quantity and the prices get no bounds
    // on this page.
    porcentaje(DtoCosteIndustriales);
    porcentaje(DtoVentaIndustruales);
    linea.AddWidget(QStringLiteral("&Cant."), CantInd);
    linea.BesideWidget(QStringLiteral("P.Coste"), PCostInd);
    linea.BesideWidget(QStringLiteral("% Dto."), DtoCosteIndustriales);
    linea.BesideWidget(QStringLiteral("P.Fact."), PFactInd);
    linea.BesideWidget(QStringLiteral("% Dto."), DtoVentaIndustruales)
        ->setToolTip(QStringLiteral("Porcentaje de descuento sobre PRECIO DE VENTA"));
    GuardarIndBtn = new QPushButton(IconoTema(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton), QStringLiteral("&Guardar"), detalle);
    NuevoIndBtn = new QPushButton(IconoTema(QStringLiteral("list-add"), QStyle::SP_FileIcon), QStringLiteral("&Nuevo"), detalle);
    linea.AtRowEnd({GuardarIndBtn, NuevoIndBtn});
    linea.Grid()->setColumnStretch(1, 1);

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
    // Lines are typed in the boxes above; the grid serves to choose them.
    IndustrialesGrd->SetReadOnly(true);
    IndustrialesGrd->SetMultiSelect(true);
    IndustrialesGrd->SetDataSource(pi);
    // Enters the grid, with an empty layout, among those whose columns the user chooses. The
    // grid's pointer is the key.
    m_columnasUsuario.insert(IndustrialesGrd, {});
    // Qt builds this menu from the grid's own actions in the order they were added, so the order
    // of the `addAction` calls below is the order of the menu.
    IndustrialesGrd->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto separador = [this] {
        // Each separator needs an action of its own: adding the same action to a widget again
        // would move it instead of showing it twice.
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
        // The report may be closed or empty, so both are tested before its field is read. On an
        // invoiced report every cell takes this background and the calculated-field rule below is
        // not reached.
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
    // Acts on the table's current line and ignores one whose text is blank. The button beside the
    // description makes no such test, so a first text is started there.
    connect(IndustrialesGrd, &QAbstractItemView::doubleClicked, this, [this] {
        data::Dataset &l = *m_dm.ParteIndustriales;
        if (!l.isEmpty() && !l.fieldByName(QStringLiteral("TEXTLIN")).asString().trimmed().isEmpty())
            DescIndustBtnClick(3);
    });

    auto *trabajo = new QGroupBox(QStringLiteral("Trabajo Realizado por el Industrial "), pagina);
    auto *tl = new QVBoxLayout(trabajo);
    TrabajoIndustrial = new DBMemo(trabajo);
    // The memo is bound to `TrabajoInd`, a dataset apart from the lines, which is why
    // `GuardarIndBtnClick` posts it separately.
    TrabajoIndustrial->SetDataSource(m_dm.TrabajoInd);
    TrabajoIndustrial->SetDataField(QStringLiteral("TRABAJO"));
    // Tab passes over the memo; it takes the focus only by a click.
    TrabajoIndustrial->setFocusPolicy(Qt::ClickFocus);
    // About four lines of text at most; the grid, added with stretch 1, takes the height left
    // over.
    TrabajoIndustrial->setMaximumHeight(QFontMetrics(font()).height() * 4);
    tl->addWidget(TrabajoIndustrial);

    TotCostIndLbl = controles_parte::Total(pagina);
    TotFactIndLbl = controles_parte::Total(pagina);
    QVBoxLayout *v = pag.layout;
    v->addWidget(IndustrialesGrd, 1);
    v->addWidget(trabajo);
    v->addWidget(piePagina(QStringLiteral("Total Coste M. Industriales"), TotCostIndLbl, QStringLiteral("Total Facturación Industriales"),
                           TotFactIndLbl, pagina));

    connect(DescIndustBtn, &QToolButton::clicked, this, [this] { DescIndustBtnClick(3); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { CosteParteClick(ClaseLinea::Industrial); });
    connect(GuardarIndBtn, &QPushButton::clicked, this, [this] { GuardarIndBtnClick(); });
    connect(NuevoIndBtn, &QPushButton::clicked, this, [this] { NuevoIndBtnClick(); });
    // These widgets' events pass through the window's `eventFilter` before reaching them. A box
    // added to the page is not covered until it is listed here.
    for (QWidget *w : std::initializer_list<QWidget *>{CodiProvEdt, IndustrialesGrd, CantInd, PCostInd, DtoCosteIndustriales,
                                                       PFactInd, DtoVentaIndustruales})
        w->installEventFilter(this);
    return pagina;
}

// Stores a pending header, lets the user pick a supplier and writes its code into the line. The
// line stays open afterwards: `GuardarIndBtnClick` or the next `NuevoIndBtnClick` posts it.
void TFrmPartes::BuscaProveedorIndustrial()
{
    data::Dataset &pi = *m_dm.ParteIndustriales;
    // A header still being typed is stored before the dialog opens; if that fails there is no
    // search.
    if (m_dm.Partes->editing() && !ComprometeCabecera())
        return;
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Proveedor"), *m_dm.ProveedoresAux,
                                   GridColumns({{"CODI", 5, "CODIGO"}, {"NOM", 50, "NOMBRE"}}), QStringLiteral("CODI"),
                                   QStringLiteral("NOM"));
    // Nothing was chosen. Leaving before the action below keeps the current line from being opened
    // for no reason.
    if (!c.isValid())
        return;
    RunDataAction([&] {
        // With no lines and none open, a new one is started; with the table at rest on a line,
        // that line is opened and its supplier replaced; a line already open, new or not, simply
        // receives the code.
        if (pi.isEmpty() && !editando(pi))
            pi.append();
        else if (!editando(pi))
            pi.edit();
        pi.fieldByName(QStringLiteral("CODPROV")).setText(c.toString());
    });
}

// Stores the header, then the line in hand, and opens an empty one with the focus on the supplier
// code.
void TFrmPartes::NuevoIndBtnClick()
{
    if (!ComprometeCabecera())
        return;
    data::Dataset &pi = *m_dm.ParteIndustriales;
    RunDataAction([&] {
        // The pending line is posted in the same action as the append, so if its post throws, no
        // new line is begun.
        if (editando(pi))
            pi.post();
        pi.append();
    });
    CodiProvEdt->setFocus();
}

// Stores the work text and the line, the header first, then puts the focus where the user is
// likely to go on.
void TFrmPartes::GuardarIndBtnClick()
{
    data::Dataset &pi = *m_dm.ParteIndustriales;
    data::Dataset &trabajo = *m_dm.TrabajoInd;
    // Read before anything is posted, since posting ends the Insert state and the choice of focus
    // at the end depends on it.
    const bool nueva = pi.state() == data::DatasetState::Insert;
    // Taking the focus away makes the box in use run its leaving step before the post: a discount
    // typed as 120 is stored as 100.
    if (QWidget *w = focusWidget())
        w->clearFocus();
    // If the header cannot be stored, neither the text nor the line is posted, and both stay as
    // they are.
    if (ComprometeCabecera())
        RunDataAction([&] {
            // Each dataset is posted only if it is open, so a change to the text alone is stored
            // without touching the line. A post of the text that throws leaves the line unposted.
            if (editando(trabajo))
                trabajo.post();
            if (editando(pi))
                pi.post();
        });
    // After a new line the focus waits on the button that starts the next one; after a change to a
    // stored line it returns to the grid.
    if (nueva)
        NuevoIndBtn->setFocus();
    else
        IndustrialesGrd->setFocus();
}
