#pragma once
// "Borrar Partes de Obra...": which works, and optionally which dates, lose their reports.
// Modal; the caller reads the choice after "&Aceptar".

#include "workreports/OperacionesPartes.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TDMGeneral;

namespace workreports {
class CajaObra;
}

class TFrmBorraPartes : public QDialog {
    Q_OBJECT
public:
    // `obra`: the works the box starts with.
    TFrmBorraPartes(TDMGeneral &dm, const QString &obra, QWidget *parent = nullptr);

    workreports::CajaObra *ObraOrigen = nullptr;
    QCheckBox *FechasChk = nullptr;
    QLabel *DesdeLbl = nullptr, *HastaLbl = nullptr;
    QDateEdit *DesdeFecha = nullptr, *HastaFecha = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    workreports::SeleccionPartes Seleccion() const;
};

namespace workreports {
// The bulk deletion of the main menu: the dialog, the question, the deletion with its progress
// and its outcome told.
void BorrarPartesdeObra(QWidget *parent, TDMGeneral &dm);
// The recalculation of the main menu: one works chosen in the works search, or every works.
void RecalcularPartesdeObra(QWidget *parent, TDMGeneral &dm, bool todas);
} // namespace workreports
