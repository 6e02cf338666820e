#pragma once
// "Descuentos por naturalezas": the three sale discounts of a works (labour, materials,
// subcontract work), stored on the works and, when ticked, written into the lines of its
// reports from a date (or all of them). Modal, created and freed by its opener.

#include <QDialog>

class DBDateEdit;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TDMGeneral;

class TFrmDescuentos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDescuentos(TDMGeneral &dm, QWidget *parent = nullptr);

    void BuscaObrasCustomDlg();
    void BuscaObrasChange();
    void AceptarBtnClick();

    QLineEdit *BuscaObras = nullptr;
    QToolButton *BuscaObrasBtn = nullptr;
    QLabel *NombreObraLbl = nullptr;
    DBDateEdit *FechaParte = nullptr;
    QDoubleSpinBox *PorMObraEdt = nullptr;
    QDoubleSpinBox *PorMatEdt = nullptr;
    QDoubleSpinBox *PorIndEdt = nullptr;
    QCheckBox *AplicaDto = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The typed works code; empty while the mask holds no digit.
    QString codigo() const;

    TDMGeneral &m_dm;
};
