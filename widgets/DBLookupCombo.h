#pragma once
// Data-aware lookup combo: the list shows rows of a lookup dataset (its list fields), the
// field receives the chosen row's key. F3 opens the field's search dialog (the window sets
// SearchDialog); the key it returns is written like a choice from the list. While the list
// shows, Enter picks the row (Enter as Tab leaves it alone).

#include "widgets/DBFieldLink.h"

#include <QComboBox>
#include <QPointer>
#include <functional>

class DBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }
    // `listFields` "A;B": the texts shown for each row (joined by two blanks).
    void SetLookup(data::Dataset *lookup, const QString &keyField, const QString &listFields);
    // The search dialog of F3: returns the chosen key, or an invalid QVariant when cancelled.
    std::function<QVariant()> SearchDialog;
    // Re-reads the lookup dataset's rows.
    void ReloadItems();

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showField();
    void choose(const QVariant &key);

    DBFieldLink *m_link;
    QPointer<data::Dataset> m_lookup;
    QString m_keyField;
    QStringList m_listFields;
    bool m_itemsDirty = true;
};
