/*
 * Shows a field as an item of a list and writes back the value behind that item. A choice is
 * committed at once; typed text is only marked and waits for the link to call write. showField
 * blocks signals so that its own changes do not count as typing.
 */
#include "widgets/DBComboBox.h"

#include <QLineEdit>

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [this] { write(); }))
{
    connect(this, &QComboBox::activated, this, [this](int) {
        if (m_link->UserTyped())
            m_link->Commit();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (isEditable() && lineEdit() && lineEdit()->hasFocus())
            m_link->UserTyped();
    });
}

void DBComboBox::SetItems(const QStringList &texts, const QStringList &values)
{
    const bool blocked = blockSignals(true);
    clear();
    addItems(texts);
    m_values = values;
    blockSignals(blocked);
    showField();
}

QString DBComboBox::valueOf(int i) const
{
    // An item beyond the end of the values stores its own text.
    return i >= 0 && i < m_values.size() ? m_values[i] : itemText(i);
}

void DBComboBox::showField()
{
    const bool blocked = blockSignals(true);
    data::Field *f = m_link->Field();
    const QString v = f ? f->asString().trimmed() : QString();
    int found = -1;
    // The first match wins, without regard to capitals or outer spaces.
    for (int i = 0; i < count() && found < 0; ++i)
        if (valueOf(i).trimmed().compare(v, Qt::CaseInsensitive) == 0)
            found = i;
    setCurrentIndex(found);
    if (isEditable() && found < 0)
        setEditText(v);
    setEnabled(f != nullptr);
    blockSignals(blocked);
}

void DBComboBox::write()
{
    data::Field *f = m_link->Field();
    if (!f)
        return;
    const int i = currentIndex();
    // Text that differs from the current item is stored as it stands. With "Sí" standing for "S",
    // choosing "Sí" stores "S" and typing "Otro" stores "Otro".
    if (isEditable() && (i < 0 || currentText() != itemText(i)))
        f->setAsString(currentText());
    else
        f->setAsString(i >= 0 ? valueOf(i) : QString());
}

void DBComboBox::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    m_link->Commit();
}
