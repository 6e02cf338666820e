/*
 * Two windows work on the shared price base datasets of the TDMGeneral they receive: one edits the
 * items of a chosen chapter with their decomposition lines and long text, the other edits or picks
 * chapters. Grids and memos are bound straight to the datasets, so a row move shows in the
 * widgets, and dataset and grid signals come back to refresh position, state picture and totals.
 * Menu, key and mouse commands do their data work inside RunDataAction and hand pricing, clipboard
 * and line order to the works functions. Dataset tags carry short-lived marks between a command
 * and whoever handles it, so they are set just before use.
 */
#include "works/ui/TFrmBasePrecios.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/ui/ServiciosMateriales.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/LookupDialog.h"
#include "widgets/ProgramSetup.h"
#include "core/ui/ReportMenus.h"
#include "works/ArrastrePresupuesto.h"
#include "works/PortapapelesBase.h"
#include "works/PriceBase.h"
#include "works/ui/ArrastreVista.h"
#include "works/ui/TFrmPastePartidas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

// QPointer goes null by itself when its window is destroyed. Both windows delete themselves on
// close, so code must test these before use and must not keep a plain pointer across a close.
QPointer<TFrmBasePrecios> FrmBasePrecios;
QPointer<TFrmCapitulosBase> FrmCapitulosBase;

namespace {

// The state picture of a status bar: browsing or editing.
void pintaEstado(QLabel *panel, bool editando)
{
    panel->setPixmap(widgets::ThemeIcon(editando ? QStringLiteral("document-edit") : QStringLiteral("document-open"),
                                        editando ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon)
                         .pixmap(16, 16));
    panel->setToolTip(editando ? QStringLiteral("Editando") : QStringLiteral("Consultando"));
}

// Both values travel in a dataset's tag. This one is set just before insert() in keyPressEvent;
// the next one is held only while BorraSeleccion deletes marked lines, and the earlier tag is put
// back afterwards.
constexpr int kAntes = 1;   // the next insertion goes before the current row
constexpr int kBulk = 99;   // bulk work: no questions, no repricing

// The column commands of a grid's pop-up menu.
void menuColumnas(QMenu *menu, DBGrid *grid, const char *restaurar, const char *ocultar, const char *elegir)
{
    QObject::connect(menu->addAction(QString::fromUtf8(ocultar)), &QAction::triggered, grid, [grid] {
        const QModelIndex i = grid->currentIndex();
        if (!i.isValid())
            return;
        // The current cell's column number is used as the position in the column list. The last
        // remaining column cannot be hidden: with three columns and the cell in column 2, columns
        // 0 and 1 stay, but with a single column the command does nothing. The layout is saved at
        // once.
        QList<GridColumn> cols = grid->Columns();
        if (cols.size() > 1 && i.column() < cols.size()) {
            cols.removeAt(i.column());
            grid->SetColumns(cols);
            grid->SaveToIniFile();
        }
    });
    QObject::connect(menu->addAction(QString::fromUtf8(elegir)), &QAction::triggered, grid, [grid] { ElegirColumnasVisibles(grid); });
    QObject::connect(menu->addAction(QString::fromUtf8(restaurar)), &QAction::triggered, grid, [grid] { grid->RestoreDesignLayout(); });
}

} // namespace

TFrmBasePrecios::TFrmBasePrecios(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmBasePrecios"));
    setWindowTitle(QStringLiteral("Base de Datos de Precios"));
    setAttribute(Qt::WA_DeleteOnClose);
    // By default the paste dialog runs modally. A caller may replace the function;
    // PegarPartida1Click treats an empty one like a cancelled dialog.
    EjecutaPegado = [](TFrmPastePartidas &d) { return d.exec(); };
    // The widgets must exist before CargaCapitulos runs, because it fills the combo created here.
    construye();
    CargaCapitulos();
    SetDataSource(dm.DBPartidas);
    AddEditDataset(dm.DBPartidas);
    AddEditDataset(dm.DBDescomp);
}

TFrmBasePrecios::~TFrmBasePrecios()
{
    // Qt destroys the child widgets only after this body has run, so the grids and the memo are
    // unbound while they still exist. The datasets belong to the data module and go on living
    // without this window.
    PreciosGrd->SetDataSource(nullptr);
    DBDescompuestoGrd->SetDataSource(nullptr);
    DBMemo1->SetDataSource(nullptr);
    SetDataSource(nullptr);
    // The chapters window goes with the price base.
    if (FrmCapitulosBase)
        FrmCapitulosBase->close();
}

void TFrmBasePrecios::construye()
{
    CapitulosCombo = new QComboBox(this);
    CapitulosCombo->setMinimumContentsLength(50);
    CapitulosCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *capLbl = new QLabel(QStringLiteral("Capitulo "), this);
    capLbl->setBuddy(CapitulosCombo);
    auto *top = new QHBoxLayout;
    top->addWidget(capLbl);
    top->addWidget(CapitulosCombo);
    top->addStretch();

    BasePrecios = new QTabWidget(this);
    PreciosGrd = new DBGrid(BasePrecios);
    PreciosGrd->SetDesignColumns({Column("POS", 4, " "), Column("CODIGO", 12), Column("UD", 4), Column("DENOMPRE", 45, "TITULO"),
                                  Column("PREMOB", 12, "PRECIO"), Column("PREMAT", 12, "P.COSTE"), Column("MEDAUX", 8, "% M.AUX"),
                                  Column("TOTPREU", 12, "TOTAL PVP"), Column("TOTPREUCOST", 13, "TOTAL COSTE"), Column("DATA", 11, "FECHA")});
    PreciosGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("BasePrecios"));
    PreciosGrd->SetDataSource(m_dm.DBPartidas);
    BasePrecios->addTab(PreciosGrd, QStringLiteral("&Precios "));

    auto *descPage = new QWidget(BasePrecios);
    CodigoPartidaLbl = new QLabel(descPage);
    TituloPartidaLbl = new QLabel(descPage);
    QFont bold = CodigoPartidaLbl->font();
    bold.setBold(true);
    CodigoPartidaLbl->setFont(bold);
    TituloPartidaLbl->setFont(bold);
    DBDescompuestoGrd = new DBGrid(descPage);
    DBDescompuestoGrd->SetDesignColumns({Column("POS", 4), Column("CODIGO", 15), Column("INDEXTIPO", 3, "TIP"),
                                         Column("DESCLINEA", 40, "DESCRIPCION"), Column("CANT", 10), Column("FACTOR", 8),
                                         Column("PCOST", 11, "P.COSTE"), Column("TOTPREU", 12, "TOT.PRECIO"),
                                         Column("TOTCOST", 12, "TOT.COSTE"), Column("DATA", 10, "FECHA"),
                                         Column("REFFABRICANTE", 15, "REF.FABRICANTE"), Column("PRECIO", 11, "P.V.P.")});
    DBDescompuestoGrd->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("DescPrecios"));
    DBDescompuestoGrd->SetDataSource(m_dm.DBDescomp);
    DBDescompuestoGrd->SetShowFooter(true);
    auto *dl = new QVBoxLayout(descPage);
    auto *hdr = new QHBoxLayout;
    hdr->addWidget(CodigoPartidaLbl);
    hdr->addWidget(TituloPartidaLbl, 1);
    dl->addLayout(hdr);
    dl->addWidget(DBDescompuestoGrd, 1);
    BasePrecios->addTab(descPage, QStringLiteral("&Descompuesto"));

    for (DBGrid *g : {PreciosGrd, DBDescompuestoGrd}) {
        // Several rows can be marked. BorraSeleccion deletes all the marks it is given, while
        // MueveLinea accepts exactly one.
        g->SetMultiSelect(true);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // The two colours are decided separately, so a cell can get both: red text for the two prices
    // when the item's lDescomp flag is true, and a pale background for calculated fields other
    // than INDEXTIPO and POS. findField is asked first, so a dataset without lDescomp is not asked
    // for its value.
    PreciosGrd->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) {
        const QString name = f.fieldName();
        if ((name == QLatin1String("PREMOB") || name == QLatin1String("PREMAT"))
            && f.dataSet().findField(QStringLiteral("lDescomp")) && f.dataSet().fieldByName(QStringLiteral("lDescomp")).asBoolean())
            s.foreground = QColor(Qt::red);
        if (f.isCalculated() && name != QLatin1String("INDEXTIPO") && name != QLatin1String("POS"))
            s.background = QColor(255, 255, 225);
    };
    DBDescompuestoGrd->Model()->CellColors = [](data::Field &f, GridCellStyle &s) {
        if (f.isCalculated() && f.fieldName() != QLatin1String("POS"))
            s.background = QColor(255, 255, 225);
    };

    auto *bottom = new QWidget(this);
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new QLabel(QStringLiteral("       Descripción de la Partida "), bottom));
    DBMemo1 = new DBMemo(bottom);
    DBMemo1->SetDataSource(m_dm.DBPartidas);
    DBMemo1->SetDataField(QStringLiteral("DESC1"));
    bl->addWidget(DBMemo1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(BasePrecios);
    split->addWidget(bottom);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    Panel0 = new QLabel(this);
    Panel0->setMinimumWidth(150);
    Panel1 = new QLabel(this);
    Panel1->setFixedWidth(25);
    auto *estado = new QHBoxLayout;
    estado->addWidget(Panel0);
    estado->addWidget(Panel1);
    estado->addStretch();

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    lay->addLayout(estado);
    // One handler serves both datasets because muestraEstado looks at the two together: ending an
    // edit in the lines must still show an edit pending in the items. Only State changes redraw
    // the picture; other changes are ignored here.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(m_dm.DBPartidas), static_cast<data::Dataset *>(m_dm.DBDescomp)})
        connect(ds, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
            if (c == data::Dataset::Change::State)
                muestraEstado();
        });
    muestraEstado();

    OpcionesMenu = new QMenu(this);
    QAction *copiar = OpcionesMenu->addAction(QStringLiteral("&Copiar Partida..."));
    copiar->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    QAction *pegar = OpcionesMenu->addAction(QStringLiteral("&Pegar Partida..."));
    pegar->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    QAction *duplicar = OpcionesMenu->addAction(QStringLiteral("&Duplicar Partida..."));
    duplicar->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+D")));
    // Each action is added to the window as well as to the menu, so its shortcut works while the
    // menu is closed. The context limits it to times when the focus is in this window or one of
    // its children, so other windows keep the same keys for themselves.
    for (QAction *a : {copiar, pegar, duplicar}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    OpcionesMenu->addSeparator();
    menuColumnas(OpcionesMenu, PreciosGrd, "Restaurar Esquema de Columnas...", "Ocultar Columna...", "Elegir Columnas Visibles...");
    connect(copiar, &QAction::triggered, this, [this] { CopiarPartida1Click(); });
    connect(pegar, &QAction::triggered, this, [this] { PegarPartida1Click(false); });
    connect(duplicar, &QAction::triggered, this, [this] { DuplicarPartida1Click(); });

    TipoLinea = new QMenu(this);
    // The position in this list is the value stored: "Materiales..." is entry 1 and TipoLineaClick
    // writes "1" to TIPO. Reordering the labels would change the meaning of what is saved, and new
    // entries belong at the end, with the loop limit raised to match.
    const char *tipos[] = {"Mano de Obra...", "Materiales...", "Maquinaria...", "Industriales..."};
    for (int i = 0; i < 4; ++i)
        connect(TipoLinea->addAction(QString::fromUtf8(tipos[i])), &QAction::triggered, this, [this, i] { TipoLineaClick(i); });
    TipoLinea->addSeparator();
    menuColumnas(TipoLinea, DBDescompuestoGrd, "Restaurar esquema...", "Ocultar Columna....", "Elegir Columnas visibles...");

    connect(PreciosGrd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { OpcionesMenu->popup(PreciosGrd->viewport()->mapToGlobal(p)); });
    connect(DBDescompuestoGrd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { TipoLinea->popup(DBDescompuestoGrd->viewport()->mapToGlobal(p)); });
    connect(CapitulosCombo, &QComboBox::activated, this, [this] { CapitulosComboChange(); });
    connect(BasePrecios, &QTabWidget::currentChanged, this, [this](int i) {
        // The lines page only makes sense for a chapter with items.
        if (i == 1 && m_dm.DBPartidas->isEmpty())
            BasePrecios->setCurrentIndex(0);
        muestraPosicion(i == 1 ? DBDescompuestoGrd : PreciosGrd);
    });
    for (DBGrid *g : {PreciosGrd, DBDescompuestoGrd})
        connect(g->Model(), &DatasetModel::currentRowChanged, this, [this, g] {
            muestraPosicion(g);
            actualizaPie();
        });
    actualizaPie();

    // A marked line is dragged with the mouse in front of another line of the same item.
    auto *arrastre = new ArrastreVista(DBDescompuestoGrd, this, QStringLiteral("DBDescompuestoGrd"),
                                       ArrastreVista::Inicio::ConMarca, ArrastreVista::Desplaza::Pagina, 15);
    // The first mark is offered as the dragged line, and 0 stands for no line. With several marks
    // a drag can still begin, but MueveLinea then refuses the drop, as it wants exactly one.
    arrastre->Arrastrado = [this] {
        const QList<data::Bookmark> marcas = DBDescompuestoGrd->Model()->SelectedList();
        return marcas.isEmpty() ? data::Bookmark(0) : marcas.first();
    };
    arrastre->Acepta = {QStringLiteral("DBDescompuestoGrd")};
    // The source name and the bookmark are ignored: MueveLinea reads the mark from the grid again,
    // so only the drop point matters here.
    arrastre->Suelta = [this](const QString &, data::Bookmark, const QPoint &punto) { DBDescompuestoGrdDragDrop(punto); };

    DBDescompuestoGrd->SetEditorButton(QStringLiteral("CODIGO"), [this] { BuscaCodiMatEdtCustomDlg(); });
    connect(DBDescompuestoGrd, &QAbstractItemView::doubleClicked, this, [this] { DBDescompuestoGrdDblClick(); });

    // Leaving the line's code cell: a code that names no material is kept as typed.
    DBDescompuestoGrd->CellEditorExit = [this](const QString &campo) {
        if (campo.compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) != 0)
            return;
        // The text is taken from the editor rather than from the field, so the rule receives what
        // was typed whatever the field now holds. Without a rules object nothing happens.
        const QString tecleado = DBDescompuestoGrd->LastEditorText();
        RunDataAction([&] {
            if (works::PriceBaseRules *rules = works::priceBaseRules(m_dm))
                rules->CodigoLineaTecleado(*m_dm.DBDescomp, tecleado);
        });
    };
}

void TFrmBasePrecios::DBDescompuestoGrdDragDrop(const QPoint &punto)
{
    data::Table &desc = *m_dm.DBDescomp;
    if (!desc.active() || desc.isEmpty())
        return;
    // A drop may miss every row, and then the target is found in steps. In a 300 pixel viewport, a
    // drop at y = 310 takes the row at y = 299. With only three short lines that also gives -1, so
    // the last row, index 2, is the target.
    int fila = DBDescompuestoGrd->rowAt(punto.y());
    if (fila < 0)
        fila = DBDescompuestoGrd->rowAt(DBDescompuestoGrd->viewport()->height() - 1);
    if (fila < 0)
        fila = DBDescompuestoGrd->Model()->rowCount() - 1;
    // Bookmark 0 means no target. It stays 0 unless the row at `fila` is reached and supplies its
    // record number, and then no move is tried.
    data::Bookmark destino = 0;
    RunDataAction([&] { desc.withRowAt(fila, [&] { destino = desc.recNo(); }); });
    if (destino)
        MueveLinea(destino);
}

void TFrmBasePrecios::CargaCapitulos()
{
    // While this is set CapitulosComboChange returns at once, so refilling the list cannot move
    // the chapters' dataset.
    m_cargando = true;
    CapitulosCombo->clear();
    data::Table &caps = *m_dm.DBCapitulos;
    const QString actual = caps.isEmpty() ? QString() : caps.fieldByName(QStringLiteral("CAP")).asString();
    {
        // The list is read through a second table on the same file. Walking DBCapitulos itself
        // would move the current chapter, and with it the items linked to it by CAP.
        data::Table aux(*m_dm.BravonettaGeneral, QStringLiteral("DBCAPITULO.dbf"), QStringLiteral("DBCapitulos"));
        aux.setIndexFieldNames(QStringLiteral("CAP"));
        aux.open();
        for (aux.first(); !aux.eof(); aux.next())
            CapitulosCombo->addItem(aux.fieldByName(QStringLiteral("DESCAP")).asString().trimmed(),
                                    aux.fieldByName(QStringLiteral("CAP")).asString());
    }
    // The chapter code is stored as item data, untrimmed, exactly as `actual` was read; trimming
    // only one side could stop them matching. When the code is not found, findData gives -1 and
    // the combo shows no chapter.
    CapitulosCombo->setCurrentIndex(CapitulosCombo->findData(actual));
    m_cargando = false;
}

void TFrmBasePrecios::CapitulosComboChange()
{
    if (m_cargando)
        return;
    RunDataAction([this] {
        // The combo shows descriptions, but the search goes by the code kept as item data, so two
        // chapters with the same description are still told apart. The items follow through their
        // master link, which FormActivate restores if it was dropped.
        m_dm.DBCapitulos->locate(QStringLiteral("CAP"), {CapitulosCombo->currentData().toString()});
        FormActivate();
    });
}

void TFrmBasePrecios::FormActivate()
{
    data::Table &items = *m_dm.DBPartidas;
    // A text search elsewhere may have left the items without their chapter.
    if (!items.masterSource()) {
        // The filter goes first and the link second, so the refresh reads the chapter's items with
        // no leftover filter. When the link is intact this block is skipped.
        items.setFiltered(false);
        items.setMasterSource(m_dm.DBCapitulos, QStringLiteral("CAP"));
        items.refresh();
    }
    // Both a chapter change and the activation of the window end on the first item; the row held
    // before is not kept.
    items.first();
    actualizaPie();
}

void TFrmBasePrecios::muestraPosicion(DBGrid *grid)
{
    data::Dataset *ds = grid->DataSource();
    if (!ds || !ds->active())
        return;
    // CurrentRow counts from 0, so row index 4 among 12 records reads "Registro 5 de 12". An empty
    // dataset shows 0, whatever row the model reports.
    Panel0->setText(QStringLiteral("Registro %1 de %2").arg(ds->isEmpty() ? 0 : grid->Model()->CurrentRow() + 1).arg(ds->recordCount()));
}

void TFrmBasePrecios::actualizaPie()
{
    // The footer is not added up from the lines on screen: it shows the item's own PREMOB under
    // TOTPREU and PREMAT under TOTCOST. It therefore has to be called again after each command
    // that may reprice the item. With no item the totals are 0 and the labels blank.
    data::Table &item = *m_dm.DBPartidas;
    const bool hay = item.active() && !item.isEmpty();
    const double venta = hay ? item.fieldByName(QStringLiteral("PREMOB")).asFloat() : 0;
    const double coste = hay ? item.fieldByName(QStringLiteral("PREMAT")).asFloat() : 0;
    DBDescompuestoGrd->Model()->SetFooterValue(QStringLiteral("TOTPREU"), data::FormatFloat(QStringLiteral("###,##0.00"), venta));
    DBDescompuestoGrd->Model()->SetFooterValue(QStringLiteral("TOTCOST"), data::FormatFloat(QStringLiteral("###,##0.00"), coste));
    CodigoPartidaLbl->setText(hay ? item.fieldByName(QStringLiteral("CODIGO")).asString().trimmed() : QString());
    TituloPartidaLbl->setText(hay ? item.fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed() : QString());
}

void TFrmBasePrecios::muestraEstado()
{
    pintaEstado(Panel1, EstadoEdicion());
}

bool TFrmBasePrecios::EstadoEdicion() const
{
    return m_dm.DBPartidas->editing() || m_dm.DBDescomp->editing();
}

void TFrmBasePrecios::BuscaCodiMatEdtCustomDlg()
{
    data::Table &desc = *m_dm.DBDescomp;
    // A line needs an item to belong to, so without one the search does not open. A first line
    // still being typed leaves the dataset empty but editing, and its description can already be
    // read below.
    if (!desc.active() || m_dm.DBPartidas->isEmpty())
        return;
    // The search opens on the line's description.
    const QString descripcion = desc.isEmpty() && !desc.editing()
                                    ? QString()
                                    : desc.fieldByName(QStringLiteral("DESCLINEA")).asString().trimmed();
    const QString codigo = BuscaMaterial(this, QString(), descripcion);
    if (codigo.isEmpty())
        return;
    // An edit in progress is reused; otherwise a line is appended to an empty item or the current
    // one is put in edit. Setting the code leaves that edit pending: nothing is posted here.
    RunDataAction([&] {
        if (!desc.editing()) {
            if (desc.isEmpty())
                desc.append();
            else
                desc.edit();
        }
        desc.fieldByName(QStringLiteral("CODIGO")).setAsString(codigo);
    });
    // The cell moves on to the description after a choice. A negative number means that column is
    // not in the grid, as when the user has hidden it, and the cell then stays where it is. A row
    // of -1 is raised to 0.
    const int c = DBDescompuestoGrd->Model()->ColumnOfField(QStringLiteral("DESCLINEA"));
    if (c >= 0)
        DBDescompuestoGrd->setCurrentIndex(DBDescompuestoGrd->model()->index(std::max(DBDescompuestoGrd->Model()->CurrentRow(), 0), c));
}

void TFrmBasePrecios::DBDescompuestoGrdDblClick()
{
    data::Table &desc = *m_dm.DBDescomp;
    if (!desc.active() || desc.isEmpty())
        return;
    MuestraMateriales(desc.fieldByName(QStringLiteral("CODIGO")).asString().trimmed());
}

void TFrmBasePrecios::CopiarPartida1Click()
{
    HourglassGuard wait;
    RunDataAction([this] { works::CopiaPartidaBase(m_dm); });
}

void TFrmBasePrecios::PegarPartida1Click(bool duplicado)
{
    HourglassGuard wait;
    RunDataAction([&] {
        QString codigo, titulo, descripcion;
        if (!works::PartidaCopiada(m_dm, codigo, titulo, descripcion)) {
            // The rules say which of the two it was.
            works::PegaPartidaBase(m_dm, {});
            return;
        }
        // The same dialog serves both commands. A plain paste lets the user choose the place; a
        // duplicate fixes it at the end, locks that choice and opens the code box for the new
        // item. MedicChk is disabled and its state is not read afterwards.
        TFrmPastePartidas d(m_dm, this);
        d.PresupChk->setText(QStringLiteral("Pegar Precio de Partida"));
        d.PresupChk->setChecked(true);
        d.DescomChk->setChecked(true);
        d.MedicChk->setEnabled(false);
        if (duplicado) {
            d.setWindowTitle(QStringLiteral("Duplicado de Partidas"));
            d.MuestraOrigen(codigo, titulo, descripcion);
            d.HabilitaCodigo(true);
            d.SetTipo(TFrmPastePartidas::AnadirAlFinal);
            d.TipoInsertBox->setEnabled(false);
        }
        if (!EjecutaPegado || EjecutaPegado(d) != QDialog::Accepted)
            return;
        // The choices are copied out before the dialog is destroyed. Only a duplicate sets
        // codigoNuevo, trimmed: " AB12 " becomes "AB12". In a plain paste it keeps its default, so
        // the code box has no effect there.
        works::OpcionesPegado o;
        o.colocacion = d.Tipo();
        o.despues = d.PartidaEdt->text();
        o.precio = d.PresupChk->isChecked();
        o.descompuesto = d.DescomChk->isChecked();
        if (duplicado)
            o.codigoNuevo = d.CodiPartidaEdt->text().trimmed();
        works::PegaPartidaBase(m_dm, o);
    });
    // A cancelled dialog returns from the lambda only, so the totals are refreshed in that case
    // too.
    actualizaPie();
}

void TFrmBasePrecios::DuplicarPartida1Click()
{
    // The copy comes first because the paste takes its item from the clipboard. A duplicate
    // therefore replaces whatever had been copied before.
    CopiarPartida1Click();
    PegarPartida1Click(true);
}

void TFrmBasePrecios::TipoLineaClick(int tipo)
{
    data::Table &desc = *m_dm.DBDescomp;
    if (desc.isEmpty())
        return;
    RunDataAction([&] {
        // An edit already open is kept, so the new type joins the line's other unposted changes.
        // Nothing is posted here.
        if (!desc.editing())
            desc.edit();
        desc.fieldByName(QStringLiteral("TIPO")).setAsString(QString::number(tipo));
    });
}

void TFrmBasePrecios::BorraSeleccion(DBGrid *grid)
{
    data::Dataset *ds = grid->DataSource();
    if (!ds || ds->isEmpty())
        return;
    // The marks are taken as a list before anything is deleted, so the loop does not depend on the
    // grid's selection while rows disappear. With no marks, only the current row is deleted, under
    // the dataset's ordinary tag.
    const QList<data::Bookmark> marcas = grid->Model()->SelectedList();
    if (marcas.isEmpty()) {
        RunDataAction([ds] { ds->deleteRecord(); });
        actualizaPie();
        return;
    }
    // The two grids share this code, but only lines are deleted under the bulk tag. With five
    // lines marked there are five deletions with tag 99 and then a single repricing, instead of
    // one after each deletion.
    const bool lineas = ds == m_dm.DBDescomp;
    RunDataAction([&] {
        const int antes = ds->tag();
        // Selected lines go without questions; selected items still ask, one by one.
        if (lineas)
            ds->setTag(kBulk);
        try {
            for (data::Bookmark b : marcas) {
                // A mark whose row no longer exists is passed over, so one stale mark does not
                // stop the rest.
                if (!ds->bookmarkValid(b))
                    continue;
                ds->gotoBookmark(b);
                try {
                    ds->deleteRecord();
                } catch (const data::AbortError &) {
                    // An item kept by its question: the others still go.
                }
            }
        } catch (...) {
            // The tag must be put back on failure as well, or later single deletions would still
            // run as bulk work. The error is thrown on so that RunDataAction receives it.
            ds->setTag(antes);
            throw;
        }
        // The tag is restored before the rules are called, so the repricing does not run under the
        // mark that suppresses it.
        ds->setTag(antes);
        // The item is priced again from the lines it has left.
        if (lineas)
            if (works::PriceBaseRules *rules = works::priceBaseRules(m_dm))
                rules->DBDescompAfterDelete(*ds);
    });
    // The marks point to rows that are now gone. Items kept by their question lose their mark too.
    grid->Model()->UnselectAll();
    actualizaPie();
}

void TFrmBasePrecios::MueveLinea(data::Bookmark destino)
{
    data::Table &desc = *m_dm.DBDescomp;
    const QList<data::Bookmark> marcas = DBDescompuestoGrd->Model()->SelectedList();
    // Exactly one marked line is moved, and dropping it on itself changes nothing. In both
    // refusals the marks stay as they were.
    if (marcas.size() != 1 || marcas.first() == destino)
        return;
    RunDataAction([&] { works::MueveLineaEnVista(desc, marcas.first(), destino); });
    DBDescompuestoGrd->Model()->UnselectAll();
    actualizaPie();
}

bool TFrmBasePrecios::event(QEvent *e)
{
    // Another window may have dropped the items' chapter link while this one was in the
    // background, so it is checked on each activation. The event still goes on to the base class.
    if (e->type() == QEvent::WindowActivate)
        RunDataAction([this] { FormActivate(); });
    return TMdiChild::event(e);
}

void TFrmBasePrecios::keyPressEvent(QKeyEvent *e)
{
    // The keys act on the grid of the visible page, not on the focused control. Keys that return
    // here do not reach TMdiChild; F3 on the items page does, through the break.
    DBGrid *grid = BasePrecios->currentIndex() == 1 ? DBDescompuestoGrd : PreciosGrd;
    switch (e->key()) {
    case Qt::Key_Insert:
        // The tag has to be in place before insert(), since whatever handles the new record can
        // only read it from there.
        if (grid->DataSource())
            grid->DataSource()->setTag(kAntes);
        RunDataAction([grid] { grid->DataSource()->insert(); });
        return;
    case Qt::Key_Delete:
        BorraSeleccion(grid);
        return;
    case Qt::Key_F10:
        if (DBMemo1->hasFocus())
            grid->setFocus();
        else
            DBMemo1->setFocus();
        return;
    case Qt::Key_F3:
        if (grid == DBDescompuestoGrd) {
            BuscaCodiMatEdtCustomDlg();
            return;
        }
        break;
    default:
        break;
    }
    TMdiChild::keyPressEvent(e);
}

// --- Chapters window -----------------------------------------------------------------------------

TFrmCapitulosBase::TFrmCapitulosBase(TDMGeneral &dm, bool soloLectura, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmCapitulosBase"));
    setWindowTitle(QStringLiteral("Capítulos de Base de Precios"));
    setAttribute(Qt::WA_DeleteOnClose);
    CategoriasGrd = new DBGrid(this);
    CategoriasGrd->SetDesignColumns({Column("CAP", 4), Column("DESCAP", 70, "DESCRIPCION")});
    CategoriasGrd->SetDataSource(dm.DBCapitulos);
    CategoriasGrd->SetReadOnly(soloLectura);
    // A click on a column title sorts the chapters by that field. The index is set on the shared
    // dataset, so the new order holds for its other users too.
    CategoriasGrd->TitleButtonClick = [this](const QString &field) {
        RunDataAction([&] {
            m_dm.DBCapitulos->setIndexFieldNames(field);
            m_dm.DBCapitulos->refresh();
        });
    };
    Panel0 = new QLabel(this);
    Panel1 = new QLabel(this);
    Panel1->setFixedWidth(25);
    Panel2 = new QLabel(this);
    auto *status = new QHBoxLayout;
    status->addWidget(Panel0);
    status->addWidget(Panel1);
    status->addWidget(Panel2);
    status->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(CategoriasGrd, 1);
    lay->addLayout(status);
    // The lambda is copied into both connections below, so it outlives this constructor. It
    // captures only `this`, which is also the connections' context, so they end with the window.
    auto posicion = [this] {
        data::Dataset &c = *m_dm.DBCapitulos;
        Panel0->setText(QStringLiteral("Registro %1 de %2").arg(c.isEmpty() ? 0 : CategoriasGrd->Model()->CurrentRow() + 1).arg(c.recordCount()));
        Panel2->setText(TDMGeneral::TextoEstado(&c));
        pintaEstado(Panel1, c.editing());
    };
    connect(CategoriasGrd->Model(), &DatasetModel::currentRowChanged, this, posicion);
    connect(dm.DBCapitulos, &data::Dataset::changed, this, [posicion](data::Dataset::Change ch) {
        if (ch == data::Dataset::Change::State)
            posicion();
    });
    connect(CategoriasGrd, &QAbstractItemView::doubleClicked, this, [this] {
        // Choosing a chapter: the double click is the choice.
        if (CategoriasGrd->ReadOnly() && Elige) {
            // With no chapters the double click does nothing and the choice stays open. Otherwise
            // the tag is set before Elige runs, because EligeCapituloBase needs both the accepted
            // dialog and the tag to report a choice.
            if (!m_dm.DBCapitulos->isEmpty()) {
                m_dm.DBCapitulos->setTag(1);
                Elige();
            }
            return;
        }
        EditaComentarios();
    });
    posicion();
    SetDataSource(dm.DBCapitulos);
    AddEditDataset(dm.DBCapitulos);
    SearchHandler = [this] { Buscar(); };
}

void TFrmCapitulosBase::Buscar()
{
    // The search runs on its own table over the chapters file, so browsing in it leaves the
    // current chapter alone. DBCapitulos moves only after a choice; an invalid value means there
    // was none.
    data::Table aux(*m_dm.BravonettaGeneral, QStringLiteral("DBCAPITULO.dbf"), QStringLiteral("DBCapitulos"));
    aux.open();
    const QVariant cap = BuscaCodigo(this, QStringLiteral("Búsqueda de Capítulos"), aux,
                                     {GridColumn(QStringLiteral("CAP"), 4), GridColumn(QStringLiteral("DESCAP"), 60)},
                                     QStringLiteral("CAP"), QStringLiteral("DESCAP"));
    if (!cap.isValid())
        return;
    RunDataAction([&] {
        // An edit in progress has to be settled before the row changes, so this comes before
        // locate.
        m_dm.DBCapitulos->checkBrowseMode();
        m_dm.DBCapitulos->locate(QStringLiteral("CAP"), {cap});
    });
}

void TFrmCapitulosBase::showEvent(QShowEvent *e)
{
    TMdiChild::showEvent(e);
    // The catalogue's budget reports on the main window's print button.
    CargaMenuInformesVentana(*this, 0, 0);
}

TFrmCapitulosBase::~TFrmCapitulosBase()
{
    CategoriasGrd->SetDataSource(nullptr);
    SetDataSource(nullptr);
}

void TFrmCapitulosBase::EditaComentarios()
{
    data::Table &c = *m_dm.DBCapitulos;
    // A new chapter not yet posted can leave the dataset empty, yet it may have comments once its
    // code is typed. Only an empty dataset with a blank code is refused, besides the read-only
    // grid.
    if (CategoriasGrd->ReadOnly() || (c.isEmpty() && c.fieldByName(QStringLiteral("CAP")).asString().trimmed().isEmpty()))
        return;
    TFrmNotasDBGeneral notas(this);
    notas.setWindowTitle(QStringLiteral("Comentarios al capítulo ") + c.fieldByName(QStringLiteral("DESCAP")).asString().trimmed());
    notas.DBMemo1->SetDataSource(&c);
    notas.DBMemo1->SetDataField(QStringLiteral("DESCRIPCIO"));
    const int r = notas.exec();
    // The memo is unbound before the record is posted or cancelled, and before the dialog leaves
    // scope. Post and cancel act on the whole chapter record, so unposted changes from the grid
    // are saved or dropped along with the comment.
    notas.DBMemo1->SetDataSource(nullptr);
    RunDataAction([&] {
        if (r == QDialog::Accepted && c.editing())
            c.post();
        else if (c.editing())
            c.cancel();
    });
}

void TFrmCapitulosBase::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F10) {
        EditaComentarios();
        return;
    }
    // F3 is the main window's Search button.
    if (e->key() == Qt::Key_F3 && SearchHandler) {
        SearchHandler();
        return;
    }
    TMdiChild::keyPressEvent(e);
}

TFrmBasePrecios *MuestraBasePrecios(QMdiArea *area, TDMGeneral &dm)
{
    HourglassGuard wait;
    return ShowMdiChild(area, FrmBasePrecios, dm);
}

TFrmCapitulosBase *MuestraCapitulosBase(QMdiArea *area, TDMGeneral &dm, bool soloLectura)
{
    HourglassGuard wait;
    TFrmCapitulosBase *w = ShowMdiChild(area, FrmCapitulosBase, dm, soloLectura);
    // The constructor sets the mode only when the window is built. Setting it again gives a window
    // that was already open the mode asked for now.
    w->CategoriasGrd->SetReadOnly(soloLectura);
    return w;
}

bool EligeCapituloBase(QWidget *parent, TDMGeneral &dm, const std::function<void(TFrmCapitulosBase &)> &antes)
{
    // A window of its own, outside the MDI area, shown modally; read-only, so that a double
    // click chooses instead of opening the comments.
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Capítulos de Base de Precios"));
    // This window is a child of the dialog and dies with it, so the reference to `d` held by Elige
    // stays valid. FrmCapitulosBase is not set here, so it still refers only to the MDI window.
    auto *w = new TFrmCapitulosBase(dm, true, &d);
    auto *lay = new QVBoxLayout(&d);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(w);
    d.resize(640, 420);
    w->Elige = [&d] { d.accept(); };
    if (antes)
        antes(*w);
    // The tag is cleared after `antes` and before the dialog opens, so an earlier mark cannot pass
    // for a choice. A double click gives tag 1 and Accepted, hence true; closing with Escape gives
    // Rejected, hence false.
    dm.DBCapitulos->setTag(0);
    const bool elegido = d.exec() == QDialog::Accepted && dm.DBCapitulos->tag() == 1;
    // The mark is the choice's only while the dialog is up.
    dm.DBCapitulos->setTag(0);
    return elegido;
}
