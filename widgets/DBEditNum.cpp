#include "widgets/DBEditNum.h"

#include <QTimer>
#include <stdexcept>

DBEditNum::DBEditNum(QWidget *parent)
    : TEditorNum(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [this] { write(); }))
{
    connect(this, &QLineEdit::textEdited, this, [this] { m_link->UserTyped(); });
}

void DBEditNum::showField()
{
    data::Field *f = m_link->Field();
    // A box shows its field's figures as the grids do ("22,50" for a price of two
    // decimals), unless its window set a format of its own.
    if (f)
        TakeFieldFormat(f->numberFormat());
    if (!f || f->isNull())
        Clear();
    else
        SetValue(f->asFloat());
    setReadOnly(m_link->ReadOnly());
}

void DBEditNum::write()
{
    data::Field *f = m_link->Field();
    if (!f)
        return;
    if (text().trimmed().isEmpty()) {
        f->clear();
        return;
    }
    // A text that is not a number is refused here, not stored as 0.
    const double v = TextToValue(text());
    // "2,50" in a box of whole numbers is refused as typed, never stored as 2.
    f->checkWholeNumber(v, text());
    if (f->dataType() == data::FieldType::Integer)
        f->setAsInteger(int(v));
    else
        f->setAsFloat(v);
}

void DBEditNum::focusOutEvent(QFocusEvent *e)
{
    TEditorNum::focusOutEvent(e);
    // A text that is not a number: the edit has taken the focus back and says why.
    if (!text().trimmed().isEmpty()) {
        try {
            TextToValue(text());
        } catch (const std::invalid_argument &) {
            return;
        }
    }
    if (!m_link->Commit())
        QTimer::singleShot(0, this, [this] { setFocus(); });
}
