#pragma once
// "Variables del Informe": the values of a report's variables, typed before it prints; a
// double click on a value opens TFrmEditorCutre for long texts. A typed apostrophe becomes
// "´" in both windows.

#include <QDialog>

class QPlainTextEdit;
class QTableWidget;

class TFrmEditorCutre : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEditorCutre(QWidget *parent = nullptr);
    QPlainTextEdit *ValorVariable = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

class TFrmVariables : public QDialog {
    Q_OBJECT
public:
    explicit TFrmVariables(QWidget *parent = nullptr);
    QTableWidget *ValoresGrd = nullptr;

    // One row per variable: name and current value.
    void Carga(const QStringList &nombres, const QStringList &valores);
    QStringList Valores() const;
    void ValoresGrdDblClick(int row, int column);

    // "´" for a typed apostrophe: values never carry one.
    static QString SinApostrofes(const QString &text);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};
