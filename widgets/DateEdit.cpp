#include "widgets/DateEdit.h"

#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/RecordCodec.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QString kFormato = QStringLiteral("dd/MM/yyyy");

QString fecha(const QDate &d)
{
    return d.toString(kFormato);
}

// `w` is `box` or lies inside it (its line edit, its calendar).
bool dentro(const QObject *w, const QWidget *box, const QObject *calendario)
{
    for (const QObject *o = w; o; o = o->parent())
        if (o == box || (calendario && o == calendario))
            return true;
    return false;
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : DateEdit(QDate::currentDate(), parent) {}

DateEdit::DateEdit(const QDate &date, QWidget *parent) : QDateEdit(date, parent)
{
    setUp();
}

void DateEdit::setUp()
{
    setDisplayFormat(kFormato);
    setCalendarPopup(true);
    // The date changes when the typed text is read, not at every key.
    setKeyboardTracking(false);
    if (QCalendarWidget *c = calendarWidget()) {
        m_calendar = c->window();
        m_calendar->installEventFilter(this);
    }
}

QDate DateEdit::ParseDate(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    const QDate date = data::codec::parseDate(text);
    if (!date.isValid())
        throw data::DataError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return date;
}

bool DateEdit::blankText(const QString &text) const
{
    return text.trimmed().isEmpty() || (!specialValueText().isEmpty() && text == specialValueText());
}

void DateEdit::AllowBlank(const QDate &empty)
{
    setMinimumDate(empty);
    setSpecialValueText(QStringLiteral(" "));
    setDate(empty);
}

bool DateEdit::IsBlank() const
{
    return !specialValueText().isEmpty() && date() == minimumDate();
}

QValidator::State DateEdit::validate(QString &input, int &) const
{
    if (blankText(input))
        return specialValueText().isEmpty() ? QValidator::Intermediate : QValidator::Acceptable;
    // Digits and the separators a date is typed with; anything else is not taken at all.
    static const QRegularExpression tecleable(QStringLiteral("^[0-9 /.\\-]{1,14}$"));
    if (!tecleable.match(input).hasMatch())
        return QValidator::Invalid;
    try {
        const QDate d = ParseDate(input);
        return d >= minimumDate() && d <= maximumDate() ? QValidator::Acceptable : QValidator::Intermediate;
    } catch (const data::DataError &) {
        return QValidator::Intermediate;
    }
}

void DateEdit::fixup(QString &) const
{
    // A text that is no date is told when the box is left; it is never "corrected" silently.
}

QDateTime DateEdit::dateTimeFromText(const QString &text) const
{
    if (blankText(text))
        return specialValueText().isEmpty() ? dateTime() : minimumDate().startOfDay();
    try {
        const QDate d = ParseDate(text);
        if (d.isValid())
            return d.startOfDay();
    } catch (const data::DataError &) {
    }
    return dateTime();
}

void DateEdit::setTyping(bool on)
{
    if (m_typing == on)
        return;
    m_typing = on;
    // While typing, the text is plain text: the date's sections (which would put back the date
    // shown at every move of the cursor over a half-typed text) hear nothing of it.
    lineEdit()->blockSignals(on);
    // A click on a button or a menu reads the typed date before it acts.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool DateEdit::Commit()
{
    if (!m_typing)
        return true;
    const QString texto = lineEdit()->text();
    setTyping(false);
    QDate nueva;
    QString aviso;
    if (blankText(texto)) {
        // Emptied: a box that may be blank is; any other keeps its date.
        nueva = specialValueText().isEmpty() ? date() : minimumDate();
    } else {
        try {
            nueva = ParseDate(texto);
            if (nueva < minimumDate())
                aviso = specialValueText().isEmpty()
                            ? QStringLiteral("La fecha %1 no puede ser anterior al %2").arg(fecha(nueva), fecha(minimumDate()))
                            : QStringLiteral("'%1' no es una fecha válida").arg(texto.trimmed());
            else if (nueva > maximumDate())
                aviso = QStringLiteral("La fecha %1 no puede ser posterior al %2").arg(fecha(nueva), fecha(maximumDate()));
        } catch (const data::DataError &e) {
            aviso = e.message();
        }
    }
    if (!aviso.isEmpty()) {
        // The box shows its date again; the user is told and comes back to type it right.
        setDate(date());
        m_telling = true;
        data::prompt().error(aviso, data::caption::ErrorDatos);
        m_telling = false;
        QTimer::singleShot(0, this, [this] {
            if (!isVisible())
                return;
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
        return false;
    }
    setDate(nueva);
    // Still in the box (Enter, a tool-bar button): the date read is selected, to be typed over.
    if (hasFocus())
        selectAll();
    return true;
}

bool DateEdit::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride && m_typing && !m_telling) {
        // A shortcut of the window (Ctrl+G, F2...) acts on the typed date; a wrong one stops it.
        auto *k = static_cast<QKeyEvent *>(e);
        const bool atajo = (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F35);
        if (atajo && !Commit()) {
            e->accept();
            return true;
        }
    }
    return QDateEdit::event(e);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the box, as it leaves any other box, once what was typed is a date.
    if (!Commit())
        return true;
    return QWidget::focusNextPrevChild(next);
}

void DateEdit::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (!Commit()) {
            e->accept();
            return;
        }
        QDateEdit::keyPressEvent(e);
        return;
    }
    if (k == Qt::Key_Escape && m_typing) {
        // Esc drops what was typed.
        setTyping(false);
        setDate(date());
        selectAll();
        e->accept();
        return;
    }
    const QString t = e->text();
    const bool tecla = !t.isEmpty() && t.at(0).isPrint()
                       && !(e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool borra = k == Qt::Key_Backspace || k == Qt::Key_Delete;
    const bool mueve = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End;
    if ((tecla || borra) && !isReadOnly()) {
        QLineEdit *le = lineEdit();
        // The first key typed over a date shown replaces it, wherever the click left the
        // cursor: a character put into a whole date never makes a date. A date is edited in
        // place once a key has removed part of it (Backspace, Delete) or typing has begun.
        if (!m_typing && tecla)
            le->selectAll();
        setTyping(true);
        QAbstractSpinBox::keyPressEvent(e);
        return;
    }
    if (m_typing && mueve) {
        QAbstractSpinBox::keyPressEvent(e);
        return;
    }
    if (m_typing && (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown)) {
        if (!Commit()) {
            e->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(e);
}

void DateEdit::focusInEvent(QFocusEvent *e)
{
    const Qt::FocusReason r = e->reason();
    const bool vuelve = r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
    if (vuelve && m_typing) {
        // Back from another window or a popup: the typed text is still there to finish.
        const QString texto = lineEdit()->text();
        const int cursor = lineEdit()->cursorPosition();
        QDateEdit::focusInEvent(e);
        lineEdit()->setText(texto);
        lineEdit()->setCursorPosition(cursor);
        return;
    }
    QDateEdit::focusInEvent(e);
    if (!vuelve && r != Qt::MouseFocusReason)
        selectAll();
}

void DateEdit::focusOutEvent(QFocusEvent *e)
{
    const Qt::FocusReason r = e->reason();
    if (m_typing && (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason)) {
        // Another window or a popup for a moment: what was typed is kept.
        const QString texto = lineEdit()->text();
        const int cursor = lineEdit()->cursorPosition();
        QDateEdit::focusOutEvent(e);
        lineEdit()->setText(texto);
        lineEdit()->setCursorPosition(cursor);
        return;
    }
    Commit();
    QDateEdit::focusOutEvent(e);
}

bool DateEdit::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_calendar && e->type() == QEvent::Show) {
        if (m_typing && !m_telling) {
            // The calendar starts from the date typed so far, when it is one.
            try {
                const QDate d = ParseDate(lineEdit()->text());
                if (d.isValid() && d >= minimumDate() && d <= maximumDate()) {
                    setTyping(false);
                    setDate(d);
                    calendarWidget()->setSelectedDate(d);
                }
            } catch (const data::DataError &) {
            }
        }
        // A box without a date opens the calendar on the current month, not on the minimum.
        if (IsBlank()) {
            const QDate hoy = QDate::currentDate();
            calendarWidget()->setCurrentPage(hoy.year(), hoy.month());
        }
        return false;
    }
    if (m_typing && !m_telling && e->type() == QEvent::MouseButtonPress && o->isWidgetType()
        && !dentro(o, this, m_calendar)) {
        // A button or menu clicked while the box keeps the focus (tool bars take none) acts on
        // the typed date; a wrong one stops the click.
        if (!Commit())
            return true;
    }
    return QDateEdit::eventFilter(o, e);
}
