/*
 * Carries text between a field and a plain text editor: each change by the user is reported to the
 * link, and leaving the memo commits it.
 */
#include "widgets/DBMemo.h"

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [this] { write(); }))
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_link->UserTyped();
    });
}

void DBMemo::showField()
{
    m_showing = true;
    data::Field *f = m_link->Field();
    const QString text = f ? f->asString() : QString();
    // Setting the same text again would send the caret to the start and drop the undo history.
    if (toPlainText() != text)
        setPlainText(text);
    setReadOnly(m_link->ReadOnly());
    m_showing = false;
}

void DBMemo::write()
{
    if (data::Field *f = m_link->Field())
        f->setAsString(toPlainText());
}

bool DBMemo::ReplaceText(const QString &text)
{
    m_showing = true;
    setPlainText(text);
    m_showing = false;
    return m_link->UserTyped() && m_link->Commit();
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    m_link->Commit();
}
