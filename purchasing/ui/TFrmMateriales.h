#pragma once
// "Mantenimiento de Materiales": one material card at a time of the general module's
// Materiales, with its prices, stock, classification, manufacturer, EAN code, notes and
// decomposition lines. It lends the main window's navigation bar the materials; other
// windows open it on a material through MuestraMateriales.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <QVariantHash>

class DBCheckBox;
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBEditNum;
class BarraEstadoDatos;
class DBGrid;
class DBLookupCombo;
class QAction;
class QComboBox;
class QGroupBox;
class QMdiArea;
class QPushButton;
class QToolBar;
class QToolButton;
class TDMGeneral;


class TFrmMateriales : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmMateriales(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmMateriales() override;

    QToolBar *ToolBar = nullptr;
    QAction *NotasBtn = nullptr, *DescompuestoBtn = nullptr, *ProveedoresBtn = nullptr, *CerrarBtn = nullptr;
    QComboBox *OrdenCombo = nullptr;
    DBEdit *CodigoEdt = nullptr, *DescripcionEdt = nullptr, *UnidadEdt = nullptr, *UbicacionEdt = nullptr;
    DBEdit *CodFabricaEdt = nullptr, *EanEdt = nullptr, *FabricanteEdt = nullptr;
    QToolButton *BuscaCodigoBtn = nullptr, *BuscaFabricanteBtn = nullptr, *EanBtn = nullptr;
    QToolButton *FiltroFamiliaBtn = nullptr, *FiltroSubFamiliaBtn = nullptr;
    DBLookupCombo *FamiliaCombo = nullptr, *SubFamiliaCombo = nullptr;
    DBComboBox *TipoCombo = nullptr;
    DBEditNum *UdPaletEdt = nullptr, *UdMetroEdt = nullptr;
    DBEditNum *PCosteEdt = nullptr, *PvpEdt = nullptr, *PMercadoEdt = nullptr, *PCompraEdt = nullptr, *StockEdt = nullptr;
    DBDateEdit *FechaPrecioEdt = nullptr;
    DBEdit *FechaStockEdt = nullptr;
    DBCheckBox *ControlExistenciasChk = nullptr;
    QPushButton *ExistenciasInicialesBtn = nullptr, *RecalculoBtn = nullptr, *MovimientosBtn = nullptr, *ActualizaPartesBtn = nullptr;
    DBGrid *DescompuestoGrid = nullptr;
    QGroupBox *DescompuestoBox = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;

    // Search (buttons, main Search, F3, Ctrl+B): the material chosen in the material search.
    void Buscar();
    // Moves the materials to `codigo` (found in code order, the order kept).
    bool VeACodigo(const QString &codigo);
    // The decomposition toggle and grid follow the material shown.
    void AplicaDescompuesto();
    void FiltroFamilia(bool down, bool subFamilia);
    void NotasClick();
    void RecalculoClick();
    // "Establecer Existencias Inciales": the quantity and date asked, recorded as the
    // material's initial stock (the stock moves at the next recalculation).
    void ExistenciasInicialesClick();
    // Ctrl+F12: the chooser on the catalogue's materials listings, over the materials in view.
    void Imprimir();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void cambiaOrden();
    QVariantHash asuntoImpresion() const;
    TDMGeneral &m_dm;
    QString m_ordenFiltro;
};

extern QPointer<TFrmMateriales> FrmMateriales;

// The index orders of the materials, as the order boxes of the card and the list show them
// (the first, the code order, shown as "CODIGO").
extern const QStringList kOrdenesMateriales;

namespace purchasing {
// The card on `codigo` (empty: where the materials stand): refused with a warning when no
// family is defined; `nuevo` starts a new material once shown; `modal` shows it on its own
// and answers whether it closed saving the material.
bool MuestraMateriales(QMdiArea *area, TDMGeneral &dm, const QString &codigo, bool nuevo, bool modal);
// A new material needs a family: true when there is one to choose; otherwise the user is told
// ("No se han definido las Familias de los Materiales ... Alta Cancelada") and the answer is false.
bool HayFamiliasMateriales(TDMGeneral &dm);
} // namespace purchasing
