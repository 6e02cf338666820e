// The budget window's measurement and decomposition pages: the lines of the current item, their
// navigators and menus, the first line of an item, subtotal marks, line types and notes,
// formulas, the supplier of a line, colours and footers.

#include "works/ui/budget/TFrmPresup.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "works/TCalcExpress.h"
#include "works/ui/BudgetTree.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Connects the measurement and decomposition grids to the current budget item, whose row in Presup
// is the parent of the lines shown. A row counts as an item when its NIVEL is 9, and lines are
// added only under such a row. Toolbars, menus, the Insert key and focus changes lead to the same
// few handlers, with data work run inside RunDataAction. An empty EstadoPresup means the budget is
// open, and the handlers that change lines test it or rely on the line already being in edit. The
// item is stored before it takes lines, and a confirmed measurement is stored before the totals
// are worked out. Some commands store the line at once, while others leave it in edit for the user
// to save or cancel.
bool esPartida(data::Dataset &p)
{
    return p.active() && !p.isEmpty() && p.fieldByName(QStringLiteral("NIVEL")).asInteger() == 9;
}

// Sends the grid's keys and focus to the window's handlers: Ins starts a new line, entering the
// grid starts the first line of an item without lines.
class EntradaLineas : public QObject {
public:
    // The filter is made a child of the grid, so it lives exactly as long as the grid and the
    // caller keeps no pointer to it.
    EntradaLineas(DBGrid *grid, std::function<void()> entra, std::function<void()> inserta)
        : QObject(grid), m_entra(std::move(entra)), m_inserta(std::move(inserta))
    {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn) {
            // The focus event is only observed: the filter still returns false, so the grid goes
            // on with its own focus handling.
            m_entra();
        } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Insert &&
                   static_cast<QKeyEvent *>(e)->modifiers() == Qt::NoModifier) {
            m_inserta();
            // A plain Insert is consumed so that the grid does not act on it too. With a modifier,
            // as in Ctrl+Insert, the key passes through untouched.
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_entra, m_inserta;
};

} // namespace

QToolBar *TFrmPresup::barraLineas(QWidget *page, DBGrid *grid)
{
    auto *bar = new QToolBar(page);
    // The name follows the page while the wording and the export command follow the grid, so the
    // caller must pass a page and a grid that belong together.
    bar->setObjectName(page == MedicionesPage ? QStringLiteral("MedNavegador") : QStringLiteral("DescNavegador"));
    bar->setIconSize(QSize(18, 18));
    const bool medicion = grid == MedicionesGrid;
    const QString de = medicion ? QStringLiteral("de la medición") : QStringLiteral("de la descomposición");
    auto paso = [this, bar, grid](const char *theme, QStyle::StandardPixmap fallback, const QString &hint,
                                  std::function<void(data::Dataset &)> op) {
        QAction *a = bar->addAction(QIcon::fromTheme(QLatin1String(theme), style()->standardIcon(fallback)), hint);
        connect(a, &QAction::triggered, this, [grid, op = std::move(op)] {
            // The dataset is looked up at each click and not when the bar is built, so the button
            // follows a grid whose source is changed or removed later.
            data::Dataset *ds = grid->DataSource();
            if (ds && ds->active())
                RunDataAction([&] { op(*ds); });
        });
        return a;
    };
    paso("go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Primer Registro ") + de, [](data::Dataset &d) { d.first(); });
    paso("go-previous", QStyle::SP_ArrowLeft, QStringLiteral("Registro Anterior ") + de, [](data::Dataset &d) { d.prior(); });
    paso("go-next", QStyle::SP_ArrowRight, QStringLiteral("Registro Siguiente ") + de, [](data::Dataset &d) { d.next(); });
    paso("go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Último Registro ") + de, [](data::Dataset &d) { d.last(); });
    QAction *nueva = bar->addAction(QIcon::fromTheme(QStringLiteral("list-add"), style()->standardIcon(QStyle::SP_FileDialogNewFolder)),
                                    QStringLiteral("Insertar una línea ") + de);
    nueva->setObjectName(medicion ? QStringLiteral("MedNavegadorInsertar") : QStringLiteral("DescNavegadorInsertar"));
    connect(nueva, &QAction::triggered, this, [this, grid] { RunDataAction([this, grid] { InsertaLinea(grid); }); });
    QAction *borra = bar->addAction(QIcon::fromTheme(QStringLiteral("list-remove"), style()->standardIcon(QStyle::SP_TrashIcon)),
                                    QStringLiteral("Borrar la línea ") + de);
    connect(borra, &QAction::triggered, this, [this] { RunDataAction([this] { LocBorrarBtnClick(); }); });
    paso("document-save", QStyle::SP_DialogSaveButton, QStringLiteral("Guardar los cambios"), [](data::Dataset &d) {
        // Saving, like cancelling below, does nothing unless the line is in edit, so the buttons
        // need not be enabled and disabled.
        if (d.editing())
            d.post();
    });
    paso("edit-undo", QStyle::SP_DialogCancelButton, QStringLiteral("Cancelar los cambios"), [](data::Dataset &d) {
        if (d.editing())
            d.cancel();
    });
    paso("view-refresh", QStyle::SP_BrowserReload, QStringLiteral("Refrescar Datos"), [](data::Dataset &d) {
        // Refreshing is skipped while a line is being typed, so the button cannot disturb unsaved
        // values.
        if (!d.editing())
            d.refresh();
    });
    bar->addSeparator();
    // The same action sits on both bars, and its handler picks the lines to number from the open
    // tab. This action and the export actions must already exist when the bar is built.
    bar->addAction(ReorganizarMed);
    bar->addAction(medicion ? ExportaMedExcel : ExportaDescompExcel);
    bar->addSeparator();
    // The items of the chapter, one after another, without going back to the items page.
    auto partida = [this, bar](const char *theme, QStyle::StandardPixmap fallback, const char *hint,
                               std::function<void(data::Dataset &)> op) {
        QAction *a = bar->addAction(QIcon::fromTheme(QLatin1String(theme), style()->standardIcon(fallback)),
                                    QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, [this, op = std::move(op)] {
            if (!m_dm || !m_dm->Presup->active())
                return;
            RunDataAction([&] {
                data::Table &p = *m_dm->Presup;
                // The lines typed so far go with their item.
                for (data::Table *t : {m_dm->Medicion, m_dm->Descompuesto})
                    if (t->editing())
                        t->checkBrowseMode();
                // The item's own pending changes are settled after its lines and before the move,
                // because the move changes which item the line tables belong to.
                p.checkBrowseMode();
                op(p);
            });
        });
    };
    partida("go-top", QStyle::SP_ArrowUp, "Mover hasta la primera Partida del capitulo", [](data::Dataset &p) { p.first(); });
    partida("go-up", QStyle::SP_ArrowUp, "Mover a la partida anterior del capitulo", [](data::Dataset &p) { p.prior(); });
    partida("go-down", QStyle::SP_ArrowDown, "Mover hasta la siguiente partida del capitulo", [](data::Dataset &p) { p.next(); });
    partida("go-bottom", QStyle::SP_ArrowDown, "Mover a la última partida del capitulo", [](data::Dataset &p) { p.last(); });
    // The cast is unchecked: the page must already have a vertical box layout, and the bar goes in
    // above what it holds.
    static_cast<QVBoxLayout *>(page->layout())->insertWidget(0, bar);
    return bar;
}

// Both line grids and the items grid must exist before this runs. It is meant for one call, since
// each run makes new menus and installs further key filters.
void TFrmPresup::construyeLineas()
{
    MedicionesMenu = new QMenu(this);
    MedicionesMenu->setObjectName(QStringLiteral("MedicionesMenu"));
    // The numbers are the tags read by the subtotal handler: 1 stores P, 0 stores T and 2 clears
    // the mark.
    const std::pair<const char *, int> subtotales[] = {
        {"Subtotal Parcial", 1}, {"Subtotal A Origen...", 0}, {"&Cancelar Subtotal...", 2}};
    for (const auto &[texto, tag] : subtotales) {
        QAction *a = MedicionesMenu->addAction(QString::fromUtf8(texto));
        // The tag also marks the action as one that needs a line. The loop before the popup
        // switches only actions with data, so restoring the layout stays available in a closed
        // budget.
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, t = tag] { RunDataAction([this, t] { SubtotalAOrigen1Click(t); }); });
    }
    MedicionesMenu->addSeparator();
    RestaurarEsquema1 = MedicionesMenu->addAction(QStringLiteral("&Restaurar Esquema..."));
    RestaurarEsquema1->setObjectName(QStringLiteral("RestaurarEsquema1"));
    connect(RestaurarEsquema1, &QAction::triggered, this, [this] { restauraEsquema(MedicionesGrid); });
    MedicionesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MedicionesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // This is worked out each time the menu opens, since the budget state and the lines may
        // have changed since the last time.
        const bool abierto = EstadoPresup.isEmpty() && m_dm && !m_dm->Medicion->isEmpty();
        for (QAction *a : MedicionesMenu->actions())
            if (a->data().isValid())
                a->setEnabled(abierto);
        MedicionesMenu->popup(MedicionesGrid->viewport()->mapToGlobal(p));
    });

    TipoLinea = new QMenu(this);
    TipoLinea->setObjectName(QStringLiteral("TipoLinea"));
    MenuTiposLinea(TipoLinea, [this](int tipo) { ManodeObra1Click(tipo); });
    TipoLinea->addSeparator();
    NotasdeLinea1 = TipoLinea->addAction(QIcon::fromTheme(QStringLiteral("accessories-text-editor")), QStringLiteral("&Notas de Linea"));
    NotasdeLinea1->setObjectName(QStringLiteral("NotasdeLinea1"));
    connect(NotasdeLinea1, &QAction::triggered, this, [this] { RunDataAction([this] { NotasdeLinea1Click(); }); });
    Elegircolumnasvisibles1 = TipoLinea->addAction(QStringLiteral("&Elegir columnas visibles..."));
    Elegircolumnasvisibles1->setObjectName(QStringLiteral("Elegircolumnasvisibles1"));
    connect(Elegircolumnasvisibles1, &QAction::triggered, this, [this] { eligeColumnas(DescompuestoGrid); });
    DescompuestoGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DescompuestoGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        const bool lineas = EstadoPresup.isEmpty() && m_dm && !m_dm->Descompuesto->isEmpty();
        // The notes action carries no data, so it is named here to be switched along with the line
        // types. Choosing columns stays enabled because it changes no line.
        for (QAction *a : TipoLinea->actions())
            if (a->data().isValid() || a == NotasdeLinea1)
                a->setEnabled(lineas);
        TipoLinea->popup(DescompuestoGrid->viewport()->mapToGlobal(p));
    });

    new EntradaLineas(MedicionesGrid, [this] { RunDataAction([this] { LineasGridEnter(MedicionesGrid); }); },
                      [this] { RunDataAction([this] { InsertaLinea(MedicionesGrid); }); });
    new EntradaLineas(DescompuestoGrid, [this] { RunDataAction([this] { LineasGridEnter(DescompuestoGrid); }); },
                      [this] { RunDataAction([this] { InsertaLinea(DescompuestoGrid); }); });
    // The items grid only needs the Insert key. Its focus handler is empty, so entering it creates
    // nothing.
    new EntradaLineas(PartidasGrid, [] {}, [this] { RunDataAction([this] { InsertarMenuClick(); }); });

    MedicionesGrid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) { coloresMedicion(f, s); };
    DescompuestoGrid->Model()->CellColors = [this](data::Field &f, GridCellStyle &s) { coloresDescompuesto(f, s); };
    // The line's note is the grid's hint on that line.
    DescompuestoGrid->Model()->CellHint = [](data::Field &f) {
        // The field is looked for, not demanded, so a dataset without notes gives an empty hint.
        data::Field *nota = f.dataSet().findField(QStringLiteral("NOTALIN"));
        return nota ? nota->asString().trimmed() : QString();
    };
    DescompuestoGrid->SetEditorButton(QStringLiteral("CODPROV"), [this] { RunDataAction([this] { ProveedorEdtCustomDlg(); }); });
    // Enter on a measurement confirms the line: it is stored, and the item's sum, its amount and
    // the footers follow at once, not when the item is left.
    MedicionesGrid->CellEditorConfirmed = [this](const QString &) { RunDataAction([this] { confirmaMedicion(); }); };
    // A formula typed in either grid gives the line its quantity.
    for (DBGrid *g : {MedicionesGrid, DescompuestoGrid})
        g->CellEditorExit = [this, g](const QString &campo) {
            // Only leaving the formula column triggers the calculation. The comparison ignores
            // case because field names may arrive in either.
            if (campo.compare(QLatin1String("FORMULA"), Qt::CaseInsensitive) == 0)
                RunDataAction([this, g] { FormulaEdtExit(g); });
        };
}

// --- First line, new lines ----------------------------------------------------------------------

void TFrmPresup::LineasGridEnter(DBGrid *grid)
{
    // A closed budget or a read-only grid gets no automatic line, so merely moving the focus there
    // changes nothing.
    if (!m_dm || !EstadoPresup.isEmpty() || grid->ReadOnly())
        return;
    data::Table &p = *m_dm->Presup;
    // A new item is kept before it takes lines: its lines hang from its stored key.
    if (p.editing())
        p.post();
    data::Dataset *lineas = grid->DataSource();
    // The edit test matters when focus comes back to the grid while the first line is still being
    // typed: the item may still look empty, and without the test a second line would be started.
    if (!lineas || !lineas->active() || !esPartida(p) || !lineas->isEmpty() || lineas->editing())
        return;
    lineas->append();
}

void TFrmPresup::InsertaLinea(DBGrid *grid)
{
    if (!m_dm)
        return;
    if (grid == PartidasGrid) {
        InsertarMenuClick();
        return;
    }
    if (!EstadoPresup.isEmpty() || grid->ReadOnly())
        return;
    data::Table &p = *m_dm->Presup;
    if (p.editing())
        p.post();
    data::Dataset *lineas = grid->DataSource();
    if (!lineas || !lineas->active() || !esPartida(p))
        return;
    // The line in progress is settled first, so the emptiness test and the insertion below work on
    // stored lines.
    lineas->checkBrowseMode();
    // A measurement line goes before the current one (the module's new-line rule reads the mark).
    if (lineas == m_dm->Medicion && !lineas->isEmpty())
        lineas->setTag(-1);
    lineas->insert();
    // Focus comes last on purpose. Entering the grid runs the first-line handler, which now finds
    // a line in edit and leaves it alone; focused earlier, an empty item would have got a line
    // from that handler as well.
    grid->setFocus();
}

// --- Menus of the lines ---------------------------------------------------------------------------

namespace {

// The current line of `lineas` (of an open budget) with `campo` set to `valor`, left in edit;
// false without a line.
bool marcaLinea(data::Table &lineas, const char *campo, const QString &valor)
{
    // A first line not yet stored can leave the table empty but in edit, and it counts as a
    // current line.
    if (lineas.isEmpty() && !lineas.editing())
        return false;
    // A line already in edit is not reopened, so what was typed in its other fields is kept along
    // with the new mark.
    if (!lineas.editing())
        lineas.edit();
    lineas.fieldByName(QLatin1String(campo)).setAsString(valor);
    return true;
}

} // namespace

// Writes the mark and stores the line straight away, unlike the line type command. With tag 1 the
// line gets P, with 0 it gets T, and any other tag blanks the field. The measurement colours read
// these same letters.
void TFrmPresup::SubtotalAOrigen1Click(int tag)
{
    if (m_dm && EstadoPresup.isEmpty() &&
        marcaLinea(*m_dm->Medicion, "TIPAG", tag == 0 ? QStringLiteral("T") : tag == 1 ? QStringLiteral("P") : QString()))
        m_dm->Medicion->post();
}

// The type is kept as decimal text, so tag 3 is stored as "3" and read back as 3 when the grid
// picks the picture. The line stays in edit, so the choice can still be cancelled.
void TFrmPresup::ManodeObra1Click(int tag)
{
    if (m_dm && EstadoPresup.isEmpty())
        marcaLinea(*m_dm->Descompuesto, "TIPO", QString::number(tag));
}

void TFrmPresup::NotasdeLinea1Click()
{
    if (!m_dm)
        return;
    data::Table &d = *m_dm->Descompuesto;
    if (d.isEmpty() && !d.editing())
        return;
    TFrmNotasDBGeneral dlg(this);
    dlg.setWindowTitle(QStringLiteral("Notas de ") + d["DESCLINEA"].asString().trimmed());
    // The memo is bound to the line's own field, so the note is edited in the dataset itself and
    // no text is copied back when the dialog closes.
    dlg.DBMemo1->SetDataSource(&d);
    dlg.DBMemo1->SetDataField(QStringLiteral("NOTALIN"));
    dlg.DBMemo1->setReadOnly(!EstadoPresup.isEmpty());
    const bool ok = RespondeNotasLinea ? RespondeNotasLinea(dlg) : dlg.exec() == QDialog::Accepted;
    // The memo is detached before the line is stored or cancelled, so it no longer follows the
    // dataset while that happens.
    dlg.DBMemo1->SetDataSource(nullptr);
    // If the line is not in edit there is nothing to store or undo. Otherwise the result of the
    // dialog settles the whole pending edit of the line, including values typed in the grid before
    // the note was opened.
    if (!d.editing())
        return;
    if (ok && EstadoPresup.isEmpty())
        d.post();
    else
        d.cancel();
}

// --- Formulas and suppliers -----------------------------------------------------------------------

void TFrmPresup::FormulaEdtExit(DBGrid *grid)
{
    data::Dataset *lineas = grid->DataSource();
    // Leaving the cell of a line that is not in edit calculates nothing, so moving through stored
    // lines does not change them.
    if (!m_dm || !lineas || !lineas->editing())
        return;
    const QString formula = (*lineas)["FORMULA"].asString().trimmed();
    // With a blank formula the quantity stays as it was, which lets it be typed by hand.
    if (formula.isEmpty())
        return;
    TCalcExpress calc;
    calc.SetFormula(formula);   // a formula that does not parse is told to the user here
    if (!calc.Valid())
        return;
    const double valor = double(calc.Calc({0, 0}));   // one without a value raises its message
    // Only the quantity is set. The line stays in edit and is stored later with the rest of its
    // values.
    lineas->fieldByName(QStringLiteral("CANT")).setAsFloat(valor);
}

void TFrmPresup::ProveedorEdtCustomDlg()
{
    if (!m_dm || !DMGeneral || !DMGeneral->ProveedoresAux || !EstadoPresup.isEmpty() || DescompuestoGrid->ReadOnly())
        return;
    data::Table &d = *m_dm->Descompuesto;
    if (d.isEmpty() && !d.editing())
        return;
    data::Table &prov = *DMGeneral->ProveedoresAux;
    // The suppliers by name while the search is open; by code again after.
    const QVariant codigo = EligeProveedor ? EligeProveedor(prov)
                                           : BuscaCodigo(this, QStringLiteral("Búsqueda  de Proveedor"), prov,
                                                         GridColumns({{"NOM", 50, "NOMBRE"}, {"CODI", 5, "CODIGO"}}),
                                                         QStringLiteral("CODI"), QStringLiteral("NOM"));
    // An invalid or blank code means that nothing was chosen, and the supplier already on the line
    // is kept.
    if (!codigo.isValid() || codigo.toString().trimmed().isEmpty())
        return;
    // Editing starts only once there is a code, so a cancelled search does not leave the line in
    // edit.
    if (!d.editing())
        d.edit();
    d.fieldByName(QStringLiteral("CODPROV")).setAsString(codigo.toString().trimmed());
}

// --- Colours and footers ------------------------------------------------------------------------

void TFrmPresup::coloresMedicion(data::Field &f, GridCellStyle &s)
{
    const QColor info = palette().color(QPalette::ToolTipBase);
    if (f.isCalculated()) {
        s.background = info;
        s.foreground = Qt::black;
    }
    if (f.fieldName() == QLatin1String("TOTAGRUP")) {
        const QString tipag = f.dataSet().fieldByName(QStringLiteral("TIPAG")).asString().trimmed();
        if (tipag == QLatin1String("P"))
            s.background = QColor(0, 255, 255);
        else if (tipag == QLatin1String("T"))
            s.background = QColor(0, 255, 0);
    }
    if (!EstadoPresup.isEmpty())
        s.background = info;
}

void TFrmPresup::coloresDescompuesto(data::Field &f, GridCellStyle &s)
{
    data::Dataset &d = f.dataSet();
    const QString name = f.fieldName();
    const QColor info = palette().color(QPalette::ToolTipBase);
    if (name == QLatin1String("INDEXTIPO")) {
        bool ok = false;
        const int tipo = d.fieldByName(QStringLiteral("TIPO")).asString().trimmed().toInt(&ok);
        // A blank or non-numeric type gives no picture, and the cell then keeps its text.
        if (ok) {
            s.picture = LineTypePicture(tipo);
            s.pictureOnly = true;
        }
        // A line with a supplier is marked by the background of its type cell, independently of
        // whether the type has a picture.
        if (!d.fieldByName(QStringLiteral("CODPROV")).asString().trimmed().isEmpty())
            s.background = QColor(166, 202, 240);
    } else if (name == QLatin1String("ORDEN") || f.isCalculated()) {
        s.background = info;
        s.foreground = Qt::black;
    } else if (name == QLatin1String("CANT") && !d.fieldByName(QStringLiteral("FORMULA")).asString().trimmed().isEmpty()) {
        // The quantity of a line with a formula is the formula's.
        s.background = info;
    }
    // This test stands apart from the chain above, so the note picture is added to whatever
    // background the cell already has.
    if (name == QLatin1String("DESCLINEA")) {
        // A line with a note shows the note's picture before its text (the note is the hint).
        data::Field *nota = d.findField(QStringLiteral("NOTALIN"));
        if (nota && !nota->asString().trimmed().isEmpty())
            s.picture = QIcon::fromTheme(QStringLiteral("accessories-text-editor"),
                                         QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
    }
    // It comes last so that a closed budget shows one background in every cell, whatever was
    // chosen before. Pictures and text colour are kept.
    if (!EstadoPresup.isEmpty())
        s.background = info;
}

void TFrmPresup::confirmaMedicion()
{
    if (!m_dm || !m_dm->Medicion->active())
        return;
    data::Dataset &m = *m_dm->Medicion;
    // The line must be stored before the next two steps, so that the item's figures are worked out
    // with its new values.
    if (m.editing())
        m.post();
    actualizaCabeceraPartida();
    // The totals are recalculated only when the selected node is an item. With another kind of
    // node selected, the work ends with the item header.
    if (QTreeWidgetItem *node = NodoSeleccionado(); node && ImagenNodo(node) == works::BudgetTree::Item)
        calculaTotales(node);
}

void TFrmPresup::ActualizaPiesLineas()
{
    if (!m_dm || !m_dm->Presup->active())
        return;
    data::Table &p = *m_dm->Presup;
    // Without a current item the footers show zero, so figures of the previous item do not stay on
    // screen.
    const bool hay = !p.isEmpty();
    // The quantity is taken from the item's own field and not added up from the lines here, so the
    // item must be up to date before this is called. Both grids show this same figure.
    const double cant = hay ? p.fieldByName(QStringLiteral("CANT")).asFloat() : 0;
    const QString cantidad = data::FormatFloat(QStringLiteral("###,###,##0.00"), cant);
    MedicionesGrid->Model()->SetFooterValue(QStringLiteral("DESC"), QStringLiteral("Suma Medición : ") + cantidad);
    DatasetModel *d = DescompuestoGrid->Model();
    d->SetFooterValue(QStringLiteral("DESCLINEA"), QStringLiteral("Medición : ") + cantidad);
    // The price footers also come from the item: PREMOB goes under TOTLIN and PREMAT under
    // TOTLINCOST.
    d->SetFooterValue(QStringLiteral("TOTLIN"),
                      data::FormatFloat(QStringLiteral("###,##0.00"), hay ? p.fieldByName(QStringLiteral("PREMOB")).asFloat() : 0));
    d->SetFooterValue(QStringLiteral("TOTLINCOST"),
                      data::FormatFloat(QStringLiteral("###,##0.00"), hay ? p.fieldByName(QStringLiteral("PREMAT")).asFloat() : 0));
}
