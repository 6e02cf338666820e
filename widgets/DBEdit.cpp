/*
 * Shows a field as text, with an optional mask, and writes it back through the link. Typing marks
 * the link, leaving the box commits, and Esc drops what was typed.
 */
#include "widgets/DBEdit.h"

#include "widgets/FieldWidth.h"

#include <QKeyEvent>
#include <QTimer>

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [this] { write(); }))
{
    connect(this, &QLineEdit::textEdited, this, [this] { m_link->UserTyped(); });
}

void DBEdit::SetEditMask(const QString &mask)
{
    m_mask = mask;
    QString qtMask = mask;
    // In a Qt mask "#" also takes a sign, so it becomes "9": "###/####" turns into "999/9999".
    // m_mask keeps the mask as it was given.
    qtMask.replace(QLatin1Char('#'), QLatin1Char('9'));
    setInputMask(qtMask);
    widgets::ClickGoesToFirstBlank(this);
    showField();
}

QString DBEdit::FieldText() const
{
    // Without a mask, outer spaces are the user's own and are kept.
    return m_mask.isEmpty() ? text() : text().trimmed();
}

void DBEdit::showField()
{
    data::Field *f = m_link->Field();
    setText(f ? f->asString() : QString());
    setReadOnly(m_link->ReadOnly());
    if (f && f->dataType() == data::FieldType::String && f->size() > 0 && m_mask.isEmpty())
        setMaxLength(f->size());
}

void DBEdit::write()
{
    if (data::Field *f = m_link->Field())
        f->setAsString(FieldText());
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A refused value brings the user back to correct it.
    if (!m_link->Commit())
        QTimer::singleShot(0, this, [this] { setFocus(); });
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && m_link->Pending()) {
        // Returning without the base call keeps this Esc from going on to the parent window.
        m_link->Refresh();
        return;
    }
    QLineEdit::keyPressEvent(e);
}
