#pragma once
// Data-aware one-line edit. An edit mask of the entry windows ("###/####": "#" a digit
// that may stay blank) can be set; the text is written through the field (its OnSetText and
// OnValidate run) when the edit is left or the row is posted.

#include "widgets/DBFieldLink.h"

#include <QLineEdit>

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }
    void SetEditMask(const QString &mask);
    QString EditMask() const { return m_mask; }
    // The text as the field takes it: the mask's blanks dropped from the ends.
    QString FieldText() const;

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showField();
    void write();

    DBFieldLink *m_link;
    QString m_mask;
};
