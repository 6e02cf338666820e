#pragma once
// "Confección de Facturas Proforma": the proforma of the work done on a works and budget in a
// period, printed straight from its pending work reports with a template of the catalogue's
// proforma type. Nothing is stored and no report is marked. One instance, shown beside the
// main window and freed on close.

#include <QDialog>
#include <QPointer>

class DBDateEdit;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDMGeneral;

class TFrmProforma : public QDialog {
    Q_OBJECT
public:
    // On works `nobra` of the register.
    TFrmProforma(TDMGeneral &dm, const QString &nobra, QWidget *parent = nullptr);
    ~TFrmProforma() override;

    void CodiObraEdtCustomDlg();
    void BuscaBtnClick();
    void PorIVAEdtChange();
    void ProformaBtnClick();

    QLineEdit *CodiObraEdt = nullptr;
    QToolButton *CodiObraBtn = nullptr;
    QLabel *NomObraLbl = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    QToolButton *BuscaBtn = nullptr;
    DBDateEdit *DesdeEdt = nullptr;
    DBDateEdit *HastaEdt = nullptr;
    QLineEdit *NumFacturaEdt = nullptr;
    DBDateEdit *FechaEdt = nullptr;
    QLineEdit *CabeceraEdt = nullptr;
    QLineEdit *CodClienteEdt = nullptr;
    QLabel *NomClienteLbl = nullptr;
    QDoubleSpinBox *PorDtoEdt = nullptr;
    QLabel *PorBenIndLbl = nullptr;
    QDoubleSpinBox *PorBenIndEdt = nullptr;
    QDoubleSpinBox *PorIVAEdt = nullptr;
    QCheckBox *AgruparChk = nullptr;
    QPushButton *ProformaBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

private:
    // Shows works `nobra`: its name, VAT, budgets and the period of its reports (pending ones
    // with `soloPendientes`).
    void cargaObra(const QString &nobra, bool soloPendientes);
    void buscaCliente();

    TDMGeneral &m_dm;
    bool m_ivaInusual = false;
};

extern QPointer<TFrmProforma> FrmProforma;

// The one proforma window, on works `nobra`; created when absent, placed a third of the way
// down the main window and centred across it.
void MuestraProforma(QWidget *main, TDMGeneral &dm, const QString &nobra);
