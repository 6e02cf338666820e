#pragma once
// Data-aware check box. Ticked when the field holds ValueChecked (booleans: true); a click
// writes ValueChecked or ValueUnchecked at once.

#include "widgets/DBFieldLink.h"

#include <QCheckBox>
#include <QVariant>

class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString &text = {}, QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }
    // For text fields: "S" / "N", "T" / "F" ...
    void SetValues(const QVariant &checked, const QVariant &unchecked);

protected:
    void nextCheckState() override;

private:
    void showField();

    DBFieldLink *m_link;
    QVariant m_checked = true, m_unchecked = false;
    bool m_writing = false;
};
