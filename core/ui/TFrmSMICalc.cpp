/*
 * Puts a calculator window around m_engine, which does the arithmetic and keeps the tape, while
 * this code handles keys, clicks and display. Button clicks go straight to runKey; the keyboard
 * gets there through keyPressEvent and TypeKey. runKey hands the key to the engine, redraws from
 * its state, then beeps or closes as the returned outcome says. ShowSMICalc builds the window and
 * calls Start before showing it, with the same modal flag it uses to choose between exec() and
 * show().
 */
#include "core/ui/TFrmSMICalc.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFrmSMICalc::TFrmSMICalc(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Calculadora"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setMinimumSize(250, 186);
    resize(242, 282);

    auto *layout = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setSpacing(3);

    // The key is what the engine receives and the caption is only what the user sees: "<-" sends a
    // backspace, "sqrt" sends Q and "±" sends an underscore. Keys must be unique, since they also
    // index m_buttons.
    struct Def {
        QChar key;
        const char *caption;
        int row, col;
    } defs[] = {
        {QLatin1Char('C'), "C", 0, 0},  {QLatin1Char('\b'), "<-", 0, 1}, {QLatin1Char('Q'), "sqrt", 0, 2},
        {QLatin1Char('/'), "/", 0, 3},  {QLatin1Char('7'), "7", 1, 0},   {QLatin1Char('8'), "8", 1, 1},
        {QLatin1Char('9'), "9", 1, 2},  {QLatin1Char('*'), "*", 1, 3},   {QLatin1Char('4'), "4", 2, 0},
        {QLatin1Char('5'), "5", 2, 1},  {QLatin1Char('6'), "6", 2, 2},   {QLatin1Char('-'), "-", 2, 3},
        {QLatin1Char('1'), "1", 3, 0},  {QLatin1Char('2'), "2", 3, 1},   {QLatin1Char('3'), "3", 3, 2},
        {QLatin1Char('+'), "+", 3, 3},  {QLatin1Char('0'), "0", 4, 0},   {QLatin1Char(','), ",", 4, 1},
        {QLatin1Char('_'), "±", 4, 2},  {QLatin1Char('='), "=", 4, 3},   {QLatin1Char('%'), "%", 5, 0},
        {QLatin1Char('R'), "1/x", 5, 1}, {QLatin1Char('E'), "EUR", 5, 2}, {QLatin1Char('P'), "PTS", 5, 3},
    };
    // The group is exclusive by default, so checking one currency button unchecks the other.
    auto *currency = new QButtonGroup(this);
    for (const auto &d : defs) {
        auto *b = new QToolButton(panel);
        b->setText(QString::fromUtf8(d.caption));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Neither the buttons nor the tape take the focus, so typed keys still reach the dialog's
        // keyPressEvent after a click.
        b->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(b, d.row, d.col);
        m_buttons.insert(d.key, b);
        const QChar key = d.key;
        connect(b, &QToolButton::clicked, this, [this, key] { runKey(key); });
        if (key == QLatin1Char('E') || key == QLatin1Char('P')) {
            b->setCheckable(true);
            currency->addButton(b);
        }
    }
    BtnEur = m_buttons.value(QLatin1Char('E'));
    BtnPts = m_buttons.value(QLatin1Char('P'));
    layout->addWidget(panel, 1);

    ResultList = new QPlainTextEdit(this);
    ResultList->setReadOnly(true);
    ResultList->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(ResultList, 1);

    FDisplayLabel = new QLabel(QStringLiteral("0"), this);
    FDisplayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FDisplayLabel->setFrameShape(QFrame::Panel);
    FDisplayLabel->setFrameShadow(QFrame::Sunken);
    QFont f = FDisplayLabel->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    FDisplayLabel->setFont(f);
    layout->addWidget(FDisplayLabel);

    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint &pos) {
        QMenu menu;
        QAction *copyItem = menu.addAction(QStringLiteral("Copiar"), this, &TFrmSMICalc::copy);
        // The menu lives only while it is open, so these shortcuts merely show the keys;
        // keyPressEvent does the work at other times.
        copyItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QAction *pasteItem = menu.addAction(QStringLiteral("Pegar"), this, &TFrmSMICalc::paste);
        pasteItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
        pasteItem->setEnabled(!QApplication::clipboard()->text().isEmpty());
        menu.exec(panel->mapToGlobal(pos));
    });
}

void TFrmSMICalc::Start(double value, bool euros, bool modal)
{
    // Kept because runKey needs it later to choose how a cancel closes the window.
    m_modal = modal;
    m_engine.Start(value, euros, modal);
    refresh();
}

void TFrmSMICalc::refresh()
{
    FDisplayLabel->setText(m_engine.Display());
    // An exclusive group refuses to uncheck its checked button. Going from euros to pesetas, the
    // first call does nothing and the second checks BtnPts, which releases BtnEur. setChecked
    // emits no clicked signal, so runKey is not entered again.
    BtnEur->setChecked(m_engine.Euros());
    BtnPts->setChecked(!m_engine.Euros());
    // The whole tape is replaced on each key, which loses the alignment; it is therefore applied
    // again to every line before scrolling to the last one.
    ResultList->setPlainText(m_engine.Tape().join(QLatin1Char('\n')));
    QTextCursor c(ResultList->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat fmt;
    fmt.setAlignment(Qt::AlignRight);
    c.mergeBlockFormat(fmt);
    ResultList->moveCursor(QTextCursor::End);
}

void TFrmSMICalc::runKey(QChar key)
{
    const SMICalcEngine::Outcome outcome = m_engine.Key(key);
    // Redraws before acting on the outcome, so the display is already up to date when the beep
    // sounds or the window closes.
    refresh();
    switch (outcome) {
    case SMICalcEngine::Outcome::Beep:
        QApplication::beep();
        break;
    case SMICalcEngine::Outcome::CloseOk:
        accept();
        break;
    case SMICalcEngine::Outcome::CloseCancel:
        // A modal window must end exec() with Rejected so that ShowSMICalc leaves the caller's
        // value alone.
        if (m_modal)
            reject();
        else
            close();
        break;
    case SMICalcEngine::Outcome::None:
        break;
    }
}

void TFrmSMICalc::copy()
{
    QApplication::clipboard()->setText(m_engine.Display());
}

void TFrmSMICalc::paste()
{
    const QString t = QApplication::clipboard()->text();
    if (!t.isEmpty()) {
        m_engine.Paste(t);
        refresh();
    }
}

void TFrmSMICalc::TypeKey(QChar typed)
{
    const QChar key = SMICalcEngine::KeyboardKey(typed);
    // A null key means the typed character has no use here, and it is dropped without a beep.
    if (key.isNull())
        return;
    // Point and comma share the one button stored under the comma; the engine still gets the key
    // unchanged. A key without a button just skips the flash.
    if (QToolButton *b = m_buttons.value(key == QLatin1Char('.') ? QLatin1Char(',') : key)) {
        // The button shows pressed for a moment, as if clicked.
        b->setDown(true);
        // The button is the timer's context: if the key closes and deletes the window within the
        // 30 ms, the call is dropped instead of touching a dead button.
        QTimer::singleShot(30, b, [b] { b->setDown(false); });
    }
    runKey(key);
}

// The base handler is not called, so Enter and Escape lose their usual dialog meaning: they become
// = and C, and the engine decides whether the window closes.
void TFrmSMICalc::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Copy) || (e->key() == Qt::Key_Insert && e->modifiers() == Qt::ControlModifier)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::Paste) || (e->key() == Qt::Key_Insert && e->modifiers() == Qt::ShiftModifier)) {
        paste();
        return;
    }
    QChar typed;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        typed = QLatin1Char('=');
        break;
    case Qt::Key_Escape:
        typed = QLatin1Char('C');
        break;
    case Qt::Key_Backspace:
        typed = QLatin1Char('\b');
        break;
    default:
        // Keys that yield no text, such as Shift alone, leave typed null and are ignored.
        if (!e->text().isEmpty())
            typed = e->text().at(0);
    }
    if (!typed.isNull())
        TypeKey(typed);
}

int ShowSMICalc(double &value, bool euros, bool modal, QWidget *parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *form = new TFrmSMICalc(parent);
    form->Start(value, euros, modal);
    QApplication::restoreOverrideCursor();
    if (!modal) {
        // Nobody keeps a pointer to a non-modal calculator, so it has to delete itself on closing.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        return QDialog::Accepted;
    }
    const int result = form->exec();
    if (result == QDialog::Accepted)
        value = form->Engine().DisplayValue();
    // The result lives in the form's engine, so the form can go only after the value has been
    // read.
    delete form;
    return result;
}
