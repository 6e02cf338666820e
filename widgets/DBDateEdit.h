#pragma once
// Data-aware date edit. Takes "DD/MM/YYYY", "DD/MM/YY", "D/M/YY", "DDMMYY", "DDMMYYYY"
// (also with "-" or "."); a two-digit year below 50 is 20xx, from 50 up 19xx. An empty text
// is a blank date.

#include "widgets/DBFieldLink.h"

#include <QDate>
#include <QLineEdit>

class DBDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }

    // Reads a typed date; a null QDate for an empty text; DataError for anything else.
    static QDate ParseDate(const QString &text);

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void write();

    DBFieldLink *m_link;
};
