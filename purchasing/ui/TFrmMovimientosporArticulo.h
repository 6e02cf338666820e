#pragma once
// "Movimientos por Artículo": every warehouse line of the current material of the general
// module's Materiales, with its kind, its quantity signed by what it did to the stock, the
// document's works and notes; the material's stored stock as the footer. The list follows the
// materials as the main navigator or the window's search moves them. It only reads.

#include "core/ui/TMdiChild.h"
#include "purchasing/MovimientosArticulo.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmMovimientosporArticulo : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmMovimientosporArticulo(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmMovimientosporArticulo() override;

    DBGrid *MovimientosGrd = nullptr;
    QLineEdit *CodigoEdt = nullptr;
    QLabel *DescripcionLbl = nullptr;
    QToolButton *BuscarBtn = nullptr, *FichaBtn = nullptr, *ImprimirBtn = nullptr, *CerrarBtn = nullptr;
    QMenu *GridMenu = nullptr;
    data::Table &DetExistencias() const { return *m_det; }

    // The works of the active works filter (empty when none has been set).
    QString FiltroObra;

    // The lines of the current material, on their first row, with the footer.
    void SigueMaterial();
    // "&Filtrar por Campo..." on column `campo` (the grid's current one when empty).
    void FiltrarPorCampo(const QString &campo = {});
    void CancelarFiltro();
    void Buscar();
    void Imprimir();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void aplicaFiltro();
    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_cab, m_det;
    purchasing::FiltroMovimientos m_filtro;
    QString m_codigo;
};

extern QPointer<TFrmMovimientosporArticulo> FrmMovimientosporArticulo;

namespace purchasing {
// The window's one instance (or the open one brought forward) on the current material.
TFrmMovimientosporArticulo *MuestraMovimientosPorArticulo(QMdiArea *area, TDMGeneral &dm);
} // namespace purchasing
