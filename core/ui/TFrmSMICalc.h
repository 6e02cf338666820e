#pragma once
// "Calculadora": the pocket calculator with a paper tape that numeric fields call up.

#include "core/ui/SMICalcEngine.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QPlainTextEdit;
class QToolButton;

class TFrmSMICalc : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSMICalc(QWidget *parent = nullptr);

    SMICalcEngine &Engine() { return m_engine; }
    void Start(double value, bool euros, bool modal);
    // Runs one key as the keyboard would deliver it (tests and the key handler).
    void TypeKey(QChar typed);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void runKey(QChar key);
    void refresh();
    void copy();
    void paste();

    SMICalcEngine m_engine;
    QLabel *FDisplayLabel = nullptr;
    QPlainTextEdit *ResultList = nullptr;
    QToolButton *BtnEur = nullptr;
    QToolButton *BtnPts = nullptr;
    QHash<QChar, QToolButton *> m_buttons;
    bool m_modal = false;
};

// Shows the calculator on `value`; modal: on OK the value becomes the result.
// Returns QDialog::Accepted or QDialog::Rejected (non-modal: Accepted, value unchanged).
int ShowSMICalc(double &value, bool euros, bool modal, QWidget *parent = nullptr);
