/*
 * Asks for the budget a new cost chapter goes under and for the chapter's name, and leaves
 * creating it to the caller. The constructor fills the combo box in one pass over the cost
 * structure and wires the buttons to accept and reject. Presupuesto and Nombre then read the
 * controls directly, so they are meant to be called after the dialog has been accepted.
 */
#include "costs/ui/TFrmCreaCapCost.h"

#include "data/Dataset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmCreaCapCost::TFrmCreaCapCost(data::Dataset &capCostes, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCreaCapCost"));
    setWindowTitle(QStringLiteral("Creación de capítulo de coste"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    PresupuestoCmb = new QComboBox(this);
    PresupuestoCmb->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    {
        // The scan moves the cursor of the caller's own data set, so the guard must outlive the
        // loop.
        data::CursorGuard keep(capCostes);
        // Range and filter are lifted first, otherwise only roots among the rows currently visible
        // would be offered.
        capCostes.cancelRange();
        capCostes.setFiltered(false);
        for (capCostes.first(); !capCostes.eof(); capCostes.next())
            if (capCostes["NIVEL"].asInteger() == 0)
                PresupuestoCmb->addItem(capCostes["NUMPRE"].asString() + QLatin1Char(' ') +
                                        capCostes["DENOMPRE"].asString().trimmed());
    }
    CapituloEdt = new QLineEdit(this);
    CapituloEdt->setMaxLength(80);
    CapituloEdt->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    form->addRow(QStringLiteral("Presupuesto"), PresupuestoCmb);
    form->addRow(QStringLiteral("Capítulo"), CapituloEdt);
    main->addLayout(form);
    auto *botones = new QHBoxLayout;
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    botones->addStretch(1);
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    main->addLayout(botones);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmCreaCapCost::Presupuesto() const
{
    // Relies on the entry starting with a four-character NUMPRE: "2301 Nave" gives "2301". With no
    // entry the result is empty.
    return PresupuestoCmb->currentText().left(4);
}

QString TFrmCreaCapCost::Nombre() const
{
    return CapituloEdt->text();
}
