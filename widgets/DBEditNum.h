#pragma once
// Data-aware numeric edit (TEditorNum over a numeric field). A blank field shows empty.
// Unless the window gives a display format, the box shows its field's (Field::numberFormat).

#include "widgets/DBFieldLink.h"
#include "widgets/TEditorNum.h"

class DBEditNum : public TEditorNum {
    Q_OBJECT
public:
    explicit DBEditNum(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void write();

    DBFieldLink *m_link;
};
