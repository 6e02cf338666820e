#pragma once
// The global-position listing frame (report type 20): the works that pass the chosen state,
// kind and phase, with the cost and the billing of their work reports in a date interval (and,
// when asked, their direct costs), per works and concept.

#include "reports/ui/TFrameListado.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;

class TFrameListObras : public TFrameListado {
    Q_OBJECT
public:
    explicit TFrameListObras(QWidget *parent = nullptr);

    QDateEdit *DesdeFecha = nullptr, *HastaFecha = nullptr;
    QButtonGroup *EstadoGrp = nullptr;    // 0 "Desactivadas", 1 "Activas", 2 "Todas"
    QComboBox *TipoObraCombo = nullptr;
    QComboBox *FaseCombo = nullptr;
    QComboBox *TipoParteCombo = nullptr;
    QCheckBox *CosteDirectoChk = nullptr;
    QCheckBox *NoCeroChk = nullptr;       // hidden

    // The company's date limit: a user not exempt from it cannot start before it.
    void Inicia() override;
    void Accion(int tag) override;
};
