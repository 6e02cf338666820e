#pragma once
// "Ajustar Presupuesto": chooses a works and one of its open budgets and changes its sale
// prices in one pass, by a global percentage, by a new amount turned into that percentage,
// or by one percentage per resource type (works/AjustePresupuesto.h holds the rules). The
// budget window of the works, when open, rebuilds its tree as the dialog closes.

#include "works/AjustePresupuesto.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDMGeneral;
class TEditorNum;
class TListaPresupuestos;

class TFrmAjustaPresup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAjustaPresup(TDMGeneral &dm, QWidget *parent = nullptr);

    QComboBox *BuscaObraAjuste = nullptr;
    QToolButton *BuscaObraBtn = nullptr;
    QLabel *NombreObra = nullptr;
    TListaPresupuestos *PresupCombo = nullptr;
    QCheckBox *ManoObraChk = nullptr, *MaterialesChk = nullptr, *IndustrialesChk = nullptr, *MaquinariaChk = nullptr;
    QLabel *MObraLbl = nullptr, *MaterialesLbl = nullptr, *IndustrialesLbl = nullptr, *MaquinariaLbl = nullptr;
    QComboBox *TipoActCombo = nullptr;
    TEditorNum *PorManoObra = nullptr, *PorMateriales = nullptr, *PorIndustriales = nullptr, *PorMaquinaria = nullptr;
    TEditorNum *GlobalEdt = nullptr;
    TEditorNum *NuevoImporteEdt = nullptr;
    QLabel *ImporteActLbl = nullptr;
    QLabel *TotCostPresupLbl = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void BuscaObraAjusteChange();
    void BuscaObraAjusteCustomDlg();
    // A budget chosen in the list: its amounts, and the check of its certifications.
    void PresupComboCloseUp();
    void GlobalEdtChange();
    void NuevoImporteEdtChange();
    void TipoActComboCloseUp();
    void AceptarBtnClick();

    // The options the dialog stands on (rule, global and per-type percentages).
    works::OpcionesAjuste Opciones() const;
    QString CarpetaObra() const { return m_carpeta; }
    works::ImportesAjuste Importes() const { return m_importes; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    void muestraNuevoImporte();
    TDMGeneral &m_dm;
    QString m_carpeta;
    works::ImportesAjuste m_importes;
    // The new amount was typed over a budget without sale amount: no percentage follows.
    bool m_importeSinBase = false;
};
