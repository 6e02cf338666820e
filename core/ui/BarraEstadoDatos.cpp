/*
 * Shows the state of one dataset in four labels: record number, picture, state text and an empty
 * one that fills the rest. The dataset's changed signal drives Actualiza, which reads everything
 * afresh and keeps no copy, so it may be called at any time.
 */
#include "core/ui/BarraEstadoDatos.h"

#include "core/TDMGeneral.h"
#include "data/Dataset.h"
#include "widgets/ProgramSetup.h"

#include <QLabel>

BarraEstadoDatos::BarraEstadoDatos(data::Dataset *ds, QWidget *parent) : QStatusBar(parent), m_ds(ds)
{
    setSizeGripEnabled(false);
    m_registro = new QLabel(this);
    m_icono = new QLabel(this);
    m_estado = new QLabel(this);
    m_libre = new QLabel(this);
    m_registro->setMinimumWidth(160);
    m_estado->setMinimumWidth(90);
    addWidget(m_registro);
    addWidget(m_icono);
    addWidget(m_estado);
    addWidget(m_libre, 1);
    if (ds)
        connect(ds, &data::Dataset::changed, this, [this](data::Dataset::Change) { Actualiza(); });
    // Fills the labels for a dataset that is already open, since the signal only tells of later
    // changes.
    Actualiza();
}

void BarraEstadoDatos::Actualiza()
{
    // Covers both a bar built without a dataset and one whose dataset is closed; position and
    // count are read only past this point.
    if (!m_ds || !m_ds->active()) {
        m_registro->clear();
        m_estado->clear();
        return;
    }
    m_registro->setText(QStringLiteral("Registro ") + QString::number(m_ds->position()) + QStringLiteral(" de ")
                        + QString::number(m_ds->recordCount()));
    const bool editing = m_ds->editing();
    m_icono->setPixmap(widgets::ThemeIcon(editing ? QStringLiteral("document-edit") : QStringLiteral("document-open"),
                                          editing ? QStyle::SP_FileDialogDetailedView : QStyle::SP_FileIcon)
                           .pixmap(16, 16));
    m_icono->setToolTip(editing ? QStringLiteral("Editando") : QStringLiteral("Consultando"));
    m_estado->setText(TDMGeneral::TextoEstado(m_ds));
}

QString BarraEstadoDatos::TextoRegistro() const
{
    return m_registro->text();
}

QString BarraEstadoDatos::TextoEstado() const
{
    return m_estado->text();
}
