/*
 * Fills a combo with one item per lookup row, its text built from the list fields and its data
 * holding the key, and keeps the selection matched to the linked field. Changes in the lookup
 * dataset only mark the items stale; they are re-read when the field is next shown or the list
 * drops down. A pick from the list and a key from F3 both go through choose(), which writes the
 * field and then shows what it really holds.
 */
#include "widgets/DBLookupCombo.h"

#include "widgets/TCtrlxTAB.h"

#include <QKeyEvent>

DBLookupCombo::DBLookupCombo(QWidget *parent)
    : QComboBox(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [] {}))
{
    connect(this, &QComboBox::activated, this, [this](int i) { choose(itemData(i)); });
}

void DBLookupCombo::SetLookup(data::Dataset *lookup, const QString &keyField, const QString &listFields)
{
    if (m_lookup)
        disconnect(m_lookup, nullptr, this, nullptr);
    m_lookup = lookup;
    m_keyField = keyField;
    m_listFields = listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (lookup)
        connect(lookup, &data::Dataset::changed, this, [this](data::Dataset::Change c) {
            if (c != data::Dataset::Change::Scroll)
                m_itemsDirty = true;
        });
    m_itemsDirty = true;
    showField();
}

void DBLookupCombo::ReloadItems()
{
    m_itemsDirty = false;
    // Clearing and filling move the current index; blocked signals keep listeners from taking that
    // for a choice.
    const bool blocked = blockSignals(true);
    clear();
    if (m_lookup && m_lookup->active()) {
        RunDataAction([&] {
            data::Field &key = m_lookup->fieldByName(m_keyField);
            std::vector<data::Field *> shown;
            for (const QString &n : m_listFields)
                shown.push_back(&m_lookup->fieldByName(n.trimmed()));
            const int n = m_lookup->recordCount();
            for (int r = 0; r < n; ++r)
                m_lookup->withRowAt(r, [&] {
                    QStringList texts;
                    for (data::Field *f : shown)
                        texts << f->displayText();
                    addItem(texts.join(QStringLiteral("  ")), key.value());
                });
        });
    }
    blockSignals(blocked);
}

void DBLookupCombo::showField()
{
    if (m_itemsDirty)
        ReloadItems();
    const bool blocked = blockSignals(true);
    data::Field *f = m_link->Field();
    int found = -1;
    if (f && !f->isNull()) {
        // Keys are compared as trimmed text, so a field holding "A1  " finds the item keyed "A1".
        // Without a match the index stays -1 and the combo shows no row.
        const QString v = f->asString().trimmed();
        for (int i = 0; i < count() && found < 0; ++i)
            if (itemData(i).toString().trimmed() == v)
                found = i;
    }
    setCurrentIndex(found);
    setEnabled(f != nullptr);
    blockSignals(blocked);
}

void DBLookupCombo::choose(const QVariant &key)
{
    // The combo has already moved to the picked item, so a refused edit must put the field's own
    // row back.
    if (!key.isValid() || !m_link->BeginEdit()) {
        showField();
        return;
    }
    RunDataAction([&] {
        if (data::Field *f = m_link->Field())
            f->setValue(key);
    });
    showField();
}

void DBLookupCombo::showPopup()
{
    if (m_itemsDirty)
        ReloadItems();
    setProperty(TCtrlxTAB::kKeepsEnterProperty, true);
    QComboBox::showPopup();
}

void DBLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    setProperty(TCtrlxTAB::kKeepsEnterProperty, false);
}

void DBLookupCombo::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier) {
        if (SearchDialog && !m_link->ReadOnly()) {
            QVariant key;
            if (RunDataAction([&] { key = SearchDialog(); }) && key.isValid() && !key.isNull()) {
                // A row added while the dialog was open would not be in the list yet; marking the
                // items stale makes showField() re-read them before it looks for the key.
                m_itemsDirty = true;
                choose(key);
            }
        }
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}
