/*
 * Ties edit controls to the fields of a dataset's current row, in both directions. Each binding
 * holds a load and a store function; a user's change goes to Touched, which marks the binding
 * dirty and puts the row in edit state, and Store writes the dirty ones when the row is posted.
 * Notices from the dataset come back through onChanged, which reloads the controls. Two flags
 * break the loop: m_loading keeps values being shown from counting as typed, and m_storing keeps
 * the form's own writes from reloading it.
 */
#include "widgets/FormBinding.h"

#include "data/Field.h"
#include "widgets/DBFieldLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

FormBinding::FormBinding(data::Dataset *ds, QObject *parent) : QObject(parent), m_ds(ds)
{
    if (!ds)
        return;
    connect(ds, &data::Dataset::changed, this, &FormBinding::onChanged);
    // Whoever posts, the values the user typed go with the row.
    m_updaterId = ds->addRecordUpdater([this] { Store(); });
}

// The updater captures this object, so it must be taken off the dataset before the object goes.
FormBinding::~FormBinding()
{
    if (m_ds && m_updaterId)
        m_ds->removeRecordUpdater(m_updaterId);
}

// Null without an open dataset, so every load function must accept null and show a blank.
data::Field *FormBinding::field(const Binding &b) const
{
    if (!m_ds || !m_ds->active())
        return nullptr;
    return m_ds->findField(b.field);
}

FormBinding::Binding *FormBinding::find(QWidget *control)
{
    for (Binding &b : m_bindings)
        if (b.control == control)
            return &b;
    return nullptr;
}

FormBinding &FormBinding::bind(const QString &fieldName, QWidget *control, std::function<void(const data::Field *)> load,
                               std::function<void(data::Field &)> store)
{
    Binding b;
    b.field = fieldName;
    b.control = control;
    b.load = std::move(load);
    b.store = std::move(store);
    m_bindings.push_back(std::move(b));
    // The control shows its field at once. The flag is restored rather than cleared, so that
    // binding during a load does not end that load's protection.
    const bool was = m_loading;
    m_loading = true;
    m_bindings.back().load(field(m_bindings.back()));
    m_loading = was;
    return *this;
}

FormBinding &FormBinding::bind(const QString &f, QLineEdit *edit)
{
    // textEdited fires for the user's typing and not for setText, so this handler needs no
    // m_loading test, unlike those of the other controls.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { Touched(edit); });
    return bind(
        f, edit,
        [edit](const data::Field *fd) {
            const QString text = fd ? fd->asString() : QString();
            // Setting an equal text would still move the cursor to the end.
            if (edit->text() != text)
                edit->setText(text);
        },
        [edit](data::Field &fd) { fd.setAsString(edit->text()); });
}

FormBinding &FormBinding::bind(const QString &f, QCheckBox *check)
{
    connect(check, &QCheckBox::toggled, this, [this, check] {
        if (!m_loading)
            Touched(check);
    });
    return bind(
        f, check, [check](const data::Field *fd) { check->setChecked(fd && fd->asBoolean()); },
        [check](data::Field &fd) { fd.setAsBoolean(check->isChecked()); });
}

FormBinding &FormBinding::bind(const QString &f, QComboBox *combo)
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
        if (!m_loading)
            Touched(combo);
    });
    if (combo->isEditable())
        connect(combo, &QComboBox::editTextChanged, this, [this, combo] {
            if (!m_loading)
                Touched(combo);
        });
    // Items carrying data stand for the stored value; otherwise the text is stored.
    auto byData = [combo] { return combo->count() > 0 && combo->itemData(0).isValid(); };
    return bind(
        f, combo,
        [combo, byData](const data::Field *fd) {
            if (!fd || fd->isNull()) {
                // A null field selects the item whose data is 0, if there is one; findData gives
                // -1 otherwise, which selects nothing.
                combo->setCurrentIndex(byData() ? combo->findData(0) : -1);
                return;
            }
            const int i = byData() ? combo->findData(fd->value()) : combo->findText(fd->asString());
            if (i < 0 && combo->isEditable())
                combo->setEditText(fd->asString());
            else
                combo->setCurrentIndex(i);
        },
        [combo, byData](data::Field &fd) {
            if (byData() && combo->currentIndex() >= 0)
                fd.setValue(combo->currentData());
            else
                fd.setAsString(combo->currentText());
        });
}

FormBinding &FormBinding::bind(const QString &f, QDateEdit *date)
{
    connect(date, &QDateEdit::dateChanged, this, [this, date] {
        if (!m_loading)
            Touched(date);
    });
    return bind(
        f, date,
        [date](const data::Field *fd) {
            const QDate d = fd && !fd->isNull() ? fd->asDate() : QDate();
            // The control's minimum date stands for "no date", and the store function turns it
            // back into null. With a minimum of 14/09/1752, a null field shows that date and is
            // stored as null again, so the minimum itself cannot be stored as a date.
            date->setDate(d.isValid() ? d : date->minimumDate());
        },
        [date](data::Field &fd) {
            if (date->date() == date->minimumDate())
                fd.setValue(QVariant());
            else
                fd.setValue(date->date());
        });
}

FormBinding &FormBinding::bind(const QString &f, QPlainTextEdit *memo)
{
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        if (!m_loading)
            Touched(memo);
    });
    return bind(
        f, memo,
        [memo](const data::Field *fd) {
            const QString text = fd ? fd->asString() : QString();
            // Replacing the text resets the cursor and the undo history, so an equal text is left
            // alone.
            if (memo->toPlainText() != text)
                memo->setPlainText(text);
        },
        [memo](data::Field &fd) { fd.setAsString(memo->toPlainText()); });
}

FormBinding &FormBinding::bind(const QString &f, QSpinBox *spin)
{
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
        if (!m_loading)
            Touched(spin);
    });
    // A null field shows as 0 and a value outside the box's range is clamped. Neither reaches the
    // row unless the user changes the box, as only dirty bindings are stored.
    return bind(
        f, spin, [spin](const data::Field *fd) { spin->setValue(fd ? int(fd->asInteger()) : 0); },
        [spin](data::Field &fd) { fd.setValue(spin->value()); });
}

FormBinding &FormBinding::bind(const QString &f, QDoubleSpinBox *spin)
{
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin] {
        if (!m_loading)
            Touched(spin);
    });
    // The box rounds to its decimals: with two, 3.14159 shows as 3.14, yet the field keeps its
    // full value until the user edits it.
    return bind(
        f, spin, [spin](const data::Field *fd) { spin->setValue(fd ? fd->asFloat() : 0.0); },
        [spin](data::Field &fd) { fd.setValue(spin->value()); });
}

// Shows the row as the dataset has it and drops whatever was typed but not stored. dirtyChanged is
// sent only if something was dirty, loaded after every call.
void FormBinding::Load()
{
    const bool wasDirty = Dirty();
    m_loading = true;
    // An empty view that is not inserting has no row: the controls go blank.
    const bool noRow = !m_ds || !m_ds->active() || (m_ds->isEmpty() && !m_ds->editing());
    for (Binding &b : m_bindings) {
        b.dirty = false;
        if (b.control)
            b.load(noRow ? nullptr : field(b));
    }
    m_loading = false;
    if (wasDirty)
        emit dirtyChanged(false);
    emit loaded();
}

// Runs from the dataset's record updater or by a direct call. m_storing also blocks re-entry,
// since edit() and the field writes can come back here.
void FormBinding::Store()
{
    if (!m_ds || m_storing || !Dirty())
        return;
    m_storing = true;
    try {
        if (!m_ds->editing())
            m_ds->edit();
        for (Binding &b : m_bindings) {
            if (!b.dirty || !b.control)
                continue;
            data::Field *fd = field(b);
            if (!fd)
                continue;
            b.store(*fd);
            // Cleared only after its write succeeded: if a store throws, that binding and those
            // after it stay dirty for the next attempt.
            b.dirty = false;
        }
    } catch (...) {
        // Left set, the flag would make later calls of Store and onChanged return without doing
        // anything.
        m_storing = false;
        throw;
    }
    m_storing = false;
    if (!Dirty())
        emit dirtyChanged(false);
}

bool FormBinding::Dirty() const
{
    for (const Binding &b : m_bindings)
        if (b.dirty)
            return true;
    return false;
}

bool FormBinding::Dirty(QWidget *control) const
{
    for (const Binding &b : m_bindings)
        if (b.control == control)
            return b.dirty;
    return false;
}

void FormBinding::Touched(QWidget *control)
{
    if (m_loading)
        return;
    Binding *b = find(control);
    // Only the first change since the last load or store does any work; further typing finds the
    // binding dirty already.
    if (!b || b->dirty)
        return;
    const bool was = Dirty();
    b->dirty = true;
    // The first change puts the row in edit state, as a data-aware control's first key does.
    if (m_ds && m_ds->active() && !m_ds->editing()) {
        m_storing = true;   // edit() may refresh the row: the control keeps what was typed
        const bool ok = RunDataAction([this] { m_ds->edit(); });
        m_storing = false;
        if (!ok) {
            // Refused (a locked row): the row shows again as it is.
            Load();
            return;
        }
    }
    // Sent only on the step from clean to dirty, once an active row is already in edit state.
    if (!was)
        emit dirtyChanged(true);
}

void FormBinding::onChanged(data::Dataset::Change change)
{
    // While the window's own values go in, the row's change notices are the echo of them.
    if (m_storing)
        return;
    if (change == data::Dataset::Change::Record && Dirty()) {
        // A rule changed other fields of the row being edited: show those, keep what the user
        // typed.
        m_loading = true;
        // If the user typed a price and a rule then sets a total, the price is dirty and stays as
        // typed while the total is loaded again.
        for (Binding &b : m_bindings)
            if (!b.dirty && b.control)
                b.load(field(b));
        m_loading = false;
        return;
    }
    // Any other notice, or any notice while nothing is dirty, reloads every control.
    Load();
}
