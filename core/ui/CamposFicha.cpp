#include "core/ui/CamposFicha.h"

#include "data/Dataset.h"
#include "widgets/DBEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include <algorithm>

DBEdit *CampoEdit(data::Dataset *ds, const QString &field, int chars, QWidget *parent)
{
    auto *e = new DBEdit(parent);
    e->SetDataSource(ds);
    e->SetDataField(field);
    const data::Field *f = ds ? ds->findField(field) : nullptr;
    if (chars <= 0)
        chars = f ? std::min(std::max(f->size(), 4), 60) : 20;
    if (f && f->dataType() == data::FieldType::String)
        e->setMaxLength(f->size());
    const QFontMetrics fm(e->font());
    e->setFixedWidth(fm.horizontalAdvance(QLatin1Char('W')) * std::min(chars, 8) / 2
                     + fm.horizontalAdvance(QLatin1Char('n')) * chars + 12);
    return e;
}

QLabel *Etiqueta(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QIcon IconoTema(const QString &name, int fallback)
{
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(fallback));
}
