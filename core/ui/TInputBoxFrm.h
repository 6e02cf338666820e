#pragma once
// The one-line text prompt ("Nombre del Presupuesto :", " Código :" ...).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TInputBoxFrm : public QDialog {
    Q_OBJECT
public:
    explicit TInputBoxFrm(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
};

// Asks for a text. On OK `answer` becomes the typed text (possibly empty) and the
// result is true; on Cancel `answer` stays as it was and the result is false.
bool InputBoxQuery(const QString &caption, const QString &prompt, QString &answer);

// Run-time prompts: true on OK (value updated), false on Cancel (value unchanged).
bool InputNumber(const QString &caption, const QString &prompt, double &value, bool integerOnly);
bool InputDate(const QString &caption, const QString &prompt, QDate &date);
// `mask` uses the edit-mask letters of the entry windows ("###/####": digits).
bool InputMasked(const QString &caption, const QString &prompt, QString &text, const QString &mask);

// Tests answer the prompts without showing them: the hook gets the dialog after it
// is filled and returns the dialog result it wants (it may type into the dialog first).
using PromptDialogHook = std::function<int(QDialog &)>;
PromptDialogHook SetPromptDialogHook(PromptDialogHook hook);
