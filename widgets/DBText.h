#pragma once
// Data-aware label: shows a field's display text. A text set by the window (SetText)
// replaces it until the dataset moves or changes.

#include "widgets/DBFieldLink.h"

#include <QLabel>

class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

    void SetDataSource(data::Dataset *ds) { m_link->SetDataSource(ds); }
    void SetDataField(const QString &name) { m_link->SetDataField(name); }
    DBFieldLink *Link() const { return m_link; }

private:
    void showField();

    DBFieldLink *m_link;
};

// A field shown, framed, on the hint colour of the read-only boxes the user cannot type into.
DBText *ReadOnlyText(data::Dataset *ds, const char *field, QWidget *parent);
