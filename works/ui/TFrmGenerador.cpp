/*
 * Builds a modal window in which a formula is typed or put together with operator buttons,
 * evaluated on request and handed back together with a note. EditarFormula is the way in: it fills
 * the window, runs it and copies both texts back when it ends. Calcula and aplicar share one
 * CalcExpress, and each loads the memo's current text into it before evaluating, so neither
 * depends on what the other left there. The Enter-as-Tab switch goes off in the constructor and
 * gets its old state back once, from done() or else from the destructor.
 */
#include "works/ui/TFrmGenerador.h"

#include "data/FormatFloat.h"
#include "widgets/TCtrlxTAB.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const std::vector<long double> kValues{0, 0};  // the formulas have no variables
} // namespace

TFrmGenerador::TFrmGenerador(TCtrlxTAB *enterAsTab, QWidget *parent)
    : QDialog(parent), m_enterAsTab(enterAsTab)
{
    setObjectName(QStringLiteral("FrmGenerador"));
    setWindowTitle(QStringLiteral("Generador de Expresiones"));
    // The old state is kept rather than assumed, so a switch that was already off is still off
    // afterwards. The pointer is not owned, and the switch must outlive the window because the
    // destructor may still use it.
    if (m_enterAsTab) {
        m_enterAsTabWas = m_enterAsTab->Activate();
        m_enterAsTab->SetActivate(false);
    }

    FormulaMemo = new QPlainTextEdit(this);
    FormulaMemo->setObjectName(QStringLiteral("FormulaMemo"));
    FormulaMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves to the next control instead of putting a tab character into the formula.
    FormulaMemo->setTabChangesFocus(true);
    FormulaMemo->installEventFilter(this);

    // Creates the button straight into the member, so the member can be used in the lines that
    // follow. Qt makes a dialog's push buttons auto-default; turning that off keeps Aplicar as the
    // default even when another button has the focus.
    auto button = [this](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    auto *ops = new QGridLayout;
    // Holds the addresses of the members because the buttons do not exist yet. The caption is both
    // what the button shows and what it inserts.
    const struct {
        QPushButton **b;
        const char *name;
        const char *caption;
    } opButtons[] = {
        {&SumaBtn, "SumaBtn", "+"},       {&MenosBtn, "MenosBtn", "-"},   {&DivideBtn, "DivideBtn", "/"},
        {&ProductoBtn, "ProductoBtn", "*"}, {&IgualBtn, "IgualBtn", "="}, {&MenorBtn, "MenorBtn", ">"},
        {&MayorBtn, "MayorBtn", "<"},     {&DistintBtn, "DistintBtn", "<>"},
        {&AbreParBtn, "AbreParBtn", "("}, {&CierraParBtn, "CierraParBtn", ")"},
    };
    int col = 0;
    for (const auto &o : opButtons) {
        const QString caption = QLatin1String(o.caption);
        button(*o.b, o.name, caption);
        // The caption is captured by copy, since the table and the loop variable are gone by the
        // time a click arrives.
        connect(*o.b, &QPushButton::clicked, this, [this, caption] { insertOperator(caption); });
        // Five buttons to a row: the eighth, with col 7, lands in row 1, column 2.
        ops->addWidget(*o.b, col / 5, col % 5);
        ++col;
    }

    button(CalculBtn, "CalculBtn", QStringLiteral("C"));
    connect(CalculBtn, &QPushButton::clicked, this, &TFrmGenerador::Calcula);
    Label1 = new QLabel(QStringLiteral("Resultado = "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ResultLbl = new QLabel(this);
    ResultLbl->setObjectName(QStringLiteral("ResultLbl"));
    auto *resultRow = new QHBoxLayout;
    resultRow->addWidget(CalculBtn);
    resultRow->addWidget(Label1);
    resultRow->addWidget(ResultLbl, 1);

    NotasGrp = new QGroupBox(QStringLiteral(" Notas "), this);
    NotasGrp->setObjectName(QStringLiteral("NotasGrp"));
    NotasFormulaEdt = new QPlainTextEdit(NotasGrp);
    NotasFormulaEdt->setObjectName(QStringLiteral("NotasFormulaEdt"));
    NotasFormulaEdt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    (new QVBoxLayout(NotasGrp))->addWidget(NotasFormulaEdt);

    Label2 = new QLabel(QStringLiteral("Funciones"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // A reference list only: the names as the users have always seen them.
    ListBox1->addItems({QStringLiteral("cos()"), QStringLiteral("sin()"), QStringLiteral("tg()"),
                        QStringLiteral("ctg()"), QStringLiteral("abs()"), QStringLiteral("sgn()"),
                        QStringLiteral("sqrt()"), QStringLiteral("ln()"), QStringLiteral("exp()"),
                        QStringLiteral("arcsin()"), QStringLiteral("arccos()"), QStringLiteral("acrtg()"),
                        QStringLiteral("sh()"), QStringLiteral("ch()"), QStringLiteral("tn()"),
                        QStringLiteral("ctn()")});

    button(AceptarBtn, "AceptarBtn", QStringLiteral("&Aplicar"));
    AceptarBtn->setDefault(true);
    button(BitBtn2, "BitBtn2", QStringLiteral("Cancelar"));
    button(BitBtn3, "BitBtn3", QStringLiteral("Borrar"));
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmGenerador::aplicar);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Clears the formula but not the note, and leaves the window open. Cancelling afterwards does
    // not bring the formula back, because EditarFormula returns the memo as it stands.
    connect(BitBtn3, &QPushButton::clicked, FormulaMemo, &QPlainTextEdit::clear);

    auto *left = new QVBoxLayout;
    left->addWidget(FormulaMemo);
    left->addLayout(ops);
    left->addLayout(resultRow);
    left->addWidget(NotasGrp, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(Label2);
    right->addWidget(ListBox1, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(BitBtn2);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    resize(433, 335);
}

// Covers a window destroyed without passing through done(). Once done() has restored the switch it
// is left alone here, so a later change by someone else is not undone.
TFrmGenerador::~TFrmGenerador()
{
    if (m_enterAsTab && !m_restored)
        m_enterAsTab->SetActivate(m_enterAsTabWas);
}

// Accepting and rejecting both end here. The switch is restored before the base class finishes the
// dialog, so it is already back when exec() returns. Only the constructor turns it off, so each
// object serves a single showing.
void TFrmGenerador::done(int r)
{
    if (m_enterAsTab && !m_restored) {
        m_enterAsTab->SetActivate(m_enterAsTabWas);
        m_restored = true;
    }
    QDialog::done(r);
}

bool TFrmGenerador::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FormulaMemo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The formula is one line: Enter applies, as the default button.
            AceptarBtn->click();
            return true;
        }
        // A typed 1.5 becomes 1,5. The test is on the text, not the key code, so the keypad's
        // point is included; pasted text does not come this way and keeps its points.
        if (k->text() == QLatin1String(".")) {
            FormulaMemo->insertPlainText(QStringLiteral(","));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmGenerador::insertOperator(const QString &caption)
{
    // Inserted at the caret without replacing a selection; the caret ends one character after
    // its old place.
    const QString text = FormulaMemo->toPlainText();
    // The caret position can be used as an index into the plain text, because each line break
    // counts as one character in both.
    QTextCursor cursor = FormulaMemo->textCursor();
    const int pos = cursor.position();
    FormulaMemo->setPlainText(text.left(pos) + caption + text.mid(pos));
    // setPlainText sends the caret back to the start, so the cursor is fetched again before it is
    // placed. With 12 in the memo and the caret at 2, "+" gives 12+ with the caret at 3.
    cursor = FormulaMemo->textCursor();
    cursor.setPosition(pos + 1);
    FormulaMemo->setTextCursor(cursor);
    FormulaMemo->setFocus();
}

void TFrmGenerador::Calcula()
{
    CalcExpress.SetFormula(FormulaMemo->toPlainText().trimmed());
    try {
        // The conversion to double serves only the label; the value is not stored anywhere.
        ResultLbl->setText(data::FormatFloat(QStringLiteral("###,###,##0.00"), double(CalcExpress.Calc(kValues))));
    } catch (const FormulaError &) {
        ResultLbl->setText(QStringLiteral("Error"));
    }
}

// Closes the window only if the formula parses. One that parses but fails when calculated is still
// accepted, so the two kinds of error must stay apart.
void TFrmGenerador::aplicar()
{
    CalcExpress.SetFormula(FormulaMemo->toPlainText());
    // A formula that does not parse would reach the line as a quantity it does not have: the
    // error has been shown and the window stays open for it to be corrected or cancelled.
    if (!CalcExpress.Valid())
        return;
    try {
        CalcExpress.Calc(kValues);
    } catch (const FormulaError &) {
        // The line's own evaluation reports it when the value is taken.
    }
    accept();
}

bool EditarFormula(QString &formula, QString &note, TCtrlxTAB *enterAsTab)
{
    TFrmGenerador f(enterAsTab);
    f.FormulaMemo->setPlainText(formula);
    // An empty formula leaves the result blank instead of being evaluated on opening.
    if (!formula.isEmpty())
        f.Calcula();
    f.NotasFormulaEdt->setPlainText(note);
    int result = QDialog::Rejected;
    // Declared after the window so that it is destroyed first, while the memos it reads still
    // exist. Being a destructor, it also runs if exec() throws. A caller passing 2+3 that is
    // changed to 2+4 and cancelled gets false and 2+4, so it must keep its own copy if it wants
    // the old text.
    struct WriteBack {
        TFrmGenerador &f;
        QString &formula;
        QString &note;
        ~WriteBack()
        {
            formula = f.FormulaMemo->toPlainText();
            note = f.NotasFormulaEdt->toPlainText();
        }
    } writeBack{f, formula, note};
    result = f.exec();
    return result == QDialog::Accepted;
}
