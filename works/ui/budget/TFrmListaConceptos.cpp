/*
 * Lists the concepts of one works in an in-memory table, with the sale and cost sums by type below
 * it. Recalcula gets rows and sums from ConstruyeListaConceptos and carga copies the rows into
 * TotTotales; the type buttons and budget tabs then only filter those rows. The filter callback
 * reads m_tipo and the current tab, so a change in either has to go through aplicaFiltro to be
 * seen. m_filtrando keeps tab changes made by the code from setting off NumPresupTabChange. The
 * window belongs to the works it was made with and closes when that goes.
 */
#include "works/ui/budget/TFrmListaConceptos.h"

#include "core/ui/ReportMenus.h"
#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/HourglassGuard.h"
#include "widgets/ProgramSetup.h"
#include "works/TDMObra.h"
#include "widgets/ToolButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TFrmListaConceptos> FrmListaConceptos;

namespace {

const QString kImporte = QStringLiteral("###,###,##0.00");

QToolButton *boton(QWidget *parent, const char *theme, QStyle::StandardPixmap fallback, const QString &hint, bool check)
{
    QToolButton *b = widgets::ToolButton(parent, theme, fallback, hint);
    b->setCheckable(check);
    return b;
}

} // namespace

TFrmListaConceptos::TFrmListaConceptos(TDMGeneral &dm, TDMObra &obra, QWidget *parent) : TMdiChild(parent), m_dm(dm), m_obra(&obra)
{
    setObjectName(QStringLiteral("FrmListaConceptos"));
    setWindowTitle(QStringLiteral("Listado de Conceptos de la obra"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Returns false when the user cancels and gives the text back through the parameter, so an
    // empty text that was accepted can be told from a cancelled dialog.
    PideBusqueda = [this](QString &texto) {
        bool ok = false;
        texto = QInputDialog::getText(this, QStringLiteral("Búsqueda de conceptos"), QString(), QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    // The list is the works' own: it goes with the works.
    connect(&obra, &QObject::destroyed, this, [this] { close(); });

    TotTotales = std::make_unique<data::MemTable>(QStringLiteral("TotTotales"));
    using xbase::FieldType;
    TotTotales->addField(QStringLiteral("NUMPRE"), FieldType::Character, 4);
    TotTotales->addField(QStringLiteral("CODIGO"), FieldType::Character, 15);
    TotTotales->addField(QStringLiteral("INDEXTIPO"), FieldType::Integer);
    TotTotales->addField(QStringLiteral("DESCLINEA"), FieldType::Character, 60);
    TotTotales->addField(QStringLiteral("CANT"), FieldType::Double);
    TotTotales->addField(QStringLiteral("PRECIO"), FieldType::Double);
    TotTotales->addField(QStringLiteral("PCOST"), FieldType::Double);
    TotTotales->addField(QStringLiteral("TIPO"), FieldType::Character, 1);
    TotTotales->addField(QStringLiteral("FACTOR"), FieldType::Double);
    TotTotales->createTable();
    TotTotales->addCalcField(QStringLiteral("TOTVENTA"), data::FieldType::Float).setDisplayLabel(QStringLiteral("TOT.VENTA"));
    TotTotales->addCalcField(QStringLiteral("TOTCOST"), data::FieldType::Float).setDisplayLabel(QStringLiteral("TOT.COSTE"));
    // Line totals are rounded to four decimals, while the cells show two: 3 units at 1.23456 give
    // 3.7037, shown as 3.70.
    TotTotales->onCalcFields += [](data::Dataset &ds) {
        const double cant = ds.fieldByName(QStringLiteral("CANT")).asFloat();
        ds.fieldByName(QStringLiteral("TOTVENTA")).setAsFloat(data::RoundDec(ds.fieldByName(QStringLiteral("PRECIO")).asFloat() * cant, 4));
        ds.fieldByName(QStringLiteral("TOTCOST")).setAsFloat(data::RoundDec(ds.fieldByName(QStringLiteral("PCOST")).asFloat() * cant, 4));
    };
    TotTotales->open();
    for (const char *f : {"CANT", "PRECIO", "PCOST", "TOTVENTA", "TOTCOST"})
        TotTotales->fieldByName(QLatin1String(f)).setDisplayFormat(kImporte);
    TotTotales->fieldByName(QStringLiteral("INDEXTIPO")).setDisplayLabel(QStringLiteral("TIP"));
    TotTotales->fieldByName(QStringLiteral("DESCLINEA")).setDisplayLabel(QStringLiteral("DESCRIPCION"));
    TotTotales->fieldByName(QStringLiteral("CANT")).setDisplayLabel(QStringLiteral("CANT."));
    TotTotales->fieldByName(QStringLiteral("PCOST")).setDisplayLabel(QStringLiteral("P.COSTE"));
    // The check box and the tabs read here are made later, in construye. That works because the
    // filter is first switched on by aplicaFiltro, after the widgets exist.
    TotTotales->setFilterCallback([this](data::Dataset &ds) {
        // TIPO holds the type as text, so m_tipo 1 matches "1", and -1 skips the type test. An
        // exception while a row is read leaves that row out.
        try {
            const QString tipo = ds.fieldByName(QStringLiteral("TIPO")).asString();
            if (m_tipo >= 0 && tipo != QString::number(m_tipo))
                return false;
            if (SeparaPresupChk->isChecked() && NumPresupTab->count() > 0)
                return ds.fieldByName(QStringLiteral("NUMPRE")).asString() == presupuestoPestana();
            return true;
        } catch (...) {
            return false;
        }
    });

    construye();
    SetDataSource(TotTotales.get());
    SearchHandler = [this] { BuscaTotales(); };
    HourglassGuard wait;
    // Comes last, since it needs the table open and the labels, tabs and check box made. An error
    // leaves the window open, where Recalcular can try again.
    RunDataAction([this] { Recalcula(); });
}

TFrmListaConceptos::~TFrmListaConceptos()
{
    // The table is a member and is destroyed before the grid, a child widget deleted later by
    // QWidget's destructor, so the grid must let go of it first.
    MaterialesGrd->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

void TFrmListaConceptos::construye()
{
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(22, 22));
    MObraBtn = boton(this, "system-users", QStyle::SP_DirHomeIcon, QStringLiteral("Conceptos de Mano de Obra"), true);
    MatBtn = boton(this, "package-x-generic", QStyle::SP_DriveFDIcon, QStringLiteral("Conceptos de Tipo Materiales"), true);
    MaqBtn = boton(this, "applications-engineering", QStyle::SP_ComputerIcon, QStringLiteral("Concepto de Tipo Maquinaria"), true);
    OfiBtn = boton(this, "applications-office", QStyle::SP_DriveNetIcon, QStringLiteral("Concepto de Tipo Industriales"), true);
    TotBtn = boton(this, "view-list-details", QStyle::SP_FileDialogDetailedView, QStringLiteral("Mostrar todos los conceptos..."), true);
    TotBtn->setChecked(true);
    RecalcualBtn = boton(this, "view-refresh", QStyle::SP_BrowserReload, QStringLiteral("Recalcular"), false);
    BuscaBtn = boton(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de conceptos (F3)"), false);
    ImprimirBtn = boton(this, "document-print", QStyle::SP_DialogSaveButton, QStringLiteral("Imprimir"), false);
    // The catalogue's "Relación de Conceptos de Presupuesto" reports (type 27), through the
    // report chooser; the launcher checks the print right.
    ImprimirBtn->setEnabled(bool(core::ImprimeInformeTipo));
    // The button's enabled state is settled once, when the window is built; the click therefore
    // tests the launcher again before calling it.
    connect(ImprimirBtn, &QToolButton::clicked, this, [this] {
        if (core::ImprimeInformeTipo)
            core::ImprimeInformeTipo(this, 27);
    });
    for (QToolButton *b : {MObraBtn, MatBtn, MaqBtn, OfiBtn, TotBtn})
        bar->addWidget(b);
    bar->addSeparator();
    bar->addWidget(RecalcualBtn);
    bar->addWidget(BuscaBtn);
    bar->addWidget(ImprimirBtn);
    bar->addSeparator();
    SeparaPresupChk = new QCheckBox(QStringLiteral("Separar Por Presupuestos"), this);
    bar->addWidget(SeparaPresupChk);

    NumPresupTab = new QTabBar(this);
    NumPresupTab->setVisible(false);
    MaterialesGrd = new DBGrid(this);
    MaterialesGrd->SetReadOnly(true);
    MaterialesGrd->SortOnTitleClick = true;
    QList<GridColumn> cols;
    const std::tuple<const char *, int, const char *> columnas[] = {
        {"NUMPRE", 5, "PRES."}, {"CODIGO", 15, "CODIGO"}, {"INDEXTIPO", 3, "TIP"}, {"DESCLINEA", 60, "DESCRIPCION"},
        {"CANT", 14, "CANT."}, {"PRECIO", 14, "PRECIO"}, {"PCOST", 14, "P.COSTE"}, {"TOTVENTA", 15, "TOT.VENTA"},
        {"TOTCOST", 15, "TOT.COSTE"}};
    for (const auto &[f, w, t] : columnas) {
        GridColumn c(QLatin1String(f), w);
        c.title = QString::fromUtf8(t);
        cols << c;
    }
    MaterialesGrd->SetDesignColumns(cols);
    MaterialesGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("TotalMateriales"));
    MaterialesGrd->SetDataSource(TotTotales.get());
    MaterialesGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated())
            s.background = QColor(255, 255, 225);
    };
    // The two totals are calculated per row and not stored in the table, so a click on their
    // titles sets no index. Other titles sort the list by their field.
    MaterialesGrd->TitleButtonClick = [this](const QString &field) {
        if (field == QLatin1String("TOTVENTA") || field == QLatin1String("TOTCOST"))
            return;
        RunDataAction([&] { TotTotales->setIndexFieldNames(field); });
    };

    auto *sumas = new QGridLayout;
    const char *filas[] = {"Total Mano de Obra ", "Total Materiales", "Total Maquinaria", "Total Industriales ",
                           "Sin Descomposición", "TOTAL"};
    sumas->addWidget(new QLabel(QStringLiteral("Venta"), this), 0, 1, Qt::AlignRight);
    sumas->addWidget(new QLabel(QStringLiteral("Coste"), this), 0, 2, Qt::AlignRight);
    // Rows 0 to 4 match the positions in m_sumas that muestraSumas reads, and row 5 is the bold
    // total, so captions and sums must keep the same order. The layout row is i + 1 because row 0
    // holds the headings.
    for (int i = 0; i < 6; ++i) {
        auto *caption = new QLabel(QString::fromUtf8(filas[i]), this);
        VentaLbl[i] = new QLabel(this);
        CosteLbl[i] = new QLabel(this);
        for (QLabel *l : {VentaLbl[i], CosteLbl[i]}) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setFrameShape(QFrame::StyledPanel);
            l->setMinimumWidth(130);
        }
        if (i == 5) {
            QFont b = caption->font();
            b.setBold(true);
            for (QLabel *l : {caption, VentaLbl[i], CosteLbl[i]})
                l->setFont(b);
        }
        sumas->addWidget(caption, i + 1, 0);
        sumas->addWidget(VentaLbl[i], i + 1, 1);
        sumas->addWidget(CosteLbl[i], i + 1, 2);
    }
    // Shown as the listing has them; this window leaves them empty.
    sumas->addWidget(new QLabel(QStringLiteral("Total Unitario "), this), 1, 4);
    sumas->addWidget(new QLabel(QStringLiteral("Total Med.Auxiliares "), this), 2, 4);
    sumas->setColumnStretch(3, 1);
    sumas->setColumnStretch(5, 2);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addWidget(NumPresupTab);
    lay->addWidget(MaterialesGrd, 1);
    lay->addLayout(sumas);

    const std::pair<QToolButton *, int> tipos[] = {{MObraBtn, 0}, {MatBtn, 1}, {MaqBtn, 2}, {OfiBtn, 3}, {TotBtn, -1}};
    // The init capture k = k is needed because C++17 does not let a lambda capture a structured
    // binding directly. The value -1 stands for all types.
    for (const auto &[b, k] : tipos)
        connect(b, &QToolButton::clicked, this, [this, k = k] { TipoBtnClick(k); });
    connect(RecalcualBtn, &QToolButton::clicked, this, [this] {
        HourglassGuard wait;
        RunDataAction([this] { Recalcula(); });
    });
    connect(BuscaBtn, &QToolButton::clicked, this, [this] { BuscaTotales(); });
    // clicked is emitted for the user's action and not for setChecked, so code can change the box
    // without starting a recalculation.
    connect(SeparaPresupChk, &QCheckBox::clicked, this, [this] { RunDataAction([this] { SeparaPresupChkClick(); }); });
    // Unlike clicked, currentChanged also comes from addTab and setCurrentIndex; the code sets
    // m_filtrando around those calls.
    connect(NumPresupTab, &QTabBar::currentChanged, this, [this] { RunDataAction([this] { NumPresupTabChange(); }); });
}

// The tab's caption is compared with NUMPRE as it stands, so a budget's tab must carry exactly its
// number. With no current tab it falls back to 0001.
QString TFrmListaConceptos::presupuestoPestana() const
{
    const int i = NumPresupTab->currentIndex();
    return i < 0 ? QStringLiteral("0001") : NumPresupTab->tabText(i);
}

// Replaces the whole content of the table and leaves the filter off, so that the new rows are not
// tested against the old choice. The caller has to apply the filter again, as Recalcula does.
void TFrmListaConceptos::carga(const works::ListaConceptos &lista)
{
    data::ControlsGuard quiet(*TotTotales);
    TotTotales->setFiltered(false);
    TotTotales->emptyTable();
    for (const works::FilaConcepto &f : lista.filas) {
        TotTotales->append();
        auto set = [this](const char *name, const QVariant &v) { TotTotales->fieldByName(QLatin1String(name)).setValue(v); };
        set("NUMPRE", f.numpre);
        set("CODIGO", f.codigo);
        // A negative type index is not written, so the TIP cell of that row stays without a value.
        if (f.indexTipo >= 0)
            set("INDEXTIPO", f.indexTipo);
        set("DESCLINEA", f.desclinea);
        set("CANT", f.cant);
        set("PRECIO", f.precio);
        set("PCOST", f.pcost);
        set("TIPO", f.tipo);
        TotTotales->post();
    }
    TotTotales->first();
}

void TFrmListaConceptos::Recalcula()
{
    if (!m_obra)
        return;
    // The list is complete before carga empties the table, so an error while it is built leaves
    // the previous rows and sums on show.
    const works::ListaConceptos lista = works::ConstruyeListaConceptos(*m_obra, SeparaPresupChk->isChecked());
    carga(lista);
    m_sumas = lista.sumas;
    aplicaFiltro();
    muestraSumas();
}

void TFrmListaConceptos::muestraSumas()
{
    for (int i = 0; i < 5; ++i) {
        VentaLbl[i]->setText(data::FormatFloat(kImporte, m_sumas.venta[size_t(i)]));
        CosteLbl[i]->setText(data::FormatFloat(kImporte, m_sumas.coste[size_t(i)]));
    }
    // The totals are asked of the sums object and not added up from the labels, whose texts are
    // already rounded to two decimals.
    VentaLbl[5]->setText(data::FormatFloat(kImporte, m_sumas.totalVenta()));
    CosteLbl[5]->setText(data::FormatFloat(kImporte, m_sumas.totalCoste()));
}

void TFrmListaConceptos::aplicaFiltro()
{
    m_filtrando = true;
    // The TOTALES tab is no budget and does not narrow the list by itself.
    const bool porPestana = SeparaPresupChk->isChecked() && NumPresupTab->count() > 0
        && NumPresupTab->tabText(NumPresupTab->currentIndex()) != QLatin1String("TOTALES");
    // Switched off first, so that a filter already on is applied again with the new choice.
    TotTotales->setFiltered(false);
    // The filter is on when a type is pressed or a budget's tab is current. With m_tipo at -1 and
    // the box unchecked it stays off, and all rows show.
    TotTotales->setFiltered(m_tipo >= 0 || porPestana);
    TotTotales->first();
    m_filtrando = false;
}

void TFrmListaConceptos::TipoBtnClick(int kind)
{
    const std::pair<QToolButton *, int> tipos[] = {{MObraBtn, 0}, {MatBtn, 1}, {MaqBtn, 2}, {OfiBtn, 3}};
    if (kind >= 0) {
        // The array is indexed by the type itself, so its entries must stand in the order 0 to 3.
        QToolButton *pulsado = tipos[kind].first;
        // The click has already toggled the button when this runs. Pressing Materiales gives true
        // and m_tipo 1; pressing it again gives false, which puts TotBtn down and m_tipo back to
        // -1.
        const bool abajo = pulsado->isChecked();
        for (const auto &[b, k] : tipos)
            if (b != pulsado)
                b->setChecked(false);
        TotBtn->setChecked(!abajo);
        m_tipo = abajo ? kind : -1;
    } else {
        for (const auto &[b, k] : tipos)
            b->setChecked(false);
        // A click on TotBtn while it is down would release it, so it is put down again. setChecked
        // does not emit clicked, so none of these calls comes back here.
        TotBtn->setChecked(true);
        m_tipo = -1;
    }
    RunDataAction([this] {
        // When separated by budget the sums depend on the filtered rows and have to be added
        // again; otherwise they stay those of the whole list, whichever type is pressed.
        if (SeparaPresupChk->isChecked())
            NumPresupTabChange();
        else
            aplicaFiltro();
    });
}

void TFrmListaConceptos::SeparaPresupChkClick()
{
    // The rows themselves depend on the box, which Recalcula passes on when it builds the list, so
    // a new filter alone would not be enough.
    Recalcula();
    if (SeparaPresupChk->isChecked()) {
        if (NumPresupTab->count() == 0) {
            // The first tab added becomes current and emits currentChanged, which must not start a
            // filter while the other tabs are still missing. The tabs are made once and kept when
            // the box is unchecked.
            m_filtrando = true;
            for (const QString &t : works::PestanasPresupuestos(*m_obra))
                NumPresupTab->addTab(t);
            m_filtrando = false;
        }
        NumPresupTab->setVisible(true);
        // The signal is silenced and the handler called directly, so it runs exactly once: without
        // that, an index already at 0 would emit nothing and the sums would not be worked out.
        m_filtrando = true;
        NumPresupTab->setCurrentIndex(0);
        m_filtrando = false;
        NumPresupTabChange();
    } else {
        NumPresupTab->setVisible(false);
        m_filtrando = true;
        NumPresupTab->setCurrentIndex(NumPresupTab->count() - 1);
        m_filtrando = false;
        aplicaFiltro();
    }
}

void TFrmListaConceptos::NumPresupTabChange()
{
    // Lets through only changes made by the user or asked for directly while the list is separated
    // and the works still exists.
    if (m_filtrando || !SeparaPresupChk->isChecked() || !m_obra)
        return;
    aplicaFiltro();
    if (NumPresupTab->currentIndex() >= 0 && NumPresupTab->tabText(NumPresupTab->currentIndex()) == QLatin1String("TOTALES")) {
        // For the whole works the sums are computed from the works itself and not from the rows on
        // show, so a pressed type does not change them.
        m_sumas = works::SumasTotalesObra(*m_obra);
    } else {
        // The scan sees only the rows that pass the filter. On tab 0001 with Materiales pressed,
        // just that budget's rows of type 1 are added and the other types stay at zero.
        m_sumas = {};
        data::ControlsGuard quiet(*TotTotales);
        for (TotTotales->first(); !TotTotales->eof(); TotTotales->next()) {
            const QString tipo = TotTotales->fieldByName(QStringLiteral("TIPO")).asString();
            // Rows without a type are skipped, because toInt would turn the empty text into 0 and
            // count them as Mano de Obra.
            if (!tipo.isEmpty())
                m_sumas.suma(tipo.toInt(), TotTotales->fieldByName(QStringLiteral("CANT")).asFloat(),
                             TotTotales->fieldByName(QStringLiteral("PRECIO")).asFloat(),
                             TotTotales->fieldByName(QStringLiteral("PCOST")).asFloat());
        }
        TotTotales->first();
    }
    muestraSumas();
}

// Searches from the first row each time, so repeating a text finds the same row again. Only the
// beginning of the description counts, with case: "Cem" finds "Cemento" but not "cemento" or "Saco
// Cemento". An empty text matches the first row. Rows hidden by the filter are not searched.
bool TFrmListaConceptos::Busca(const QString &texto)
{
    const data::Bookmark here = TotTotales->bookmark();
    for (TotTotales->first(); !TotTotales->eof(); TotTotales->next())
        if (TotTotales->fieldByName(QStringLiteral("DESCLINEA")).asString().startsWith(texto, Qt::CaseSensitive))
            return true;
    // Without a match the cursor goes back to where it was; the bookmark is tested because there
    // may have been no row to mark.
    if (here)
        TotTotales->gotoBookmark(here);
    return false;
}

void TFrmListaConceptos::BuscaTotales()
{
    QString texto;
    if (!PideBusqueda || !PideBusqueda(texto))
        return;
    if (!Busca(texto))
        data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos, QStringLiteral("No hay coincidencias"),
                               data::Buttons::Ok);
}

void TFrmListaConceptos::keyPressEvent(QKeyEvent *e)
{
    // F3 and Escape are used up here and do not reach the base class; other keys do.
    if (e->key() == Qt::Key_F3) {
        BuscaTotales();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

TFrmListaConceptos *MuestraListaConceptos(QMdiArea *area, TDMGeneral &dm, TDMObra &obra)
{
    // The works is fixed when the window is made, so a window of another works cannot be reused.
    // Its parent widget is deleted at once and takes the window with it; FrmListaConceptos is then
    // null and ShowMdiChild makes a new one.
    if (FrmListaConceptos && FrmListaConceptos->DMObra() != &obra)
        delete FrmListaConceptos->parentWidget();
    return ShowMdiChild(area, FrmListaConceptos, dm, obra);
}
