#pragma once
// "Categorias": the contact categories in a grid over the window's own views of
// Categorias.dbf. From the main menu it is a maintenance window with its tool bar; from the
// client card's "create a supplier" it is a modal picker: a double click moves the general
// module's Categorias to the chosen category and closes it.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QAction;
class QMdiArea;
class QToolBar;
class TDMGeneral;

namespace data {
class Table;
}
namespace widgets {
class MaintenanceWindow;
}

class TFrmCategorias : public TMdiChild {
    Q_OBJECT
public:
    TFrmCategorias(TDMGeneral &dm, bool conBarra, QWidget *parent = nullptr);
    ~TFrmCategorias() override;

    data::Table *Categorias() const { return m_categorias.get(); }

    QToolBar *ToolBar = nullptr;
    DBGrid *CategoriasGrd = nullptr;
    QAction *NuevoBtn = nullptr, *GuardarBtn = nullptr, *BorrarBtn = nullptr, *BuscarBtn = nullptr;
    QAction *SalirBtn = nullptr;
    widgets::MaintenanceWindow *Mantenimiento = nullptr;

    void Buscar();
    // The picker's choice: the general module's Categorias goes to the row's category.
    void Elige();
    bool Picker = false;

private:
    void antesDeBorrar();

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_categorias, m_categoriasAux;
};

// Makes the window once (global FrmCategorias), restores it when minimised and shows it: with
// `conBarra` its tool bar shows and the grid is editable, else the grid is read-only; with
// `modal` it is a normal window run modally (a picker), else an MDI child of `area`.
void MuestraCategorias(QMdiArea *area, TDMGeneral &dm, bool conBarra, bool modal);

extern QPointer<TFrmCategorias> FrmCategorias;
