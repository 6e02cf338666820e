/*
 * Edits a number as plain text and paints it formatted when the focus is elsewhere. m_value holds
 * the number and the line edit's text its editing form: ReformatEditText writes the text from the
 * value, takeText reads it back. Typed characters pass IsValidChar first, a paste is checked
 * afterwards, and losing the focus takes the text into m_value before exited() is emitted. All
 * reading goes through NormalizeText, so typing, pasting and SetText share the same rules.
 */
#include "widgets/TEditorNum.h"

#include "data/FormatFloat.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <stdexcept>

namespace {
const QChar kDecimal = QLatin1Char(',');
const QChar kThousands = QLatin1Char('.');

// The whole text must convert: "1,5" becomes "1.5" and gives 1.5, while "1,2,3" fails. `out` is
// written only on success.
bool strictToDouble(const QString &s, double *out)
{
    QString c = s;
    c.replace(kDecimal, QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (ok && out)
        *out = v;
    return ok;
}
} // namespace

TEditorNum::TEditorNum(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignLeft);
    setMinimumHeight(21);
    ReformatEditText();
}

QString TEditorNum::NormalizeText(const QString &text)
{
    QString s = text.trimmed();
    // Points only group digits here, so "1.234,5" becomes "1234,5" and "1.5" becomes "15".
    if (kThousands != kDecimal)
        s.remove(kThousands);
    if (kDecimal != QLatin1Char('.') && kThousands != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), kDecimal);
    if (kDecimal != QLatin1Char(',') && kThousands != QLatin1Char(','))
        s.replace(QLatin1Char(','), kDecimal);
    // An empty box counts as zero, and a lone minus as "-0", so that IsValidChar accepts the sign
    // as the first character typed.
    if (s.isEmpty())
        s = QStringLiteral("0");
    else if (s == QLatin1String("-"))
        s = QStringLiteral("-0");
    return s;
}

double TEditorNum::TextToValue(const QString &text)
{
    double v = 0;
    if (!strictToDouble(NormalizeText(text), &v))
        throw std::invalid_argument(
            QStringLiteral("'%1' no es un valor numérico válido").arg(text).toStdString());
    return v;
}

void TEditorNum::ReformatEditText()
{
    m_reformatting = true;
    QString fmt = QStringLiteral("0");
    if (m_decimalPlaces > 0)
        fmt += QLatin1Char('.') + QString(m_decimalPlaces, QLatin1Char('#'));
    // The editing form has no grouping, so it reads back unchanged.
    setText(m_value != 0 ? data::FormatFloat(fmt, m_value) : QString());
    m_reformatting = false;
    update();
}

bool TEditorNum::takeText(QString *error)
{
    // TextToValue throws before the assignment, so a bad text leaves m_value as it was.
    try {
        m_value = TextToValue(text());
        return true;
    } catch (const std::invalid_argument &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
}

double TEditorNum::Value()
{
    // Only the value falls to 0 on a bad text; what was typed stays in the box.
    if (!takeText(nullptr))
        m_value = 0;
    return m_value;
}

void TEditorNum::SetValue(double v)
{
    m_value = v;
    ReformatEditText();
}

void TEditorNum::SetText(const QString &t)
{
    // Throws on a non-number before the value or the text has changed.
    m_value = TextToValue(t);
    ReformatEditText();
}

void TEditorNum::SetDecimalPlaces(int n)
{
    m_decimalPlaces = n;
    ReformatEditText();
}

void TEditorNum::SetDisplayFormat(const QString &f)
{
    m_displayFormat = f;
    // From here on TakeFieldFormat changes nothing: the window's own format wins over the field's.
    m_displayFormatGiven = true;
    ReformatEditText();
}

void TEditorNum::TakeFieldFormat(const QString &f)
{
    if (m_displayFormatGiven || f.isEmpty() || f == m_displayFormat)
        return;
    m_displayFormat = f;
    update();
}

void TEditorNum::SetDisplayAlignment(Qt::Alignment a)
{
    m_displayAlignment = a;
    update();
}

void TEditorNum::Clear()
{
    SetText(QString());
}

void TEditorNum::Reset()
{
    ReformatEditText();
    selectAll();
}

QString TEditorNum::GetDisplayText() const
{
    return data::FormatFloat(m_displayFormat, m_value);
}

// Tests the text as it would stand after typing `c`, with any selection replaced, and not the
// character alone.
bool TEditorNum::IsValidChar(QChar c) const
{
    QString t = text();
    if (hasSelectedText())
        t.replace(selectionStart(), selectedText().size(), c);
    else
        t.insert(cursorPosition(), c);
    const QString s = NormalizeText(t);
    const int dec = s.indexOf(kDecimal);
    if (dec >= 0) {
        int end = s.indexOf(QLatin1Char('E'), dec, Qt::CaseInsensitive);
        if (end < 0)
            end = s.size();
        // Counts the digits between the comma and the exponent or the end. With two places, a 5
        // typed after "12,34" gives dec = 2 and end = 6, so 6 - 2 - 1 = 3 and it is refused.
        if (end - dec - 1 > m_decimalPlaces)
            return false;
    }
    for (QChar ch : s) {
        if (!(ch.isDigit() || ch == QLatin1Char('+') || ch == QLatin1Char('-') || ch == QLatin1Char('E')
              || ch == QLatin1Char('e') || ch == kDecimal))
            return false;
    }
    return strictToDouble(s, nullptr);
}

void TEditorNum::paste()
{
    if (isReadOnly())
        return;
    const QString before = text();
    QLineEdit::paste();
    // The pasted text is judged as a whole; on failure the former text returns and m_value is
    // untouched.
    if (!takeText(nullptr)) {
        setText(before);
        selectAll();
        setFocus();
        QApplication::beep();
    }
}

void TEditorNum::keyPressEvent(QKeyEvent *e)
{
    // QLineEdit::paste() is not virtual, so the base class's key handling would skip the check
    // made in paste().
    if (e == QKeySequence::Paste) {
        paste();
        return;
    }
    if (e == QKeySequence::Cut && isReadOnly())
        return;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The window's default button acts; the text stays as typed.
        e->ignore();
        return;
    case Qt::Key_Escape:
        // Drops the typing by rewriting the text from m_value; ignoring the key then lets the
        // parent see Escape too.
        Reset();
        e->ignore();
        return;
    default:
        break;
    }
    QString typed = e->text();
    if (typed.size() == 1 && typed[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (isReadOnly())
            return;
        QChar c = typed[0];
        // A point is the thousands mark, so it goes in as typed and NormalizeText removes it on
        // reading.
        if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && c != kThousands)
            c = kDecimal;
        if (!IsValidChar(c)) {
            QApplication::beep();
            return;
        }
        insert(QString(c));
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TEditorNum::focusInEvent(QFocusEvent *e)
{
    ReformatEditText();
    QLineEdit::focusInEvent(e);
    // After a click the cursor stays where the mouse put it.
    if (e->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TEditorNum::focusOutEvent(QFocusEvent *e)
{
    QString error;
    // On a bad text m_value keeps its former number and exited() is not emitted. The return of the
    // focus is queued, since the focus is still moving during this event.
    if (!takeText(&error)) {
        QLineEdit::focusOutEvent(e);
        selectAll();
        // Back into the box before telling the user, so the typing can be mended.
        QMetaObject::invokeMethod(this, [this, error] {
            setFocus();
            MessageBox::Error(error);
        }, Qt::QueuedConnection);
        return;
    }
    QLineEdit::focusOutEvent(e);
    setCursorPosition(0);
    update();
    emit exited();
}

void TEditorNum::paintEvent(QPaintEvent *e)
{
    // The base class would paint the raw editing text, so it is used only while focused.
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).adjusted(2, 0, -2, 0);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(r, int(m_displayAlignment | Qt::AlignVCenter), GetDisplayText());
}
