/*
 * Shows a date field as text and writes the parsed date back through the link. textEdited comes
 * from the user's typing and not from setText, so showing a value does not mark the box as typed
 * in.
 */
#include "widgets/DBDateEdit.h"

#include "widgets/DateEdit.h"


#include <QTimer>

DBDateEdit::DBDateEdit(QWidget *parent)
    : QLineEdit(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [this] { write(); }))
{
    setMaxLength(10);
    connect(this, &QLineEdit::textEdited, this, [this] { m_link->UserTyped(); });
}

QDate DBDateEdit::ParseDate(const QString &input)
{
    return DateEdit::ParseDate(input);
}

void DBDateEdit::showField()
{
    data::Field *f = m_link->Field();
    const QDate d = f ? f->asDateTime() : QDate();
    setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    setReadOnly(m_link->ReadOnly());
}

void DBDateEdit::write()
{
    if (data::Field *f = m_link->Field())
        f->setAsDateTime(ParseDate(text()));
}

void DBDateEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // The focus is asked for once this event is over, because the change of focus is still under
    // way here.
    if (!m_link->Commit())
        QTimer::singleShot(0, this, [this] { setFocus(); });
}
