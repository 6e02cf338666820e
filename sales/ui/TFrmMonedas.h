#pragma once
// "Monedas": the currencies and their rates in a grid over the window's own view of
// MONEDAS.dbf. A code typed into a new row that exists already moves to that currency; the
// code of a stored currency cannot be changed.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QAction;
class QToolBar;
class TDMGeneral;

namespace data {
class Table;
}
namespace widgets {
class MaintenanceWindow;
}

class TFrmMonedas : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmMonedas(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmMonedas() override;

    data::Table *Monedas() const { return m_monedas.get(); }

    QToolBar *ToolBar = nullptr;
    DBGrid *CategoriasGrd = nullptr;
    QAction *NuevoBtn = nullptr, *GuardarBtn = nullptr, *BorrarBtn = nullptr, *BuscarBtn = nullptr;
    QAction *ImprimirBtn = nullptr, *SalirBtn = nullptr;
    widgets::MaintenanceWindow *Mantenimiento = nullptr;

    void Buscar();

private:
    std::unique_ptr<data::Table> m_monedas, m_monedasAux;
};

// Creates the window once (no owner), restores it when minimised and shows it.
void MuestraMonedas(QMdiArea *area, TDMGeneral &dm);

extern QPointer<TFrmMonedas> FrmMonedas;
