/*
 * Builds the small widgets the materials windows share; the parent given owns each widget made.
 */
#include "purchasing/ui/MaterialForms.h"

#include "core/TDMGeneral.h"
#include "data/Dataset.h"
#include "widgets/DBEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace purchasing {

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

DBEdit *CampoEdit(data::Dataset *ds, const QString &field, int chars, QWidget *parent)
{
    auto *e = new DBEdit(parent);
    e->SetDataSource(ds);
    e->SetDataField(field);
    // Typing is limited to the field's size for text fields; without a dataset no limit is set.
    if (const data::Field *f = ds ? ds->findField(field) : nullptr; f && f->dataType() == data::FieldType::String)
        e->setMaxLength(f->size());
    const QFontMetrics fm(e->font());
    // Up to eight characters get an extra half "W" each: 20 characters take 4 "W", 20 "n" and 12
    // pixels.
    e->setFixedWidth(fm.horizontalAdvance(QLatin1Char('W')) * std::min(chars, 8) / 2 + fm.horizontalAdvance(QLatin1Char('n')) * chars + 12);
    return e;
}

} // namespace purchasing
