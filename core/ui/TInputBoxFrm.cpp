/*
 * Asks the user for one value in a small dialog: a text, a number, a date or a masked text.
 * InputBoxQuery uses the TInputBoxFrm class, while the other prompts create their own editor and
 * have makePromptDialog build the window around it. All of them go through runDialog, where an
 * installed hook can answer instead of the user. The caller's variable is written only after the
 * dialog returns Accepted, and the editor is read while its dialog still exists.
 */
#include "core/ui/TInputBoxFrm.h"

#include "widgets/DateEdit.h"
#include "widgets/FieldWidth.h"
#include "widgets/TEditorNum.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// A function-local static is made on first use, so the hook can be set at any time, even during
// static initialisation.
PromptDialogHook &hook()
{
    static PromptDialogHook h;
    return h;
}

int runDialog(QDialog &dlg)
{
    // An empty std::function tests false, and then the dialog really opens.
    if (hook())
        return hook()(dlg);
    return dlg.exec();
}

// The run-time prompts share one layout: prompt, editor, "&Aceptar" and the cancel button.
QDialog *makePromptDialog(const QString &caption, const QString &prompt, QWidget *editor,
                          const QString &cancelText)
{
    // The dialog has no parent, so the caller owns the result and must delete it; the InputXxx
    // functions hold it in a unique_ptr.
    auto *dlg = new QDialog;
    dlg->setWindowTitle(caption);
    QFont f(QStringLiteral("Tahoma"));
    dlg->setFont(f);
    auto *layout = new QVBoxLayout(dlg);
    auto *label = new QLabel(prompt, dlg);
    label->setObjectName(QStringLiteral("Prompt"));
    layout->addWidget(label);
    // From here the dialog owns the editor and deletes it with itself, so callers must not delete
    // the editor.
    editor->setParent(dlg);
    editor->setObjectName(QStringLiteral("Editor"));
    layout->addWidget(editor);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("&Aceptar"), dlg);
    ok->setDefault(true);
    auto *cancel = new QPushButton(cancelText, dlg);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The width follows the font: an average character of 6 pixels gives 6 / 4 + 1 = 2, hence a
    // minimum of 328 pixels. The added 1 keeps the unit above zero for very small fonts.
    const int unitW = QFontMetrics(f).averageCharWidth() / 4 + 1;
    editor->setMinimumWidth(164 * unitW);
    editor->setFocus();
    return dlg;
}
} // namespace

PromptDialogHook SetPromptDialogHook(PromptDialogHook h)
{
    // The former hook is handed back so that the caller can restore it afterwards.
    PromptDialogHook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

TInputBoxFrm::TInputBoxFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InputBoxFrm"));
    resize(387, 119);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Edit1 = new QLineEdit(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    Edit1->setFocus();
}

bool InputBoxQuery(const QString &caption, const QString &prompt, QString &answer)
{
    TInputBoxFrm dlg;
    dlg.setWindowTitle(caption);
    dlg.Label1->setText(prompt);
    if (runDialog(dlg) != QDialog::Accepted)
        return false;
    answer = dlg.Edit1->text();
    return true;
}

bool InputNumber(const QString &caption, const QString &prompt, double &value, bool integerOnly)
{
    auto *edit = new TEditorNum;
    edit->setMaxLength(255);
    edit->SetDecimalPlaces(integerOnly ? 0 : 2);
    edit->SetDisplayFormat(integerOnly ? QStringLiteral(",0.") : QStringLiteral(",0.##"));
    // Whole-number prompts cut the fraction toward zero on the way in and again on the way out:
    // 7.9 is shown as 7, and OK then stores 7, while Cancel leaves 7.9.
    edit->SetValue(integerOnly ? std::trunc(value) : value);
    std::unique_ptr<QDialog> dlg(makePromptDialog(caption, prompt, edit, QStringLiteral("Cancelar")));
    if (runDialog(*dlg) != QDialog::Accepted)
        return false;
    const double v = edit->Value();
    value = integerOnly ? std::trunc(v) : v;
    return true;
}

bool InputDate(const QString &caption, const QString &prompt, QDate &date)
{
    // The editor opens on today's date; whatever `date` holds on entry is not shown.
    auto *edit = new DateEdit(QDate::currentDate());
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    std::unique_ptr<QDialog> dlg(makePromptDialog(caption, prompt, edit, QStringLiteral("&Cancelar")));
    if (runDialog(*dlg) != QDialog::Accepted)
        return false;
    date = edit->date();
    return true;
}

bool InputMasked(const QString &caption, const QString &prompt, QString &text, const QString &mask)
{
    auto *edit = new QLineEdit;
    // "#" of the entry windows' masks is a digit that may be left blank.
    QString qtMask = mask;
    // In a Qt mask "9" is an optional digit, while "#" would also let a plus or minus sign in.
    // "###/####" becomes "999/9999".
    qtMask.replace(QLatin1Char('#'), QLatin1Char('9'));
    edit->setInputMask(qtMask);
    widgets::ClickGoesToFirstBlank(edit);
    // Set after the mask, so that the text is fitted into the mask's positions.
    edit->setText(text);
    std::unique_ptr<QDialog> dlg(makePromptDialog(caption, prompt, edit, QStringLiteral("&Cancelar")));
    if (runDialog(*dlg) != QDialog::Accepted)
        return false;
    // With a mask, text() drops the blanks but keeps the separators, so a field left empty under
    // "###/####" returns "/" and not an empty text.
    text = edit->text();
    return true;
}
