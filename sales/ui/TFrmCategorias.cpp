/*
 * Shows the contact categories in a grid, either as a maintenance window inside the main window or
 * as a modal picker, both built from the same widget. The widget owns two views of Categorias.dbf:
 * one feeds the grid and takes the edits, the other serves code lookups and the search. Edits pass
 * the code and blank checks before they are stored, and a post or delete then refreshes the
 * general module's own Categorias. A picked category goes back through that shared dataset: Elige
 * moves it to the chosen row and the caller reads it there.
 */
#include "sales/ui/TFrmCategorias.h"
#include "core/ui/BarraEstadoDatos.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/ClientPrices.h"
#include "sales/ui/SalesForms.h"
#include "widgets/GridColumns.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"
#include "widgets/HourglassGuard.h"

#include <QDialog>
#include <QMdiArea>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Tracks the maintenance window only; a QPointer turns null by itself when the window is
// destroyed. The modal picker is not recorded here.
QPointer<TFrmCategorias> FrmCategorias;

TFrmCategorias::TFrmCategorias(TDMGeneral &dm, bool conBarra, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Categorias"));
    setObjectName(QStringLiteral("FrmCategorias"));
    // The second view has its own current row, so looking up a code or searching does not move the
    // row being edited in the grid.
    m_categorias = std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Categorias.dbf"), QStringLiteral("Categorias"));
    m_categoriasAux =
        std::make_unique<data::Table>(*dm.BravonettaGeneral, QStringLiteral("Categorias.dbf"), QStringLiteral("CategoriasAux"));
    // findKey() below searches by the active index, so the auxiliary view must be ordered by
    // CATEG; the grid's view starts in the same order.
    m_categorias->setIndexFieldNames(QStringLiteral("CATEG"));
    m_categoriasAux->setIndexFieldNames(QStringLiteral("CATEG"));
    m_categorias->open();
    m_categoriasAux->open();
    data::Table *c = m_categorias.get();
    data::Table *aux = m_categoriasAux.get();
    // Last check before a row is stored: a code of blanks only counts as empty, and Abort() stops
    // the post with the row still pending.
    c->beforePost += [](data::Dataset &ds) {
        if (ds.fieldByName(QStringLiteral("CATEG")).asString().trimmed().isEmpty()) {
            data::prompt().error(QStringLiteral("El codigo no puede estar en blanco. \r\nPor favor, repita"),
                                 data::caption::ErrorDatos);
            data::Abort();
        }
    };
    // A typed code that exists moves to that category; a stored category keeps its code; a new
    // row takes the code as typed.
    c->fieldByName(QStringLiteral("CATEG")).onSetText = [c, aux](data::Field &f, const QString &text) {
        const QString code = text.trimmed();
        if (!code.isEmpty()) {
            // Brings the second view up to date first, so that codes stored through the grid's
            // view are found too.
            aux->refresh();
            if (aux->findKey({code})) {
                // The pending row is dropped before moving. Typing "03" on a new row when "03"
                // exists discards that row, goes to the stored "03" and aborts, so the text never
                // reaches the field.
                c->cancel();
                c->locate(QStringLiteral("CATEG"), {code});
                data::Abort();
            }
        }
        // Reached with an unknown or blank code. On a stored row the whole pending edit is
        // cancelled, because suppliers refer to a category by its code.
        if (c->state() == data::DatasetState::Edit) {
            c->cancel();
            data::Abort();
        }
        f.setText(text);
    };
    // Whatever the window stores or deletes, the general module's list of categories (the
    // cards' category combos) shows it.
    auto relee = [&dm](data::Dataset &) { dm.Categorias->refresh(); };
    c->afterPost += relee;
    c->afterDelete += relee;

    Mantenimiento = new widgets::MaintenanceWindow(this, c);
    // Categories have no printout of their own.
    ToolBar = Mantenimiento->AddToolBar({QStringLiteral("Dar de Alta una nueva Categoría"), QStringLiteral("Guardar los Cambios Realizados"),
                                         QStringLiteral("Eliminar la categoría activa"), QStringLiteral("Buscar Categorías"),
                                         QStringLiteral("Salir de la Ventana de Categorías"), true, false});
    // The bar is only hidden: its actions exist either way, so the button pointers below are valid
    // in both modes.
    ToolBar->setVisible(conBarra);
    NuevoBtn = Mantenimiento->Nuevo;
    GuardarBtn = Mantenimiento->Guardar;
    BorrarBtn = Mantenimiento->Borrar;
    BuscarBtn = Mantenimiento->Buscar;
    SalirBtn = Mantenimiento->Salir;
    // antesDeBorrar() answers by exception: returning normally lets the delete go on, Abort()
    // stops it.
    Mantenimiento->SetDeleteQuestion([this](data::Dataset &) { antesDeBorrar(); });
    Mantenimiento->SetEscape(widgets::MaintenanceWindow::Escape::Cancel);
    Mantenimiento->SetSearch({QStringLiteral("Localización de Categoria"), aux,
                              GridColumns({{"CATEG", 4, "COD."}, {"DESCRIP", 50, "DESCRIPCION"}}), QStringLiteral("CATEG"),
                              QStringLiteral("DESCRIP")});

    CategoriasGrd = new DBGrid(this);
    CategoriasGrd->SetDataSource(c);
    CategoriasGrd->SetDesignColumns(GridColumns({{"CATEG", 6, "COD."}, {"DESCRIP", 50, "DESCRIPCION"}}));
    CategoriasGrd->SortOnTitleClick = true;
    CategoriasGrd->SetReadOnly(!conBarra);
    // Connected in both modes and decided at click time, since Picker is set only after the
    // constructor has returned.
    connect(CategoriasGrd, &QAbstractItemView::doubleClicked, this, [this] {
        if (Picker)
            Elige();
    });
    // A new row, from the window's button or the main window's bar, starts at its code in the
    // grid: what the user types next is the code, not the description of the cell last current.
    c->afterInsert += [this](data::Dataset &) {
        // Waits for the event loop, so the focus moves after the insert and the click or key that
        // started it are done. By then the row may have been cancelled, hence the new test of the
        // state; with this as context, the call is dropped if the window has gone.
        QTimer::singleShot(0, this, [this] {
            if (m_categorias->state() != data::DatasetState::Insert || CategoriasGrd->ReadOnly())
                return;
            const int col = CategoriasGrd->Model()->ColumnOfField(QStringLiteral("CATEG"));
            CategoriasGrd->setFocus();
            // ColumnOfField gives a negative number when the grid has no CATEG column; the grid
            // then just keeps the focus.
            if (col >= 0)
                CategoriasGrd->setCurrentIndex(CategoriasGrd->model()->index(CategoriasGrd->Model()->CurrentRow(), col));
        });
    };
    Mantenimiento->Body()->addWidget(CategoriasGrd, 1);
    Mantenimiento->SetStatusBar(new BarraEstadoDatos(c, this));
    UseMaintenance(Mantenimiento);
}

// Qt would delete the grid as a child in the QWidget destructor, which runs after the members, and
// so the tables, are destroyed. That is why it is deleted by hand here.
TFrmCategorias::~TFrmCategorias()
{
    // The grid reads the window's own view: it goes first.
    delete CategoriasGrd;
    CategoriasGrd = nullptr;
    RunDataAction([this] {
        m_categorias->close();
        m_categoriasAux->close();
    });
}

// Runs before a delete. A category with suppliers is refused outright, without asking; otherwise
// the user must confirm, and a "no" aborts in the same way as the refusal.
void TFrmCategorias::antesDeBorrar()
{
    data::Table &c = *m_categorias;
    if (sales::CategoriaConProveedores(m_dm, c.fieldByName(QStringLiteral("CATEG")).asString())) {
        data::prompt().error(QStringLiteral("No se puede eliminar la categoría. \r\n  Tiene Proveedores Asociados"),
                             data::caption::ErrorDatos);
        data::Abort();
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la categoría ") + c.fieldByName(QStringLiteral("DESCRIP")).asString()
                                    + QStringLiteral(" ?"),
                                QStringLiteral("Confirmación de Borrado")))
        data::Abort();
}

void TFrmCategorias::Buscar()
{
    Mantenimiento->Search();
}

void TFrmCategorias::Elige()
{
    const QString code = m_categorias->fieldByName(QStringLiteral("CATEG")).asString();
    // The choice is handed over as the current row of the shared dataset, so any edit open there
    // is settled before it moves.
    RunDataAction([&] {
        m_dm.Categorias->checkBrowseMode();
        m_dm.Categorias->locate(QStringLiteral("CATEG"), {code});
    });
    // Inside the picker the top-level window is the dialog, and accepting it ends its exec().
    // Elsewhere the widget closes as a normal child window.
    if (auto *dlg = qobject_cast<QDialog *>(window()))
        dlg->accept();
    else
        sales::CierraVentana(this);
}

void MuestraCategorias(QMdiArea *area, TDMGeneral &dm, bool conBarra, bool modal)
{
    HourglassGuard wait;
    if (!modal) {
        TFrmCategorias *w = ShowMdiChild(area, FrmCategorias, dm, conBarra);
        // The constructor's conBarra counts only when the window is created. One already open may
        // have been made with the other value, so bar and grid are set again on each call.
        w->ToolBar->setVisible(conBarra);
        w->CategoriasGrd->SetReadOnly(!conBarra);
        return;
    }
    // The picker is a dialog of its own for one choice, whatever the maintenance window does.
    QDialog dlg(area ? area->window() : nullptr);
    dlg.setWindowTitle(QStringLiteral("Categorias"));
    // The picker is a child of a dialog on the stack: leaving this function destroys both, and the
    // picker's destructor closes its two tables.
    auto *picker = new TFrmCategorias(dm, conBarra, &dlg);
    picker->Picker = true;
    auto *lay = new QVBoxLayout(&dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(picker);
    dlg.resize(560, 420);
    // Without this the hourglass would stay on while the user chooses, because exec() returns only
    // when the dialog closes.
    wait.Release();
    dlg.exec();
}
