#pragma once
// Data-aware combo box with a fixed list. Each item may show one text and store another
// (SetItems with values); choosing an item writes it at once. An editable combo writes its
// typed text when left or when the row is posted.

#include "widgets/DBFieldLink.h"

#include <QComboBox>

class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }
    // `values` empty: the items store their own text.
    void SetItems(const QStringList &texts, const QStringList &values = {});

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void write();
    QString valueOf(int index) const;

    DBFieldLink *m_link;
    QStringList m_values;
};
