/*
 * Asks for the two dates that bound an account statement. The caller reads Desde and Hasta after
 * the dialog is accepted, not the date boxes themselves.
 */
#include "sales/ui/TFrmParametrosExtracto.h"

#include "sales/ui/SalesForms.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmParametrosExtracto::TFrmParametrosExtracto(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmParametrosExtracto"));
    setWindowTitle(QStringLiteral("Parametros Extracto Cuenta"));
    auto *lay = new QVBoxLayout(this);
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas  "), this);
    widgets::FormRows filas(nullptr, fechas, new QGridLayout(fechas));
    FecIniEdt = filas.AddDate(QStringLiteral("Desde ")).edit;
    FecFinEdt = filas.AddDate(QStringLiteral("Hasta")).edit;
    lay->addWidget(fechas);
    auto *botones = new QHBoxLayout;
    auto *aceptar = AceptarBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton),
                                    QStringLiteral("&Aceptar"), this);
    aceptar->setDefault(true);
    auto *cancelar = new QPushButton(sales::IconoTema(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                     QStringLiteral("&Cancelar"), this);
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    lay->addLayout(botones);
    // The dates are copied before accept() ends the dialog, so they are already in place when
    // exec() returns. Cancelling goes straight to reject() and leaves Desde and Hasta as they
    // were, which is null dates if the dialog was never accepted.
    connect(aceptar, &QPushButton::clicked, this, [this] {
        Desde = FecIniEdt->date();
        Hasta = FecFinEdt->date();
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}
