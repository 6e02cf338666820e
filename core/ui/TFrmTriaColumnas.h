#pragma once
// "Selección de Columnas Visibles": which fields a grid shows and in what order.
//
// ElegirColumnasVisibles(grid) fills the dialog from the grid, and on "&Aceptar" stores the
// chosen fields in the grid's layout section, has the grid show them and save its layout.
// "Defecto" gives the grid back its designed columns (stored too) and closes the dialog.

#include <QDialog>
#include <QListWidget>
#include <functional>

class DBGrid;
class QPushButton;

// The "selected" list: items are reordered by dragging one onto another.
class TriaColumnasList : public QListWidget {
    Q_OBJECT
public:
    explicit TriaColumnasList(QWidget *parent = nullptr);
    // Moves the current item to `row` (past the end: to the last place) and makes it current.
    void MoveCurrentTo(int row);

protected:
    void dropEvent(QDropEvent *e) override;
};

class TFrmTriaColumnas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTriaColumnas(DBGrid *grid, QWidget *parent = nullptr);

    QListWidget *TotalCampos = nullptr;
    TriaColumnasList *SelectedCampos = nullptr;
    QPushButton *AgregarBtn = nullptr;
    QPushButton *AgregarTodosBtn = nullptr;
    QPushButton *EliminarBtn = nullptr;
    QPushButton *EliminarTodosBtn = nullptr;
    QPushButton *LimpiaBtn = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

    QStringList TotalLabels() const;
    QStringList SelectedLabels() const;

private:
    void fill();
    void agregar();
    void eliminar();
    void aceptar();
    void limpia();

    DBGrid *m_grid;
};

// Opens the dialog on `grid` (nothing happens for a grid without a data source).
void ElegirColumnasVisibles(DBGrid *grid);

// Tests answer the dialog without showing it: the hook gets the filled dialog and returns
// its result (it may click its buttons first).
using TriaColumnasHook = std::function<int(TFrmTriaColumnas &)>;
TriaColumnasHook SetTriaColumnasHook(TriaColumnasHook hook);
