#pragma once
// "Relación de Materiales": every material card of the general module's Materiales in an
// editable grid, filtered by kind, by the value of a column or through the family /
// manufacturer / description dialog; exported to a workbook, printed through the report
// catalogue, and leading to the card, the supplier prices and the warehouse movements of the
// current material. The filter lives on the shared Materiales, so the card sees the same rows
// while the list is open; closing the list removes it.

#include "core/ui/TMdiChild.h"

#include <QDialog>
#include <QPointer>
#include <QVariantHash>
#include <functional>

class DBGrid;
class DBLookupCombo;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TDMGeneral;

namespace purchasing {
struct FiltroFamilias;
}

// "Filtro de Materiales...": family, sub-family, manufacturer and description words.
class TFrmFiltroFamilias : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFiltroFamilias(TDMGeneral &dm, QWidget *parent = nullptr);
    QComboBox *FamiliaCombo = nullptr, *SubFamiliaCombo = nullptr;
    QLineEdit *FabricanteEdt = nullptr, *DescripcionEdt = nullptr;
    QCheckBox *MayusculasChk = nullptr;
    // "Limpiar" pressed: the list drops its filter (the dialog closes as cancelled).
    bool Limpiar = false;
    purchasing::FiltroFamilias Filtro() const;
};

class TFrmRelMateriales : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmRelMateriales(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmRelMateriales() override;

    DBGrid *MaterialesGrd = nullptr;
    QComboBox *OrdenCombo = nullptr;
    QLineEdit *BuscaEdt = nullptr;
    QCheckBox *DesactualizadosChk = nullptr;
    QLabel *TotalLbl = nullptr;
    QToolButton *BuscarBtn = nullptr, *BuscaRefBtn = nullptr, *FiltroBtn = nullptr, *ExcelBtn = nullptr;
    QToolButton *MObraBtn = nullptr, *MatBtn = nullptr, *MaqBtn = nullptr, *IndBtn = nullptr, *TodosBtn = nullptr;
    QToolButton *PreciosBtn = nullptr, *MovimientosBtn = nullptr, *ImprimirBtn = nullptr, *CerrarBtn = nullptr;
    QMenu *GridMenu = nullptr;
    QAction *LimpiarFiltroAc = nullptr;

    // A kind button clicked (its kind 0 to 3, -1 for "Mostrar todos los conceptos...").
    void TipoBtnClick(int tipo);
    // "&Filtrar por Campo..." on the grid's current column.
    void FiltrarPorCampo();
    void LimpiarFiltro();
    // The filter dialog; `dialogo` lets a test answer it instead of the user.
    void FiltroMateriales(const std::function<int(TFrmFiltroFamilias &)> &dialogo = {});
    // Search: by material (false) or by supplier reference (true).
    void Buscar(bool porReferencia);
    // The rows in view to a workbook under a name the user picks (`fichero` answers the
    // save dialog in tests).
    void ExportaExcel(const QString &fichero = {});
    void Imprimir();
    void AbreFicha();
    // The main New button while the list is active: the card opened on a new material (its
    // rule asks for the family); refused when no family is defined.
    Q_INVOKABLE void NuevoRegistro();
    void CuentaMateriales();
    // Hides the cost and stock columns in the warehouse-only mode.
    void AplicaModoAlmacen();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void construye();
    bool hayFamilias();
    void cambiaOrden();
    void aplicaFiltro(const QString &filtro, bool activo);
    QVariantHash asuntoImpresion() const;
    TDMGeneral &m_dm;
};

extern QPointer<TFrmRelMateriales> FrmRelMateriales;

namespace purchasing {
// The list's one instance (or the one already open brought forward), on the first material
// in description order.
TFrmRelMateriales *MuestraRelacionMateriales(QMdiArea *area, TDMGeneral &dm);
} // namespace purchasing
