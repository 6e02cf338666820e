#pragma once
// "Recálculo Presupuestos": chooses a works of the register and one of its budgets (or all of
// them) and rebuilds the items' prices and amounts by resource type from their decompositions,
// then the chapters' amounts. It writes on tables of its own over the works folder, so open
// windows see the new values when they refresh.

#include <QComboBox>
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDMGeneral;

// The budget list: filled from the works folder each time it drops down.
class TListaPresupuestos : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<QStringList()> Entradas;
    void Rellena();
    void showPopup() override;
};

class TFrmRecalculaPresup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRecalculaPresup(TDMGeneral &dm, QWidget *parent = nullptr);

    QComboBox *BuscaObraAjuste = nullptr;
    QToolButton *BuscaObraBtn = nullptr;
    QLabel *NombreObra = nullptr;
    TListaPresupuestos *PresupCombo = nullptr;
    // Which budgets are left out (closed or certified); hidden when none is.
    QLabel *CerradosLbl = nullptr;
    QCheckBox *ManoObraChk = nullptr;
    QCheckBox *MaterialesChk = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void BuscaObraAjusteChange();
    void BuscaObraAjusteCustomDlg();
    void AceptarBtnClick();
    // The folder of the works typed (empty while the code is no works of the register).
    QString CarpetaObra() const { return m_carpeta; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TDMGeneral &m_dm;
    QString m_carpeta;
};
