#pragma once
// Data-aware multi-line text (notes). The text is written through the field when the memo
// is left or the row is posted.

#include "widgets/DBFieldLink.h"

#include <QPlainTextEdit>

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }
    // Replaces the whole text as the user would: the dataset goes into edit state and the
    // field takes the text. False when the dataset or the field refused.
    bool ReplaceText(const QString &text);

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void write();

    DBFieldLink *m_link;
    bool m_showing = false;
};
