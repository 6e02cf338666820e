#pragma once
// The personnel listing frame: the labour cost of the workers of a code range over an interval
// (report type 5: only those who worked in it, each with his hours, overtime, allowances and
// advances to deduct), or the list of the workers of a code range by active state (type 12);
// both by contract type.

#include "reports/ui/TFrameListado.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;

class TFramePersonal : public TFrameListado {
    Q_OBJECT
public:
    explicit TFramePersonal(QWidget *parent = nullptr);

    QLineEdit *CodiPersonal = nullptr, *CodiPersonalHasta = nullptr;
    QLabel *NomPersonalDesde = nullptr, *NomPersonalHasta = nullptr;
    QGroupBox *IntervaloGrp = nullptr;
    QDateEdit *DesdeFecEdt = nullptr, *HastaFecEdt = nullptr;
    QGroupBox *OrdenacionGrp = nullptr;
    QComboBox *OrdenCombo = nullptr;
    QGroupBox *TipoPersonalGrp = nullptr;
    QButtonGroup *TipoPersonal = nullptr;   // 0 "En Activo", 1 "No Activos", 2 "Todos"
    QButtonGroup *TipoCont = nullptr;       // 0 "Propio", 1 "Subcontratado", 2 "Todos"
    QCheckBox *CalculTotCatChk = nullptr;

    // The first and the last worker, the previous month, the groups of the report type, and the
    // company's date limit for a user not exempt from it.
    void Inicia() override;
    void Accion(int tag) override;
};
