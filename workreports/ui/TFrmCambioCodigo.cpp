#include "workreports/ui/TFrmCambioCodigo.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "workreports/TraspasoPartes.h"
#include "workreports/ui/CajaObra.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrmCambioCodigo::TFrmCambioCodigo(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmCambioCodigo"));
    setWindowTitle(QStringLiteral("Traspaso de Partes de Obra"));
    ObraOrigen = new workreports::CajaObra(dm, this, dm.ObraActual);
    ObraOrigen->Caja->setObjectName(QStringLiteral("ObraOrigenEdt"));
    ObraDesti = new workreports::CajaObra(dm, this);
    ObraDesti->Caja->setObjectName(QStringLiteral("ObraDestiEdt"));
    FechasChk = new QCheckBox(QStringLiteral("Intervalo de Fechas "), this);
    DesdeFecha = new DateEdit(QDate::currentDate(), this);
    HastaFecha = new DateEdit(QDate::currentDate(), this);
    for (QDateEdit *e : {DesdeFecha, HastaFecha}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    DesdeLbl = new QLabel(QStringLiteral("Desde "), this);
    HastaLbl = new QLabel(QStringLiteral("Hasta"), this);
    BorraOrigenChk = new QCheckBox(QStringLiteral("Borrar los partes en Origen una vez copiados..."), this);
    BorraOrigenChk->setChecked(true);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    ObraOrigen->SetSalida(CancelarBtn);
    ObraDesti->SetSalida(CancelarBtn);

    auto *obras = new QGroupBox(this);
    auto *ol = new QGridLayout(obras);
    auto fila = [&](int row, const QString &texto, workreports::CajaObra *c) {
        auto *l = new QLabel(texto, obras);
        l->setBuddy(c->Caja);
        ol->addWidget(l, row, 0);
        ol->addWidget(c->Caja, row, 1);
        ol->addWidget(c->Boton, row, 2);
        ol->addWidget(c->Nombre, row, 3);
    };
    fila(0, QStringLiteral("&Obra Origen  "), ObraOrigen);
    fila(1, QStringLiteral("Obra &Destino"), ObraDesti);
    ol->setColumnStretch(3, 1);
    auto *fechas = new QGroupBox(this);
    auto *fl = new QGridLayout(fechas);
    fl->addWidget(FechasChk, 0, 0, 1, 4);
    fl->addWidget(DesdeLbl, 1, 0);
    fl->addWidget(DesdeFecha, 1, 1);
    fl->addWidget(HastaLbl, 1, 2);
    fl->addWidget(HastaFecha, 1, 3);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(obras);
    lay->addWidget(fechas);
    lay->addWidget(BorraOrigenChk);
    lay->addLayout(botones);

    connect(FechasChk, &QCheckBox::toggled, this, [this] { fechasChkClick(); });
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    fechasChkClick();
}

void TFrmCambioCodigo::fechasChkClick()
{
    const bool on = FechasChk->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(DesdeLbl), static_cast<QWidget *>(DesdeFecha), static_cast<QWidget *>(HastaLbl),
                       static_cast<QWidget *>(HastaFecha)})
        w->setEnabled(on);
}

void TFrmCambioCodigo::BitBtn1Click()
{
    const QString origen = ObraOrigen->Codigo(), destino = ObraDesti->Codigo();
    QString error;
    if (origen.isEmpty())
        error = QStringLiteral("No se ha indicado la obra de origen");
    else if (!ObraOrigen->Existe())
        error = QStringLiteral("No existe la obra ") + origen;
    else if (destino.isEmpty())
        error = QStringLiteral("No se ha indicado la obra de destino");
    else if (!ObraDesti->Existe())
        error = QStringLiteral("No existe la obra ") + destino;
    else if (destino == origen)
        error = QStringLiteral("La obra de destino no puede ser la misma que la de origen");
    if (!error.isEmpty()) {
        data::prompt().error(error, data::caption::ErrorDatos);
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder al traspaso de los partes de obra ?"))) {
        accept();
        return;
    }
    const workreports::SeleccionPartes sel{origen, FechasChk->isChecked(), DesdeFecha->date(), HastaFecha->date()};
    bool hecho = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        auto barra = data::prompt().beginProgress(QStringLiteral("Traspaso de Partes de Obra"), 0);
        hecho = RunDataAction([&] { workreports::TraspasaPartes(m_dm, sel, destino, BorraOrigenChk->isChecked(), barra.get()); });
    }
    QApplication::restoreOverrideCursor();
    if (hecho)
        data::prompt().inform(QStringLiteral("Proceso realizado correctamente"));
    accept();
}
