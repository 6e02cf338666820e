/*
 * Shows a field's display text in a label, and builds the framed, tinted variant.
 */
#include "widgets/DBText.h"

DBText::DBText(QWidget *parent) : QLabel(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [] {})) {}

void DBText::showField()
{
    // With a dataset but no such field the label is emptied; without a dataset it keeps the text
    // it has.
    if (data::Field *f = m_link->Field())
        setText(f->displayText());
    else if (m_link->DataSource())
        clear();
}

DBText *ReadOnlyText(data::Dataset *ds, const char *field, QWidget *parent)
{
    auto *t = new DBText(parent);
    t->SetDataSource(ds);
    t->SetDataField(QLatin1String(field));
    t->setFrameShape(QFrame::StyledPanel);
    t->setAutoFillBackground(true);
    QPalette p = t->palette();
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    t->setPalette(p);
    return t;
}
