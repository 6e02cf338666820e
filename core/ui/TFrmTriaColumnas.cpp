/*
 * Lets the user choose which fields of a grid show as columns, and in what order. fill() splits
 * the dataset's fields between an available and a chosen list; the buttons pass items from one to
 * the other, and dragging reorders the chosen one. The grid is left alone until aceptar() turns
 * the chosen list into layout entries, or limpia() restores the design layout.
 * ElegirColumnasVisibles is the entry point: it checks the grid, runs the dialog or the installed
 * hook, and saves the layout only on acceptance.
 */
#include "core/ui/TFrmTriaColumnas.h"

#include "data/Dataset.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBGrid.h"

#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A static inside the function is built on first use, so the hook can be set or read even while
// other globals are still being initialised.
TriaColumnasHook &hook()
{
    static TriaColumnasHook h;
    return h;
}

// Items of the available list carry their field's name: two fields may share a label.
constexpr int kFieldRole = Qt::UserRole + 1;
} // namespace

// Returns the hook that was in force so the caller can put it back later; an empty one brings back
// the real dialog.
TriaColumnasHook SetTriaColumnasHook(TriaColumnasHook h)
{
    TriaColumnasHook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

TriaColumnasList::TriaColumnasList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
}

// The row is the position the item has after the move. In A B C D, moving B (1) to 3 gives A C D
// B, and moving D (3) to 1 gives A D B C. A row out of range means the end. With no current item,
// as in an empty list, nothing happens.
void TriaColumnasList::MoveCurrentTo(int row)
{
    const int from = currentRow();
    if (from < 0)
        return;
    if (row < 0 || row >= count())
        row = count() - 1;
    if (row == from)
        return;
    QListWidgetItem *item = takeItem(from);
    insertItem(row, item);
    // Leaves the moved item as the only one selected, so the next move or "< Eliminar" acts on it
    // alone.
    clearSelection();
    setCurrentItem(item);
}

void TriaColumnasList::dropEvent(QDropEvent *e)
{
    // Only drags that begin in this list are taken; fields change lists through the buttons.
    if (e->source() != this) {
        e->ignore();
        return;
    }
    QListWidgetItem *target = itemAt(e->position().toPoint());
    // A drop on an item takes that item's row. A drop on the empty area passes count(), which is
    // out of range and so means the end.
    MoveCurrentTo(target ? row(target) : count());
    e->setDropAction(Qt::IgnoreAction);   // the move is done; the view must not remove the item
    e->accept();
}

TFrmTriaColumnas::TFrmTriaColumnas(DBGrid *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("FrmTriaColumnas"));
    setWindowTitle(QStringLiteral("Selección de Columnas Visibles"));
    resize(480, 283);
    TotalCampos = new QListWidget(this);
    TotalCampos->setObjectName(QStringLiteral("TotalCampos"));
    TotalCampos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SelectedCampos = new TriaColumnasList(this);
    SelectedCampos->setObjectName(QStringLiteral("SelectedCampos"));
    AgregarBtn = new QPushButton(QStringLiteral("Agregar >"), this);
    AgregarTodosBtn = new QPushButton(QStringLiteral("Todos >>"), this);
    EliminarBtn = new QPushButton(QStringLiteral("< Eliminar"), this);
    EliminarTodosBtn = new QPushButton(QStringLiteral("<< Todos"), this);
    LimpiaBtn = new QPushButton(QStringLiteral("Defecto"), this);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    // Push buttons in a dialog are auto-default, so Enter would press whichever had the focus.
    // Turning that off leaves Enter to "&Aceptar".
    for (QPushButton *b : {AgregarBtn, AgregarTodosBtn, EliminarBtn, EliminarTodosBtn, LimpiaBtn, CancelarBtn})
        b->setAutoDefault(false);

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Campos Posibles "), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Campos Seleccionados"), this), 0, 2);
    lists->addWidget(TotalCampos, 1, 0);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {AgregarBtn, AgregarTodosBtn, EliminarBtn, EliminarTodosBtn})
        middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle, 1, 1);
    lists->addWidget(SelectedCampos, 1, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LimpiaBtn);
    bottom->addStretch();
    bottom->addWidget(AceptarBtn);
    bottom->addWidget(CancelarBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(bottom);

    connect(AgregarBtn, &QPushButton::clicked, this, &TFrmTriaColumnas::agregar);
    connect(AgregarTodosBtn, &QPushButton::clicked, this, [this] {
        TotalCampos->selectAll();
        agregar();
    });
    connect(EliminarBtn, &QPushButton::clicked, this, &TFrmTriaColumnas::eliminar);
    connect(EliminarTodosBtn, &QPushButton::clicked, this, [this] {
        SelectedCampos->selectAll();
        eliminar();
    });
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmTriaColumnas::aceptar);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LimpiaBtn, &QPushButton::clicked, this, &TFrmTriaColumnas::limpia);
    // Has to come last, as it writes into the lists created above.
    fill();
}

QStringList TFrmTriaColumnas::TotalLabels() const
{
    QStringList out;
    for (int i = 0; i < TotalCampos->count(); ++i)
        out << TotalCampos->item(i)->text();
    return out;
}

QStringList TFrmTriaColumnas::SelectedLabels() const
{
    QStringList out;
    for (int i = 0; i < SelectedCampos->count(); ++i)
        out << SelectedCampos->item(i)->text();
    return out;
}

// Puts every field in the available list first, then takes out those the grid already shows. The
// available list thus follows the dataset's order and the chosen one follows the grid's.
void TFrmTriaColumnas::fill()
{
    data::Dataset *ds = m_grid->DataSource();
    if (!ds)
        return;
    for (const auto &f : ds->fields()) {
        auto *item = new QListWidgetItem(f->displayLabel(), TotalCampos);
        item->setData(kFieldRole, f->fieldName());
    }
    for (const QString &entry : m_grid->Selected()) {
        // The field name is the part before the first tab; an entry without tabs is taken whole.
        // Names the dataset does not have are skipped.
        const QString name = entry.section(QLatin1Char('\t'), 0, 0);
        data::Field *f = ds->findField(name);
        if (!f)
            continue;
        auto *item = new QListWidgetItem(f->displayLabel(), SelectedCampos);
        item->setData(kFieldRole, f->fieldName());
        for (int i = 0; i < TotalCampos->count(); ++i)
            if (TotalCampos->item(i)->data(kFieldRole).toString() == f->fieldName()) {
                // takeItem hands the item over to the caller, so it must be deleted here. The
                // search stops at once because the rows after it have shifted.
                delete TotalCampos->takeItem(i);
                break;
            }
    }
}

namespace {
// Moves the selected items of `from` to the end of `to`, in their order.
void moveSelected(QListWidget *from, QListWidget *to)
{
    // The picks are gathered before any is moved, since taking an item shifts the rows below it.
    // With B and D selected in A B C D, removing B during a single pass would put C in its row and
    // skip it. For the same reason each row is looked up again just before its item is taken.
    QList<QListWidgetItem *> picked;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected())
            picked << from->item(i);
    for (QListWidgetItem *item : picked) {
        from->takeItem(from->row(item));
        item->setSelected(false);
        to->addItem(item);
    }
}
} // namespace

void TFrmTriaColumnas::agregar()
{
    moveSelected(TotalCampos, SelectedCampos);
}

void TFrmTriaColumnas::eliminar()
{
    // Removed fields go to the end of the available list, not back to their place in the dataset's
    // order.
    moveSelected(SelectedCampos, TotalCampos);
}

void TFrmTriaColumnas::aceptar()
{
    data::Dataset *ds = m_grid->DataSource();
    if (!ds)
        return;
    // Each chosen label stands for the first field that bears it.
    QList<ColumnLayoutEntry> entries;
    for (const QString &label : SelectedLabels())
        for (const auto &f : ds->fields())
            if (f->displayLabel() == label) {
                entries << ColumnLayoutEntry{f->fieldName(), m_grid->FieldDisplayWidth(*f), f->displayLabel(), false};
                break;
            }
    // The entries are complete by now, so the widths were read from the grid before its selection
    // is cleared.
    m_grid->ClearSelected();
    if (m_grid->IniEnabled()) {
        // With an INI section the layout is written first and then loaded back, so the grid shows
        // what was stored. The order matters: loading first would bring in the earlier layout.
        ColumnLayout::Write(m_grid->IniKey(), m_grid->IniSection(), entries);
        m_grid->LoadFromIniFile();
    } else {
        m_grid->ApplyLayout(entries);
    }
    accept();
}

// Acts on the grid at once, without waiting for "&Aceptar". Ending with reject() keeps
// ElegirColumnasVisibles from saving the layout, and whatever was moved between the lists is
// discarded.
void TFrmTriaColumnas::limpia()
{
    m_grid->RestoreDesignLayout();
    reject();
}

void ElegirColumnasVisibles(DBGrid *grid)
{
    if (!grid || !grid->DataSource())
        return;
    TFrmTriaColumnas dlg(grid);
    // An installed hook gets the built and filled dialog in place of exec(), and its return value
    // counts as the dialog's result.
    const int result = hook() ? hook()(dlg) : dlg.exec();
    if (result == QDialog::Accepted)
        grid->SaveToIniFile();
}
