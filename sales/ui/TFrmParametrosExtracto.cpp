#include "sales/ui/TFrmParametrosExtracto.h"

#include "sales/ui/SalesForms.h"
#include "widgets/DateEdit.h"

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
    auto *g = new QGridLayout(fechas);
    for (QDateEdit **e : {&FecIniEdt, &FecFinEdt}) {
        *e = new DateEdit(QDate::currentDate(), fechas);
        (*e)->setCalendarPopup(true);
        (*e)->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    g->addWidget(sales::Etiqueta(QStringLiteral("Desde "), FecIniEdt, fechas), 0, 0);
    g->addWidget(FecIniEdt, 0, 1);
    g->addWidget(sales::Etiqueta(QStringLiteral("Hasta"), FecFinEdt, fechas), 1, 0);
    g->addWidget(FecFinEdt, 1, 1);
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
    connect(aceptar, &QPushButton::clicked, this, [this] {
        Desde = FecIniEdt->date();
        Hasta = FecFinEdt->date();
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}
