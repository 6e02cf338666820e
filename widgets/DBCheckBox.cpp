/*
 * Ties a check box to a field through DBFieldLink. A click does not set the tick itself:
 * nextCheckState writes the field and showField reads it back. The link's write callback is empty
 * because nothing waits to be written later.
 */
#include "widgets/DBCheckBox.h"

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), m_link(new DBFieldLink(this, [this] { showField(); }, [] {}))
{
}

void DBCheckBox::SetValues(const QVariant &checked, const QVariant &unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    showField();
}

void DBCheckBox::showField()
{
    data::Field *f = m_link->Field();
    bool on = false;
    if (f && !f->isNull()) {
        // Other cases compare as trimmed text, so a stored "s " ticks a box whose checked value is
        // "S".
        if (f->dataType() == data::FieldType::Boolean && m_checked.typeId() == QMetaType::Bool)
            on = f->asBoolean() == m_checked.toBool();
        else
            on = f->asString().trimmed().compare(m_checked.toString().trimmed(), Qt::CaseInsensitive) == 0;
    }
    setChecked(on);
}

void DBCheckBox::nextCheckState()
{
    if (!m_link->BeginEdit())
        return;
    const bool on = !isChecked();
    RunDataAction([&] {
        if (data::Field *f = m_link->Field())
            f->setValue(on ? m_checked : m_unchecked);
    });
    showField();
}
