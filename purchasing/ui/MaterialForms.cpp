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
    if (const data::Field *f = ds ? ds->findField(field) : nullptr; f && f->dataType() == data::FieldType::String)
        e->setMaxLength(f->size());
    const QFontMetrics fm(e->font());
    e->setFixedWidth(fm.horizontalAdvance(QLatin1Char('W')) * std::min(chars, 8) / 2 + fm.horizontalAdvance(QLatin1Char('n')) * chars + 12);
    return e;
}

BarraRegistro::BarraRegistro(data::Dataset *ds, QWidget *parent) : QStatusBar(parent), m_ds(ds)
{
    setSizeGripEnabled(false);
    m_registro = new QLabel(this);
    m_icono = new QLabel(this);
    m_estado = new QLabel(this);
    m_registro->setMinimumWidth(160);
    m_estado->setMinimumWidth(90);
    addWidget(m_registro);
    addWidget(m_icono);
    addWidget(m_estado, 1);
    if (ds)
        connect(ds, &data::Dataset::changed, this, [this](data::Dataset::Change) { Actualiza(); });
    Actualiza();
}

void BarraRegistro::Actualiza()
{
    if (!m_ds || !m_ds->active()) {
        m_registro->clear();
        m_estado->clear();
        return;
    }
    m_registro->setText(QStringLiteral("Registro ") + QString::number(m_ds->position()) + QStringLiteral(" de ") +
                        QString::number(m_ds->recordCount()));
    const bool editing = m_ds->editing();
    m_icono->setPixmap(IconoTema(editing ? QStringLiteral("document-edit") : QStringLiteral("document-open"),
                                 editing ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon)
                           .pixmap(16, 16));
    m_icono->setToolTip(editing ? QStringLiteral("Editando") : QStringLiteral("Consultando"));
    m_estado->setText(TDMGeneral::TextoEstado(m_ds));
}

QString BarraRegistro::TextoRegistro() const
{
    return m_registro->text();
}

QString BarraRegistro::TextoEstado() const
{
    return m_estado->text();
}

} // namespace purchasing
