#include "widgets/DBText.h"

DBText::DBText(QWidget *parent) : QLabel(parent), m_link(new DBFieldLink(this, [this] { showField(); }, [] {})) {}

void DBText::showField()
{
    if (data::Field *f = m_link->Field())
        setText(f->displayText());
    else if (m_link->DataSource())
        clear();
}
