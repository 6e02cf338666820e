#pragma once
// "Generador de Expresiones": writes the formula of a decomposition line with operator
// buttons, shows its value and keeps a note beside it.

#include "works/TCalcExpress.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QGroupBox;
class TCtrlxTAB;

class TFrmGenerador : public QDialog {
    Q_OBJECT
public:
    // `enterAsTab` (may be null): the program's Enter-as-Tab switch, off while the window is open.
    explicit TFrmGenerador(TCtrlxTAB *enterAsTab = nullptr, QWidget *parent = nullptr);
    ~TFrmGenerador() override;

    QPlainTextEdit *FormulaMemo = nullptr;
    QPushButton *SumaBtn = nullptr;
    QPushButton *MenosBtn = nullptr;
    QPushButton *DivideBtn = nullptr;
    QPushButton *ProductoBtn = nullptr;
    QPushButton *IgualBtn = nullptr;
    QPushButton *MenorBtn = nullptr;
    QPushButton *MayorBtn = nullptr;
    QPushButton *DistintBtn = nullptr;
    QPushButton *AbreParBtn = nullptr;
    QPushButton *CierraParBtn = nullptr;
    QPushButton *CalculBtn = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *ResultLbl = nullptr;
    QGroupBox *NotasGrp = nullptr;
    QPlainTextEdit *NotasFormulaEdt = nullptr;
    QLabel *Label2 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    TCalcExpress CalcExpress;

    // "C": computes and shows the value of the trimmed formula.
    void Calcula();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void insertOperator(const QString &caption);
    void aplicar();

    TCtrlxTAB *m_enterAsTab = nullptr;
    bool m_enterAsTabWas = false;
    bool m_restored = false;
};

// Opens the window on `formula` and `note`; both come back as the user left them, whatever
// the outcome. True when the user applied a formula that parses (a formula with an error is
// refused: the window stays open until it is corrected or cancelled).
bool EditarFormula(QString &formula, QString &note, TCtrlxTAB *enterAsTab = nullptr);
