#pragma once
// The due-date listing frame (report type 17): supplier due dates by interval, supplier range
// and bank, optionally only the unpaid ones.

#include "reports/ui/TFrameListado.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class TFrameListVencimientos : public TFrameListado {
    Q_OBJECT
public:
    explicit TFrameListVencimientos(QWidget *parent = nullptr);

    QComboBox *EmpresaCombo = nullptr;
    QDateEdit *DesdeFecha = nullptr, *HastaFecha = nullptr;
    QLineEdit *DesdeEdt = nullptr, *HastaEdt = nullptr;
    QLabel *NomProveedorDesde = nullptr, *NomProveedorHasta = nullptr;
    QLineEdit *DesdeBancEdt = nullptr, *HastaBancEdt = nullptr;
    QLabel *NomBancDesde = nullptr, *NomBancHasta = nullptr;
    QCheckBox *PendientesChk = nullptr;

    // The first company, every supplier, every bank, this year up to today.
    void Inicia() override;
    void Accion(int tag) override;
};
