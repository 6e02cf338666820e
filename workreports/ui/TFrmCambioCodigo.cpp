/*
 * Gathers a source works, a target works, an optional date interval and a delete-originals choice,
 * and hands them to workreports::TraspasaPartes. The constructor builds the controls and wires the
 * two buttons; BitBtn1Click does the rest, reading the controls only when "&Aceptar" is pressed.
 * Its checks come before the question and the question before the transfer, so no report is
 * touched until both codes are known to exist and to differ.
 */
#include "workreports/ui/TFrmCambioCodigo.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "workreports/TraspasoPartes.h"
#include "workreports/ui/CajaObra.h"
#include "widgets/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmCambioCodigo::TFrmCambioCodigo(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmCambioCodigo"));
    setWindowTitle(QStringLiteral("Traspaso de Partes de Obra"));
    ObraOrigen = new workreports::CajaObra(dm, this, dm.ObraActual);
    ObraOrigen->Caja->setObjectName(QStringLiteral("ObraOrigenEdt"));
    ObraDesti = new workreports::CajaObra(dm, this);
    ObraDesti->Caja->setObjectName(QStringLiteral("ObraDestiEdt"));
    auto *obras = new QGroupBox(this);
    widgets::FormRows filas(nullptr, obras, new QGridLayout(obras));
    ObraOrigen->Coloca(filas, QStringLiteral("&Obra Origen  "));
    ObraDesti->Coloca(filas, QStringLiteral("Obra &Destino"));
    // GrupoIntervalo fills the check box, label and date members passed to it, so it has to run
    // before BitBtn1Click reads FechasChk and the two dates.
    QGroupBox *fechas = workreports::GrupoIntervalo(this, QString(), FechasChk, DesdeLbl, DesdeFecha, HastaLbl, HastaFecha);
    BorraOrigenChk = new QCheckBox(QStringLiteral("Borrar los partes en Origen una vez copiados..."), this);
    BorraOrigenChk->setChecked(true);
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    ObraOrigen->SetSalida(CancelarBtn);
    ObraDesti->SetSalida(CancelarBtn);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(obras);
    lay->addWidget(fechas);
    lay->addWidget(BorraOrigenChk);
    lay->addLayout(botones);

    // Moving reports to another works changes their works code (and may delete the
    // originals): the right must let the user renumber.
    widgets::GuardButton(AceptarBtn, data::Operacion::Renumerar);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmCambioCodigo::BitBtn1Click()
{
    // The right is asked for again here, since this method is public and can be reached without
    // going through the guarded button.
    if (!widgets::Require(this, data::Operacion::Renumerar))
        return;
    const QString origen = ObraOrigen->Codigo(), destino = ObraDesti->Codigo();
    QString error;
    // The first failed check wins. Emptiness is tested before existence so that a blank box gets
    // its own message, and the two codes are compared last, once both are known to exist.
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
    // A refusal also closes the dialog with accept(), so the Accepted result does not tell the
    // caller that a transfer ran.
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder al traspaso de los partes de obra ?"))) {
        accept();
        return;
    }
    const workreports::SeleccionPartes sel{origen, FechasChk->isChecked(), DesdeFecha->date(), HastaFecha->date()};
    bool hecho = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The block ends the life of the progress display before the cursor is restored and the
        // final message appears. hecho stays false unless RunDataAction reports success; the
        // dialog then closes without the success message.
        auto barra = data::prompt().beginProgress(QStringLiteral("Traspaso de Partes de Obra"), 0);
        hecho = RunDataAction([&] { workreports::TraspasaPartes(m_dm, sel, destino, BorraOrigenChk->isChecked(), barra.get()); });
    }
    QApplication::restoreOverrideCursor();
    if (hecho)
        data::prompt().inform(QStringLiteral("Proceso realizado correctamente"));
    accept();
}
